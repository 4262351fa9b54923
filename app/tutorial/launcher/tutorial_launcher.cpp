/*
 * Takes a lesson from the request to its end: it brings the app to the screen the lesson begins
 * on, starts the controller's run and tidies up afterwards. A launch passes through launchLesson
 * and openStart before the controller starts; the controller then reports back through
 * onStepEntered and onRunEnded, which the constructor registers and the destructor removes. At the
 * end a finished lesson may continue with another, otherwise the navigator returns to its root. A
 * launch number tells reports about an older launch from those about the current one. Much of this
 * waits in coroutines, so the launcher and navigator are held by QPointer and checked again after
 * a wait.
 */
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

QString restoreKey() { return QString::fromLatin1(TutorialLauncher::kRestoreDisciplineKey); }

// Gives nullopt for a name that matches neither discipline, which lets restoreRememberedDiscipline
// discard it.
std::optional<GameDiscipline> disciplineNamed(const QString& name) {
  for (GameDiscipline d : {GameDiscipline::classic, GameDiscipline::doubleMixed})
    if (gameDisciplineName(d) == name) return d;
  return std::nullopt;
}

}  // namespace

// The navigator of the window the controller's lessons run in.
AppNavigator* TutorialLauncher::navigator() const {
  // The result is null without a controller or scope, so callers must check it.
  TutorialScope* scope = _ctrl ? _ctrl->scope() : nullptr;
  return scope != nullptr ? scope->navigator() : nullptr;
}

// Switches back and forgets the remembered discipline; a failure is logged, the run still ends.
void TutorialLauncher::switchDiscipline(GameDiscipline discipline) {
  if (_deps.discipline == nullptr) return;
  try {
    _deps.discipline->switchTo(discipline);
    // Reached only when the switch did not throw. After a failed switch the key stays stored and
    // the next launcher tries again.
    if (_deps.preferences != nullptr) _deps.preferences->remove(restoreKey());
  } catch (const std::exception& error) {
    qWarning().noquote() << "[TutorialLauncher] discipline not restored:" << error.what();
  }
}

// Called from the constructor. The key is still stored then only if an earlier lesson did not get
// to switch back, for instance because the process ended during it.
void TutorialLauncher::restoreRememberedDiscipline() {
  if (_deps.preferences == nullptr || _deps.discipline == nullptr) return;
  try {
    const std::optional<QString> name = _deps.preferences->getString(restoreKey());
    if (!name) return;
    if (const std::optional<GameDiscipline> discipline = disciplineNamed(*name)) {
      switchDiscipline(*discipline);
    } else {
      // An unknown name can never be restored, so it is removed instead of being met again at each
      // start.
      _deps.preferences->remove(restoreKey());
    }
  } catch (const std::exception& error) {
    qWarning().noquote() << "[TutorialLauncher] remembered discipline unreadable:" << error.what();
  }
}

// Passes the controller's run on to the new game sheet in the form that sheet takes. Runs on each
// runChanged; when there is no run the sheet's copy is cleared too.
void TutorialLauncher::feedNewGameRun() {
  if (!_newGameRun || !_ctrl) return;
  const std::optional<TutorialRun>& run = _ctrl->run();
  if (!run) {
    _newGameRun->setRun(std::nullopt);
    return;
  }
  // One anchor is added per step in the run's order, so currentStep is an index into stepAnchors:
  // at the third of five steps it is 2, with five anchors.
  NewGameLessonRun fed{.currentStep = run->index, .finished = run->finished};
  fed.stepAnchors.reserve(run->steps.size());
  for (const TutorialStep* step : run->steps) fed.stepAnchors.push_back(step->anchor);
  _newGameRun->setRun(std::move(fed));
}

// Ends the run when the screen it started on has closed. The token is the launch number the report
// belongs to.
void TutorialLauncher::endIfStartGone(int token) {
  AppNavigator* nav = navigator();
  if (nav == nullptr) return;
  // The decision waits a frame, so that a page opened right after the close is already counted.
  // The launcher itself may be gone by then, hence the guard.
  afterNextFrame(nav, [this, self = QPointer<TutorialLauncher>(this), token] {
    if (!self) return;
    AppNavigator* current = navigator();
    if (current == nullptr || _activeLesson == nullptr || !_ctrl) return;
    const std::optional<TutorialRun>& run = _ctrl->run();
    // A report from launch 3 that arrives during launch 4 is ignored, as is one after the run has
    // finished. If the navigator can still pop, another page is open above the root and the lesson
    // goes on there.
    if (!run || run->finished || token != _launchSeq || current->canPop()) return;
    (void)_ctrl->exit();
  });
}

// Waits until the preview sheet closes. The arguments are taken by value because this coroutine
// outlives the call in openStart.
QCoro::Task<> TutorialLauncher::followPreviewSheet(QPointer<AppNavigator> nav, NewGameModalArgs args,
                                                   std::function<void()> startGone) {
  if (!nav) co_return;
  QPointer<TutorialLauncher> self(this);
  // Tasks are kept in locals: temporaries inside a co_await expression are not safe with every
  // compiler we build with.
  QCoro::Task<std::optional<NewGameResult>> sheet = NewGameModal::show(*nav, std::move(args), _newGameRun.get());
  (void)co_await std::move(sheet);
  if (!self) co_return;
  // Pressing start also closes the sheet, but as a step of the lesson; only a close without that
  // event means the start is gone.
  if (_ctrl && !_ctrl->hasSeen(TutorialEvent::newGameStartPressed)) startGone();
}

// Brings up the screen the lesson begins on. Tabs and the preview sheet return without waiting,
// while a sandbox is awaited until it is open, so that the run starts on top of it. Only the
// preview sheet and the sandbox receive startGone; a tab is not a page that closes.
QCoro::Task<> TutorialLauncher::openStart(QPointer<AppNavigator> nav, const TutorialLesson* lesson,
                                          std::function<void()> startGone) {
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
      if (_deps.discipline != nullptr && _deps.discipline->isDoubleMixed()) {
        // Set before the attempt, so onRunEnded switches back even if storing or switching throws
        // partway. If the switch never happened, that just selects the discipline already in use.
        _restoreDiscipline = GameDiscipline::doubleMixed;
        try {
          // Remembered first, so a process ended during the lesson restores it at the next start.
          if (_deps.preferences != nullptr)
            _deps.preferences->setString(restoreKey(), gameDisciplineName(GameDiscipline::doubleMixed));
          _deps.discipline->switchTo(GameDiscipline::classic);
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
      // The snack bars are reached through the navigator's parent; when that is not an AppRoot,
      // the sandbox gets a null pointer for them.
      auto* root = qobject_cast<AppRoot*>(nav->parentWidget());
      TutorialSandboxEnv env{.navigator = nav.data(),
                             .snackBars = root != nullptr ? static_cast<SnackBars*>(&root->snackBars()) : nullptr,
                             .clock = _deps.clock,
                             .reviewLongPress = _deps.reviewLongPress};
      QCoro::Task<> opening = TutorialSandbox::open(env, lesson->start, *lesson->scenario, std::move(startGone));
      co_await std::move(opening);
      break;
    }
  }
}

// Starts a lesson, by default from the root page. A continued one skips the pop and the start
// screen and carries on wherever the previous lesson ended. The pointer is used after waits, so
// the lesson must outlive the launch.
QCoro::Task<> TutorialLauncher::launchLesson(const TutorialLesson* lesson, bool continued) {
  QPointer<TutorialLauncher> self(this);
  QPointer<AppNavigator> nav = navigator();
  if (!nav || !_ctrl || lesson == nullptr) co_return;
  // Checked before anything is popped, so a lesson with no steps in this environment leaves the
  // open pages alone.
  if (lesson->stepsFor(TutorialLauncher::envFor(nav, continued)).empty()) co_return;
  if (!continued) {
    // Raising the number makes reports from earlier launches stale. A continued lesson keeps the
    // number, so closing the screen the first lesson opened still ends it.
    const int token = ++_launchSeq;
    nav->popUntilRoot();
    QCoro::Task<> opening = openStart(nav, lesson, [self, token] {
      if (self) self->endIfStartGone(token);
    });
    co_await std::move(opening);
    // The launcher, navigator or controller may have gone while the start screen was opening.
    if (!self || !nav || !_ctrl) co_return;
  }
  // Measured again because the window may have been resized during the wait.
  const TutorialEnv env = TutorialLauncher::envFor(nav, continued);
  // onRunEnded tells a lesson from a tour by this pointer, so it is set before the run can report
  // anything. It is taken back if the controller does not start.
  _activeLesson = lesson;
  if (!_ctrl->start(*lesson, env)) _activeLesson = nullptr;
}

QCoro::Task<> TutorialLauncher::awaitDemoRoute(QPointer<TutorialLauncher> self, RouteFuture<std::any> closed,
                                               QPointer<Route> route) {
  (void)co_await std::move(closed);
  // By now the route may have been removed and another one opened in its place; comparing keeps
  // the newer one remembered.
  if (self && self->_demoRoute == route) self->_demoRoute = nullptr;
}

// Opens the practice team builder. Nothing happens while one is open or being opened, so entering
// the step twice does not stack two pages.
void TutorialLauncher::openTeamBuilderDemo() {
  AppNavigator* nav = navigator();
  if (nav == nullptr || _openingDemo || _demoRoute) return;
  _openingDemo = true;
  QList<PredefinedTeam> teams;
  try {
    teams = _deps.loadPredefinedTeams ? _deps.loadPredefinedTeams() : loadPredefinedTeams();
  } catch (const std::exception& error) {
    // The practice builder still opens, with no suggestions.
    qWarning().noquote() << "[TutorialLauncher] built-in teams unreadable:" << error.what();
  }
  _openingDemo = false;
  // The callback drops the team it receives, so nothing is stored through it.
  auto* builder = new TeamBuilderScreen(
      std::nullopt, [](Team) -> QCoro::Task<void> { co_return; }, std::move(teams));
  std::unique_ptr<PageRoute> route = makeTeamBuilderRoute(builder);
  // The pointer is taken before push moves the route away, and is remembered before the push so
  // that a step entered meanwhile already finds it.
  QPointer<Route> pushed = route.get();
  _demoRoute = pushed;
  (void)awaitDemoRoute(this, nav->push(std::move(route)), pushed);
}

// Closes the practice builder when the user steps back to before the step that opens it. If that
// step has index 3, entering index 2 closes the page, while index 4 keeps it.
void TutorialLauncher::closeDemoBuilderIfBefore() {
  if (!_demoRoute || !_ctrl || !_ctrl->run()) return;
  const TutorialRun& run = *_ctrl->run();
  const auto first = std::ranges::find_if(run.steps, [](const TutorialStep* step) {
    return step->action == TutorialStepAction::openTeamBuilderDemo;
  });
  if (first == run.steps.end() || run.index >= first - run.steps.begin()) return;
  AppNavigator* nav = _demoRoute->navigator();
  if (nav == nullptr || !nav->routes().contains(_demoRoute.data())) return;
  Route* route = _demoRoute;
  // Forgotten before the removal, so that stepping forward again can open a fresh builder.
  _demoRoute = nullptr;
  nav->removeRoute(route);
}

void TutorialLauncher::onStepEntered(const TutorialStep& step) {
  if (step.action == TutorialStepAction::openTeamBuilderDemo) {
    openTeamBuilderDemo();
  } else {
    closeDemoBuilderIfBefore();
  }
}

// Both members are taken out first, so the lesson launched below starts with clean state. The
// discipline is switched back whether the run finished or was left, and before a following lesson
// begins.
QCoro::Task<> TutorialLauncher::onRunEnded(bool finished) {
  const TutorialLesson* lesson = std::exchange(_activeLesson, nullptr);
  const std::optional<GameDiscipline> discipline = std::exchange(_restoreDiscipline, std::nullopt);
  if (discipline) switchDiscipline(*discipline);
  if (lesson == nullptr) co_return;  // a tour changes no route
  const TutorialLesson* follow =
      lesson->continueWith ? tutorialLessonByNumber(*lesson->continueWith) : nullptr;
  // A lesson left early does not continue: only a finished one with a known continueWith goes on,
  // and it keeps the open pages. Other lessons end with the pop to the root.
  if (finished && follow != nullptr) {
    co_await launchLesson(follow, true);
    co_return;
  }
  if (AppNavigator* nav = navigator()) nav->popUntilRoot();
}

void TutorialLauncher::openHub() {
  if (AppNavigator* nav = navigator()) (void)TutorialHubScreen::open(*nav);
}

void TutorialLauncher::launchNumber(int number) {
  if (const TutorialLesson* lesson = tutorialLessonByNumber(number)) (void)launchLesson(lesson, false);
}

// The controller is read from _deps after the move, so _deps must be declared before _ctrl.
// Without preferences there is no progress object; without a controller only the discipline is
// restored.
TutorialLauncher::TutorialLauncher(TutorialLauncherDeps deps, QObject* parent)
    : QObject(parent), _deps(std::move(deps)), _ctrl(_deps.controller) {
  if (_ctrl) {
    if (_deps.preferences != nullptr) {
      _progress = std::make_unique<TutorialProgress>(*_deps.preferences);
      _ctrl->setProgress(_progress.get());
    }
    _ctrl->setOnStepEntered([this](const TutorialStep& step) { onStepEntered(step); });
    _ctrl->setOnRunEnded([this](bool finished) { return onRunEnded(finished); });
    _newGameRun = std::make_unique<NewGameRunNotifier>();
    // The notifier is the connection's context, so the connection ends together with it.
    connect(_ctrl, &TutorialController::runChanged, _newGameRun.get(), [this] { feedNewGameRun(); });
    _ctrl->setEntryPoints({
        .openHub = [this] { openHub(); },
        .startTour = [this](const TutorialLesson& lesson, QWidget* context) { startTour(lesson, context); },
        .launchLesson = [this](int number) { launchNumber(number); },
        .nextLessonOf = [](int number, TutorialEnv env) { return nextVisible(number, env); },
    });
  }
  restoreRememberedDiscipline();
}

// The callbacks capture this launcher and the progress object belongs to it, so a controller that
// lives on must let go of both.
TutorialLauncher::~TutorialLauncher() {
  if (_ctrl) {
    _ctrl->setOnStepEntered({});
    _ctrl->setOnRunEnded({});
    _ctrl->setProgress(nullptr);
    _ctrl->setEntryPoints({});
  }
}

TutorialLauncher* TutorialLauncher::install(TutorialLauncherDeps deps) {
  TutorialController* controller = deps.controller;
  if (controller == nullptr) return nullptr;
  // The old launcher goes before the new one is built; in the other order its destructor would
  // wipe the callbacks the new one had just set.
  delete of(controller);
  // The controller becomes the parent: it owns the launcher, and of() finds it among its direct
  // children.
  return new TutorialLauncher(std::move(deps), controller);
}

TutorialLauncher* TutorialLauncher::of(const TutorialController* controller) {
  return controller != nullptr
             ? controller->findChild<TutorialLauncher*>(QString(), Qt::FindDirectChildrenOnly)
             : nullptr;
}

TutorialLauncher* TutorialLauncher::of(const QWidget* widget) { return of(TutorialScope::controllerOf(widget)); }

QCoro::Task<> TutorialLauncher::launch(const TutorialLesson& lesson, bool continued) {
  return launchLesson(&lesson, continued);
}

void TutorialLauncher::startTour(const TutorialLesson& lesson, QWidget* context) {
  if (!_ctrl) return;
  // With no active lesson, onRunEnded returns before it changes pages, and endIfStartGone leaves
  // the tour running.
  _activeLesson = nullptr;
  _ctrl->start(lesson, envFor(context, false), /*tourOnly=*/true);
}

// Finds the nearest later lesson visible in this environment: after 3, with 4 hidden and 5
// visible, it gives 5. After the last number there is none.
std::optional<int> TutorialLauncher::nextVisible(int number, TutorialEnv env) {
  for (int n = number + 1; n <= kTutorialLessonCount; ++n) {
    const TutorialLesson* lesson = tutorialLessonByNumber(n);
    if (lesson != nullptr && lesson->isVisible(env)) return n;
  }
  return std::nullopt;
}

// The shorter side decides, so turning the device changes nothing: 1280 by 800 and 800 by 1280
// both give 800. Without a widget the side counts as 0.
TutorialEnv TutorialLauncher::envFor(const QWidget* context, bool continued) {
  const QWidget* window = context != nullptr ? context->window() : nullptr;
  const int shortest = window != nullptr ? std::min(window->width(), window->height()) : 0;
  return {.tablet = shortest >= kTutorialTabletShortestSide, .continued = continued};
}

}  // namespace brumora
