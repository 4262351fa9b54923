#include "tutorial/launcher/tutorial_launcher.h"

#include "platform/clock.h"
#include "screens/home/new_game/new_game_modal.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/teams/team_builder_screen.h"
#include "services/discipline_service.h"
#include "storage/preference_store.h"
#include "tutorial/launcher/tutorial_hub_screen.h"
#include "tutorial/overlay/tutorial_layer.h"
#include "tutorial/sandbox/tutorial_sandbox.h"
#include "tutorial/scenario/tutorial_scenario.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_progress.h"
#include "tutorial/tutorial_scope.h"
#include "ui/after_next_frame.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace brumora {

namespace {

struct LauncherState {
  TutorialLauncherDeps deps;
  TutorialController* ctrl = nullptr;
  std::unique_ptr<TutorialProgress> progress;
  const TutorialLesson* activeLesson = nullptr;
  int launchSeq = 0;
  QPointer<Route> demoRoute;
  bool openingDemo = false;
  std::optional<GameDiscipline> restoreDiscipline;
  // Feeds the preview sheet of the new-game lesson with the run; lives as long as the install.
  std::unique_ptr<NewGameRunNotifier> newGameRun;
  QMetaObject::Connection runConnection;
};

LauncherState& state() {
  static LauncherState s;
  return s;
}

// The navigator of the window the controller's lessons run in.
AppNavigator* navigator() {
  const LauncherState& st = state();
  TutorialScope* scope = st.ctrl != nullptr ? st.ctrl->scope() : nullptr;
  return scope != nullptr ? scope->navigator() : nullptr;
}

QString restoreKey() { return QString::fromLatin1(TutorialLauncher::kRestoreDisciplineKey); }

std::optional<GameDiscipline> disciplineNamed(const QString& name) {
  for (GameDiscipline d : {GameDiscipline::classic, GameDiscipline::doubleMixed})
    if (gameDisciplineName(d) == name) return d;
  return std::nullopt;
}

// Switches back and forgets the remembered discipline; a failure is logged, the run still ends.
void switchDiscipline(GameDiscipline discipline) {
  LauncherState& st = state();
  if (st.deps.discipline == nullptr) return;
  try {
    st.deps.discipline->switchTo(discipline);
    if (st.deps.preferences != nullptr) st.deps.preferences->remove(restoreKey());
  } catch (const std::exception& error) {
    qWarning().noquote() << "[TutorialLauncher] discipline not restored:" << error.what();
  }
}

void restoreRememberedDiscipline() {
  LauncherState& st = state();
  if (st.deps.preferences == nullptr || st.deps.discipline == nullptr) return;
  try {
    const std::optional<QString> name = st.deps.preferences->getString(restoreKey());
    if (!name) return;
    if (const std::optional<GameDiscipline> discipline = disciplineNamed(*name)) {
      switchDiscipline(*discipline);
    } else {
      st.deps.preferences->remove(restoreKey());
    }
  } catch (const std::exception& error) {
    qWarning().noquote() << "[TutorialLauncher] remembered discipline unreadable:" << error.what();
  }
}

void feedNewGameRun() {
  LauncherState& st = state();
  if (!st.newGameRun || st.ctrl == nullptr) return;
  const std::optional<TutorialRun>& run = st.ctrl->run();
  if (!run) {
    st.newGameRun->setRun(std::nullopt);
    return;
  }
  NewGameLessonRun fed{.currentStep = run->index, .finished = run->finished};
  fed.stepAnchors.reserve(run->steps.size());
  for (const TutorialStep* step : run->steps) fed.stepAnchors.push_back(step->anchor);
  st.newGameRun->setRun(std::move(fed));
}

void endIfStartGone(int token) {
  AppNavigator* nav = navigator();
  if (nav == nullptr) return;
  afterNextFrame(nav, [token] {
    LauncherState& st = state();
    AppNavigator* current = navigator();
    if (current == nullptr || st.activeLesson == nullptr || st.ctrl == nullptr) return;
    const std::optional<TutorialRun>& run = st.ctrl->run();
    if (!run || run->finished || token != st.launchSeq || current->canPop()) return;
    (void)st.ctrl->exit();
  });
}

QCoro::Task<> followPreviewSheet(QPointer<AppNavigator> nav, NewGameModalArgs args,
                                 std::function<void()> startGone) {
  if (!nav) co_return;
  LauncherState& st = state();
  // Tasks are kept in locals: temporaries inside a co_await expression are not safe with every
  // compiler we build with.
  QCoro::Task<std::optional<NewGameResult>> sheet = NewGameModal::show(*nav, std::move(args), st.newGameRun.get());
  (void)co_await std::move(sheet);
  if (st.ctrl != nullptr && !st.ctrl->hasSeen(TutorialEvent::newGameStartPressed)) startGone();
}

QCoro::Task<> openStart(QPointer<AppNavigator> nav, const TutorialLesson* lesson,
                        std::function<void()> startGone) {
  LauncherState& st = state();
  // The shell is the root page of the window's navigator.
  MainShellTabs* tabs = MainShellTabs::under(nav);
  auto showTab = [tabs](MainShellTabs::Tab tab) {
    if (tabs != nullptr) tabs->setIndex(tab);
  };
  switch (lesson->start) {
    case TutorialStart::home: showTab(MainShellTabs::home); break;
    case TutorialStart::tactics: showTab(MainShellTabs::tactics); break;
    case TutorialStart::settings: showTab(MainShellTabs::settings); break;
    case TutorialStart::teams:
      if (st.deps.discipline != nullptr && st.deps.discipline->isDoubleMixed()) {
        st.restoreDiscipline = GameDiscipline::doubleMixed;
        try {
          // Remembered first, so a process ended during the lesson restores it at the next start.
          if (st.deps.preferences != nullptr)
            st.deps.preferences->setString(restoreKey(), gameDisciplineName(GameDiscipline::doubleMixed));
          st.deps.discipline->switchTo(GameDiscipline::classic);
        } catch (const std::exception& error) {
          qWarning().noquote() << "[TutorialLauncher] discipline not switched:" << error.what();
        }
      }
      showTab(MainShellTabs::teams);
      break;
    case TutorialStart::newGamePreview: {
      showTab(MainShellTabs::home);
      NewGameModalArgs args{.classicTeams = tutorialDemoTeams(),
                            .initialTeam1Name = QStringLiteral("Север"),
                            .initialTeam2Name = QStringLiteral("Юг"),
                            .preview = true};
      // Not awaited: the lesson runs while the sheet is open.
      (void)followPreviewSheet(nav, std::move(args), std::move(startGone));
      break;
    }
    case TutorialStart::sandboxGame:
    case TutorialStart::sandboxReview:
    case TutorialStart::sandboxSummary: {
      if (!nav || !lesson->scenario) co_return;
      auto* root = qobject_cast<AppRoot*>(nav->parentWidget());
      TutorialSandboxEnv env{.navigator = nav.data(),
                             .snackBars = root != nullptr ? static_cast<SnackBars*>(&root->snackBars()) : nullptr,
                             .clock = st.deps.clock,
                             .reviewLongPress = st.deps.reviewLongPress};
      QCoro::Task<> opening = TutorialSandbox::open(env, lesson->start, *lesson->scenario, std::move(startGone));
      co_await std::move(opening);
      break;
    }
  }
}

QCoro::Task<> launchLesson(const TutorialLesson* lesson, bool continued) {
  LauncherState& st = state();
  QPointer<AppNavigator> nav = navigator();
  if (!nav || st.ctrl == nullptr || lesson == nullptr) co_return;
  if (lesson->stepsFor(TutorialLauncher::envFor(nav, continued)).empty()) co_return;
  if (!continued) {
    const int token = ++st.launchSeq;
    nav->popUntilRoot();
    QCoro::Task<> opening = openStart(nav, lesson, [token] { endIfStartGone(token); });
    co_await std::move(opening);
    if (!nav) co_return;
  }
  const TutorialEnv env = TutorialLauncher::envFor(nav, continued);
  st.activeLesson = lesson;
  if (!st.ctrl->start(*lesson, env)) st.activeLesson = nullptr;
}

QCoro::Task<> awaitDemoRoute(RouteFuture<std::any> closed, QPointer<Route> route) {
  (void)co_await std::move(closed);
  LauncherState& st = state();
  if (st.demoRoute == route) st.demoRoute = nullptr;
}

void openTeamBuilderDemo() {
  LauncherState& st = state();
  AppNavigator* nav = navigator();
  if (nav == nullptr || st.openingDemo || st.demoRoute) return;
  st.openingDemo = true;
  QList<PredefinedTeam> teams;
  try {
    teams = st.deps.loadPredefinedTeams ? st.deps.loadPredefinedTeams() : loadPredefinedTeams();
  } catch (const std::exception& error) {
    // The practice builder still opens, with no suggestions.
    qWarning().noquote() << "[TutorialLauncher] built-in teams unreadable:" << error.what();
  }
  st.openingDemo = false;
  auto* builder = new TeamBuilderScreen(
      std::nullopt, [](Team) -> QCoro::Task<void> { co_return; }, std::move(teams));
  std::unique_ptr<PageRoute> route = makeTeamBuilderRoute(builder);
  QPointer<Route> pushed = route.get();
  st.demoRoute = pushed;
  (void)awaitDemoRoute(nav->push(std::move(route)), pushed);
}

void closeDemoBuilderIfBefore() {
  LauncherState& st = state();
  if (!st.demoRoute || st.ctrl == nullptr || !st.ctrl->run()) return;
  const TutorialRun& run = *st.ctrl->run();
  const auto first = std::ranges::find_if(run.steps, [](const TutorialStep* step) {
    return step->action == TutorialStepAction::openTeamBuilderDemo;
  });
  if (first == run.steps.end() || run.index >= first - run.steps.begin()) return;
  AppNavigator* nav = st.demoRoute->navigator();
  if (nav == nullptr || !nav->routes().contains(st.demoRoute.data())) return;
  Route* route = st.demoRoute;
  st.demoRoute = nullptr;
  nav->removeRoute(route);
}

void onStepEntered(const TutorialStep& step) {
  if (step.action == TutorialStepAction::openTeamBuilderDemo) {
    openTeamBuilderDemo();
  } else {
    closeDemoBuilderIfBefore();
  }
}

QCoro::Task<> onRunEnded(bool finished) {
  LauncherState& st = state();
  const TutorialLesson* lesson = std::exchange(st.activeLesson, nullptr);
  const std::optional<GameDiscipline> discipline = std::exchange(st.restoreDiscipline, std::nullopt);
  if (discipline) switchDiscipline(*discipline);
  if (lesson == nullptr) co_return;  // a tour changes no route
  const TutorialLesson* follow =
      lesson->continueWith ? tutorialLessonByNumber(*lesson->continueWith) : nullptr;
  if (finished && follow != nullptr) {
    co_await launchLesson(follow, true);
    co_return;
  }
  if (AppNavigator* nav = navigator()) nav->popUntilRoot();
}

void openHub() {
  if (AppNavigator* nav = navigator()) (void)TutorialHubScreen::open(*nav);
}

void launchNumber(int number) {
  if (const TutorialLesson* lesson = tutorialLessonByNumber(number)) (void)launchLesson(lesson, false);
}

}  // namespace

void TutorialLauncher::install(TutorialLauncherDeps deps) {
  uninstall();
  LauncherState& st = state();
  st.deps = std::move(deps);
  st.ctrl = st.deps.controller;
  if (st.ctrl != nullptr) {
    if (st.deps.preferences != nullptr) {
      st.progress = std::make_unique<TutorialProgress>(*st.deps.preferences);
      st.ctrl->setProgress(st.progress.get());
    }
    st.ctrl->setOnStepEntered(onStepEntered);
    st.ctrl->setOnRunEnded(onRunEnded);
    st.newGameRun = std::make_unique<NewGameRunNotifier>();
    st.runConnection = QObject::connect(st.ctrl, &TutorialController::runChanged, st.newGameRun.get(),
                                        [] { feedNewGameRun(); });
    st.ctrl->setEntryPoints({
        .openHub = openHub,
        .startTour = [](const TutorialLesson& lesson, QWidget* context) { startTour(lesson, context); },
        .launchLesson = launchNumber,
        .nextLessonOf = [](int number, TutorialEnv env) { return nextVisible(number, env); },
    });
  }
  restoreRememberedDiscipline();
}

void TutorialLauncher::uninstall() {
  LauncherState& st = state();
  if (st.ctrl != nullptr) {
    st.ctrl->setOnStepEntered({});
    st.ctrl->setOnRunEnded({});
    st.ctrl->setProgress(nullptr);
    st.ctrl->setEntryPoints({});
  }
  QObject::disconnect(st.runConnection);
  st.newGameRun.reset();
  st.progress.reset();
  st.ctrl = nullptr;
  st.activeLesson = nullptr;
  st.demoRoute = nullptr;
  st.openingDemo = false;
  st.restoreDiscipline.reset();
  st.deps = {};
}

QCoro::Task<> TutorialLauncher::launch(const TutorialLesson& lesson, bool continued) {
  return launchLesson(&lesson, continued);
}

void TutorialLauncher::startTour(const TutorialLesson& lesson, QWidget* context) {
  LauncherState& st = state();
  if (st.ctrl == nullptr) return;
  st.activeLesson = nullptr;
  st.ctrl->start(lesson, envFor(context, false), /*tourOnly=*/true);
}

std::optional<int> TutorialLauncher::nextVisible(int number, TutorialEnv env) {
  for (int n = number + 1; n <= kTutorialLessonCount; ++n) {
    const TutorialLesson* lesson = tutorialLessonByNumber(n);
    if (lesson != nullptr && lesson->isVisible(env)) return n;
  }
  return std::nullopt;
}

TutorialEnv TutorialLauncher::envFor(const QWidget* context, bool continued) {
  const QWidget* window = context != nullptr ? context->window() : nullptr;
  const int shortest = window != nullptr ? std::min(window->width(), window->height()) : 0;
  return {.tablet = shortest >= kTutorialTabletShortestSide, .continued = continued};
}

TutorialProgress* TutorialLauncher::progress() { return state().progress.get(); }
PreferenceStore* TutorialLauncher::preferences() { return state().deps.preferences; }
const TutorialLesson* TutorialLauncher::activeLesson() { return state().activeLesson; }
Route* TutorialLauncher::demoRoute() { return state().demoRoute; }
bool TutorialLauncher::openingDemo() { return state().openingDemo; }

}  // namespace brumora
