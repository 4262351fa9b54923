#pragma once

// How a screen opens a screen of another area. No screen area includes another one: a screen asks
// through these openers, filled once where the application is assembled (the shell's
// appScreenOpeners) and handed down in each area's dependencies.

#include "discipline/discipline.h"
#include "models/game.h"
#include "models/team.h"
#include "openers/review_inputs.h"
#include "openers/summary_request.h"
#include "stats/coach_analytics_inputs.h"
#include "stats/stats_menu_inputs.h"
#include "ui/route_future.h"

#include <any>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace brumora {

class AppNavigator;
class ExportService;
class GameStore;
class PageRoute;
class ShareService;
class SnackBars;
struct SignInEnv;

// A game's review on the board of its discipline.
struct ReviewRequest {
  GameReviewInputs inputs;
  SnackBars* snackBars = nullptr;  // required; must outlive the review
};

// The statistics menu of a game or of a tournament team.
struct StatsRequest {
  StatsMenuInputs inputs;
  SnackBars* snackBars = nullptr;  // required; must outlive the menu
  // How coach analytics reads the stored end scores when the inputs hold none.
  CoachAnalyticsDeps coach{};
  // The store the inputs were read from, which the menu then follows; none for data of elsewhere.
  StatsMenuSource source{};
};

// A stored game recorded live again.
struct LiveGameRequest {
  Game game{};
  std::vector<Team> teams{};
  Discipline discipline{};
  AppNavigator* navigator = nullptr;  // required
  SnackBars* snackBars = nullptr;
  ShareService* share = nullptr;
  ExportService* exportService = nullptr;
};

struct ScreenOpeners {
  // Pushes the review as a page of the navigator; it returns nothing.
  std::function<RouteFuture<std::any>(AppNavigator&, ReviewRequest)> review;
  // The review's page, for an opener that pushes it in a route of its own; none without snack bars.
  std::function<QWidget*(ReviewRequest)> reviewPage;
  // Pushes the statistics menu as a page of the navigator; it returns nothing.
  std::function<RouteFuture<std::any>(AppNavigator&, StatsRequest)> stats;
  // Pushes the summary on env.navigator; completes with the game on "Finish & Exit", with none
  // when left by the back action.
  std::function<RouteFuture<Game>(MatchSummaryInputs, MatchSummaryEnv)> summary;
  // The summary's page route, for an opener that puts it in its own place.
  std::function<std::unique_ptr<PageRoute>(MatchSummaryInputs, MatchSummaryEnv)> summaryRoute;
  // Pushes the live screen of the game; gives its page.
  std::function<QWidget*(LiveGameRequest)> live;
  // The sign-in page by e-mail code, and the one by VK ID; each closes with the signed-in profile.
  std::function<QWidget*(const SignInEnv&)> signIn;
  std::function<QWidget*(const SignInEnv&)> vkSignIn;
};

// Reads the end scores of `store`, which must outlive the screen; failures go to the debug
// console.
[[nodiscard]] CoachAnalyticsDeps coachDepsOver(GameStore& store);
// The same over a store that the deps keep alive.
[[nodiscard]] CoachAnalyticsDeps coachDepsOver(std::shared_ptr<GameStore> store);

}  // namespace brumora
