#include "storage/game_store.h"

#include "models/game.h"

namespace brumora {

std::optional<std::vector<Game>> GameStore::getCachedGames() const { return std::nullopt; }

}  // namespace brumora
