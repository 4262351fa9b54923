/*
 * Supplies the fallback that loads all positions and moves out those of one game, keeping their
 * order.
 */
#include "screens/game/storage_fns/game_storage_fns.h"

#include "models/stone_position.h"

namespace brumora {

std::vector<StonePosition> GameStorageFns::loadStonePositionsOfGame(const QString& gameId) {
  std::vector<StonePosition> game;
  for (StonePosition& p : loadStonePositions()) {
    if (p.gameId == gameId) game.push_back(std::move(p));
  }
  return game;
}

}  // namespace brumora
