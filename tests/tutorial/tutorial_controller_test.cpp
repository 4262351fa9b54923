/*
 * Drives a tutorial controller through a lesson run and checks where it ends up: a small made-up
 * lesson covers the walking rules, and lessons from the real catalogue cover hand-over, progress
 * and the practice builder. A harness wires the controller to hooks that record entered steps and
 * run endings, and to a progress store kept on in-memory preferences. Commands and events go in
 * after a successful start, and the tests then read the run, the recordings and the done ids. A
 * last test sends events through a widget instead of calling the controller directly.
 */
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_scope.h"
#include "tutorial/tutorial_progress.h"

#include "services/memory_preferences.h"

#include <QSignalSpy>
#include <qcoro/qcorotask.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <variant>

namespace brumora {
namespace {

using A = TutorialAnchor;
using E = TutorialEvent;

// A made-up lesson: a plain step, two waiting steps, a step without anchor, a last waiting step.
constexpr std::array<TutorialStep, 5> kSteps{{
    {.anchor = A::gameInfoBar, .textUtf8 = "info"},
    {.anchor = A::board, .textUtf8 = "broom", .event = E::broomSet},
    {.anchor = A::previewButton, .textUtf8 = "preview", .event = E::previewPressed},
    {.anchor = std::nullopt, .textUtf8 = "tip"},
    {.anchor = A::nextShotButton, .textUtf8 = "next", .event = E::shotDialogOpened},
}};
// The lesson and its steps are constants with static storage, so the lesson pointer and step
// addresses that a run exposes stay valid for a whole test. Number 99 lies outside the catalogue's
// 1 to 16. No follow-on lesson is set, so walking off the last step leaves a finished run in
// place.
constexpr TutorialLesson kLesson{.idUtf8 = "made_up", .number = 99, .steps = kSteps};

// Both steps carry the tablet condition, so filtering with tablet = false leaves nothing to show,
// while tablet = true leaves both. That gives the tests a lesson that can be refused or accepted
// through the environment alone.
constexpr std::array<TutorialStep, 2> kTabletOnlySteps{{
    {.anchor = A::tabletTacticPanel, .textUtf8 = "T", .when = TutorialCondition::tablet},
    {.anchor = A::tabletTeamPanel, .textUtf8 = "K", .when = TutorialCondition::tablet},
}};
constexpr TutorialLesson kTabletOnly{.idUtf8 = "tablet_only", .number = 98, .steps = kTabletOnlySteps};

constexpr TutorialEnv kDesktop{.tablet = true};

// A coroutine that completes without suspending, so a hook returning it never holds up the
// controller and the tests can check results straight after a call.
QCoro::Task<> ready() { co_return; }

// A controller with recording hooks and a set of anchors that are not on screen.
struct Harness {
  // Declared before preferences and progress, so it is destroyed after them. It is handed a
  // pointer to progress and hooks that capture this harness, which therefore has to stay at one
  // address.
  TutorialController controller;
  test::MemoryPreferences preferences;
  TutorialProgress progress{preferences};
  // Read by the hook at the moment it is asked, so a test may fill it after construction as long
  // as it does so before start, which may already pass over absent controls.
  std::set<A> absent;
  // Grows on re-entry too: going from step 2 back to step 1 appends another 1, so the list shows
  // the path walked and not just the steps reached.
  std::vector<int> entered;  // step indices within the lesson's own list
  std::vector<bool> ended;
  // Filled in step with ended: entry i tells whether the controller still had a run when hook call
  // i was made.
  std::vector<bool> runPresentAtEnd;

  Harness() {
    controller.setIsAnchorPresent([this](A a) { return !absent.contains(a); });
    // Subtracting the start of the lesson's step list from the step's address yields its index.
    // This needs a reference to the lesson's own element, not a copy, and a run already set when
    // the hook is called. Unlike the run's index, the result doesn't shift when the environment
    // filters steps out.
    controller.setOnStepEntered([this](const TutorialStep& step) {
      const TutorialLesson* lesson = controller.run()->lesson;
      entered.push_back(int(&step - lesson->steps.data()));
    });
    // Looks at the run inside the hook, because that is the one moment at which the order of
    // clearing and notifying can be observed.
    controller.setOnRunEnded([this](bool finished) {
      ended.push_back(finished);
      runPresentAtEnd.push_back(controller.run().has_value());
      return ready();
    });
    controller.setProgress(&progress);
  }
};

// Put in a variant with the events so that one list can mix user commands and reported events in
// the exact order they happen.
enum class Cmd { next, skip, back };
using Op = std::variant<E, Cmd>;

// The defaults describe a lesson resting on step 0, unfinished, with nowhere to go back to, so a
// table row names just what differs. The field order matters, since designated initialisers must
// follow it.
struct MachineCase {
  const char* name;
  bool tour = false;
  std::set<A> absent;
  std::vector<Op> ops;
  int index = 0;
  bool finished = false;
  std::vector<int> entered;
  bool canGoBack = false;
};

class TutorialControllerMachine : public ::testing::TestWithParam<MachineCase> {};

// Replays the operations of one row and compares the final state. A finished run is still expected
// to exist, because the done card belongs to it; the end hook must not have fired by then. The
// lesson is marked done on reaching the end, but not for a tour.
TEST_P(TutorialControllerMachine, Walks) {
  const MachineCase& c = GetParam();
  Harness h;
  h.absent = c.absent;
  ASSERT_TRUE(h.controller.start(kLesson, kDesktop, c.tour));
  for (const Op& op : c.ops) {
    if (const E* event = std::get_if<E>(&op)) {
      h.controller.onEvent(*event);
    } else {
      switch (std::get<Cmd>(op)) {
        case Cmd::next: h.controller.next(); break;
        case Cmd::skip: h.controller.skipStep(); break;
        case Cmd::back: h.controller.back(); break;
      }
    }
  }
  ASSERT_TRUE(h.controller.run().has_value());
  EXPECT_EQ(h.controller.run()->index, c.index);
  EXPECT_EQ(h.controller.run()->finished, c.finished);
  EXPECT_EQ(h.entered, c.entered);
  EXPECT_EQ(h.controller.canGoBack(), c.canGoBack);
  EXPECT_TRUE(h.ended.empty());
  EXPECT_EQ(h.progress.isDone(QStringLiteral("made_up")), c.finished && !c.tour);
}

// Two traces show the rules. With previewPressed reported on step 0, next enters 1, broomSet
// enters 2, and 2 is passed at once to 3, so entered is 0, 1, 2, 3. Going back from 2 with the
// controls of 0 and 1 absent stays at 2 if broomSet was seen; if step 1 was skipped it is still
// waiting, so back lands there. Back to a step whose control is present stops there even if its
// event was seen. On finishing, index keeps the last step shown: 3 when a tour finds step 4
// absent.
INSTANTIATE_TEST_SUITE_P(
    Table, TutorialControllerMachine,
    ::testing::Values(
        MachineCase{.name = "StartEntersTheFirstStep", .entered = {0}},
        MachineCase{.name = "NextWalksOn", .ops = {Cmd::next}, .index = 1, .entered = {0, 1}, .canGoBack = true},
        MachineCase{.name = "TheStepsEventMovesOn",
                    .ops = {Cmd::next, E::broomSet},
                    .index = 2,
                    .entered = {0, 1, 2},
                    .canGoBack = true},
        MachineCase{.name = "AnEventSeenBeforeItsStepPassesItOnEntry",
                    .ops = {E::previewPressed, Cmd::next, E::broomSet},
                    .index = 3,
                    .entered = {0, 1, 2, 3},
                    .canGoBack = true},
        MachineCase{.name = "AnEventOfALaterStepIsOnlyRecorded",
                    .ops = {Cmd::next, E::previewPressed},
                    .index = 1,
                    .entered = {0, 1},
                    .canGoBack = true},
        MachineCase{.name = "SkipStepMovesOn",
                    .ops = {Cmd::next, Cmd::skip},
                    .index = 2,
                    .entered = {0, 1, 2},
                    .canGoBack = true},
        MachineCase{.name = "TheEndShowsTheDoneCard",
                    .ops = {Cmd::next, Cmd::skip, Cmd::skip, Cmd::next, E::shotDialogOpened},
                    .index = 4,
                    .finished = true,
                    .entered = {0, 1, 2, 3, 4}},
        MachineCase{.name = "NothingMovesAfterTheEnd",
                    .ops = {Cmd::next, Cmd::skip, Cmd::skip, Cmd::next, Cmd::skip, Cmd::back, Cmd::next,
                            E::broomSet},
                    .index = 4,
                    .finished = true,
                    .entered = {0, 1, 2, 3, 4}},
        MachineCase{.name = "BackShowsTheEarlierStep",
                    .ops = {Cmd::next, Cmd::skip, Cmd::back},
                    .index = 1,
                    .entered = {0, 1, 2, 1},
                    .canGoBack = true},
        MachineCase{.name = "BackFromTheFirstStepDoesNothing", .ops = {Cmd::back}, .entered = {0}},
        MachineCase{.name = "BackPassesVanishedControlsWhoseWorkIsDone",
                    .absent = {A::board, A::gameInfoBar},
                    .ops = {Cmd::next, E::broomSet, Cmd::back},
                    .index = 2,
                    .entered = {0, 1, 2}},
        MachineCase{.name = "BackReturnsToAVanishedControlStillWaiting",
                    .absent = {A::board, A::gameInfoBar},
                    .ops = {Cmd::next, Cmd::skip, Cmd::back},
                    .index = 1,
                    .entered = {0, 1, 2, 1}},
        MachineCase{.name = "BackDoesNotPassAnEventSeenAgain",
                    .ops = {Cmd::next, E::broomSet, Cmd::back},
                    .index = 1,
                    .entered = {0, 1, 2, 1},
                    .canGoBack = true},
        MachineCase{.name = "ALessonShowsStepsWhoseControlIsAbsent",
                    .absent = {A::gameInfoBar, A::board},
                    .entered = {0}},
        MachineCase{.name = "ATourPassesAbsentControls",
                    .tour = true,
                    .absent = {A::gameInfoBar, A::board},
                    .index = 2,
                    .entered = {2}},
        MachineCase{.name = "ATourIgnoresEvents",
                    .tour = true,
                    .ops = {Cmd::next, E::broomSet, E::previewPressed},
                    .index = 1,
                    .entered = {0, 1},
                    .canGoBack = true},
        MachineCase{.name = "ATourBackPassesAbsentControls",
                    .tour = true,
                    .absent = {A::previewButton},
                    .ops = {Cmd::next, Cmd::next, Cmd::back},
                    .index = 1,
                    .entered = {0, 1, 3, 1},
                    .canGoBack = true},
        MachineCase{.name = "ATourWhoseRemainingControlsAreAbsentFinishesAtOnce",
                    .tour = true,
                    .absent = {A::nextShotButton},
                    .ops = {Cmd::next, Cmd::next, Cmd::next, Cmd::next},
                    .index = 3,
                    .finished = true,
                    .entered = {0, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// A start that finds no step for the environment returns false and has no side effects, whether
// the controller is idle or in the middle of a lesson.
TEST(TutorialController, StartWithNoStepsChangesNothing) {
  Harness h;
  QSignalSpy changes(&h.controller, &TutorialController::runChanged);
  EXPECT_FALSE(h.controller.start(kTabletOnly, TutorialEnv{.tablet = false}));
  EXPECT_FALSE(h.controller.run().has_value());
  EXPECT_EQ(changes.count(), 0);

  ASSERT_TRUE(h.controller.start(kLesson, kDesktop));
  // Gives the running lesson something to lose: a refused start that cleared the seen events too
  // early would show up below.
  h.controller.onEvent(E::previewPressed);
  // The successful start announced itself, so the spy is emptied to count the refused one alone.
  changes.clear();
  EXPECT_FALSE(h.controller.start(kTabletOnly, TutorialEnv{.tablet = false}));
  ASSERT_TRUE(h.controller.run().has_value());
  EXPECT_EQ(h.controller.run()->lesson, &kLesson);
  EXPECT_TRUE(h.controller.hasSeen(E::previewPressed)) << "the running lesson keeps what it saw";
  EXPECT_EQ(changes.count(), 0);
}

// Starting over a running lesson swaps it silently: the end hook stays quiet and the seen events
// are dropped, so a broomSet from the old lesson can't pass a step of the new one.
TEST(TutorialController, StartReplacesARunWithoutEndingItAndForgetsEvents) {
  Harness h;
  ASSERT_TRUE(h.controller.start(kLesson, kDesktop));
  h.controller.onEvent(E::broomSet);
  ASSERT_TRUE(h.controller.start(kTabletOnly, kDesktop));
  EXPECT_TRUE(h.ended.empty());
  EXPECT_FALSE(h.controller.hasSeen(E::broomSet));
  EXPECT_EQ(h.controller.run()->lesson, &kTabletOnly);
  EXPECT_EQ(h.controller.run()->stepCount(), 2);
}

// Both calls end the run and differ in the flag given to the hook: exit passes false,
// closeFinished passes true, here even though the lesson is still on its first step. The run has
// to be gone before the hook is called, so a hook that looks at the controller finds it idle.
TEST(TutorialController, ExitAndCloseClearTheRunBeforeTheirHook) {
  for (bool close : {false, true}) {
    Harness h;
    ASSERT_TRUE(h.controller.start(kLesson, kDesktop));
    // Created after start, so the single expected change is the one from ending the run.
    QSignalSpy changes(&h.controller, &TutorialController::runChanged);
    QCoro::waitFor(close ? h.controller.closeFinished() : h.controller.exit());
    EXPECT_FALSE(h.controller.run().has_value());
    EXPECT_EQ(h.ended, std::vector<bool>{close});
    EXPECT_EQ(h.runPresentAtEnd, std::vector<bool>{false});
    EXPECT_EQ(changes.count(), 1);
    // A second call finds no run.
    QCoro::waitFor(h.controller.exit());
    QCoro::waitFor(h.controller.closeFinished());
    EXPECT_EQ(h.ended.size(), 1u);
    // Events while idle are not remembered.
    h.controller.onEvent(E::broomSet);
    EXPECT_FALSE(h.controller.hasSeen(E::broomSet));
  }
}

// Lesson 4 names lesson 5 as its continuation, so its end differs from that of other lessons: the
// run is cleared and the hook gets true with no finished state in between. The lesson is still
// recorded as done.
TEST(TutorialController, TheStonesLessonHandsOverToShotRating) {
  Harness h;
  const TutorialLesson* stones = tutorialLessonByNumber(4);
  ASSERT_TRUE(h.controller.start(*stones, kDesktop));
  // Eight skips match the eight steps of the lesson; a change to its length has to be carried over
  // here and to the tour test below.
  for (int i = 0; i < 8; ++i) h.controller.skipStep();
  EXPECT_FALSE(h.controller.run().has_value()) << "no done card";
  EXPECT_EQ(h.ended, std::vector<bool>{true});
  EXPECT_EQ(h.progress.doneIds(), QStringList{QStringLiteral("stones")});

  const TutorialLesson* rating = tutorialLessonByNumber(5);
  // The continued flag leaves out two of the nine steps, so the lesson opens at the shot type and
  // seven skips finish it.
  ASSERT_TRUE(h.controller.start(*rating, TutorialEnv{.tablet = true, .continued = true}));
  EXPECT_EQ(h.controller.run()->currentStep()->anchor, A::shotDialogType);
  for (int i = 0; i < 7; ++i) h.controller.skipStep();
  ASSERT_TRUE(h.controller.run().has_value());
  EXPECT_TRUE(h.controller.run()->finished);
  // A finished run has no current step, so callers must check the pointer before using it.
  EXPECT_EQ(h.controller.run()->currentStep(), nullptr);
  // Still the one ending from the first lesson: lesson 5 has no continuation and waits on its done
  // card.
  EXPECT_EQ(h.ended.size(), 1u);
  EXPECT_EQ(h.progress.doneIds(), (QStringList{QStringLiteral("stones"), QStringLiteral("shot_rating")}));
}

// A tour of the same lesson ignores the continuation: after eight steps the run stays, finished,
// with no hook call and no id recorded.
TEST(TutorialController, AStonesTourEndsOnTheDoneCardAndRecordsNothing) {
  Harness h;
  ASSERT_TRUE(h.controller.start(*tutorialLessonByNumber(4), kDesktop, true));
  for (int i = 0; i < 8; ++i) h.controller.next();
  ASSERT_TRUE(h.controller.run().has_value());
  EXPECT_TRUE(h.controller.run()->finished);
  EXPECT_TRUE(h.ended.empty());
  EXPECT_TRUE(h.progress.doneIds().isEmpty());
}

// Finishing must not depend on storing progress. Writes are set to fail before the start, so they
// are already failing when the last next tries to record the lesson.
TEST(TutorialController, AFailedMarkStillFinishesTheLesson) {
  Harness h;
  h.preferences.failWrites = true;
  ASSERT_TRUE(h.controller.start(*tutorialLessonByNumber(1), kDesktop));
  for (int i = 0; i < 7; ++i) h.controller.next();
  ASSERT_TRUE(h.controller.run().has_value());
  EXPECT_TRUE(h.controller.run()->finished);
}

// The answer is true while lesson 2 is running as a lesson and unfinished. Each start replaces the
// previous run, so the checks also show that the answer follows the current run and isn't left
// over from an earlier one.
TEST(TutorialController, UsesTheDemoTeamBuilderOnlyDuringTheTeamsLesson) {
  Harness h;
  EXPECT_FALSE(h.controller.usesDemoTeamBuilder());
  ASSERT_TRUE(h.controller.start(*tutorialLessonByNumber(2), kDesktop));
  EXPECT_TRUE(h.controller.usesDemoTeamBuilder());
  ASSERT_TRUE(h.controller.start(*tutorialLessonByNumber(2), kDesktop, true));
  EXPECT_FALSE(h.controller.usesDemoTeamBuilder()) << "a tour";
  ASSERT_TRUE(h.controller.start(*tutorialLessonByNumber(1), kDesktop));
  EXPECT_FALSE(h.controller.usesDemoTeamBuilder());
  ASSERT_TRUE(h.controller.start(*tutorialLessonByNumber(2), kDesktop));
  for (int i = 0; i < 6; ++i) h.controller.skipStep();
  ASSERT_TRUE(h.controller.run()->finished);
  EXPECT_FALSE(h.controller.usesDemoTeamBuilder()) << "done card";
}

// Being done depends on the step's event having been seen, not on the position: step 1 counts as
// done while the run still stands on step 0.
TEST(TutorialController, DoneStepsAndTheirEvents) {
  Harness h;
  ASSERT_TRUE(h.controller.start(kLesson, kDesktop));
  h.controller.onEvent(E::broomSet);
  EXPECT_TRUE(h.controller.hasSeen(E::broomSet));
  EXPECT_TRUE(h.controller.isDone(kSteps[1]));
  EXPECT_FALSE(h.controller.isDone(kSteps[2]));
  EXPECT_FALSE(h.controller.isDone(kSteps[0])) << "a step without an event is never done";
}

// The hook may end the run from inside the controller's own step entry. Here next enters step 1,
// whose event was already seen, so without the exit the controller would go on to step 2. It must
// look at the run again after the hook returns, since the run may no longer exist.
TEST(TutorialController, AHookThatEndsTheRunStopsEntering) {
  Harness h;
  // Replaces the recording hook of the harness, so entered stays empty in this test.
  h.controller.setOnStepEntered([&h](const TutorialStep& step) {
    if (step.event == E::broomSet) QCoro::waitFor(h.controller.exit());
  });
  ASSERT_TRUE(h.controller.start(kLesson, kDesktop));
  h.controller.onEvent(E::broomSet);  // seen ahead: entering step 1 would pass it at once
  h.controller.next();
  EXPECT_FALSE(h.controller.run().has_value());
  EXPECT_EQ(h.ended, std::vector<bool>{false});
}

TEST(TutorialController, EveryChangeIsAnnounced) {
  Harness h;
  QSignalSpy changes(&h.controller, &TutorialController::runChanged);
  ASSERT_TRUE(h.controller.start(kLesson, kDesktop));
  const int afterStart = int(changes.count());
  // Asks for at least one signal, as the number sent per start is not part of the contract;
  // listeners must cope with several.
  EXPECT_GE(afterStart, 1);
  h.controller.next();
  EXPECT_GT(changes.count(), afterStart);
  const int afterNext = int(changes.count());
  h.controller.onEvent(E::previewPressed);  // recorded only
  EXPECT_EQ(changes.count(), afterNext);
}

}  // namespace
}  // namespace brumora

namespace brumora {
namespace {

// Screens pass a widget and not a controller, so the event has to find its way from the child
// widget to the controller attached to its window. The controller is declared first and so
// outlives the window and its child.
TEST(TutorialEventsToTheRunningLesson, ScreensReportThroughTheControllerOfTheirWindow) {
  TutorialController controller;
  QWidget window;
  auto* screen = new QWidget(&window);
  new TutorialScope(window, controller);
  ASSERT_FALSE(controller.run().has_value());
  ASSERT_TRUE(controller.start(*tutorialLessonByNumber(6), kDesktop));  // waits for shotUndone
  TutorialEvents::emit(screen, E::shotUndone);
  EXPECT_EQ(controller.run()->index, 1);
  EXPECT_EQ(controller.run()->currentStep()->event, E::broomSet);
  // No hooks or progress were set on this controller, so this also shows that they are optional
  // for starting, moving on and exiting.
  QCoro::waitFor(controller.exit());
  TutorialEvents::emit(screen, E::broomSet);  // no run: ignored, always safe
  EXPECT_FALSE(controller.run().has_value());
  EXPECT_FALSE(controller.hasSeen(E::broomSet));
}

}  // namespace
}  // namespace brumora
