#pragma once

// The mixed-doubles live screen as the launcher opens it, until its own screen lands: the live
// screen over the mixed-doubles store with ten deliveries an end, the blank end passing the
// hammer, and each pair's lead on the side's first and last stone.

#include "models/dm_team.h"
#include "models/game.h"
#include "screens/game/game_screen_env.h"

#include <memory>

namespace brumora {

class GameStorageFns;
class PageRoute;

struct DmGameScreenArgs {
  Game game{};
  DmTeam redTeam{};
  DmTeam yellowTeam{};
  bool fromSummary = false;
  bool isSandbox = false;
  // None: a new DmStorageFns over the application's mixed-doubles store.
  std::shared_ptr<GameStorageFns> storage{};
};

[[nodiscard]] std::unique_ptr<PageRoute> dmGameScreenRoute(DmGameScreenArgs args, GameScreenEnv env);

}  // namespace brumora
