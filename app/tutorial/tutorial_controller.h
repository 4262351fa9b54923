#pragma once

#include "tutorial/tutorial_anchor.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_lesson.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace brumora {

class TutorialProgress;
class TutorialScope;

// One run of a lesson or of a help-button tour. A new value replaces the old at every change.
struct TutorialRun {
  const TutorialLesson* lesson = nullptr;
  // The lesson's steps filtered for `env`: the steps of this run.
  std::vector<const TutorialStep*> steps;
  int index = 0;
  // A help-button tour: shows steps only, waits for nothing, records nothing.
  bool tourOnly = false;
  // The end was reached and the done card is shown.
  bool finished = false;
  TutorialEnv env;

  [[nodiscard]] TutorialRun copyWith(std::optional<int> newIndex,
                                     std::optional<bool> newFinished = std::nullopt) const;
  [[nodiscard]] int stepCount() const { return static_cast<int>(steps.size()); }
  // The step shown: none once the run is finished.
  [[nodiscard]] const TutorialStep* currentStep() const;
};

// Runs one lesson (or tour) at a time: moves from step to step when the user acts (an event
// reported by a screen) or presses the bubble's buttons, goes back, finishes and ends a run. It
// knows nothing of screens: the launcher installs the hooks that open and close them, the overlay
// the test whether an anchor can be shown. The application context owns the application's one;
// tests make their own. Screens reach it through the TutorialScope of their window.
class TutorialController : public QObject {
  Q_OBJECT

 public:
  TutorialController();
  ~TutorialController() override;

  using StepEnteredHook = std::function<void(const TutorialStep& step)>;
  using RunEndedHook = std::function<QCoro::Task<>(bool finished)>;
  using AnchorTest = std::function<bool(TutorialAnchor anchor)>;

  // Called with every step entered (also by Back).
  void setOnStepEntered(StepEnteredHook hook) { _onStepEntered = std::move(hook); }
  // Called whenever a run is cleared, with whether it reached its end.
  void setOnRunEnded(RunEndedHook hook) { _onRunEnded = std::move(hook); }
  // Whether an anchor can be shown now; always true until the overlay installs its test.
  void setIsAnchorPresent(AnchorTest test);
  // Where finished lessons are recorded; none records nothing.
  void setProgress(TutorialProgress* progress) { _progress = progress; }
  // How the tutorial's controls open the hub, tours and lessons; empty until the launcher sets them.
  void setEntryPoints(TutorialEntryPoints entryPoints) { _entryPoints = std::move(entryPoints); }
  [[nodiscard]] const TutorialEntryPoints& entryPoints() const { return _entryPoints; }
  // The window lessons run in (set by its TutorialScope), or none.
  void setScope(TutorialScope* scope);
  [[nodiscard]] TutorialScope* scope() const;

  // The current run, or none; `runChanged` is emitted after every change.
  [[nodiscard]] const std::optional<TutorialRun>& run() const { return _run; }
  // A run exists: a lesson, a tour or a done card.
  [[nodiscard]] bool isLessonRunning() const { return _run.has_value(); }

  // Starts `lesson` filtered for `env`, replacing any run without calling the run-ended hook.
  // With no step left for `env` nothing changes and the answer is false.
  bool start(const TutorialLesson& lesson, TutorialEnv env, bool tourOnly = false);
  // A user action reported by a screen; only a running lesson (not a tour, not done) takes it.
  void onEvent(TutorialEvent event);
  void next();
  void skipStep() { next(); }
  void back();
  [[nodiscard]] bool canGoBack() const;
  [[nodiscard]] bool isDone(const TutorialStep& step) const;
  [[nodiscard]] bool hasSeen(TutorialEvent event) const { return _seen.contains(event); }
  // Clear the run first (the overlay goes at once), then await the run-ended hook.
  QCoro::Task<> exit();
  QCoro::Task<> closeFinished();
  // The teams lesson is running and Create must open the practice builder.
  [[nodiscard]] bool usesDemoTeamBuilder() const;

  // Tests of screens: also receives every reported event while set, whatever the run.
  void setLessonListener(std::function<void(TutorialEvent)> listener);

 Q_SIGNALS:
  void runChanged();

 private:
  void enter(int index);
  void finish();
  void setRun(std::optional<TutorialRun> run);
  [[nodiscard]] std::optional<int> backTarget() const;
  [[nodiscard]] bool skippable(const TutorialStep& step) const;
  [[nodiscard]] bool anchorPresent(TutorialAnchor anchor) const;
  QCoro::Task<> endRun(bool finished);

  std::optional<TutorialRun> _run;
  std::set<TutorialEvent> _seen;
  // Grows with every change of run identity, so a hook that started or ended a run is noticed.
  quint64 _generation = 0;
  StepEnteredHook _onStepEntered;
  RunEndedHook _onRunEnded;
  AnchorTest _isAnchorPresent;
  TutorialProgress* _progress = nullptr;
  TutorialEntryPoints _entryPoints;
  std::function<void(TutorialEvent)> _lessonListener;
  QPointer<TutorialScope> _scope;

};

namespace TutorialEvents {
// The one call by which screens report user actions to a running lesson: `from` is the widget
// the user acted on (or the screen it lies on); the event goes to the controller of its window.
// Always safe to call, also outside any window.
void emit(const QWidget* from, TutorialEvent event);
}  // namespace TutorialEvents

}  // namespace brumora
