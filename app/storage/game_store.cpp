#include "storage/game_store.h"

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"

#include <QtGlobal>

#include <exception>

namespace brumora {

std::optional<std::vector<Game>> GameStore::getCachedGames() const { return std::nullopt; }

void GameStore::recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions) {
  addShot(shot);
  replaceStonePositions(shot.gameId, shot.endNumber, shot.shotNumber, positions);
}

void GameStore::undoDelivery(const QString& gameId, std::int64_t endNumber,
                             std::int64_t shotNumber, bool withEndScore) {
  std::optional<EndScore> score;
  if (withEndScore) {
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
      try {
        upsertEndScore(*score);
      } catch (const std::exception& e) {
        qWarning("The end's score could not be put back after a failed undo: %s", e.what());
      }
    }
    throw;
  }
}

}  // namespace brumora
