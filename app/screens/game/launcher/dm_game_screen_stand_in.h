#pragma once

// The mixed-doubles live screen as the launcher opens it, until its own screen lands: the live
// screen over the mixed-doubles store with ten deliveries an end, the blank end passing the
// hammer, and each pair's lead on the side's first and last stone.

#include "models/dm_team.h"
#include "models/game.h"
#include "screens/game/game_screen_env.h"

#include <memory>

namespace brumora {

class DmGameStore;
class PageRoute;

// The inputs of the mixed-doubles live screen.
struct DmGameStandInParams {
  // None: a new DmStorageFns over the application's mixed-doubles store.
  std::shared_ptr<DmGameStore> storage{};
  bool isSandbox = false;
  bool fromSummary = false;
  Game game{};
  DmTeam redTeam{};
  DmTeam yellowTeam{};
};

// The page the launcher pushes for a mixed-doubles game; its back action runs the exit flow.
[[nodiscard]] std::unique_ptr<PageRoute> dmGameScreenRoute(DmGameStandInParams params,
                                                           GameScreenEnv env);

}  // namespace brumora
