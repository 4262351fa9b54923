/*
 * Checks how the delivery tracker turns one delivery into data: taps set the broom and target,
 * board reports add contact, arrows and stones out, and record() writes the result as fractions of
 * the board size and in metres. Most tests build a fresh tracker, feed it calls in the order a
 * delivery would produce them and read the state back. Whether the active stone has moved and
 * whether contact was made decide how a report counts, so the order of calls matters throughout.
 * The later tests cover the overlay points, the stored record and the two ways of clearing.
 */
#include "screens/game/core/delivery_tracker.h"

#include "json/json.h"
#include "models/shot_record.h"
#include "sheet/sheet_geometry.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// A width-limited board. Stored fractions divide x by 390 and y by 800, so (195, 100) becomes
// (0.5, 0.125).
const QSizeF kBoard(390, 800);
// A fixed instant instead of the clock, so the tests can step to the exact millisecond where the
// hold-back after a double tap ends.
const QDateTime kT0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());

// Red delivers; its active stone is at (200, 300).
DeliveryContext ctx(bool activeMoved, std::optional<QPointF> active = QPointF(200, 300)) {
  // Carries what the tracker cannot know by itself. The activeMoved flag is what separates
  // arranging stones before the delivery from movements the delivery caused.
  return {.currentTeam = "red", .activeStoneMoved = activeMoved, .activeStone = active,
          .boardSize = kBoard};
}

// --- Taps ---

TEST(DeliveryTrackerTaps, BroomThenTargetThenTheTargetMoves) {
  // The same call gives three results depending on what is already set: no broom, a broom but no
  // target, or both. From the third tap on, the broom stays and the target moves.
  DeliveryTracker t;
  EXPECT_EQ(t.handleBoardTap({100, 100}, kBoard, kT0), DeliveryTracker::TapResult::broomSet);
  EXPECT_EQ(t.broom(), QPointF(100, 100));
  // With the broom alone the preview refuses to open. The same call succeeds below once the target
  // is set.
  EXPECT_FALSE(t.showPreview());
  EXPECT_EQ(t.handleBoardTap({150, 200}, kBoard, kT0), DeliveryTracker::TapResult::targetSet);
  EXPECT_TRUE(t.showPreview());
  EXPECT_TRUE(t.previewShown());
  EXPECT_EQ(t.handleBoardTap({160, 210}, kBoard, kT0), DeliveryTracker::TapResult::targetMoved);
  EXPECT_EQ(t.broom(), QPointF(100, 100));
  EXPECT_EQ(t.target(), QPointF(160, 210));
  EXPECT_FALSE(t.previewShown());  // every accepted tap switches the preview off
}

TEST(DeliveryTrackerTaps, TapsSoonAfterADoubleTapOrBesideTheSheetAreIgnored) {
  DeliveryTracker t;
  // The double tap's time is stored, and later single taps are measured against it. The hold-back
  // excludes its end: 449 ms after is ignored, 450 ms after sets the broom.
  EXPECT_TRUE(t.handleBoardDoubleTap({200, 200}, kBoard, kT0));
  EXPECT_EQ(t.lastDoubleTapAt(), kT0);
  EXPECT_EQ(t.handleBoardTap({200, 200}, kBoard, kT0.addMSecs(449)),
            DeliveryTracker::TapResult::ignored);
  EXPECT_EQ(t.handleBoardTap({200, 200}, kBoard, kT0.addMSecs(450)),
            DeliveryTracker::TapResult::broomSet);

  // 390 wide: the sheet runs from 15.6 to 374.4.
  EXPECT_EQ(t.handleBoardTap({10, 200}, kBoard, kT0.addSecs(5)),
            DeliveryTracker::TapResult::ignored);
  // 380 lies right of the sheet's edge at 374.4, just as 10 lies left of 15.6. Five seconds have
  // passed, so the double tap is not what blocks these two taps.
  EXPECT_EQ(t.handleBoardTap({380, 200}, kBoard, kT0.addSecs(5)),
            DeliveryTracker::TapResult::ignored);
  // The broom was set at 450 ms, so an accepted tap would have become the target. An empty target
  // proves both were dropped.
  EXPECT_FALSE(t.target().has_value());
  // A double tap beside the sheet moves nothing but still holds back the next tap.
  EXPECT_FALSE(t.handleBoardDoubleTap({5, 200}, kBoard, kT0.addSecs(6)));
  // The point is on the sheet, so only the double tap 100 ms earlier can hold this tap back.
  EXPECT_EQ(t.handleBoardTap({100, 200}, kBoard, kT0.addSecs(6).addMSecs(100)),
            DeliveryTracker::TapResult::ignored);
  // Before the first layout every tap counts.
  EXPECT_EQ(t.handleBoardTap({5, 200}, QSizeF(), kT0.addSecs(10)),
            DeliveryTracker::TapResult::targetSet);
}

// --- Board reports ---

TEST(DeliveryTrackerReports, OwnStoneShiftsCountOnlyOnceThereIsContact) {
  DeliveryTracker t;
  // An own stone moving before any contact is the delivery itself, so the call returns false and
  // no arrow is stored.
  EXPECT_FALSE(t.onStoneShift({200, 700}, {200, 300}, "red", 3, false, ctx(true)));
  EXPECT_TRUE(t.ownShifts().empty());

  // A push of a single pixel is enough to make contact, which lets the next red shift count as an
  // own movement.
  EXPECT_TRUE(t.onStonePushed({190, 250}, {190, 249}, "yellow", 2, ctx(true)));
  EXPECT_TRUE(t.onStoneShift({200, 300}, {220, 280}, "red", 3, false, ctx(true)));
  ASSERT_EQ(t.ownShifts().size(), 1u);
  EXPECT_EQ(t.ownShifts()[0].stoneNumber, 3);
  // contactShifts() holds the movements of both sides, here yellow's push and red's shift, while
  // ownShifts() has just the red one.
  EXPECT_EQ(t.contactShifts().size(), 2u);
}

TEST(DeliveryTrackerReports, AFrozenStoneEndOrAnImpactAlsoOpensOwnShifts) {
  DeliveryTracker frozen;
  // Starting to drag another stone freezes the active stone's present place as its end. No push
  // has happened, yet the red shift below is accepted because of that frozen point.
  frozen.onNonActiveStonePanStarted(ctx(true));
  EXPECT_EQ(frozen.frozenStoneEnd(), QPointF(200, 300));
  EXPECT_TRUE(frozen.onStoneShift({1, 1}, {30, 30}, "red", 2, false, ctx(true)));

  // While the active stone has not moved there is no end to freeze, so the same call leaves the
  // point empty.
  DeliveryTracker notMoved;
  notMoved.onNonActiveStonePanStarted(ctx(false));
  EXPECT_FALSE(notMoved.frozenStoneEnd().has_value());
  // The first frozen point stays.
  frozen.onNonActiveStonePanStarted(ctx(true, QPointF(5, 5)));
  EXPECT_EQ(frozen.frozenStoneEnd(), QPointF(200, 300));
}

// Moving other stones before the delivery is just arranging the board. Both kinds of report return
// false then and leave neither contact nor arrows behind.
TEST(DeliveryTrackerReports, OtherStonesCountOnlyOnceTheActiveStoneMoved) {
  DeliveryTracker t;
  EXPECT_FALSE(t.onStoneShift({100, 100}, {150, 150}, "yellow", 4, false, ctx(false)));
  EXPECT_FALSE(t.onStonePushed({100, 100}, {150, 150}, "yellow", 4, ctx(false)));
  EXPECT_FALSE(t.contactMade());
  EXPECT_TRUE(t.contactShifts().empty());

  EXPECT_TRUE(t.onStoneShift({100, 100}, {150, 150}, "yellow", 4, false, ctx(true)));
  // A pre-placed stone of the delivering side is not own: it goes to the lighter layer.
  EXPECT_TRUE(t.onStoneShift({50, 50}, {60, 60}, "red", 0, true, ctx(true)));
  // Yellow 4 comes first and red's pre-placed stone second. The number 0 passed for the pre-placed
  // stone is stored as no number at all.
  ASSERT_EQ(t.otherShifts().size(), 2u);
  EXPECT_TRUE(t.otherShifts()[1].isStatic);
  EXPECT_FALSE(t.otherShifts()[1].stoneNumber.has_value());
  EXPECT_FALSE(t.contactMade());  // a shift alone is no contact
}

TEST(DeliveryTrackerReports, PushesOfAnyLengthMakeContact) {
  DeliveryTracker t;
  // Half a pixel is enough here: pushes have no minimum length, unlike the 2 px needed for an
  // arrow from an active stone's drag or a stone that goes out.
  EXPECT_TRUE(t.onStonePushed({100, 100}, {100.5, 100}, "yellow", 6, ctx(true)));
  EXPECT_TRUE(t.contactMade());
  // Two different points are kept: firstContact() is where the pushed stone stood,
  // impactAtContact() is where the active stone was at that moment, taken from the context.
  EXPECT_EQ(t.firstContact(), QPointF(100, 100));
  EXPECT_EQ(t.impactAtContact(), QPointF(200, 300));
  ASSERT_EQ(t.otherShifts().size(), 1u);
  EXPECT_EQ(t.otherShifts()[0].stoneNumber, 6);
  // Later contacts keep the first ones.
  t.onStonePushed({10, 10}, {20, 20}, "red", 2, ctx(true, QPointF(1, 1)));
  EXPECT_EQ(t.firstContact(), QPointF(100, 100));
  EXPECT_EQ(t.impactAtContact(), QPointF(200, 300));
  // The later push still adds its arrow although it changes neither of the first points.
  EXPECT_EQ(t.contactShifts().size(), 2u);
}

TEST(DeliveryTrackerReports, ActiveStoneAfterContactStartsThePathWhereItsDragBegan) {
  DeliveryTracker t;
  // The drag from (200, 700) to (201, 700) is 1 px long. It counts as contact and fixes the first
  // contact at the drag's start, but it is too short for an arrow.
  t.onActiveStoneAfterContact({200, 700}, {201, 700}, "red", 1, ctx(true, QPointF(201, 700)));
  EXPECT_TRUE(t.contactMade());
  EXPECT_EQ(t.firstContact(), QPointF(200, 700));
  EXPECT_EQ(t.impactAtContact(), QPointF(201, 700));
  EXPECT_TRUE(t.ownShifts().empty());  // under 2 px: no arrow

  // From y 700 to 698 is exactly 2 px, which reaches the limit and gives an arrow. The first
  // contact keeps the start of the earlier drag.
  t.onActiveStoneAfterContact({201, 700}, {201, 698}, "red", 1, ctx(true));
  ASSERT_EQ(t.ownShifts().size(), 1u);
  EXPECT_EQ(t.ownShifts()[0].stoneNumber, 1);
  EXPECT_EQ(t.firstContact(), QPointF(200, 700));

  // The hook-built mode stores the active stone's arrow without its number, where the classic mode
  // above stores number 1.
  DeliveryTracker hookBuilt(/*hookBuiltBoard=*/true);
  hookBuilt.onActiveStoneAfterContact({200, 700}, {200, 600}, "red", 1, ctx(true));
  ASSERT_EQ(hookBuilt.ownShifts().size(), 1u);
  EXPECT_FALSE(hookBuilt.ownShifts()[0].stoneNumber.has_value());
}

TEST(DeliveryTrackerReports, AStonePushedAndDraggedLaterGetsTwoArrows) {
  DeliveryTracker t;
  // The drag starts where the push ended, and the two are still not merged: arrows are kept per
  // movement, not per stone.
  t.onStonePushed({100, 100}, {120, 90}, "yellow", 2, ctx(true));
  t.onStoneShift({120, 90}, {140, 80}, "yellow", 2, false, ctx(true));
  EXPECT_EQ(t.otherShifts().size(), 2u);
}

// --- Stones out ---

TEST(DeliveryTrackerStonesOut, OwnStoneWithoutContactBecomesTheRestPoint) {
  DeliveryTracker t;
  // Red leaves before anything was hit, so the place where it went out serves as its rest point.
  // Without contact there is no arrow, and so no shift id in the event.
  const StoneOutEvent e = t.onStoneOut("red", 1, {200, 700}, {380, 300}, false, ctx(true));
  EXPECT_EQ(t.outWithoutContact(), QPointF(380, 300));
  EXPECT_TRUE(t.contactShifts().empty());
  EXPECT_FALSE(e.shiftId.has_value());
  ASSERT_EQ(t.stonesOut().size(), 1u);
  const StoneOut& out = t.stonesOut()[0];
  // The record keeps fractions of the board size for both the place of leaving and the start, so
  // it does not depend on the pixel size of the screen.
  EXPECT_DOUBLE_EQ(out.x, 380.0 / 390);
  EXPECT_DOUBLE_EQ(out.y, 300.0 / 800);
  EXPECT_DOUBLE_EQ(*out.fromX, 200.0 / 390);
  EXPECT_DOUBLE_EQ(*out.fromY, 700.0 / 800);
  EXPECT_FALSE(out.isStatic.has_value());  // the classic board writes no "isStatic"
  // The out point wins over the active stone position passed in, here (1, 1), which is what the
  // caller would otherwise get back.
  EXPECT_EQ(t.restPoint("red", QPointF(1, 1)), QPointF(380, 300));
  EXPECT_EQ(t.stoneEnd("red", kBoard, QPointF(1, 1)), QPointF(380, 300));
}

TEST(DeliveryTrackerStonesOut, OtherStoneBeforeTheActiveStoneMovedAddsARecordOnly) {
  DeliveryTracker t;
  // Yellow is taken off before red's stone has moved. That changes the stones in play and must be
  // recorded, but it is no result of the delivery.
  const StoneOutEvent e = t.onStoneOut("yellow", 3, {100, 100}, {380, 100}, false, ctx(false));
  EXPECT_EQ(t.stonesOut().size(), 1u);
  EXPECT_FALSE(t.contactMade());
  EXPECT_TRUE(t.contactShifts().empty());
  EXPECT_FALSE(e.shiftId.has_value());
}

TEST(DeliveryTrackerStonesOut, OtherStoneAfterTheActiveStoneMovedIsContact) {
  DeliveryTracker t;
  const StoneOutEvent e = t.onStoneOut("yellow", 3, {100, 100}, {380, 100}, false, ctx(true));
  EXPECT_TRUE(t.contactMade());
  // Leaving the board counts as contact but does not tell where the hit was, so the first contact
  // stays empty until a later report supplies it.
  EXPECT_FALSE(t.firstContact().has_value());
  ASSERT_EQ(t.otherShifts().size(), 1u);
  // The arrow of a stone that went out carries no number, even though the caller passed 3.
  EXPECT_FALSE(t.otherShifts()[0].stoneNumber.has_value());
  EXPECT_TRUE(e.shiftId.has_value());
  // Under 2 px: contact, no arrow.
  DeliveryTracker still;
  const StoneOutEvent tiny = still.onStoneOut("yellow", 3, {100, 100}, {101, 100}, false, ctx(true));
  EXPECT_TRUE(still.contactMade());
  EXPECT_TRUE(still.contactShifts().empty());
  EXPECT_FALSE(tiny.shiftId.has_value());
}

TEST(DeliveryTrackerStonesOut, OwnStoneWithContactStartsThePath) {
  DeliveryTracker t;
  (void)t.onStoneOut("yellow", 3, {100, 100}, {380, 100}, false, ctx(true));
  // Yellow's out made contact but left the first contact empty. Red's out then fills it with its
  // own start (200, 300) and gets an arrow instead of an out point.
  const StoneOutEvent e = t.onStoneOut("red", 1, {200, 300}, {385, 250}, false, ctx(true));
  EXPECT_EQ(t.firstContact(), QPointF(200, 300));
  ASSERT_EQ(t.ownShifts().size(), 1u);
  EXPECT_TRUE(e.shiftId.has_value());
  EXPECT_FALSE(t.outWithoutContact().has_value());
}

TEST(DeliveryTrackerStonesOut, HookBuiltBoardWritesIsStatic) {
  DeliveryTracker t(/*hookBuiltBoard=*/true);
  (void)t.onStoneOut("red", 0, {100, 100}, {380, 100}, true, ctx(true));
  (void)t.onStoneOut("yellow", 2, {100, 100}, {380, 100}, false, ctx(true));
  // In this mode the flag is written for both stones, false included. The classic mode leaves it
  // empty.
  ASSERT_EQ(t.stonesOut().size(), 2u);
  EXPECT_EQ(t.stonesOut()[0].isStatic, true);
  EXPECT_EQ(t.stonesOut()[1].isStatic, false);
  // A pre-placed stone of the delivering side is no stone end.
  EXPECT_EQ(t.stoneEnd("red", kBoard, QPointF(7, 7)), QPointF(7, 7));
  // The text is compared from its start, so the key order counts as well: team, number, isStatic,
  // then the coordinates. A pre-placed stone is written with number 0.
  const QString text = *stoneOutsJson(t.stonesOut());
  EXPECT_TRUE(text.startsWith(R"([{"team":"red","number":0,"isStatic":true,"x":)")) << text.toStdString();
}

TEST(DeliveryTrackerStonesOut, KeepInPlayDropsTheRecordAndKeepsTheArrow) {
  DeliveryTracker t;
  // keepInPlay() takes back the record and the rest point, but the event still holds the place
  // where the stone crossed, which the caller needs to put it there.
  const StoneOutEvent own = t.onStoneOut("red", 1, {200, 700}, {380, 300}, false, ctx(true));
  t.keepInPlay(own);
  EXPECT_TRUE(t.stonesOut().empty());
  EXPECT_FALSE(t.outWithoutContact().has_value());
  EXPECT_EQ(own.to, QPointF(380, 300));  // the screen returns the stone here

  // Yellow really did move, so its arrow and the contact survive even though the stone stays in
  // play.
  const StoneOutEvent other = t.onStoneOut("yellow", 3, {100, 100}, {380, 100}, false, ctx(true));
  t.keepInPlay(other);
  EXPECT_TRUE(t.stonesOut().empty());
  EXPECT_EQ(t.otherShifts().size(), 1u);
  EXPECT_TRUE(t.contactMade());
}

TEST(DeliveryTrackerStonesOut, UndoRemovesExactlyTheArrowItsOutAdded) {
  DeliveryTracker t;
  // An earlier, unrelated arrow of the yellow side.
  t.onStonePushed({50, 50}, {60, 60}, "yellow", 5, ctx(true));
  // The event carries the id of the arrow it added. Undo finds the arrow by that id, so yellow 5's
  // older arrow of the same side is left alone in both lists.
  const StoneOutEvent out = t.onStoneOut("yellow", 3, {100, 100}, {380, 100}, false, ctx(true));
  ASSERT_EQ(t.otherShifts().size(), 2u);
  t.undoStoneOut(out);
  EXPECT_TRUE(t.stonesOut().empty());
  ASSERT_EQ(t.otherShifts().size(), 1u);
  EXPECT_EQ(t.otherShifts()[0].stoneNumber, 5);
  ASSERT_EQ(t.contactShifts().size(), 1u);
  EXPECT_EQ(t.contactShifts()[0].stoneNumber, 5);
  EXPECT_EQ(out.from, QPointF(100, 100));  // the screen returns the stone here
}

TEST(DeliveryTrackerStonesOut, UndoOfAnOutWithoutArrowRemovesNone) {
  DeliveryTracker t;
  t.onStonePushed({50, 50}, {60, 60}, "yellow", 5, ctx(true));
  t.onActiveStoneAfterContact({200, 700}, {200, 300}, "red", 1, ctx(true));
  // Both outs move just 1 px and add no arrow. Undo must not fall back to removing the latest
  // arrow of the side, or it would take yellow 5's push or red 1's drag.
  const StoneOutEvent tiny = t.onStoneOut("yellow", 3, {100, 100}, {101, 100}, false, ctx(true));
  const StoneOutEvent own = t.onStoneOut("red", 2, {10, 10}, {11, 10}, false, ctx(true));
  t.undoStoneOut(tiny);
  t.undoStoneOut(own);
  EXPECT_TRUE(t.stonesOut().empty());
  EXPECT_EQ(t.otherShifts().size(), 1u);
  EXPECT_EQ(t.ownShifts().size(), 1u);
  EXPECT_EQ(t.contactShifts().size(), 2u);

  DeliveryTracker noContact;
  const StoneOutEvent e = noContact.onStoneOut("red", 1, {200, 700}, {380, 300}, false, ctx(true));
  // With no contact the out set the rest point, and undo has to clear that too, or the stone would
  // still seem to have ended beside the sheet.
  noContact.undoStoneOut(e);
  EXPECT_FALSE(noContact.outWithoutContact().has_value());
}

// --- Out-edge glow ---

struct GlowCase {
  const char* name;
  QSizeF board;
  // Pixel x of the moved stone, compared with the margins along both side lines.
  double x;
  bool glow;
};

// Runs each board shape and x through the static check and through a live tracker. On the wide
// board the margins end at 315.28 + 24.09 = 339.37 and 684.72 - 24.09 = 660.63, so 339.0 glows and
// 339.7 does not. On the narrow one they end at 39 and 351.
class OutEdgeGlowTest : public ::testing::TestWithParam<GlowCase> {};

TEST_P(OutEdgeGlowTest, ComesOnNearASideLine) {
  const GlowCase& c = GetParam();
  EXPECT_EQ(DeliveryTracker::nearOutEdge(c.x, c.board), c.glow);
  DeliveryTracker t;
  DeliveryContext context = ctx(true);
  // ctx() always fills in the 390 x 800 board, so the size of the case has to replace it before
  // the move is reported.
  context.boardSize = c.board;
  const auto result = t.onStoneMoved({c.x, 100}, "red", context);
  EXPECT_EQ(t.showOutEdges(), c.glow);
  // A new tracker starts with the glow off, so a change is reported exactly when the glow comes
  // on. A board without size does not glow.
  EXPECT_EQ(result.glowChanged, c.glow);
}

// 1000 x 700 is height-limited: the sheet runs from 315.28 to 684.72, margins 24.09.
// 390 x 800 is width-limited: the margins end at 0.10 W and 0.90 W.
INSTANTIATE_TEST_SUITE_P(
    Boards, OutEdgeGlowTest,
    ::testing::Values(GlowCase{"Wide_LeftEdge", {1000, 700}, 339.0, true},
                      GlowCase{"Wide_InsideLeft", {1000, 700}, 339.7, false},
                      GlowCase{"Wide_Centre", {1000, 700}, 500.0, false},
                      GlowCase{"Wide_InsideRight", {1000, 700}, 660.3, false},
                      GlowCase{"Wide_RightEdge", {1000, 700}, 661.0, true},
                      GlowCase{"Narrow_LeftEdge", {390, 800}, 38.9, true},
                      GlowCase{"Narrow_InsideLeft", {390, 800}, 39.1, false},
                      GlowCase{"Narrow_InsideRight", {390, 800}, 350.9, false},
                      GlowCase{"Narrow_RightEdge", {390, 800}, 351.1, true},
                      GlowCase{"NoSize", {0, 0}, 5.0, false}),
    [](const ::testing::TestParamInfo<GlowCase>& info) { return info.param.name; });

TEST(DeliveryTrackerReports, StoneMovedReactsOnlyToTheDeliveringSide) {
  DeliveryTracker t;
  // x 20 lies inside the margin that ends at 39, so a red stone there would switch the glow on.
  // Yellow's does not.
  auto r = t.onStoneMoved({20, 100}, "yellow", ctx(true));
  EXPECT_FALSE(r.activeStoneMoved);
  EXPECT_FALSE(t.showOutEdges());

  r = t.onStoneMoved({20, 100}, "red", ctx(true));
  EXPECT_TRUE(r.activeStoneMoved);
  EXPECT_TRUE(r.glowChanged);
  EXPECT_FALSE(r.restPointFollows);
  // 25 is still inside the same margin. The glow stays on, and no change is reported a second
  // time.
  r = t.onStoneMoved({25, 100}, "red", ctx(true));
  EXPECT_FALSE(r.glowChanged);

  // These two taps set broom and target. After them the rest point follows the moving stone, until
  // the push below makes contact and ends that.
  t.handleBoardTap({100, 100}, kBoard, kT0);
  t.handleBoardTap({100, 200}, kBoard, kT0);
  EXPECT_TRUE(t.onStoneMoved({200, 100}, "red", ctx(true)).restPointFollows);
  t.onStonePushed({1, 1}, {2, 2}, "yellow", 1, ctx(true));
  EXPECT_FALSE(t.onStoneMoved({200, 100}, "red", ctx(true)).restPointFollows);
}

// --- Overlay and recording points ---

TEST(DeliveryTrackerOverlay, ContactPointAndRestPoint) {
  DeliveryTracker t;
  EXPECT_FALSE(t.contactPoint().has_value());
  // With no out, frozen or impact point the caller's own stone position is returned. The frozen
  // point then takes precedence over it.
  EXPECT_EQ(t.restPoint("red", QPointF(9, 9)), QPointF(9, 9));
  t.onNonActiveStonePanStarted(ctx(true, QPointF(8, 8)));
  EXPECT_EQ(t.restPoint("red", QPointF(9, 9)), QPointF(8, 8));

  // Both taps come first because the preview opened below needs broom and target.
  t.handleBoardTap({100, 100}, kBoard, kT0);
  t.handleBoardTap({100, 200}, kBoard, kT0);
  t.onStonePushed({50, 60}, {55, 65}, "yellow", 1, ctx(true));
  // After contact the stone has no single resting place to show, so the result is empty even
  // though a frozen point exists.
  EXPECT_FALSE(t.restPoint("red", QPointF(9, 9)).has_value());
  EXPECT_EQ(t.contactPoint(), QPointF(50, 60));
  // Opening the preview takes over the first contact as its own point, which is why the push has
  // to come before it.
  t.showPreview();
  EXPECT_EQ(t.previewContact(), QPointF(50, 60));
  EXPECT_EQ(t.contactPoint(), QPointF(50, 60));

  DeliveryTracker impact;
  // A drag of zero length is still contact. That alone removes the rest point, although an impact
  // point was recorded.
  impact.onActiveStoneAfterContact({1, 1}, {1, 1}, "red", 1, ctx(true, QPointF(4, 4)));
  EXPECT_FALSE(impact.restPoint("red", QPointF(9, 9)).has_value());
}

TEST(DeliveryTrackerOverlay, RestPointPrefersTheImpactOverTheStone) {
  DeliveryTracker t;
  // An own out with contact leaves no out point; the impact recorded at contact stays.
  t.onActiveStoneAfterContact({1, 1}, {1, 1}, "red", 1, ctx(true, QPointF(4, 4)));
  t.clearForPositionsReload();  // contact is forgotten, the impact point stays
  EXPECT_FALSE(t.contactMade());
  EXPECT_EQ(t.restPoint("red", QPointF(9, 9)), QPointF(4, 4));
}

// One situation for completing the delivered stone's path. The first contact is at (100, 100) in
// each, so the distances can be read off the x values.
struct PathCase {
  const char* name;
  std::optional<QPointF> existingStart;  // a red movement already recorded from here
  QPointF activeStone;
  // Whether a path is expected to be added.
  bool added;
};

// Checks the two reasons for not adding a path: a movement of the delivering side already starts
// near the first contact, or the stone rests too close to it.
class ContactPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ContactPathTest, AddsTheDeliveredStonesPathUnlessAlreadyThere) {
  const PathCase& c = GetParam();
  DeliveryTracker t;
  t.onStonePushed({100, 100}, {100, 90}, "yellow", 2, ctx(true));  // first contact (100, 100)
  if (c.existingStart) t.onStoneShift(*c.existingStart, {0, 0}, "red", 3, false, ctx(true));
  const std::size_t before = t.contactShifts().size();
  EXPECT_EQ(t.completeContactPath("red", c.activeStone), c.added);
  // The push already stands in the list, so the size is compared with the count taken before the
  // call.
  ASSERT_EQ(t.contactShifts().size(), before + (c.added ? 1 : 0));
  if (c.added) {
    // The path goes to the front, before the push it caused, and carries no number. It is not
    // added to ownShifts(), which holds just the red movement of the case, if there is one.
    const StoneShift& first = t.contactShifts().front();
    EXPECT_EQ(first.from, QPointF(100, 100));
    EXPECT_EQ(first.to, c.activeStone);
    EXPECT_EQ(first.team, "red");
    EXPECT_FALSE(first.stoneNumber.has_value());
    EXPECT_TRUE(t.ownShifts().size() == (c.existingStart ? 1u : 0u));
  }
}

// Starts 19 px away count as the same movement and 21 px as a different one. A stone resting 1 px
// away has no path worth drawing, while 2 px is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactPathTest,
    ::testing::Values(PathCase{"NoMovementOfItsSide", std::nullopt, {100, 40}, true},
                      PathCase{"MovementStarts19PxAway", QPointF(119, 100), {100, 40}, false},
                      PathCase{"MovementStarts21PxAway", QPointF(121, 100), {100, 40}, true},
                      PathCase{"StoneRests1PxAway", std::nullopt, {101, 100}, false},
                      PathCase{"StoneRests2PxAway", std::nullopt, {102, 100}, true}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST(DeliveryTrackerRecording, NoPathWithoutContactOrStone) {
  DeliveryTracker t;
  // Without a first contact there is no point to start from, and without an active stone there is
  // none to end at. Both cases return false.
  EXPECT_FALSE(t.completeContactPath("red", QPointF(1, 1)));
  t.onStonePushed({100, 100}, {100, 90}, "yellow", 2, ctx(true));
  EXPECT_FALSE(t.completeContactPath("red", std::nullopt));
}

TEST(DeliveryTrackerRecording, StoneEndIsTheFirstOwnOutElseTheActiveStone) {
  DeliveryTracker t;
  EXPECT_EQ(t.stoneEnd("red", kBoard, QPointF(5, 6)), QPointF(5, 6));
  EXPECT_FALSE(t.stoneEnd("red", kBoard, std::nullopt).has_value());
  (void)t.onStoneOut("yellow", 1, {1, 1}, {39, 80}, false, ctx(true));
  (void)t.onStoneOut("red", 2, {1, 1}, {195, 8}, false, ctx(true));
  (void)t.onStoneOut("red", 3, {1, 1}, {390, 400}, false, ctx(true));
  // Yellow's out is skipped and red 3 comes too late, so red 2 decides. Its stored fractions (0.5,
  // 0.01) are scaled by 390 x 800 back to (195, 8).
  EXPECT_EQ(t.stoneEnd("red", kBoard, QPointF(5, 6)), QPointF(195, 8));
}

// --- The stored record ---

ShotRecord chosen(std::int64_t shotNumber) {
  // The choices made outside the tracker. record() takes them as its base, so the player and
  // category must come out unchanged.
  ShotRecord s;
  s.gameId = "g";
  s.endNumber = 2;
  s.shotNumber = shotNumber;
  s.shotCategory = "draw";
  s.playerName = "Adams A.";
  return s;
}

TEST(DeliveryTrackerRecording, DeliveryWithoutContactStoresItsRestingPlace) {
  DeliveryTracker t;
  t.handleBoardTap({195, 100}, kBoard, kT0);
  t.handleBoardTap({156, 200}, kBoard, kT0);
  // Nothing went out, so the end is the active stone's place. Its y gives 160 / 800 = 0.2 in the
  // record.
  const std::optional<QPointF> end = t.stoneEnd("red", kBoard, QPointF(195, 160));
  const ShotRecord r = t.record(chosen(1), kBoard, end);
  const SheetGeometry g = SheetGeometry::fromSize(kBoard);
  EXPECT_DOUBLE_EQ(*r.broomX, 0.5);
  EXPECT_DOUBLE_EQ(*r.broomY, 0.125);
  EXPECT_DOUBLE_EQ(*r.targetX, 0.4);
  EXPECT_DOUBLE_EQ(*r.targetY, 0.25);
  EXPECT_DOUBLE_EQ(*r.stoneEndY, 0.2);
  // The metre fields must agree with the sheet geometry for the same board size, not just with the
  // fractions.
  EXPECT_DOUBLE_EQ(*r.stoneEndYm, g.toMeters(QPointF(195, 160)).y());
  EXPECT_DOUBLE_EQ(*r.targetXm, g.toMeters(QPointF(156, 200)).x());
  // What did not happen is left without a value, so a reader can tell no contact from a contact
  // with an empty list.
  EXPECT_FALSE(r.firstContactX.has_value());
  EXPECT_FALSE(r.contactShiftsJson.has_value());
  EXPECT_FALSE(r.stoneOutsJson.has_value());
  EXPECT_EQ(r.throwingStoneNumber, 1);
  EXPECT_EQ(r.playerName, "Adams A.");
  EXPECT_EQ(r.shotCategory, "draw");
}

TEST(DeliveryTrackerRecording, DeliveryWithContactStoresMovementsAndNoStoneEnd) {
  DeliveryTracker t;
  // This drag sets the first contact at (195, 700). The push afterwards starts elsewhere but does
  // not replace it.
  t.onActiveStoneAfterContact({195, 700}, {195, 200}, "red", 2, ctx(true));
  t.onStonePushed({195, 200}, {195, 100}, "yellow", 1, ctx(true));
  (void)t.onStoneOut("yellow", 4, {100, 100}, {390, 100}, false, ctx(true));
  const QPointF active(195, 210);
  ASSERT_FALSE(t.completeContactPath("red", active));  // its own arrow starts there already
  const ShotRecord r = t.record(chosen(2), kBoard, t.stoneEnd("red", kBoard, active));
  // The active stone's place was offered, yet with contact the stone end is left empty. The
  // movements describe the result instead.
  EXPECT_FALSE(r.stoneEndX.has_value());
  EXPECT_FALSE(r.stoneEndXm.has_value());
  EXPECT_DOUBLE_EQ(*r.firstContactX, 0.5);
  EXPECT_DOUBLE_EQ(*r.firstContactY, 0.875);
  EXPECT_TRUE(r.firstContactYm.has_value());
  EXPECT_FALSE(r.broomX.has_value());
  EXPECT_FALSE(r.targetX.has_value());
  EXPECT_EQ(r.throwingStoneNumber, 1);

  const json::Value shifts = json::parse(*r.contactShiftsJson, "shifts");
  // The red drag, the push and yellow 4's out each left an arrow, in that order.
  ASSERT_EQ(shifts.as_array().size(), 3u);
  const json::Object& first = shifts.as_array()[0].as_object();
  EXPECT_DOUBLE_EQ(first.at("fromNormY").as_double(), 0.875);
  EXPECT_EQ(first.at("team").as_string(), "red");
  EXPECT_EQ(first.at("stoneNumber").as_int64(), 2);
  const json::Value outs = json::parse(*r.stoneOutsJson, "outs");
  ASSERT_EQ(outs.as_array().size(), 1u);
  // Yellow 4 left at x 390, and 390 / 390 gives 1.0.
  EXPECT_DOUBLE_EQ(outs.as_array()[0].as_object().at("x").as_double(), 1.0);
}

struct StoneNumberCase {
  const char* name;
  std::int64_t shotNumber;
  // The expected number within the side. The sides alternate, so it is half the shot number
  // rounded up: shots 15 and 16 both give 8, shot 10 gives 5.
  std::int64_t stone;
};

// Needs no taps or reports, because the stone number follows from the shot number alone.
class ThrowingStoneNumberTest : public ::testing::TestWithParam<StoneNumberCase> {};

TEST_P(ThrowingStoneNumberTest, NumbersTheSidesStone) {
  const StoneNumberCase& c = GetParam();
  DeliveryTracker t;
  EXPECT_EQ(t.record(chosen(c.shotNumber), kBoard, std::nullopt).throwingStoneNumber, c.stone);
}

INSTANTIATE_TEST_SUITE_P(Shots, ThrowingStoneNumberTest,
                         ::testing::Values(StoneNumberCase{"Shot1", 1, 1},
                                           StoneNumberCase{"Shot2", 2, 1},
                                           StoneNumberCase{"Shot15", 15, 8},
                                           StoneNumberCase{"Shot16", 16, 8},
                                           StoneNumberCase{"MixedDoublesShot10", 10, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Clearing ---

TEST(DeliveryTrackerClearing, ResetClearsEverythingAReloadOnlyTheMovements) {
  // Builds a new tracker with nearly all of its state set and returns it by value, so both ways of
  // clearing start from the same content.
  const auto filled = [] {
    DeliveryTracker t;
    t.handleBoardTap({100, 100}, kBoard, kT0);
    t.handleBoardTap({100, 200}, kBoard, kT0);
    t.onNonActiveStonePanStarted(ctx(true, QPointF(3, 3)));
    t.onStonePushed({50, 50}, {60, 60}, "yellow", 1, ctx(true));
    // Opened after the push, so the preview has a contact point to lose, and after the taps, since
    // an accepted tap would close it again.
    t.showPreview();
    (void)t.onStoneOut("red", 1, {200, 700}, {380, 300}, false, ctx(true));
    return t;
  };
  DeliveryTracker reloaded = filled();
  reloaded.clearForPositionsReload();
  EXPECT_TRUE(reloaded.broom().has_value());
  EXPECT_TRUE(reloaded.target().has_value());
  EXPECT_TRUE(reloaded.previewShown());
  EXPECT_EQ(reloaded.stonesOut().size(), 1u);
  EXPECT_TRUE(reloaded.impactAtContact().has_value());
  EXPECT_TRUE(reloaded.frozenStoneEnd().has_value());
  EXPECT_FALSE(reloaded.contactMade());
  EXPECT_FALSE(reloaded.firstContact().has_value());
  // The preview itself stays open, but its contact point belongs to the movements and goes with
  // them.
  EXPECT_FALSE(reloaded.previewContact().has_value());
  EXPECT_TRUE(reloaded.contactShifts().empty());
  EXPECT_TRUE(reloaded.otherShifts().empty());
  EXPECT_TRUE(reloaded.ownShifts().empty());

  // A reset also drops the taps, the stones out and the frozen and impact points that a reload
  // keeps.
  DeliveryTracker reset = filled();
  reset.resetShotCall();
  EXPECT_FALSE(reset.broom().has_value());
  EXPECT_FALSE(reset.target().has_value());
  EXPECT_FALSE(reset.previewShown());
  EXPECT_TRUE(reset.stonesOut().empty());
  EXPECT_FALSE(reset.impactAtContact().has_value());
  EXPECT_FALSE(reset.frozenStoneEnd().has_value());
  EXPECT_FALSE(reset.outWithoutContact().has_value());
  EXPECT_FALSE(reset.contactMade());
  EXPECT_TRUE(reset.contactShifts().empty());
}

}  // namespace
}  // namespace brumora
