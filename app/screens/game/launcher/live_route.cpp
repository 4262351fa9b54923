/*
 * Builds the route of a live game screen and hands its back action to the screen.
 */
#include "screens/game/launcher/live_route.h"

#include "ui/route.h"

#include <QPointer>

namespace brumora {

std::unique_ptr<PageRoute> liveGameRoute(GameScreenParams params, GameScreenEnv env) {
  auto* screen = new GameScreen(std::move(params), std::move(env));
  auto route = std::make_unique<PageRoute>(screen, QStringLiteral("game"));
  // Once the screen is destroyed, the guard makes the handler skip the exit flow.
  QPointer<GameScreen> guard(screen);
  route->setBackHandler([guard] {
    if (guard) (void)guard->_goBack();
    return true;
  });
  return route;
}

}  // namespace brumora
