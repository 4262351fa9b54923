#pragma once

#include "screens/game/game_screen.h"

#include <memory>

namespace brumora {

class PageRoute;

// The live screen's page, its back action running the exit flow (as GameScreen::push builds it),
// for an opener that awaits the page's closing.
[[nodiscard]] std::unique_ptr<PageRoute> liveGameRoute(GameScreenParams params, GameScreenEnv env);

}  // namespace brumora
