/*
 * Serves a game store over one device store by passing plain reads and writes to the tables of
 * that store, and by making here the deletions that span several lists. A deletion runs through
 * removeGames, either directly or after prepareRemoval has built the shortened lists on a worker
 * thread. In the second case a RemovalAhead carries the results across, with the list versions
 * they were built from, so that removeGames can tell whether they still fit. The order matters:
 * prepare, wait, check for a call-off, change the lists, then hand the leftovers to the thread
 * pool.
 */
#include "storage/device_game_store.h"

#include "storage/local_storage.h"
#include "storage/long_store_work.h"
#include "storage/thread_handover.h"
#include "storage/worker_thread.h"

#include <QThreadPool>

#include <exception>
#include <utility>

namespace brumora {

GameDiscipline DeviceGameStore::discipline() const { return _device.discipline(); }

StoreChanges& DeviceGameStore::changes() { return _device.changes(); }

std::vector<Game> DeviceGameStore::loadGames(bool strict) { return _device.games().copy(strict); }

std::optional<std::vector<Game>> DeviceGameStore::getCachedGames() const {
  return _device.games().cached();
}

// The notice is given only when the games table answers true, because telling it of a game that
// already has deliveries would let new ones be added without regard to those.
void DeviceGameStore::addGame(const Game& game) {
  // A new game has no shots nor positions yet: its deliveries need not wait for the lists.
  if (_device.games().add(game)) _device.deliveries().noteNewGame(game.id);
}

void DeviceGameStore::updateGame(const Game& game) { _device.games().update(game); }

// With nothing made ahead, the whole removal runs on the calling thread, including dropping the
// old files' kept names.
void DeviceGameStore::deleteGame(const QString& gameId) { removeGames({gameId}, std::nullopt); }

// Filled by prepareRemoval on the worker and used up by removeGames, which moves the games and
// their text out, so one instance serves one deletion.
struct DeviceGameStore::RemovalAhead {
  // Compared with the ids found again at removal time, order included.
  QStringList gameIds;
  std::uint64_t gamesVersion = 0;
  std::vector<Game> games;  // those that stay
  EncodedList gamesText;
  std::unique_ptr<AtomicFile::Prepared> gamesFile;
  // Stays null when there are no games to remove or the work was called off before this step.
  std::unique_ptr<DeliveriesTable::RemovalAhead> deliveries;
  JointReplace::Kept kept;
  // While false, removeGames ignores everything prepared here and does the full work itself.
  bool complete = false;
};

QCoro::Task<> DeviceGameStore::deleteGameInBackground(QString gameId) {
  return removeInBackground(std::nullopt, {gameId});
}

QCoro::Task<> DeviceGameStore::deleteTournamentWithGamesInBackground(QString tournamentId) {
  return removeInBackground(tournamentId, {});
}

// A game without a tournament never matches, since an empty optional is not equal to any id.
QStringList DeviceGameStore::gamesOf(const std::vector<Game>& games, const QString& tournamentId) {
  QStringList ids;
  for (const Game& g : games) {
    if (g.tournamentId == tournamentId) ids.append(g.id);
  }
  return ids;
}

std::unique_ptr<DeviceGameStore::RemovalAhead> DeviceGameStore::prepareRemoval(
    LocalStorage& device, const std::optional<QString>& tournamentId, const QStringList& gameIds) {
  auto ahead = std::make_unique<RemovalAhead>();
  const auto calledOff = [] { return LongStoreWork::calledOff(); };
  if (calledOff()) return ahead;
  // The version comes with the copy it belongs to, so a later comparison shows whether the list
  // changed after this read.
  ahead->games = device.games().loadVersioned(false, ahead->gamesVersion);
  ahead->gameIds = tournamentId ? gamesOf(ahead->games, *tournamentId) : gameIds;
  const QSet<QString> ids(ahead->gameIds.begin(), ahead->gameIds.end());
  // A tournament without games needs no list files, so the work counts as complete with gamesFile
  // and deliveries left null.
  if (ids.isEmpty()) {
    ahead->complete = true;
    return ahead;
  }
  std::erase_if(ahead->games, [&](const Game& g) { return ids.contains(g.id); });
  ahead->gamesText = GamesTable::encode(ahead->games);
  if (calledOff()) return ahead;
  ahead->gamesFile = device.games().prepare(ahead->gamesText);
  // The text refers to the prepared file by plain pointer, so gamesFile must stay alive until the
  // games have been saved. It does, because removeGames moves out only the games and the text.
  ahead->gamesText.preparedWith = ahead->gamesFile.get();
  ahead->deliveries = device.deliveries().prepareRemovalOfGames(ids, calledOff);
  // The deliveries' part may itself have been called off halfway, and then the whole preparation
  // counts as unfinished.
  ahead->complete = ahead->deliveries->complete;
  return ahead;
}

// The parameters are taken by value because the coroutine still needs them after it has been
// suspended, when the caller's own strings may be gone.
QCoro::Task<> DeviceGameStore::removeInBackground(std::optional<QString> tournamentId, QStringList gameIds) {
  // The worker's lambda and this coroutine share the slot: the lambda fills it, and the coroutine
  // reads it after the wait.
  auto ahead = std::make_shared<std::unique_ptr<RemovalAhead>>();
  LocalStorage* device = &_device;
  QCoro::Task<> preparing = onWorkerThread([device, tournamentId, gameIds, ahead] {
    *ahead = prepareRemoval(*device, tournamentId, gameIds);
  });
  co_await std::move(preparing);
  // A failure is held back until the leftovers have been handed over, then rethrown to whoever
  // awaits the task.
  std::exception_ptr failed;
  // Closing: dropped whole, nothing was changed.
  if (!LongStoreWork::calledOff()) {
    try {
      removeGames(tournamentId ? QStringList() : gameIds, tournamentId, ahead->get());
    } catch (...) {
      failed = std::current_exception();
    }
  }
  // What the work ahead held (the lists as they were read, the old files' kept names) is let go
  // there too.
  handover::start(*QThreadPool::globalInstance(), [held = std::move(*ahead)] {
    // After a call-off or a failed removal nothing was put into kept, since removeGames fills it
    // as its last step.
    if (held) JointReplace::dropKept(held->kept);
  });
  if (failed) std::rethrow_exception(failed);
}

void DeviceGameStore::removeGames(const QStringList& givenIds, const std::optional<QString>& tournamentId,
                                  RemovalAhead* ahead) {
  // The tournament's games are looked up again in the current list, even after a preparation. The
  // shared list need only last for this expression, as gamesOf returns copies of the ids.
  const QStringList gameIds = tournamentId ? gamesOf(*_device.games().share(false), *tournamentId) : givenIds;
  const QSet<QString> ids(gameIds.begin(), gameIds.end());
  // Remembers the caller's object even if its contents are set aside below, because the kept names
  // still go into it. For example, work prepared for games a and b is not used once c has joined
  // the tournament, but holder still points to it.
  RemovalAhead* const holder = ahead;
  // Made ahead for other games (one added to the tournament since): made here as without it.
  if (ahead != nullptr && (!ahead->complete || ahead->gameIds != gameIds)) ahead = nullptr;
  const StoreNotices::Touching touching(_device.notices(), gameIds);
  JointReplace::Kept kept = _device.changeTogether(_device.deletionScope(), [&] {
    std::vector<DeletionRecords::Edit> marks;
    if (tournamentId) marks.push_back({.of = DeletionRecords::Of::tournament, .id = *tournamentId, .mark = true});
    // A tournament with two games gives three marks: its own, then one for each game.
    for (const QString& id : gameIds) marks.push_back({.of = DeletionRecords::Of::game, .id = id, .mark = true});
    _device.deletions().apply(marks);
    // For a tournament without games, only its mark and its own record are written.
    if (!gameIds.isEmpty()) {
      // If a game was edited while the worker ran, the versions differ and the ids are dropped
      // from the current list, so the edit is not overwritten by the older copy. The deliveries
      // prepared ahead can still be used, as their lists are checked by their own versions.
      if (ahead != nullptr && _device.games().version(false) == ahead->gamesVersion) {
        _device.games().save(std::move(ahead->games), std::move(ahead->gamesText));
      } else {
        _device.games().drop(ids);
      }
      if (ahead != nullptr && ahead->deliveries) {
        _device.deliveries().removeOfGames(ids, *ahead->deliveries);
      } else {
        _device.deliveries().removeOfGames(ids);
      }
      if (gameIds.size() == 1) {
        _device.endScores().removeOfGame(gameIds.front());
      } else {
        _device.endScores().removeOfGames(ids);
      }
      LineupsTable::TextWrites lineups;
      lineups.reserve(static_cast<size_t>(gameIds.size()));
      // An empty optional in place of a text removes that game's lineups, and all of them go in
      // one call.
      for (const QString& id : gameIds) lineups.emplace_back(id, std::nullopt);
      _device.lineups().writeTexts(lineups);
    }
    if (tournamentId) _device.tournaments().remove(*tournamentId);
  });
  if (holder != nullptr) {
    // removeInBackground then lets the names go on a pool thread, while a direct deletion drops
    // them before returning.
    holder->kept = std::move(kept);
  } else {
    JointReplace::dropKept(kept);
  }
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

// Goes to the device store rather than the deliveries table, since the end's score, kept in
// another table, may be undone as well.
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

// Calls the tournaments table alone, so games that still name this tournament are afterwards
// returned by loadStandaloneGames.
void DeviceGameStore::deleteTournament(const QString& tournamentId) {
  _device.tournaments().remove(tournamentId);
}

// The tournament's games go in one pass: each list file is rewritten once for all of them,
// with the same tombstones and the same stored result as deleting them one by one.
void DeviceGameStore::deleteTournamentWithGames(const QString& tournamentId) {
  // The empty id list is not used: given a tournament, removeGames finds the ids itself.
  removeGames({}, tournamentId);
}

std::vector<Game> DeviceGameStore::loadStandaloneGames() {
  std::vector<Game> games = _device.games().copy();
  QSet<QString> tournamentIds;
  for (const Tournament& t : _device.tournaments().load()) tournamentIds.insert(t.id);
  // With only t1 stored, a game of t1 is left out, while a game of t2 and one without a tournament
  // both stay.
  std::erase_if(games, [&](const Game& g) {
    return g.tournamentId && tournamentIds.contains(*g.tournamentId);
  });
  return games;
}

DisciplineTeams DeviceGameStore::loadDisciplineTeams(bool strict) {
  return _device.teams().loadDiscipline(strict);
}

}  // namespace brumora
