/*
 * Opens a stored game on the page that fits it and waits until that page closes. Control runs from
 * open, which picks by status, into openLive or openSummary; both first await _pairsWhileMounted,
 * which resolves the mixed-doubles pairs and tells whether the caller is still there, and then
 * push their page. The summary and live environments built here refer to each other through
 * callbacks, so a game can go from live to summary and back over the same store. A missing
 * required service throws std::logic_error, which reaches whoever awaits the task.
 */
#include "screens/game/launcher/game_launcher.h"

#include "discipline/discipline.h"
#include "models/discipline_teams.h"
#include "screens/game/game_screen.h"
#include "openers/screen_openers.h"
#include "services/export/export_service.h"
#include "storage/game_store.h"
#include "ui/app_navigator.h"
#include "ui/route.h"

#include <stdexcept>

namespace brumora {

namespace {

GameStore& storeOf(const GameLauncherEnv& env) {
  if (env.store == nullptr) throw std::logic_error("GameLauncher: no store");
  return *env.store;
}

// The discipline of the launcher's store, over it.
Discipline disciplineOf(const GameLauncherEnv& env) {
  return Discipline::over(borrowedStore(storeOf(env)));
}

// The calling page: the one given, else the navigator's top page now.
QPointer<QWidget> callerOf(const GameLaunchContext& context) {
  // A QPointer reads as null once its widget is destroyed, so a page already gone at the call
  // counts as none given. When the navigator has no route, the navigator itself is the widget to
  // watch.
  if (context.page) return context.page;
  if (context.env.navigator == nullptr) throw std::logic_error("GameLauncher: no navigator");
  Route* top = context.env.navigator->currentRoute();
  return top != nullptr ? QPointer<QWidget>(top->view()) : QPointer<QWidget>(context.env.navigator);
}

// Still mounted: the calling page and the navigator both exist.
bool mounted(const QPointer<QWidget>& page, const QPointer<AppNavigator>& navigator) {
  return page && navigator;
}

// The one environment of every summary the launcher's pages open: the summary of a completed
// game and the one a finished live game turns into.
MatchSummaryEnv summaryEnv(const GameLauncherEnv& env) {
  MatchSummaryEnv out{.navigator = env.navigator,
                      .snackBars = env.snackBars,
                      .share = env.share ? env.share() : nullptr,
                      .openers = env.openers};
  if (ExportService* exports = env.exportService) {
    out.exportSingleGame = [exports](const QString& id, bool mixed) {
      return exports->exportSingleGame(id, mixed);
    };
  }
  // The summary's edit action: the game live again, over the summary, through the launcher.
  out.openLive = [env](SummaryEditRequest request) -> QCoro::Task<> {
    // No page is named, so the navigator's top page at that moment becomes the caller. The
    // environment was captured by copy, which keeps the reopened game on the same store.
    return GameLauncher::openLive(
        GameLaunchContext{.page = {}, .env = env}, std::move(request.game),
        GameLaunchOptions{.teams = std::move(request.teams), .fromSummary = request.fromSummary});
  };
  return out;
}

// The share service is looked up now for the live page, while the summary's environment is built
// only when its callback runs and looks the service up afresh.
GameScreenEnv liveEnv(const GameLauncherEnv& env) {
  return {.navigator = env.navigator,
          .snackBars = env.snackBars,
          .clock = env.clock,
          .share = env.share ? env.share() : nullptr,
          .exportService = env.exportService,
          .exportSingleGame = {},
          .dialogs = env.dialogs,
          // A finished game turns into the summary every game of this store gets.
          .summaryEnv = [env] { return summaryEnv(env); },
          .openers = env.openers};
}

}  // namespace

// The default loader captures the store by reference, so the store must outlive the returned
// environment and its copies.
GameLauncherEnv launcherOver(GameLauncherEnv services, GameStore& store) {
  services.store = &store;
  if (!services.loadDmTeams) {
    services.loadDmTeams = [&store]() -> QCoro::Task<std::vector<DmTeam>> { co_return store.loadDisciplineTeams().pairs(); };
  }
  return services;
}

QCoro::Task<> GameLauncher::open(GameLaunchContext context, Game game, GameLaunchOptions options) {
  // Reset here, so only a direct openLive call can mark the live page as opened from a summary.
  options.fromSummary = false;
  QCoro::Task<> task = game.status == GameStatus::completed
                           ? openSummary(std::move(context), std::move(game), std::move(options))
                           : openLive(std::move(context), std::move(game), std::move(options));
  co_await std::move(task);
}

QCoro::Task<> GameLauncher::openLive(GameLaunchContext context, Game game, GameLaunchOptions options) {
  // Guarded before the first await: the raw pointer in the context cannot tell whether the
  // navigator was destroyed while the pairs loaded.
  const QPointer<AppNavigator> navigator = context.env.navigator;
  QCoro::Task<std::optional<std::pair<DmTeam, DmTeam>>> starting = _pairsWhileMounted(context, game);
  std::optional<std::pair<DmTeam, DmTeam>> pairs = co_await std::move(starting);
  if (!pairs || !navigator) co_return;
  GameScreenParams params;
  params.game = std::move(game);
  params.teams = std::move(options.teams);
  params.redPair = std::move(pairs->first);
  params.yellowPair = std::move(pairs->second);
  params.fromSummary = options.fromSummary;
  params.isSandbox = false;
  params.discipline = disciplineOf(context.env);
  std::unique_ptr<PageRoute> route = GameScreen::route(std::move(params), liveEnv(context.env));
  RouteFuture<std::any> closed = navigator->push(std::move(route));
  co_await std::move(closed);
}

QCoro::Task<> GameLauncher::openSummary(GameLaunchContext context, Game game, GameLaunchOptions options) {
  const QPointer<AppNavigator> navigator = context.env.navigator;
  QCoro::Task<std::optional<std::pair<DmTeam, DmTeam>>> starting = _pairsWhileMounted(context, game);
  std::optional<std::pair<DmTeam, DmTeam>> pairs = co_await std::move(starting);
  if (!pairs || !navigator) co_return;
  if (context.env.openers == nullptr || !context.env.openers->summary) throw std::logic_error("GameLauncher: no openers");
  const Discipline discipline = disciplineOf(context.env);
  MatchSummaryInputs inputs{.isSandbox = false, .game = game};
  // In a discipline with pairs the teams come from the pairs, red first, and options.teams is
  // ignored; otherwise the caller's teams are used as given.
  inputs.teams = discipline.rules().pairs
                     ? std::vector<Team>{pairs->first.toClassic(), pairs->second.toClassic()}
                     : std::move(options.teams);
  inputs.discipline = discipline;
  RouteFuture<Game> closed = context.env.openers->summary(std::move(inputs), summaryEnv(context.env));
  co_await std::move(closed);
}

QCoro::Task<std::optional<std::pair<DmTeam, DmTeam>>> GameLauncher::_pairsWhileMounted(GameLaunchContext context,
                                                                                       Game game) {
  // Taken before the load, so the check after it concerns the page that made the call and not one
  // pushed meanwhile.
  const QPointer<QWidget> page = callerOf(context);
  const QPointer<AppNavigator> navigator = context.env.navigator;
  std::pair<DmTeam, DmTeam> pairs;
  if (disciplineOf(context.env).rules().pairs) {
    if (!context.env.loadDmTeams) throw std::logic_error("GameLauncher: no pair loader");
    QCoro::Task<std::vector<DmTeam>> loading = context.env.loadDmTeams();
    const std::vector<DmTeam> teams = co_await std::move(loading);
    pairs = pairsOf(game, teams);
  }
  // Reached with or without a load. A nullopt means do not open, while a discipline without pairs
  // still returns a value, two default DmTeams, so that the caller goes on.
  if (!mounted(page, navigator)) co_return std::nullopt;
  co_return pairs;
}

std::pair<DmTeam, DmTeam> GameLauncher::pairsOf(const Game& game,
                                                const std::vector<DmTeam>& teams) {
  // The first pair with the exact name wins. For a game of A against B with only A stored, the
  // result is A's stored pair and placeholderPair(B).
  auto find = [&teams](const QString& name) {
    for (const DmTeam& team : teams) {
      if (team.name == name) return team;
    }
    return placeholderPair(name);
  };
  return {find(game.redTeamName), find(game.yellowTeamName)};
}

DmTeam GameLauncher::placeholderPair(const QString& name) {
  return {.storedId = std::nullopt,
          .name = name,
          .lead = {.firstName = QStringLiteral("?"), .lastName = name},
          .second = {.firstName = QStringLiteral("?"), .lastName = QString()}};
}

}  // namespace brumora
