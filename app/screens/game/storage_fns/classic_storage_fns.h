/*
 * Binds the storage interface of the game screens to LocalStorage, so that screens can work
 * through GameStorageFns without naming the store. The store is only forward declared here, which
 * keeps its header out of the files that include this one.
 */
#pragma once

#include "screens/game/storage_fns/game_storage_fns.h"

namespace brumora {

class LocalStorage;

// Forwards every operation to a classic store (by default the application's). Holds nothing but
// that store, so any number of these may exist.
class ClassicStorageFns : public GameStorageFns {
 public:
  ClassicStorageFns();
  // The store is borrowed, not copied: it must outlive this object.
  explicit ClassicStorageFns(LocalStorage& store) : _store(&store) {}

  [[nodiscard]] std::vector<ShotRecord> loadShots() override;
  [[nodiscard]] std::vector<StonePosition> loadStonePositions() override;
  // Overridden although the base has a version, which would load every game's positions first.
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
  void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) override;
  [[nodiscard]] std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override;

 private:
  // Not owned, and set by both constructors from an existing store, so calls use it without a null
  // check.
  LocalStorage* _store;
};

}  // namespace brumora
