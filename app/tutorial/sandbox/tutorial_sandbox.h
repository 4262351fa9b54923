#pragma once

#include "screens/game/game_screen_env.h"
#include "tutorial/scenario/tutorial_scenario.h"
#include "tutorial/tutorial_lesson.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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
  // How long a press on the review's shot row is held to count as long; none: the standard.
  std::optional<std::chrono::milliseconds> reviewLongPress{};
};

// Opens the tutorial's practice games: the live screen (classic or mixed doubles), the review or
// the match summary, each in sandbox mode over a made-up game whose data lives in a
// TutorialStorageFns only, so nothing reaches the user's stores.
class TutorialSandbox {
 public:
  // Builds `scenario`, pushes the page for `start` and completes once it is pushed. `onClosed`
  // runs once when the last page of the practice leaves the navigator, however it goes (popped,
  // removed, popped with everything above the root): the page pushed, or the page that took its
  // place (the match summary after the practice game was finished), and so on.
  static QCoro::Task<> open(TutorialSandboxEnv env, TutorialStart start, TutorialScenario scenario,
                            std::function<void()> onClosed);

  // The page for `start` on `data`: the summary for sandboxSummary, the review for
  // sandboxReview, else the live screen (mixed doubles when the data has its pairs).
  [[nodiscard]] static std::unique_ptr<PageRoute> routeFor(TutorialStart start, const TutorialScenarioData& data,
                                                           const TutorialSandboxEnv& env);
};

}  // namespace brumora
