/*
 * Drives a lesson or tour as a small state machine over _run, which is replaced whole through
 * setRun so that listeners hear of every change. start and next lead into enter, which shows a
 * step or, past the last one, calls finish. Events reported by screens are gathered in _seen, so
 * an action done early still counts when its step comes up. Hooks and listeners can call back into
 * the controller in the middle of a change; _generation lets enter notice that its run is no
 * longer the current one.
 */
#include "tutorial/tutorial_controller.h"

#include "storage/preference_store.h"
#include "tutorial/tutorial_progress.h"
#include "tutorial/tutorial_scope.h"

#include <QDebug>

#include <algorithm>

namespace brumora {

// An absent argument keeps the old value.
TutorialRun TutorialRun::copyWith(std::optional<int> newIndex, std::optional<bool> newFinished) const {
  TutorialRun copy = *this;
  if (newIndex) copy.index = *newIndex;
  if (newFinished) copy.finished = *newFinished;
  return copy;
}

const TutorialStep* TutorialRun::currentStep() const {
  if (finished || index < 0 || index >= stepCount()) return nullptr;
  return steps[static_cast<size_t>(index)];
}

TutorialController::TutorialController() = default;
TutorialController::~TutorialController() = default;

void TutorialController::setScope(TutorialScope* scope) { _scope = scope; }

TutorialScope* TutorialController::scope() const { return _scope; }

void TutorialController::setIsAnchorPresent(AnchorTest test) { _isAnchorPresent = std::move(test); }

// Without a test every anchor counts as present, so no step is skipped.
bool TutorialController::anchorPresent(TutorialAnchor anchor) const {
  return !_isAnchorPresent || _isAnchorPresent(anchor);
}

void TutorialController::setRun(std::optional<TutorialRun> run) {
  _run = std::move(run);
  Q_EMIT runChanged();
}

// The steps are filtered before anything is touched, so a refused start leaves the old run as it
// was. The run keeps pointers to the lesson and its steps, which must outlive it.
bool TutorialController::start(const TutorialLesson& lesson, TutorialEnv env, bool tourOnly) {
  std::vector<const TutorialStep*> steps = lesson.stepsFor(env);
  if (steps.empty()) return false;
  _seen.clear();
  ++_generation;
  setRun(TutorialRun{.lesson = &lesson, .steps = std::move(steps), .index = 0, .tourOnly = tourOnly,
                     .finished = false, .env = env});
  enter(0);
  return true;
}

void TutorialController::enter(int index) {
  if (!_run) return;
  const TutorialRun& run = *_run;
  // A tour passes over steps whose control cannot be shown: going to step 2 of 4 with its anchor
  // absent tries 3, and if that is absent too, index 4 ends the tour. A lesson shows such steps.
  if (run.tourOnly) {
    while (index < run.stepCount()) {
      const TutorialStep* step = run.steps[static_cast<size_t>(index)];
      if (!step->anchor || anchorPresent(*step->anchor)) break;
      ++index;
    }
  }
  if (index >= run.stepCount()) {
    finish();
    return;
  }
  const quint64 generation = _generation;
  setRun(_run->copyWith(index));
  const TutorialStep* step = _run->steps[static_cast<size_t>(index)];
  if (_onStepEntered) _onStepEntered(*step);
  // The hook may have ended or replaced the run, or moved on already.
  if (!_run || _generation != generation || _run->index != index || _run->finished) return;
  if (_run->tourOnly) return;
  // The awaited action was already done, so the step is passed at once; this can repeat over
  // several steps.
  if (step->event && _seen.contains(*step->event)) next();
}

void TutorialController::finish() {
  // A copy, because setRun below replaces the run it is read from.
  TutorialRun run = *_run;
  if (!run.tourOnly && _progress != nullptr) {
    try {
      _progress->markDone(run.lesson->id());
    } catch (const PreferenceError& error) {
      // The lesson still ends as finished; only its mark is lost.
      qWarning().noquote() << "[TutorialController] lesson mark not stored:" << error.what();
    }
  }
  if (!run.tourOnly && run.lesson->continueWith) {
    // Cleared before the hook is called, so that the follow-on lesson started there is not wiped
    // out afterwards.
    ++_generation;
    setRun(std::nullopt);
    (void)endRun(true);  // the launcher starts the follow-on lesson; not awaited
    return;
  }
  setRun(run.copyWith(std::nullopt, true));
}

QCoro::Task<> TutorialController::endRun(bool finished) {
  if (_onRunEnded) co_await _onRunEnded(finished);
}

void TutorialController::onEvent(TutorialEvent event) {
  if (_lessonListener) {
    auto listener = _lessonListener;  // copy: a listener may replace itself
    listener(event);
  }
  if (!_run || _run->finished || _run->tourOnly) return;
  // Recorded even if the current step waits for something else: broomSet reported during a
  // targetSet step does not advance now, but passes a later broomSet step on entry.
  _seen.insert(event);
  const TutorialStep* step = _run->currentStep();
  if (step != nullptr && step->event == event) next();
}

void TutorialController::next() {
  if (!_run || _run->finished) return;
  enter(_run->index + 1);
}

// Back passes over a step without its control, unless it is a lesson step whose action is still to
// be done. A step without an anchor is never passed over.
bool TutorialController::skippable(const TutorialStep& step) const {
  if (!step.anchor || anchorPresent(*step.anchor)) return false;
  return _run->tourOnly || !step.event || _seen.contains(*step.event);
}

std::optional<int> TutorialController::backTarget() const {
  if (!_run) return std::nullopt;
  // From index 3 with step 2 skippable this gives 1; from index 0 the loop does not run and there
  // is no target.
  for (int i = std::min(_run->index, _run->stepCount()) - 1; i >= 0; --i)
    if (!skippable(*_run->steps[static_cast<size_t>(i)])) return i;
  return std::nullopt;
}

void TutorialController::back() {
  if (!_run || _run->finished) return;
  const std::optional<int> target = backTarget();
  if (!target) return;
  // Does not go through enter, which would send the user forward again from a step whose event has
  // been seen.
  setRun(_run->copyWith(*target));
  if (_onStepEntered) _onStepEntered(*_run->steps[static_cast<size_t>(*target)]);
}

bool TutorialController::canGoBack() const {
  return _run && !_run->finished && backTarget().has_value();
}

bool TutorialController::isDone(const TutorialStep& step) const {
  return step.event && _seen.contains(*step.event);
}

QCoro::Task<> TutorialController::exit() {
  if (!_run) co_return;
  ++_generation;
  // With the run cleared before the wait, a second call meanwhile returns early and does not call
  // the hook twice.
  setRun(std::nullopt);
  co_await endRun(false);
}

// Reports true for whatever run exists without looking at its finished flag, so it belongs to the
// done card only.
QCoro::Task<> TutorialController::closeFinished() {
  if (!_run) co_return;
  ++_generation;
  setRun(std::nullopt);
  co_await endRun(true);
}

bool TutorialController::usesDemoTeamBuilder() const {
  if (!_run || _run->finished || _run->tourOnly) return false;
  // Looks at all steps of the run, not just the current one.
  return std::ranges::any_of(_run->steps, [](const TutorialStep* step) {
    return step->action == TutorialStepAction::openTeamBuilderDemo;
  });
}

void TutorialController::setLessonListener(std::function<void(TutorialEvent)> listener) {
  _lessonListener = std::move(listener);
}

namespace TutorialEvents {
void emit(const QWidget* from, TutorialEvent event) {
  if (TutorialController* controller = TutorialScope::controllerOf(from)) controller->onEvent(event);
}
}  // namespace TutorialEvents

}  // namespace brumora
