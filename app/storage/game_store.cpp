/*
 * Builds a store's combined operations out of the virtual loads and writes that each concrete
 * store supplies. The change functions and holdsGame read the stored list at the moment of the
 * call and keep nothing between calls, so the order of calls does not matter to them. The delivery
 * operations chain several writes, and there the order decides what remains after a failure.
 */
#include "storage/game_store.h"

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tournament.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>

namespace brumora {

// The id is taken by value because a coroutine keeps its own copy of such a parameter, while a
// reference could outlive the caller's string. Nothing is awaited here, so the deletion has run by
// the time the caller holds the task; an exception is stored in the task and rethrown when it is
// awaited.
QCoro::Task<> GameStore::deleteGameInBackground(QString gameId) {
  deleteGame(gameId);
  co_return;
}

QCoro::Task<> GameStore::deleteTournamentWithGamesInBackground(QString tournamentId) {
  deleteTournamentWithGames(tournamentId);
  co_return;
}

std::optional<std::vector<Game>> GameStore::getCachedGames() const { return std::nullopt; }

std::shared_ptr<const std::vector<ShotRecord>> GameStore::shareShots() {
  return std::make_shared<const std::vector<ShotRecord>>(loadShots());
}

void GameStore::recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions) {
  addShot(shot);
  replaceStonePositions(shot.gameId, shot.endNumber, shot.shotNumber, positions);
}

void GameStore::undoDelivery(const QString& gameId, std::int64_t endNumber,
                             std::int64_t shotNumber, bool withEndScore) {
  std::optional<EndScore> score;
  if (withEndScore) {
    // The score is copied before anything is deleted, since it could not be rebuilt afterwards.
    // When none matches, `score` stays empty and both the deletion and the restore are skipped.
    for (const EndScore& e : loadEndScores()) {
      if (e.gameId == gameId && e.endNumber == endNumber) score = e;
    }
  }
  // Without its score first: an interruption leaves the end's last delivery with its score owed,
  // never a score for an end still under way.
  if (score) deleteEndScore(gameId, endNumber);
  try {
    deleteShot(gameId, endNumber, shotNumber);
  } catch (...) {
    if (score) {
      // A failed restore is only logged, so that the `throw` below still passes on the error from
      // deleteShot, which is the one the caller has to see.
      try {
        upsertEndScore(*score);
      } catch (const std::exception& e) {
        qWarning("The end's score could not be put back after a failed undo: %s", e.what());
      }
    }
    throw;
  }
}

std::optional<Game> GameStore::changeGame(const QString& gameId,
                                          const std::function<void(Game&)>& change) {
  for (Game& game : loadGames(true)) {
    if (game.id != gameId) continue;
    change(game);
    // The id is set again in case `change` altered it; otherwise updateGame would look for a
    // different record.
    game.id = gameId;
    updateGame(game);
    return game;
  }
  return std::nullopt;
}

std::optional<Tournament> GameStore::changeTournament(const QString& tournamentId,
                                                      const std::function<void(Tournament&)>& change) {
  for (Tournament& tournament : loadTournaments(true)) {
    if (tournament.id != tournamentId) continue;
    change(tournament);
    tournament.id = tournamentId;
    updateTournament(tournament);
    return tournament;
  }
  return std::nullopt;
}

std::optional<ShotRecord> GameStore::changeShot(const QString& gameId, std::int64_t endNumber,
                                                std::int64_t shotNumber,
                                                const std::function<void(ShotRecord&)>& change) {
  // A deleted game's shots went with it.
  for (ShotRecord& shot : loadShotsOfGames({gameId})) {
    if (shot.gameId != gameId || shot.endNumber != endNumber || shot.shotNumber != shotNumber) continue;
    change(shot);
    // Its place stays: addShot replaces the shot stored there.
    shot.gameId = gameId;
    shot.endNumber = endNumber;
    shot.shotNumber = shotNumber;
    addShot(shot);
    return shot;
  }
  return std::nullopt;
}

bool GameStore::holdsGame(const QString& gameId) {
  // On a damaged list the strict read throws, so false really means that the game is not stored.
  const std::vector<Game> games = loadGames(true);
  return std::any_of(games.begin(), games.end(), [&](const Game& g) { return g.id == gameId; });
}

}  // namespace brumora
