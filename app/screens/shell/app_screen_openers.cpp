/*
 * Fills a table of functions that open the program's screens, so code holding the table needs no
 * screen class to open one. The functions pass their arguments on to the screens, unpacking a
 * request into inputs and environment where there is one. The table is built once, on first use,
 * and then shared.
 */
#include "screens/shell/app_screen_openers.h"

#include "screens/auth/auth_screen.h"
#include "screens/auth/vk_auth_screen.h"
#include "screens/game/game_screen.h"
#include "screens/match_summary/match_summary_screen.h"
#include "screens/review/review_screen.h"
#include "screens/stats/stats_menu_screen.h"
#include "ui/route.h"

#include <utility>

namespace brumora {

namespace {

ScreenOpeners makeOpeners() {
  ScreenOpeners openers;
  openers.review = [](AppNavigator& navigator, ReviewRequest request) {
    const ReviewScreenEnv env{.snackBars = request.snackBars};
    return GameReviewScreen::open(navigator, std::move(request.inputs), env);
  };
  openers.reviewPage = [](ReviewRequest request) -> QWidget* {
    // Without snack bars no page is built and the caller gets null.
    if (request.snackBars == nullptr) return nullptr;
    const ReviewScreenEnv env{.snackBars = request.snackBars};
    return new GameReviewScreen(std::move(request.inputs), env);
  };
  // The snack bars are dereferenced here, so the request must carry them.
  openers.stats = [](AppNavigator& navigator, StatsRequest request) {
    return StatsMenuScreen::open(navigator, std::move(request.inputs), *request.snackBars,
                                 std::move(request.coach), std::move(request.source));
  };
  openers.summary = [](MatchSummaryInputs inputs, MatchSummaryEnv env) {
    return MatchSummaryScreen::open(std::move(inputs), std::move(env));
  };
  openers.summaryRoute = [](MatchSummaryInputs inputs, MatchSummaryEnv env) {
    return MatchSummaryScreen::route(std::move(inputs), std::move(env));
  };
  openers.live = [](LiveGameRequest request) -> QWidget* {
    // The table's address is taken when a game is opened, not while the table is being built:
    // asking for it during its own initialisation would re-enter the static below. The request's
    // navigator must be set, as it is dereferenced.
    GameScreenEnv env{.navigator = request.navigator,
                      .snackBars = request.snackBars,
                      .share = request.share,
                      .exportService = request.exportService,
                      .openers = &appScreenOpeners()};
    GameScreenParams params;
    params.game = std::move(request.game);
    params.teams = std::move(request.teams);
    params.discipline = std::move(request.discipline);
    return GameScreen::push(*request.navigator, std::move(params), std::move(env));
  };
  openers.signIn = [](const SignInEnv& env) -> QWidget* { return new AuthScreen(env); };
  openers.vkSignIn = [](const SignInEnv& env) -> QWidget* { return new VkAuthScreen(env); };
  return openers;
}

}  // namespace

// The table lives to the end of the program, so the pointer handed to the game screen stays valid.
const ScreenOpeners& appScreenOpeners() {
  static const ScreenOpeners openers = makeOpeners();
  return openers;
}

}  // namespace brumora
