/*
 * Drives the review screen with mouse, key and timed input in a test window, then reads back what
 * the selection, the rows, the board, the storage and the snack bar hold. A test opens the screen
 * with window.open, sends input, lets settle() process it and compares the selected end and shot
 * through at(). ReviewScreenTest and ReviewEditUnderRunTest run once with classic and once with
 * mixed doubles data, so expected positions differ: the last delivery is 2/4 or 2/2, and end 2 of
 * mixed doubles begins with a power-play marker stored as shot 0. The list given to the screen is
 * shared with it, so edits are checked in that list as well as in the storage.
 */
#include "review_screen_support.h"

#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "board/shot_details_dialog.h"
#include "board/shot_details_parts.h"
#include "board/core/board_model.h"
#include "board/board_widget.h"
#include "screens/review/board/review_board_area.h"
#include "board/tablet_coach_note_panel.h"
#include "screens/review/core/dm_default_static_stones.h"
#include "screens/review/review_step_nav.h"
#include "tutorial/tutorial_anchors.h"
#include "ui/contrast.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <random>

namespace brumora {
namespace {

using namespace review_screen_test;

// Gives the selection as {end, shot}, with -1 for a part that is not selected. The power-play
// marker is shot 0, so {2, 0} stays distinct from an end without a shot, {3, -1}.
std::pair<std::int64_t, std::int64_t> at(const GameReviewScreen* s) {
  return {s->selection().selectedEnd().value_or(-1), s->selection().selectedShot().value_or(-1)};
}
using Key = std::pair<std::int64_t, std::int64_t>;

// Turns the bool parameter into the last part of the test name: false runs as Classic and true as
// MixedDoubles.
std::string disciplineName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "MixedDoubles" : "Classic";
}

// Members are destroyed in reverse order, so the window goes first, while the data its screens
// were opened from still exists. Keep data declared before window.
class ReviewScreenTest : public ::testing::TestWithParam<bool> {
 protected:
  [[nodiscard]] bool mixedDoubles() const { return GetParam(); }
  ReviewData data{GetParam()};
  ReviewWindow window;
};

TEST_P(ReviewScreenTest, OpensOnTheFirstOrTheLastDeliveryAndSortsTheCallersList) {
  // Reversing a list that is already in order makes sure the screen has something to sort.
  auto shuffled = data.shots();
  std::reverse(shuffled->begin(), shuffled->end());
  // The address is kept because the check below compares it with the address of the selection's
  // list. A sorted copy with equal contents would fail.
  const std::vector<ShotRecord>* list = shuffled.get();
  GameReviewScreen* first = window.open(data, {.shots = shuffled});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(at(first), Key(1, 1));
  EXPECT_EQ(&first->selection().shots(), list);
  // The order is by end first and by shot within the end, so 1/3 comes before 2/1.
  EXPECT_TRUE(std::is_sorted(shuffled->begin(), shuffled->end(), [](const auto& a, const auto& b) {
    return std::pair(a.endNumber, a.shotNumber) < std::pair(b.endNumber, b.shotNumber);
  }));
  EXPECT_FALSE(first->boardArea()->state().shown.empty());

  // End 3 has stone positions but no deliveries, so opening at the last shot lands in end 2.
  GameReviewScreen* last = window.open(data, {.openAtLastShot = true});
  EXPECT_EQ(at(last), mixedDoubles() ? Key(2, 2) : Key(2, 4));
}

TEST_P(ReviewScreenTest, TappingAnEndSelectsItsFirstShotWithoutReporting) {
  LessonEvents lesson(window.tutorial());
  GameReviewScreen* screen = window.open(data);
  ReviewWindow::tap(screen->endRow(), 2);
  // Choosing a cell is not a step. The event counts the step arrows, as
  // SteppingAcrossEndsReportsEachStep checks.
  EXPECT_EQ(lesson.count(TutorialEvent::reviewShotChanged), 0);
  if (!mixedDoubles()) {
    EXPECT_EQ(at(screen), Key(2, 1));
    EXPECT_TRUE(screen->shotRow()->cell(1).selected);
    return;
  }
  // The power-play marker comes first: no shot cell is lit, the end's default stones stand.
  EXPECT_EQ(at(screen), Key(2, 0));
  // The cells are numbered from 1 and the marker is shot 0, so it has no cell of its own and all
  // ten must stay unlit.
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(screen->shotRow()->cell(n).selected) << n;
  EXPECT_EQ(screen->shotRow()->options().count, 10);
  const ReviewBoardArea* area = screen->boardArea();
  // The defaults are computed with the board area's own constraints, so the equality below
  // compares stones laid out for the same board size.
  std::vector<DmStaticStone> defaults = buildDefaultStaticStones(
      screen->selection().shots(), 2, data.game, area->boardConstraints());
  // Vector equality depends on order, and the board lists these two stones the other way round
  // from the builder.
  std::swap(defaults[0], defaults[1]);  // by side: red's guard before yellow's house stone
  EXPECT_EQ(area->state().staticStones, defaults);
  EXPECT_EQ(screen->title(), QStringLiteral("Review: Vega vs Lyra"));
  EXPECT_EQ(screen->endRow()->cell(2).badge, QStringLiteral("PP"));
  EXPECT_EQ(screen->endRow()->cell(2).badgeColor, QColor::fromRgba(CurlingStoneColors::kRed));
  EXPECT_FALSE(screen->endRow()->cell(1).badge);
  // The next step goes to the end's first delivery.
  QTest::mouseClick(screen->stepNav()->nextButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(at(screen), Key(2, 1));
}

TEST_P(ReviewScreenTest, SteppingAcrossEndsReportsEachStep) {
  LessonEvents lesson(window.tutorial());
  GameReviewScreen* screen = window.open(data);
  // Shot 3 is the last delivery of end 1 in both data sets, so a single step forward has to cross
  // into end 2.
  ReviewWindow::tap(screen->shotRow(), 3);
  EXPECT_EQ(at(screen), Key(1, 3));
  QTest::mouseClick(screen->stepNav()->nextButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(at(screen), Key(2, 1));  // markers are never a target
  EXPECT_TRUE(screen->endRow()->cell(2).selected);
  // The tap that chose shot 3 is not in this count. The two arrow clicks bring it to 2, and the
  // closing tap on shot 2 leaves it there.
  EXPECT_EQ(lesson.count(TutorialEvent::reviewShotChanged), 1);
  QTest::mouseClick(screen->stepNav()->previousButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(at(screen), Key(1, 3));
  EXPECT_EQ(lesson.count(TutorialEvent::reviewShotChanged), 2);
  ReviewWindow::tap(screen->shotRow(), 2);
  EXPECT_EQ(lesson.count(TutorialEvent::reviewShotChanged), 2);
}

// Left and Right step the shots, Up and Down the ends, from wherever the focus is; the step
// arrows and a focused row take Enter and arrows of their own.
TEST_P(ReviewScreenTest, TheKeyboardAloneStepsShotsAndEnds) {
  // Keys are sent to the focus widget, and there is none until the window is active, so the test
  // has to wait for activation before the first key.
  window.root().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window.root()));
  GameReviewScreen* screen = window.open(data);
  // The focus widget is looked up again at each press, so a key goes wherever the previous one
  // left the focus, as it would for a user.
  const auto key = [](Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget(), k);
    settle();
  };
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  ASSERT_TRUE(screen->isAncestorOf(QApplication::focusWidget())) << "the review has the keyboard";
  key(Qt::Key_Right);
  EXPECT_EQ(at(screen), Key(1, 2));
  key(Qt::Key_Left);
  EXPECT_EQ(at(screen), Key(1, 1));
  key(Qt::Key_Down);
  // Only the end is compared, because the shot may depend on the discipline: choosing end 2 by tap
  // gives shot 1 in classic and the marker, shot 0, in mixed doubles.
  EXPECT_EQ(at(screen).first, 2);
  key(Qt::Key_Up);
  EXPECT_EQ(at(screen), Key(1, 1));

  // Presses Tab at most 20 times, so a control that the keyboard cannot reach fails the assertion
  // instead of looping forever.
  const auto tabTo = [&](QWidget* target) {
    for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i) key(Qt::Key_Tab);
    return QApplication::focusWidget() == target;
  };
  ASSERT_TRUE(tabTo(screen->stepNav()->nextButton()));
  key(Qt::Key_Return);
  EXPECT_EQ(at(screen), Key(1, 2));
  ASSERT_TRUE(tabTo(screen->overlayButton()));
  // The state is read before the key press, so the check holds whichever way the overlay starts.
  const bool shown = screen->overlayShown();
  key(Qt::Key_Space);
  EXPECT_NE(screen->overlayShown(), shown) << "the eye toggles from the keyboard";
  ASSERT_TRUE(tabTo(screen->shotRow()->strip()));
  // The focused row handles the arrow itself: here Right goes from shot 2 to 3, while on the end
  // row below the same key moves from end 1 to 2.
  key(Qt::Key_Right);
  EXPECT_EQ(at(screen), Key(1, 3));
  ASSERT_TRUE(tabTo(screen->endRow()->strip()));
  key(Qt::Key_Right);
  EXPECT_EQ(at(screen).first, 2) << "the focused end row moves along the ends";
}

TEST_P(ReviewScreenTest, HoldingNextStopsAtTheLastDelivery) {
  GameReviewScreen* screen = window.open(data);
  ReviewStepButton* next = screen->stepNav()->nextButton();
  QTest::mousePress(next, Qt::LeftButton);
  // Half the long-press time is long enough to reveal a step made on the press itself, but too
  // short for the repetition to begin.
  QTest::qWait(int(window.timing.longPress.count()) / 2);
  EXPECT_EQ(at(screen), Key(1, 1)) << "the press itself does not step";
  const Key last = mixedDoubles() ? Key(2, 2) : Key(2, 4);
  // Both conditions must hold while the button is still down: the repetition has to stop by itself
  // at the last delivery, not because of the release.
  EXPECT_TRUE(waitUntil([&] { return at(screen) == last && !next->isRepeating(); }))
      << "at " << at(screen).first << "/" << at(screen).second;
  QTest::mouseRelease(next, Qt::LeftButton);
  settle();
  // Checked again because the release that ends a hold must not move the selection either.
  EXPECT_EQ(at(screen), mixedDoubles() ? Key(2, 2) : Key(2, 4));
}

TEST_P(ReviewScreenTest, SwipesStepAboveTwoHundredFiftyPixelsASecond) {
  GameReviewScreen* screen = window.open(data);
  ReviewWindow::tap(screen->shotRow(), 2);
  QWidget* board = screen->boardArea()->board();
  ASSERT_NE(board, nullptr);
  // The events carry timestamps from this counter, in milliseconds, so the swipe speed does not
  // depend on how fast the test runs.
  ulong clock = 100000;
  // Qt's `buttons` is the state after the event: the left button is still held on press and move,
  // and nothing is held on release.
  const auto send = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
    const QPointF local(x, board->height() / 2.0);
    QMouseEvent e(type, local, board->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    e.setTimestamp(clock);
    QApplication::sendEvent(board, &e);
  };
  // Whole pixels only: Qt may round a synthetic event's position, so the speed is set by the time.
  const auto swipe = [&](int dx, ulong ms) {
    send(QEvent::MouseButtonPress, 150, Qt::LeftButton);
    // The move comes halfway in time and distance. For 25 px in 100 ms it is at x = 162 after 50
    // ms, and the release at x = 175 after 100 ms. Subtracting ms / 2 from ms keeps the total
    // exact for an odd duration too.
    clock += ms / 2;
    send(QEvent::MouseMove, 150 + dx / 2, Qt::LeftButton);
    clock += ms - ms / 2;
    send(QEvent::MouseButtonRelease, 150 + dx, Qt::NoButton);
    // A second passes between swipes, so the samples of one cannot count toward the speed of the
    // next.
    clock += 1000;
    settle();
  };
  // The limit itself is not enough: 25 px in 0.1 s is exactly 250 px/s, and the selection stays at
  // 1/2 in both directions.
  swipe(25, 100);  // 250 px/s
  EXPECT_EQ(at(screen), Key(1, 2));
  swipe(-25, 100);
  EXPECT_EQ(at(screen), Key(1, 2));
  swipe(25, 98);  // 255 px/s toward the right: the previous shot
  EXPECT_EQ(at(screen), Key(1, 1));
  // The same speed toward the left goes to the next shot, from 1/1 back to 1/2.
  swipe(-25, 98);
  EXPECT_EQ(at(screen), Key(1, 2));
}

TEST_P(ReviewScreenTest, WithoutATargetTheBoardEndsAboveTheWidestBand) {
  GameReviewScreen* screen = window.open(data);
  settle();
  EXPECT_EQ(screen->bottomSpacer(), 48.0);
  // A target this far down would need a negative spacer, so the spacer stops at its smallest
  // value, 8.
  GameReviewScreen* low = window.open(data, {.targetBoardBottom = 5000});
  settle();
  EXPECT_EQ(low->bottomSpacer(), 8.0);
}

TEST_P(ReviewScreenTest, LiveTargetAlignsTheBoardBottom) {
  GameReviewScreen* screen = window.open(data);
  settle();
  // The bottom is measured on the laid-out board, which is why settle() comes first. The value
  // serves as the base for a target that can be reached.
  const double natural = *ReviewBoardArea::measureBottom(screen->boardArea());
  GameReviewScreen* aligned = window.open(data, {.targetBoardBottom = natural + 20});
  settle();
  // Moving the board's bottom 20 px down takes the same amount from the space under it: 48 - 20 =
  // 28.
  EXPECT_EQ(aligned->bottomSpacer(), 28.0);
  // A tolerance of one pixel is allowed, since the layout may round to whole pixels.
  EXPECT_NEAR(*ReviewBoardArea::measureBottom(aligned->boardArea()), natural + 20, 1.0);
}

TEST_P(ReviewScreenTest, PositionsAreLoadedUnlessGivenOrReadOnly) {
  // In a read-only review an empty list is accepted as given: nothing is loaded and the game has
  // no positions.
  GameReviewScreen* readOnly = window.open(data, {.readOnly = true, .positions = std::vector<StonePosition>{}});
  EXPECT_EQ(data.storage->positionLoads, 0);
  // Without positions a classic board shows no stones. Mixed doubles is exempt, because its
  // pre-placed stones do not depend on loaded positions.
  EXPECT_TRUE(readOnly->boardArea()->state().shown.empty() || mixedDoubles());
  EXPECT_TRUE(readOnly->selection().gamePositions().empty());

  // The same empty list in an editable review counts as not given, so the positions are loaded
  // once. The counter runs on across the opens in this test.
  GameReviewScreen* emptyGiven = window.open(data, {.positions = std::vector<StonePosition>{}});
  EXPECT_EQ(data.storage->positionLoads, 1);
  EXPECT_FALSE(emptyGiven->selection().gamePositions().empty());

  // A failed load does not keep the review from opening: it reports the reason, goes on without
  // positions and still selects 1/1.
  data.storage->failLoads = true;
  GameReviewScreen* failed = window.open(data);
  EXPECT_EQ(window.root().snackBars().currentMessage(),
            QStringLiteral("Could not load: stones.json is locked"));
  EXPECT_TRUE(failed->selection().gamePositions().empty());
  EXPECT_EQ(at(failed), Key(1, 1));
}

TEST_P(ReviewScreenTest, ALongPressEditIsStoredAndReplacesTheRecordInTheSharedList) {
  LessonEvents lesson(window.tutorial());
  GameReviewScreen* screen = window.open(data);
  EXPECT_FALSE(screen->shotRow()->cell(3).hasNote);
  // The pressed cell decides which delivery is edited, not the selection, which is still on shot 1
  // at this point.
  window.longPress(screen->shotRow(), 3);
  EXPECT_EQ(lesson.count(TutorialEvent::reviewEditOpened), 1);
  auto* dialog = window.root().findChild<ShotDetailsDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(at(screen), Key(1, 1)) << "a long press does not select";
  dialog->noteField()->setText(QStringLiteral("Came up light"));
  // Asserted before the click, since a click on a disabled button does nothing and the checks
  // below would then fail for a misleading reason.
  ASSERT_TRUE(dialog->doneButton()->isEnabled());
  QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
  settle();

  const ShotRecord* stored = data.storedShot(1, 3);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->note, QStringLiteral("Came up light"));
  // The record is found by end and shot, not through a saved pointer or index, because the edit
  // replaces the element in the list.
  const auto edited = std::find_if(window.shots->begin(), window.shots->end(), [](const auto& s) {
    return s.endNumber == 1 && s.shotNumber == 3;
  });
  ASSERT_NE(edited, window.shots->end());
  EXPECT_EQ(edited->note, QStringLiteral("Came up light"));
  EXPECT_TRUE(edited->broomX.has_value()) << "the stone geometry is kept";
  EXPECT_TRUE(screen->shotRow()->cell(3).hasNote);
  EXPECT_EQ(screen->selection().selectedRecord()->shotNumber, 1) << "the selection stays";
}

TEST_P(ReviewScreenTest, AFailedSaveKeepsTheRecordAndSaysWhy) {
  // Set before the screen opens, so the save from the dialog is the write that fails. Reading is
  // controlled by a separate flag, failLoads.
  data.storage->failWrites = true;
  GameReviewScreen* screen = window.open(data);
  ReviewWindow::tap(screen->shotRow(), 2);
  window.longPress(screen->shotRow(), 2);
  auto* dialog = window.root().findChild<ShotDetailsDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->noteField()->setText(QStringLiteral("Lost"));
  QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(window.root().snackBars().currentMessage(),
            QStringLiteral("Could not save: disk full"));
  // The old record must survive in three places: the selection, the storage and the list shared
  // with the caller.
  EXPECT_FALSE(screen->selection().selectedRecord()->note.has_value());
  EXPECT_FALSE(data.storedShot(1, 2)->note.has_value());
  // A shot without a note also compares unequal to the text, so the loop needs no separate check
  // for an absent note.
  for (const ShotRecord& s : *window.shots) EXPECT_NE(s.note, QStringLiteral("Lost"));
  // A failed write leaves the review open, unlike a delivery or game that was removed meanwhile,
  // which closes it.
  EXPECT_EQ(window.screen(), screen);
}

// A run changes what the review shows while a shot's editor is open: another device's change of
// the delivery, the undo of it on the recording device, or the game's deletion.
enum class UnderTheEdit { changed, takenBack, gameDeleted };

// One thing that can happen during an edit. The name becomes part of the test name, so it may hold
// only letters, digits and underscores.
struct ReviewEditCase {
  const char* name;
  UnderTheEdit meanwhile;
};

class ReviewEditUnderRunTest : public ::testing::TestWithParam<std::tuple<bool, ReviewEditCase>> {
 protected:
  ReviewData data{std::get<0>(GetParam())};
  ReviewWindow window;
};

TEST_P(ReviewEditUnderRunTest, TheEditGoesOntoTheStoredDeliveryOrNowhere) {
  const ReviewEditCase& c = std::get<1>(GetParam());
  GameReviewScreen* screen = window.open(data);
  // The editor has to be open before the change below is made. That order is what leaves the
  // dialog working from a record that is no longer current.
  window.longPress(screen->shotRow(), 3);
  auto* dialog = window.root().findChild<ShotDetailsDialog*>();
  ASSERT_NE(dialog, nullptr);
  const QString gameId = data.game.id;
  switch (c.meanwhile) {
    case UnderTheEdit::changed: {
      // A copy of the stored record, with only tacticNote changed, is stored again under the same
      // end and shot, after the dialog was opened from the earlier one.
      ShotRecord other = *data.storedShot(1, 3);
      other.tacticNote = QStringLiteral("From the tablet");
      data.storage->addShot(other);
      break;
    }
    case UnderTheEdit::takenBack:
      data.storage->deleteShot(gameId, 1, 3);
      break;
    case UnderTheEdit::gameDeleted:
      data.storage->deleteGame(gameId);
      break;
  }
  dialog->noteField()->setText(QStringLiteral("Came up light"));
  QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
  settle();

  // Looked up again after the save. The result is null when the delivery is no longer stored,
  // which is what the two removal cases expect.
  const ShotRecord* stored = data.storedShot(1, 3);
  const AppStrings& s = AppLocale::s();
  switch (c.meanwhile) {
    case UnderTheEdit::changed:
      ASSERT_NE(stored, nullptr);
      // Both notes must be there: saving puts the edited note onto the delivery as it is stored
      // now. Writing back the whole record from when the dialog opened would lose tacticNote.
      EXPECT_EQ(stored->note, QStringLiteral("Came up light"));
      EXPECT_EQ(stored->tacticNote, QStringLiteral("From the tablet")) << "the other change stays";
      EXPECT_EQ(window.screen(), screen);
      break;
    case UnderTheEdit::takenBack:
      EXPECT_EQ(stored, nullptr) << "the undone delivery does not come back";
      EXPECT_EQ(window.root().snackBars().currentMessage(), s.shotRemovedElsewhere());
      EXPECT_EQ(window.screen(), nullptr) << "the review closed";
      break;
    case UnderTheEdit::gameDeleted:
      EXPECT_EQ(stored, nullptr);
      EXPECT_TRUE(data.shots()->empty()) << "nothing stored for the deleted game";
      EXPECT_EQ(window.root().snackBars().currentMessage(), s.gameRemovedElsewhere());
      EXPECT_EQ(window.screen(), nullptr);
      break;
  }
}

// Two disciplines times three cases give six tests, with names such as ClassicTakenBack and
// MixedDoublesGameDeleted.
INSTANTIATE_TEST_SUITE_P(
    Runs, ReviewEditUnderRunTest,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(ReviewEditCase{"ChangedElsewhere", UnderTheEdit::changed},
                                         ReviewEditCase{"TakenBack", UnderTheEdit::takenBack},
                                         ReviewEditCase{"GameDeleted", UnderTheEdit::gameDeleted})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) ? "MixedDoubles" : "Classic") + std::get<1>(info.param).name;
    });

TEST_P(ReviewScreenTest, AReadOnlyReviewOpensNoEditor) {
  GameReviewScreen* screen = window.open(data, {.readOnly = true, .positions = std::nullopt});
  window.longPress(screen->shotRow(), 2);
  EXPECT_EQ(window.root().findChild<ShotDetailsDialog*>(), nullptr);
  EXPECT_EQ(window.screen(), screen);
  ReviewWindow::tap(screen->shotRow(), 2);
  EXPECT_EQ(at(screen), Key(1, 2)) << "taps still select";
}

TEST_P(ReviewScreenTest, TheReplayButtonNeedsATargetAndTheOverlayToggles) {
  LessonEvents lesson(window.tutorial());
  GameReviewScreen* screen = window.open(data);
  EXPECT_TRUE(screen->replayButton()->isVisible());
  EXPECT_EQ(screen->replayButton()->toolTip(), QStringLiteral("Play shot"));
  QTest::mouseClick(screen->replayButton(), Qt::LeftButton);
  EXPECT_EQ(lesson.count(TutorialEvent::reviewPlayed), 1);
  EXPECT_TRUE(screen->boardArea()->isReplaying());
  EXPECT_EQ(screen->replayButton()->toolTip(), QStringLiteral("Pause"));
  // The same button starts and pauses, so the second click must stop the replay that the first one
  // began.
  QTest::mouseClick(screen->replayButton(), Qt::LeftButton);
  EXPECT_FALSE(screen->boardArea()->isReplaying());

  EXPECT_EQ(screen->overlayButton()->toolTip(), QStringLiteral("Hide overlay"));
  QTest::mouseClick(screen->overlayButton(), Qt::LeftButton);
  EXPECT_FALSE(screen->boardArea()->state().overlayShown);
  EXPECT_EQ(screen->overlayButton()->toolTip(), QStringLiteral("Show overlay"));

  ReviewWindow::tap(screen->endRow(), 2);
  if (mixedDoubles()) {
    EXPECT_FALSE(screen->replayButton()->isVisible()) << "a power-play marker has no target";
  } else {
    // End 2 opens on its first delivery, and it is the second one that has no target here, so
    // classic needs this extra tap.
    ReviewWindow::tap(screen->shotRow(), 2);
    EXPECT_FALSE(screen->replayButton()->isVisible());
  }
}

TEST_P(ReviewScreenTest, AnEndWithOnlyPositionsKeepsTheBoardAndDropsTheArrows) {
  GameReviewScreen* screen = window.open(data);
  ReviewWindow::tap(screen->shotRow(), 3);
  // Copied, because the board's state changes with the next tap and a reference would then compare
  // the new state with itself.
  const std::vector<StonePosition> shown = screen->boardArea()->state().shown;
  ASSERT_TRUE(screen->endRow()->cell(3).enabled);
  ReviewWindow::tap(screen->endRow(), 3);
  EXPECT_EQ(screen->selection().selectedEnd(), 3);
  EXPECT_FALSE(screen->selection().selectedShot());
  // Only the number of stones is compared: the board must not go empty just because no delivery is
  // selected.
  EXPECT_EQ(screen->boardArea()->state().shown.size(), shown.size());
  for (ReviewShiftKind kind : {ReviewShiftKind::historic, ReviewShiftKind::out,
                               ReviewShiftKind::contact, ReviewShiftKind::active}) {
    EXPECT_TRUE(screen->boardArea()->shifts(kind).empty());
  }
  // End 3 has no deliveries, so no shot cell may be chosen, although the end itself is enabled for
  // its positions.
  for (int n = 1; n <= screen->shotRow()->options().count; ++n) {
    EXPECT_FALSE(screen->shotRow()->cell(n).enabled);
  }
  EXPECT_FALSE(screen->endRow()->cell(4).enabled);
}

TEST_P(ReviewScreenTest, LessonsFindTheControlsAndTheBoardUntilTheScreenCloses) {
  GameReviewScreen* screen = window.open(data);
  const TutorialAnchors& registry = window.anchors();
  EXPECT_EQ(registry.contextOf(TutorialAnchor::reviewPlay), screen->replayButton());
  EXPECT_EQ(registry.contextOf(TutorialAnchor::reviewMarkupToggle), screen->overlayButton());
  EXPECT_EQ(registry.contextOf(TutorialAnchor::reviewEndRow), screen->endRow());
  EXPECT_EQ(registry.contextOf(TutorialAnchor::reviewShotRow), screen->shotRow());
  EXPECT_EQ(registry.contextOf(TutorialAnchor::reviewPrevNext), screen->stepNav());
  const std::optional<QRectF> board = registry.rectOf(TutorialAnchor::reviewBoard);
  ASSERT_TRUE(board);
  // The registry gives the rectangle in window coordinates, so the board area's corner is mapped
  // to the window before comparing.
  EXPECT_EQ(board->toRect(), QRect(screen->boardArea()->mapTo(screen->window(), QPoint(0, 0)),
                                   screen->boardArea()->size()));
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  settle();
  // The opener page has no object name, so an empty name means that the review page is no longer
  // on top.
  EXPECT_EQ(window.currentPage()->objectName(), QString()) << "back at the opener";
  // The anchors must leave the registry with the screen, or a lesson could still point at controls
  // that are gone.
  EXPECT_FALSE(registry.isPresent(TutorialAnchor::reviewBoard));
  EXPECT_FALSE(registry.isPresent(TutorialAnchor::reviewPlay));
}

INSTANTIATE_TEST_SUITE_P(Disciplines, ReviewScreenTest, ::testing::Bool(), disciplineName);

// Yellow's takeout in end 2 clears both pre-placed stones; neither may come back as a ghost.
TEST(DmReviewScreen, StonesThatLeftPlayAreNotDrawnAgain) {
  ReviewData data(true);
  ReviewWindow window;
  GameReviewScreen* screen = window.open(data, {.openAtLastShot = true});
  ASSERT_EQ(at(screen), Key(2, 2));
  EXPECT_TRUE(screen->boardArea()->state().staticStones.empty());
  auto* board = qobject_cast<BoardWidget*>(screen->boardArea()->board());
  ASSERT_NE(board, nullptr);
  // Asserted so that the empty list below means the stones left play, not that this board has no
  // pre-placed stones at all.
  ASSERT_TRUE(board->model().rules().prePlacedStones);
  EXPECT_TRUE(board->model().staticStones().empty());
  QTest::mouseClick(screen->stepNav()->previousButton(), Qt::LeftButton);
  settle();
  // One delivery earlier both stones still stand, which shows that the takeout emptied the list.
  EXPECT_EQ(screen->boardArea()->state().staticStones.size(), 2u);
}

// A power play called to the right: the end starts from the power-play spots, so the first
// delivery's arrows show only the stone it threw.
TEST(DmReviewScreen, APowerPlayEndStartsFromThePowerPlaySpots) {
  using review_board_test::stone;
  ReviewData data(true);
  const QString id = data.game.id;
  const DmGuardPlacement placement = data.game.dmGuardPlacement();
  const std::vector<DmStaticStone> spots =
      dmPowerPlayDefaultStaticStones(QSizeF(400, 600), "yellow", placement, DmPowerPlaySide::right);
  ShotRecord marker;
  marker.gameId = id;
  marker.endNumber = 4;
  // Shot 0 marks the call of the power play and sorts before the first delivery, so tapping the
  // end selects it.
  marker.shotNumber = 0;
  marker.team = QStringLiteral("yellow");
  marker.shotCategory = QStringLiteral("power_play");
  // Copying the marker carries over the game and the end. The shot number, team, category and
  // target are then set for a real delivery.
  ShotRecord first = marker;
  first.shotNumber = 1;
  first.team = QStringLiteral("red");
  first.shotCategory = QStringLiteral("draw");
  first.targetX = 0.5;
  first.targetY = 0.2;
  data.storage->addShot(marker);
  data.storage->addShot(first);
  // The two pre-placed stones are exactly on their power-play spots and have no stone number,
  // while the third is the stone red has just thrown, number 1. Nothing but the thrown stone has
  // therefore moved.
  std::vector<StonePosition> afterShot1 = {stone(id, 1, "yellow", *spots[0].xm, *spots[0].ym, std::nullopt),
                                           stone(id, 1, "red", *spots[1].xm, *spots[1].ym, std::nullopt),
                                           stone(id, 1, "red", -0.3, 0.4, 1)};
  // The helper is not told an end, so the stones are assigned to end 4 here, before they are
  // stored.
  for (StonePosition& p : afterShot1) p.endNumber = 4;
  data.storage->addStonePositions(afterShot1);

  ReviewWindow window;
  // Opened only after the storage is filled, since the screen loads the positions when it opens.
  GameReviewScreen* screen = window.open(data);
  ReviewWindow::tap(screen->endRow(), 4);
  ASSERT_EQ(at(screen), Key(4, 0));
  const ReviewBoardArea* area = screen->boardArea();
  // Computed anew for the real board size. The 400 by 600 spots above served only to place the
  // stored stones.
  std::vector<DmStaticStone> expected =
      dmPowerPlayDefaultStaticStones(*area->boardConstraints(), "yellow", placement, DmPowerPlaySide::right);
  std::swap(expected[0], expected[1]);  // by side: red's guard before yellow's house stone
  EXPECT_EQ(area->state().staticStones, expected) << "the end overview shows the power-play spots";

  QTest::mouseClick(screen->stepNav()->nextButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(at(screen), Key(4, 1));
  // Starting from the ordinary spots would make the two untouched stones look as if they had
  // moved, and they would get arrows. An empty layer passes, since only unwanted arrows matter
  // here.
  for (const ReviewShiftKind kind : {ReviewShiftKind::historic, ReviewShiftKind::out, ReviewShiftKind::contact,
                                     ReviewShiftKind::active}) {
    for (const StoneShift& arrow : area->shifts(kind)) {
      EXPECT_FALSE(arrow.isStatic) << "a pre-placed stone drawn as moved: layer " << int(kind);
      EXPECT_TRUE(arrow.stoneNumber && *arrow.stoneNumber < 100) << "layer " << int(kind);
    }
  }
}

TEST(ReviewSelectorRow, ADisabledSelectedCellIsNotHighlighted) {
  std::vector<int> taps;
  std::vector<int> presses;
  // Cell 3 is both selected and disabled, the combination under test. Cells 2 and 4 carry one mark
  // each, so a mark on the wrong cell would show.
  ReviewSelectorRow row({.label = "Shot",
                         .count = 5,
                         .selected = 3,
                         .isEnabled = [](int n) { return n != 3; },
                         .onSelect = [&](int n) { taps.push_back(n); },
                         .hasNote = [](int n) { return n == 2; },
                         .hasMaxDifficulty = [](int n) { return n == 4; },
                         .onLongPress = [&](int n) { presses.push_back(n); },
                         .timing = {.longPress = std::chrono::milliseconds(40)}});
  row.resize(400, 34);
  row.show();
  EXPECT_FALSE(row.cell(3).selected);
  EXPECT_FALSE(row.cell(3).enabled);
  EXPECT_TRUE(row.cell(2).hasNote);
  EXPECT_TRUE(row.cell(4).isMaxDifficulty);
  ReviewWindow::tap(&row, 3);
  ReviewWindow::tap(&row, 4);
  // The tap on disabled cell 3 is dropped and the one on cell 4 is reported, which leaves exactly
  // {4}.
  EXPECT_EQ(taps, std::vector<int>{4});
  const QPoint cell3 = row.strip()->cellRect(3).center();
  QTest::mousePress(row.strip(), Qt::LeftButton, {}, cell3);
  // The press must not even start the timer. The 60 ms wait that follows outlasts the 40 ms long
  // press, so a late report would be caught too.
  EXPECT_FALSE(row.strip()->longPressPending());
  QTest::qWait(60);
  QTest::mouseRelease(row.strip(), Qt::LeftButton, {}, cell3);
  EXPECT_TRUE(presses.empty()) << "a disabled cell takes no long press";
  // The selected number is the same as before, but now the cell is enabled and lights up: the
  // highlight needs both.
  row.setOptions({.label = "Shot", .count = 5, .selected = 3, .isEnabled = [](int) { return true; }});
  EXPECT_TRUE(row.cell(3).selected);
}

TEST(ReviewStepNav, ABlankNoteShowsNothing) {
  ReviewStepNav nav(QStringLiteral("   "), [](int) { return true; });
  EXPECT_EQ(nav.shownNote(), QString());
  // Spaces count only in deciding whether a note is blank. A note with text is shown unchanged,
  // outer spaces included.
  nav.setNote(QStringLiteral("  Keep it tight  "));
  EXPECT_EQ(nav.shownNote(), QStringLiteral("  Keep it tight  "));
}


// The coach's two note panels over the review board at a given window, language and theme.
struct PanelLook {
  // Serves as the test name and as part of the picture's file name, so it must be unique among the
  // looks.
  const char* name;
  const char* language;
  Brightness brightness;
  QSize window;
};

class ReviewNotePanels : public ::testing::TestWithParam<PanelLook> {};

// Each panel shows its whole title, on its own line under the buttons when the panel is too narrow
// for it beside them, and draws its title, dot and letter at 4.5:1 or more against its fill (the
// theme's surface, as opaque as the panel makes it, over the white ice or a black surround).
TEST_P(ReviewNotePanels, ShowTheirWholeTitleAndReadOnTheirFill) {
  const PanelLook& c = GetParam();
  testing::ScopedTheme theme(c.brightness);
  ReviewData data(false);
  auto shots = data.shots();
  for (ShotRecord& shot : *shots) {
    // The review opens on delivery 1/1, so giving that one both notes makes both panels appear
    // without any input.
    if (shot.endNumber == 1 && shot.shotNumber == 1) {
      shot.tacticNote = QStringLiteral("Guard on the centre line");
      shot.teamNote = QStringLiteral("Sweep early, call the line");
    }
  }
  ReviewWindow window(QString::fromLatin1(c.language), c.window);
  theme.on(window.root());
  GameReviewScreen* screen = window.open(data, {.shots = shots});
  ASSERT_NE(screen, nullptr);
  const ReviewBoardArea* area = screen->boardArea();
  const TabletPanelStyle& st = kTabletPanelStyle;
  const QColor fill = themeColor(area, &ColorRoles::surface, c.brightness == Brightness::dark
                                                                ? st.backgroundOpacityDark
                                                                : st.backgroundOpacityLight);
  // The fill lets some of the ground through, so the colour behind the text depends on what lies
  // below. White and black are the two extremes, and the ink has to be readable on both.
  const QColor grounds[] = {composedOver(fill, Qt::white), composedOver(fill, Qt::black)};
  for (TabletCoachNotePanel* panel : {area->tacticPanel(), area->teamPanel()}) {
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    const QString title = panel->options().title;
    SCOPED_TRACE(title.toStdString());
    if (panel->titleInHeader()) {
      QWidget* header = panel->titleWidget();
      // The title is measured in the font chosen for this header width. A wider result would mean
      // that the title is cut off.
      EXPECT_LE(QFontMetricsF(tabletPanelTitleFont(title, header->font(), header->width())).horizontalAdvance(title),
                header->width());
      EXPECT_FALSE(panel->titleBelow()->isVisible());
    } else {
      QLabel* below = panel->titleBelow();
      ASSERT_TRUE(below->isVisible());
      EXPECT_EQ(below->text(), title);
      // Wrapping breaks the title between words, so every single word has to fit the label's width
      // on its own.
      for (const QString& word : title.split(u' ')) {
        EXPECT_LE(QFontMetrics(below->font()).horizontalAdvance(word), below->contentsRect().width()) << word.toStdString();
      }
      // The label must be as tall as its wrapped text needs at this width, or the last line would
      // be clipped.
      EXPECT_GE(below->height(), below->heightForWidth(below->width()));
    }
    for (const QColor& ground : grounds) {
      EXPECT_GE(contrastRatio(panel->inkColor(), ground), kReadableContrast)
          << panel->inkColor().name().toStdString() << " on " << ground.name().toStdString();
    }
  }
  const QString out = QCoreApplication::applicationDirPath();
  // The picture goes next to the test program, one per look, and a failed save fails the test.
  EXPECT_TRUE(window.root().grab().save(out + QStringLiteral("/review_note_panels_%1.png").arg(QLatin1String(c.name))));
}

// Five chosen looks, not all eight combinations of language, theme and width.
INSTANTIATE_TEST_SUITE_P(
    Windows, ReviewNotePanels,
    ::testing::Values(PanelLook{"ru_dark_750", "ru", Brightness::dark, {750, 900}},
                      PanelLook{"ru_light_750", "ru", Brightness::light, {750, 900}},
                      PanelLook{"en_dark_750", "en", Brightness::dark, {750, 900}},
                      PanelLook{"ru_dark_1200", "ru", Brightness::dark, {1200, 900}},
                      PanelLook{"en_light_1200", "en", Brightness::light, {1200, 900}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
