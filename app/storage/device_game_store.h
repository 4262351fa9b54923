#pragma once

#include "storage/deliveries_table.h"
#include "storage/game_store.h"

#include <QStringList>

namespace brumora {

class LocalStorage;

// The device store of one discipline seen as a GameStore: each operation goes to the table of
// its list, and the ones that span lists (a game's or a tournament's deletion, a delivery's shot
// with its stone positions) are made here. Owned by its LocalStorage.
class DeviceGameStore : public GameStore {
 public:
  explicit DeviceGameStore(LocalStorage& device) : _device(device) {}
  DeviceGameStore(const DeviceGameStore&) = delete;
  DeviceGameStore& operator=(const DeviceGameStore&) = delete;

  // The store whose tables these are.
  [[nodiscard]] LocalStorage& device() const { return _device; }

  [[nodiscard]] GameDiscipline discipline() const override;
  [[nodiscard]] StoreChanges& changes() override;
  [[nodiscard]] bool loadsOnAnyThread() const override { return true; }

  std::vector<Game> loadGames(bool strict = false) override;
  [[nodiscard]] std::optional<std::vector<Game>> getCachedGames() const override;
  void addGame(const Game& game) override;
  void updateGame(const Game& game) override;
  void deleteGame(const QString& gameId) override;
  [[nodiscard]] QCoro::Task<> deleteGameInBackground(QString gameId) override;

  std::vector<ShotRecord> loadShots(bool strict = false) override;
  std::vector<ShotRecord> loadShotsOfGames(const QSet<QString>& gameIds) override;
  [[nodiscard]] std::shared_ptr<const std::vector<ShotRecord>> shareShots() override;
  void addShot(const ShotRecord& shot) override;
  void deleteShot(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber) override;
  void deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) override;

  std::vector<StonePosition> loadStonePositions(bool strict = false) override;
  std::vector<StonePosition> loadStonePositionsOfGame(const QString& gameId) override;
  void addStonePositions(const std::vector<StonePosition>& positions) override;
  void replaceStonePositions(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                             const std::vector<StonePosition>& positions) override;
  void recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions) override;
  void undoDelivery(const QString& gameId, std::int64_t endNumber, std::int64_t shotNumber,
                    bool withEndScore) override;

  std::vector<EndScore> loadEndScores() override;
  void upsertEndScore(const EndScore& score) override;
  void deleteEndScore(const QString& gameId, std::int64_t endNumber) override;

  std::optional<ClassicLineups> loadActiveLineups(const QString& gameId) override;
  void saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) override;
  std::optional<DmActiveLineup> loadDmActiveLineup(const QString& gameId) override;
  void saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) override;
  void deleteActiveLineups(const QString& gameId) override;

  std::vector<Tournament> loadTournaments(bool strict = false) override;
  void addTournament(const Tournament& tournament) override;
  void updateTournament(const Tournament& tournament) override;
  void deleteTournament(const QString& tournamentId) override;
  void deleteTournamentWithGames(const QString& tournamentId) override;

  DisciplineTeams loadDisciplineTeams(bool strict = false) override;

  // Games without a tournament, or whose tournament is no longer stored.
  std::vector<Game> loadStandaloneGames();

 private:
  // Records the deletions, then removes the games, their shots, stone positions, end scores and
  // lineups, each list written once, announced with the games' ids.
  // With `ahead`, the deliveries' removal made ahead (DeliveriesTable::prepareRemovalOfGames).
  void deleteGames(const QStringList& gameIds, DeliveriesTable::RemovalAhead* ahead = nullptr);

  LocalStorage& _device;
};

}  // namespace brumora
