#pragma once

#include "screens/game/game_screen_env.h"
#include "tutorial/scenario/tutorial_scenario.h"
#include "tutorial/tutorial_lesson.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace brumora {

class AppNavigator;
class Clock;
class PageRoute;
class SnackBars;

// What the practice screens work with.
struct TutorialSandboxEnv {
  AppNavigator* navigator = nullptr;  // required
  SnackBars* snackBars = nullptr;     // required by the review and the summary
  Clock* clock = nullptr;             // none: the system clock
  // The live screen's questions; members left empty: the standard dialogs.
  GameScreenDialogs dialogs{};
};

// Opens the tutorial's practice games: the live screen (classic or mixed doubles), the review or
// the match summary, each in sandbox mode over a made-up game whose data lives in a
// TutorialStorageFns only, so nothing reaches the user's stores.
class TutorialSandbox {
 public:
  // Builds `scenario`, pushes the page for `start` and completes once it is pushed. `onClosed`
  // runs once when that page leaves the navigator, however it goes (popped, removed, replaced,
  // popped with everything above the root).
  static QCoro::Task<> open(TutorialSandboxEnv env, TutorialStart start, TutorialScenario scenario,
                            std::function<void()> onClosed);

  // The page for `start` on `data`: the summary for sandboxSummary, the review for
  // sandboxReview, else the live screen (mixed doubles when the data has its pairs).
  [[nodiscard]] static std::unique_ptr<PageRoute> routeFor(TutorialStart start, const TutorialScenarioData& data,
                                                           const TutorialSandboxEnv& env);
};

}  // namespace brumora
