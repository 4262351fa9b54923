#pragma once

#include "models/game_discipline.h"
#include "models/predefined_team.h"
#include "screens/home/new_game/new_game_modal.h"
#include "storage/preference_keys.h"
#include "tutorial/tutorial_lesson.h"
#include "ui/route.h"
#include "ui/route_future.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <any>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace brumora {

class AppNavigator;
class Clock;
class DisciplineService;
class PreferenceStore;
class Route;
class TutorialController;
class TutorialProgress;

struct TutorialLauncherDeps {
  // Where finished lessons, the offer flag and a discipline to restore are kept. Required.
  PreferenceStore* preferences = nullptr;
  // Switched to classic for the teams lesson and back afterwards; none: never switched.
  DisciplineService* discipline = nullptr;
  // The practice games' clock; none: the system clock.
  Clock* clock = nullptr;
  // The built-in teams the practice team builder suggests; none: the bundled lists.
  std::function<QList<PredefinedTeam>()> loadPredefinedTeams;
  // How long a press on the practice review's shot row is held to count as long; none: the
  // standard.
  std::optional<std::chrono::milliseconds> reviewLongPress;
  // The controller lessons run with; the launcher opens them on the navigator of its window
  // (its TutorialScope). Required: without one no lesson is run.
  TutorialController* controller = nullptr;
};

// Ties lessons to screens: opens each lesson's start from the shell's root and runs it, runs the
// help buttons' tours, opens and removes the practice team builder, ends a lesson whose start
// screen was closed, chains the follow-on lesson and puts the discipline back that a lesson had
// to change. One per controller: a child of the controller it runs lessons with, on the navigator
// of that controller's window; every window's launcher keeps its own state.
class TutorialLauncher : public QObject {
  Q_OBJECT

 public:
  // Installs the controller's, the overlay's and the entry points' hooks and connects the
  // finished-lesson marks to the controller. A discipline left switched by a lesson of an
  // earlier process is restored here. Without a controller it only restores that discipline.
  explicit TutorialLauncher(TutorialLauncherDeps deps, QObject* parent = nullptr);
  // Removes every hook it installed.
  ~TutorialLauncher() override;

  // A launcher owned by `deps.controller` (replacing the one it had); called once before the root
  // is shown. Without a controller, none is made.
  static TutorialLauncher* install(TutorialLauncherDeps deps);
  // The launcher installed on `controller`, or on the controller of `widget`'s window; or none.
  [[nodiscard]] static TutorialLauncher* of(const TutorialController* controller);
  [[nodiscard]] static TutorialLauncher* of(const QWidget* widget);

  // Back to the shell's root, opens the lesson's start and runs it; `continued` runs it inside
  // the practice game already open. Nothing happens without a navigator or without steps.
  QCoro::Task<> launch(const TutorialLesson& lesson, bool continued = false);
  // The lesson's steps over the screen `context` is on; nothing opened, nothing recorded.
  void startTour(const TutorialLesson& lesson, QWidget* context);
  // The next lesson after `number` that is visible for `env`, or none.
  [[nodiscard]] static std::optional<int> nextVisible(int number, TutorialEnv env);
  // The environment of a lesson started over `context`'s window.
  [[nodiscard]] static TutorialEnv envFor(const QWidget* context, bool continued);
  // The finished-lesson marks; none without preferences or a controller.
  [[nodiscard]] TutorialProgress* progress() const { return _progress.get(); }
  [[nodiscard]] PreferenceStore* preferences() const { return _deps.preferences; }

  // State, for tests.
  [[nodiscard]] const TutorialLesson* activeLesson() const { return _activeLesson; }
  [[nodiscard]] Route* demoRoute() const { return _demoRoute; }
  [[nodiscard]] bool openingDemo() const { return _openingDemo; }

  // The preference that remembers the discipline to restore while the teams lesson runs.
  static constexpr const char* kRestoreDisciplineKey = prefkey::kTutorialRestoreDiscipline;

 private:
  AppNavigator* navigator() const;
  void switchDiscipline(GameDiscipline discipline);
  void restoreRememberedDiscipline();
  void feedNewGameRun();
  void endIfStartGone(int token);
  QCoro::Task<> followPreviewSheet(QPointer<AppNavigator> nav, NewGameModalArgs args, std::function<void()> startGone);
  QCoro::Task<> openStart(QPointer<AppNavigator> nav, const TutorialLesson* lesson, std::function<void()> startGone);
  QCoro::Task<> launchLesson(const TutorialLesson* lesson, bool continued);
  static QCoro::Task<> awaitDemoRoute(QPointer<TutorialLauncher> self, RouteFuture<std::any> closed,
                                      QPointer<Route> route);
  void openTeamBuilderDemo();
  void closeDemoBuilderIfBefore();
  void onStepEntered(const TutorialStep& step);
  QCoro::Task<> onRunEnded(bool finished);
  void openHub();
  void launchNumber(int number);

  TutorialLauncherDeps _deps;
  QPointer<TutorialController> _ctrl;
  std::unique_ptr<TutorialProgress> _progress;
  const TutorialLesson* _activeLesson = nullptr;
  int _launchSeq = 0;
  QPointer<Route> _demoRoute;
  bool _openingDemo = false;
  std::optional<GameDiscipline> _restoreDiscipline;
  // Feeds the preview sheet of the new-game lesson with the run.
  std::unique_ptr<NewGameRunNotifier> _newGameRun;
};

}  // namespace brumora
