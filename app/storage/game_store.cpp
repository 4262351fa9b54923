#include "storage/game_store.h"

#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"

namespace brumora {

std::optional<std::vector<Game>> GameStore::getCachedGames() const { return std::nullopt; }

void GameStore::recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& positions) {
  addShot(shot);
  if (!positions.empty()) {
    replaceStonePositions(shot.gameId, shot.endNumber, shot.shotNumber, positions);
  }
}

}  // namespace brumora
