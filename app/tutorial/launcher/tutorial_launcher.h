#pragma once

#include "models/predefined_team.h"
#include "storage/preference_keys.h"
#include "tutorial/tutorial_lesson.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace brumora {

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
// to change. One per process, on the navigator of the controller's window.
class TutorialLauncher {
 public:
  // Installs the controller's, the overlay's and the entry points' hooks and connects the
  // finished-lesson marks to the controller. A discipline left switched by a lesson of an
  // earlier process is restored here. Called once before the root is shown.
  static void install(TutorialLauncherDeps deps);
  // Removes every hook (tests).
  static void uninstall();

  // Back to the shell's root, opens the lesson's start and runs it; `continued` runs it inside
  // the practice game already open. Nothing happens without a navigator or without steps.
  static QCoro::Task<> launch(const TutorialLesson& lesson, bool continued = false);
  // The lesson's steps over the screen `context` is on; nothing opened, nothing recorded.
  static void startTour(const TutorialLesson& lesson, QWidget* context);
  // The next lesson after `number` that is visible for `env`, or none.
  [[nodiscard]] static std::optional<int> nextVisible(int number, TutorialEnv env);
  // The environment of a lesson started over `context`'s window.
  [[nodiscard]] static TutorialEnv envFor(const QWidget* context, bool continued);
  // The finished-lesson marks; none before install.
  [[nodiscard]] static TutorialProgress* progress();
  [[nodiscard]] static PreferenceStore* preferences();

  // State, for tests.
  [[nodiscard]] static const TutorialLesson* activeLesson();
  [[nodiscard]] static Route* demoRoute();
  [[nodiscard]] static bool openingDemo();

  // The preference that remembers the discipline to restore while the teams lesson runs.
  static constexpr const char* kRestoreDisciplineKey = prefkey::kTutorialRestoreDiscipline;
};

}  // namespace brumora
