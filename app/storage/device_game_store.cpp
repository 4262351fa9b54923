#include "storage/device_game_store.h"

#include "storage/local_storage.h"
#include "storage/long_store_work.h"
#include "storage/thread_handover.h"
#include "storage/worker_thread.h"

#include <QThreadPool>

namespace brumora {

GameDiscipline DeviceGameStore::discipline() const { return _device.discipline(); }

StoreChanges& DeviceGameStore::changes() { return _device.changes(); }

std::vector<Game> DeviceGameStore::loadGames(bool strict) { return _device.games().copy(strict); }

std::optional<std::vector<Game>> DeviceGameStore::getCachedGames() const {
  return _device.games().cached();
}

void DeviceGameStore::addGame(const Game& game) {
  // A new game has no shots nor positions yet: its deliveries need not wait for the lists.
  if (_device.games().add(game)) _device.deliveries().noteNewGame(game.id);
}

void DeviceGameStore::updateGame(const Game& game) { _device.games().update(game); }

void DeviceGameStore::deleteGame(const QString& gameId) { deleteGames({gameId}); }

QCoro::Task<> DeviceGameStore::deleteGameInBackground(QString gameId) {
  const QSet<QString> ids{gameId};
  auto ahead = std::make_shared<std::unique_ptr<DeliveriesTable::RemovalAhead>>();
  DeliveriesTable* deliveries = &_device.deliveries();
  QCoro::Task<> preparing = onWorkerThread([deliveries, ids, ahead] {
    *ahead = deliveries->prepareRemovalOfGames(ids, [] { return LongStoreWork::calledOff(); });
  });
  co_await std::move(preparing);
  // Closing: dropped whole, nothing was changed.
  if (LongStoreWork::calledOff()) co_return;
  deleteGames({gameId}, ahead->get());
  // What the work ahead held (the lists as they were read) is let go there too.
  handover::start(*QThreadPool::globalInstance(), [held = std::move(*ahead)] {});
}

void DeviceGameStore::deleteGames(const QStringList& gameIds, DeliveriesTable::RemovalAhead* ahead) {
  const StoreNotices::Touching touching(_device.notices(), gameIds);
  const QSet<QString> ids(gameIds.begin(), gameIds.end());
  _device.games().remove(gameIds);
  if (ahead != nullptr) {
    _device.deliveries().removeOfGames(ids, *ahead);
  } else {
    _device.deliveries().removeOfGames(ids);
  }
  if (gameIds.size() == 1) {
    _device.endScores().removeOfGame(gameIds.front());
  } else {
    _device.endScores().removeOfGames(ids);
  }
  for (const QString& id : gameIds) _device.lineups().remove(id);
}

std::vector<ShotRecord> DeviceGameStore::loadShots(bool strict) {
  return _device.deliveries().loadShots(strict);
}

std::vector<ShotRecord> DeviceGameStore::loadShotsOfGames(const QSet<QString>& gameIds) {
  return _device.deliveries().loadShotsOfGames(gameIds);
}

std::shared_ptr<const std::vector<ShotRecord>> DeviceGameStore::shareShots() {
  return _device.deliveries().shareShots();
}

void DeviceGameStore::addShot(const ShotRecord& shot) { _device.deliveries().addShot(shot); }

void DeviceGameStore::deleteShot(const QString& gameId, std::int64_t endNumber,
                                 std::int64_t shotNumber) {
  _device.deliveries().deleteShot(gameId, endNumber, shotNumber);
}

void DeviceGameStore::deletePowerPlayMarker(const QString& gameId, std::int64_t endNumber) {
  _device.deliveries().deletePowerPlayMarker(gameId, endNumber);
}

std::vector<StonePosition> DeviceGameStore::loadStonePositions(bool strict) {
  return _device.deliveries().loadStonePositions(strict);
}

std::vector<StonePosition> DeviceGameStore::loadStonePositionsOfGame(const QString& gameId) {
  return _device.deliveries().loadStonePositionsOfGame(gameId);
}

void DeviceGameStore::addStonePositions(const std::vector<StonePosition>& positions) {
  _device.deliveries().addStonePositions(positions);
}

void DeviceGameStore::replaceStonePositions(const QString& gameId, std::int64_t endNumber,
                                            std::int64_t shotNumber,
                                            const std::vector<StonePosition>& positions) {
  _device.deliveries().replaceStonePositions(gameId, endNumber, shotNumber, positions);
}

void DeviceGameStore::recordDelivery(const ShotRecord& shot,
                                     const std::vector<StonePosition>& positions) {
  _device.deliveries().recordDelivery(shot, positions);
}

void DeviceGameStore::undoDelivery(const QString& gameId, std::int64_t endNumber,
                                   std::int64_t shotNumber, bool withEndScore) {
  _device.undoDelivery(gameId, endNumber, shotNumber, withEndScore);
}

std::vector<EndScore> DeviceGameStore::loadEndScores() { return _device.endScores().load(); }

void DeviceGameStore::upsertEndScore(const EndScore& score) { _device.endScores().upsert(score); }

void DeviceGameStore::deleteEndScore(const QString& gameId, std::int64_t endNumber) {
  _device.endScores().remove(gameId, endNumber);
}

std::optional<ClassicLineups> DeviceGameStore::loadActiveLineups(const QString& gameId) {
  return _device.lineups().loadClassic(gameId);
}

void DeviceGameStore::saveActiveLineups(const QString& gameId, const ClassicLineups& lineups) {
  _device.lineups().saveClassic(gameId, lineups);
}

std::optional<DmActiveLineup> DeviceGameStore::loadDmActiveLineup(const QString& gameId) {
  return _device.lineups().loadDm(gameId);
}

void DeviceGameStore::saveDmActiveLineup(const QString& gameId, const DmActiveLineup& lineup) {
  _device.lineups().saveDm(gameId, lineup);
}

void DeviceGameStore::deleteActiveLineups(const QString& gameId) {
  _device.lineups().remove(gameId);
}

std::vector<Tournament> DeviceGameStore::loadTournaments(bool strict) {
  return _device.tournaments().load(strict);
}

void DeviceGameStore::addTournament(const Tournament& tournament) {
  _device.tournaments().add(tournament);
}

void DeviceGameStore::updateTournament(const Tournament& tournament) {
  _device.tournaments().update(tournament);
}

void DeviceGameStore::deleteTournament(const QString& tournamentId) {
  _device.tournaments().remove(tournamentId);
}

// The tournament's games go in one pass: each list file is rewritten once for all of them,
// with the same tombstones and the same stored result as deleting them one by one.
void DeviceGameStore::deleteTournamentWithGames(const QString& tournamentId) {
  _device.deletions().markTournamentDeleted(tournamentId);
  QStringList gameIds;
  {
    const auto games = _device.games().share(false);
    for (const Game& g : *games) {
      if (g.tournamentId == tournamentId) gameIds.append(g.id);
    }
  }
  if (!gameIds.isEmpty()) deleteGames(gameIds);
  _device.tournaments().remove(tournamentId);
}

std::vector<Game> DeviceGameStore::loadStandaloneGames() {
  std::vector<Game> games = _device.games().copy();
  QSet<QString> tournamentIds;
  for (const Tournament& t : _device.tournaments().load()) tournamentIds.insert(t.id);
  std::erase_if(games, [&](const Game& g) {
    return g.tournamentId && tournamentIds.contains(*g.tournamentId);
  });
  return games;
}

DisciplineTeams DeviceGameStore::loadDisciplineTeams(bool strict) {
  return _device.teams().loadDiscipline(strict);
}

}  // namespace brumora
