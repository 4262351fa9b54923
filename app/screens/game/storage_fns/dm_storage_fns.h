/*
 * Binds the mixed-doubles storage interface to LocalStorageDm, adding lineup and power-play calls
 * to the common ones. Code that needs those extra calls has to hold a DmGameStore, since
 * GameStorageFns does not offer them. The store is only forward declared, so its header stays out
 * of the files that include this one.
 */
#pragma once

#include "screens/game/storage_fns/dm_game_store.h"

namespace brumora {

class LocalStorageDm;

// Forwards every operation to a mixed-doubles store (by default the application's). The classic
// lineup operations do nothing: mixed-doubles lineups travel as DmActiveLineup.
class DmStorageFns : public DmGameStore {
 public:
  DmStorageFns();
  // The store is borrowed and must outlive this object.
  explicit DmStorageFns(LocalStorageDm& store) : _store(&store) {}

  [[nodiscard]] std::vector<ShotRecord> loadShots() override;
  [[nodiscard]] std::vector<StonePosition> loadStonePositions() override;
  [[nodiscard]] std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override;
  [[nodiscard]] std::vector<EndScore> loadEndScores() override;
  void addShot(const ShotRecord& shot) override;
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) override;
  void addStonePositions(const std::vector<StonePosition>& positions) override;
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                             const std::vector<StonePosition>& positions) override;
  void upsertEndScore(const EndScore& score) override;
  void deleteEndScore(const QString& gameId, std::int64_t endNumber) override;
  void updateGame(const Game& game) override;
  // Overridden only to satisfy the base interface; saveDmActiveLineup is the call that stores a
  // lineup.
  void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) override;
  [[nodiscard]] std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override;
  [[nodiscard]] std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override;
  void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) override;
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) override;

 private:
  // Not owned, and set from an existing store by both constructors, so it is used without a null
  // check.
  LocalStorageDm* _store;
};

}  // namespace brumora
