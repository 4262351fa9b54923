#include "tutorial/sandbox/tutorial_sandbox.h"

#include "screens/game/game_screen.h"
#include "screens/match_summary/match_summary_screen.h"
#include "screens/review/review_screen.h"
#include "screens/shell/app_screen_openers.h"
#include "ui/app_navigator.h"
#include "ui/route.h"
#include "ui/route_observer.h"

#include <QList>
#include <QObject>

#include <stdexcept>

namespace brumora {

namespace {

ReviewScreenEnv reviewEnv(SnackBars* snackBars, std::optional<std::chrono::milliseconds> longPress) {
  ReviewScreenEnv env{.snackBars = snackBars};
  if (longPress) env.timing.longPress = *longPress;
  return env;
}

QWidget* review(const TutorialScenarioData& data, std::shared_ptr<GameStore> storage,
                std::vector<ShotRecord> shots, std::vector<Team> teams, SnackBars* snackBars,
                std::optional<std::chrono::milliseconds> longPress = std::nullopt) {
  return new GameReviewScreen({.storage = std::move(storage),
                               .game = data.game,
                               .shots = std::make_shared<std::vector<ShotRecord>>(std::move(shots)),
                               .teams = std::move(teams),
                               .targetBoardBottom = 0,
                               .positions = std::nullopt,
                               .readOnly = false,
                               .openAtLastShot = false},
                              reviewEnv(snackBars, longPress));
}

// The summary's review, over the store it hands on (the sandbox's own).
SummaryReviewBuilder summaryReview(const TutorialScenarioData& data, SnackBars* snackBars,
                                   std::optional<std::chrono::milliseconds> longPress) {
  return [data, snackBars, longPress](const SummaryReviewArgs& args) -> QWidget* {
    return review(data, args.storageFns, args.shots ? *args.shots : std::vector<ShotRecord>{}, args.teams,
                  snackBars, longPress);
  };
}

GameScreenEnv liveEnv(const TutorialSandboxEnv& env) {
  // No share sheet, no export service and no way to reopen the game: a practice game is never
  // exported or edited again.
  return {.navigator = env.navigator,
          .snackBars = env.snackBars,
          .clock = env.clock,
          .share = nullptr,
          .exportService = nullptr,
          .exportSingleGame = {},
          .dialogs = env.dialogs,
          .summaryEnv = {},
          .openers = &appScreenOpeners()};
}

std::unique_ptr<PageRoute> liveGame(const TutorialScenarioData& data, const TutorialSandboxEnv& env) {
  GameScreenParams params;
  params.game = data.game;
  params.fromSummary = false;
  params.isSandbox = true;
  if (data.isMixedDoubles()) {
    // The pairs' own review and summary.
    params.redPair = *data.dmRed;
    params.yellowPair = *data.dmYellow;
    params.discipline = Discipline::of(GameDiscipline::doubleMixed, data.storage);
    return GameScreen::route(std::move(params), liveEnv(env));
  }
  params.teams = data.teams;
  params.discipline = Discipline::of(GameDiscipline::classic, data.storage);
  SnackBars* snackBars = env.snackBars;
  const std::optional<std::chrono::milliseconds> longPress = env.reviewLongPress;
  params.reviewBuilder = [data, snackBars, longPress](const GameReviewBuilderArgs& args) -> QWidget* {
    return new GameReviewScreen({.storage = args.storageFns,
                                 .game = data.game,
                                 .shots = std::make_shared<std::vector<ShotRecord>>(args.shots),
                                 .teams = args.teams,
                                 .targetBoardBottom = args.targetBoardBottom,
                                 .positions = std::nullopt,
                                 .readOnly = false,
                                 .openAtLastShot = args.openAtLastShot},
                                reviewEnv(snackBars, longPress));
  };
  return GameScreen::route(std::move(params), liveEnv(env));
}

// The pages of one practice session: the page the sandbox pushed and every page that took the
// place of one of them (the summary that replaces the live game after "Finish" or the
// scoreboard's flag). Once none is left in the navigator, `onClosed` runs, from the event loop.
// Pages opened above them (a review, a dialog) are not watched: they go with them or after them.
// A child of the navigator, which forgets its observers when it goes: the callback is then
// dropped.
class PracticePages : public QObject, public RouteObserver {
 public:
  PracticePages(AppNavigator& navigator, Route* first, std::function<void()> onClosed)
      : QObject(&navigator), _navigator(navigator), _onClosed(std::move(onClosed)) {
    _pages.append(first);
    navigator.addObserver(this);
  }

  void didPop(Route* route, Route*) override { left(route); }
  void didRemove(Route* route, Route*) override { left(route); }
  void didReplace(Route* newRoute, Route* oldRoute) override {
    const qsizetype at = _pages.indexOf(oldRoute);
    if (at >= 0) _pages[at] = newRoute;
  }

 private:
  void left(Route* route) {
    if (_pages.removeAll(route) == 0 || !_pages.isEmpty()) return;
    _navigator.removeObserver(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
          const std::function<void()> onClosed = std::move(_onClosed);
          deleteLater();
          if (onClosed) onClosed();
        },
        Qt::QueuedConnection);
  }

  AppNavigator& _navigator;
  std::function<void()> _onClosed;
  // Compared only while they are on the navigator's stack: a page is dropped when it leaves.
  QList<Route*> _pages;
};

}  // namespace

std::unique_ptr<PageRoute> TutorialSandbox::routeFor(TutorialStart start, const TutorialScenarioData& data,
                                                     const TutorialSandboxEnv& env) {
  switch (start) {
    case TutorialStart::sandboxSummary: {
      MatchSummaryInputs inputs{.isSandbox = true,
                                .game = data.game,
                                .shots = data.storage->loadShots(),
                                .teams = data.teams,
                                .endScores = data.storage->loadEndScores(),
                                .discipline = Discipline::of(GameDiscipline::classic, data.storage),
                                .reviewBuilder = summaryReview(data, env.snackBars, env.reviewLongPress)};
      MatchSummaryEnv summaryEnv{
          .navigator = env.navigator, .snackBars = env.snackBars, .openers = &appScreenOpeners()};
      return MatchSummaryScreen::route(std::move(inputs), std::move(summaryEnv));
    }
    case TutorialStart::sandboxReview: {
      auto route = std::make_unique<PageRoute>(
          review(data, data.storage, data.storage->loadShots(), data.teams, env.snackBars, env.reviewLongPress),
          QString::fromLatin1(GameReviewScreen::kRouteName));
      return route;
    }
    default:
      return liveGame(data, env);
  }
}

QCoro::Task<> TutorialSandbox::open(TutorialSandboxEnv env, TutorialStart start, TutorialScenario scenario,
                                    std::function<void()> onClosed) {
  if (env.navigator == nullptr) throw std::logic_error("TutorialSandbox: no navigator");
  const TutorialScenarioData data = buildTutorialScenario(scenario);
  std::unique_ptr<PageRoute> route = routeFor(start, data, env);
  Route* page = route.get();
  // Watched before the push, so that a page that replaces itself at once is followed too.
  new PracticePages(*env.navigator, page, std::move(onClosed));
  (void)env.navigator->push(std::move(route));
  co_return;
}

}  // namespace brumora
