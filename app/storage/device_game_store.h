#pragma once

#include "storage/deliveries_table.h"
#include "storage/game_store.h"

#include <QStringList>

#include <memory>
#include <optional>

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
  [[nodiscard]] QCoro::Task<> deleteTournamentWithGamesInBackground(QString tournamentId) override;

  DisciplineTeams loadDisciplineTeams(bool strict = false) override;

  // Games without a tournament, or whose tournament is no longer stored.
  std::vector<Game> loadStandaloneGames();

 private:
  // A deletion's work made ahead on a worker thread (see removeInBackground).
  struct RemovalAhead;
  // The deletion of these games (none given: the games of the tournament), and of the tournament
  // when one is given: the games list and the deliveries' lists read, filtered, and their texts
  // written and flushed beside the files on a worker thread, changing nothing; then the deletion
  // made on this thread in one step, putting those files in place while their lists are still
  // the ones they were made from. Closing the program drops it whole before anything changes.
  QCoro::Task<> removeInBackground(std::optional<QString> tournamentId, QStringList gameIds);
  [[nodiscard]] static std::unique_ptr<RemovalAhead> prepareRemoval(LocalStorage& device,
                                                                    const std::optional<QString>& tournamentId,
                                                                    const QStringList& gameIds);
  // The ids of the tournament's games, in the order of the list.
  [[nodiscard]] static QStringList gamesOf(const std::vector<Game>& games, const QString& tournamentId);
  // Records the deletions, then removes the games, their shots, stone positions, end scores and
  // lineups, and the tournament when one is given, each list written once, announced with the
  // games' ids, as one change: after a kill all of it or none of it is stored. With `ahead`, what
  // was made of it ahead, used where the lists are still those it was made from; the names the
  // old files were kept under go into it, for the thread that lets it go to remove.
  void removeGames(const QStringList& gameIds, const std::optional<QString>& tournamentId,
                   RemovalAhead* ahead = nullptr);

  LocalStorage& _device;
};

}  // namespace brumora
