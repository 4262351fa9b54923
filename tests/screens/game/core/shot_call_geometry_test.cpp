/*
 * Checks the pixel geometry of a shot call: the size factor, the dashed delivery line, the curved
 * path with its arrow head, and the broom and target marks. Most tests hand a set of points and
 * flags to ShotCallGeometry::of together with a board size and read the finished shapes back, so
 * nothing is painted. The free functions for the factor, dashes, arrow head, scale and delivery
 * point are also called directly. Expected values are worked out by hand from the 400 x 800 board,
 * so changing that size changes the numbers in many tests.
 */
#include "board/core/shot_call_geometry.h"

#include "sheet/sheet_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brumora {
namespace {

// Expected literals such as 400, 800 and the 0.95 path point below come from this size. The path
// starts on its bottom edge, y = 800.
const QSizeF kGeometryBoard(400, 800);

// Plain distance in pixels, used where a gap or a clearance matters rather than an exact point.
double dist(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// One scale and the factor k expected for it; name becomes the last part of the test's name.
struct FactorCase {
  const char* name;
  double pxPerMeter;
  double k;
};

class ShotCallSizeFactor : public ::testing::TestWithParam<FactorCase> {};

// The factor is pxPerMeter / 70 held between 0.5 and 4. So 20 / 70 = 0.29 is raised to 0.5, 35
// gives exactly 0.5, 100 gives 1.43, and 300 / 70 = 4.29 is cut to 4.
TEST_P(ShotCallSizeFactor, ScalesWithTheSheetWithinItsBounds) {
  EXPECT_DOUBLE_EQ(shotCallSizeFactor(GetParam().pxPerMeter), GetParam().k);
}

// The prefix is left empty because there is one set of cases. The lambda turns each name into the
// test's suffix, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, ShotCallSizeFactor,
                         ::testing::Values(FactorCase{"Twenty", 20, 0.5},
                                           FactorCase{"ThirtyFive", 35, 0.5},
                                           FactorCase{"Seventy", 70, 1.0},
                                           FactorCase{"Hundred", 100, 100.0 / 70},
                                           FactorCase{"ThreeHundred", 300, 4.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeliveryDashes, HalfAPixelLineDrawsNothing) {
  EXPECT_TRUE(deliveryDashes(QPointF(10, 10), QPointF(10.3, 10.4)).empty());
}

// The pattern is 6 on, 5 off, starting at the delivery point. 14 pixels split into 6 + 5 + 3, and
// the last dash is cut to the 3 that remain so that it ends exactly on the broom.
TEST(DeliveryDashes, FourteenPixelsGiveADashAGapAndAShortDashEndingAtTheBroom) {
  const QPointF from(50, 100);
  const QPointF broom(50, 86);
  const std::vector<QLineF> dashes = deliveryDashes(from, broom);
  // The checks below index both dashes, so a wrong count has to stop the test here.
  ASSERT_EQ(dashes.size(), 2u);
  EXPECT_NEAR(dashes[0].length(), 6, 1e-9);
  EXPECT_EQ(dashes[0].p1(), from);
  EXPECT_NEAR(dist(dashes[0].p2(), dashes[1].p1()), 5, 1e-9);
  EXPECT_NEAR(dashes[1].length(), 3, 1e-9);
  EXPECT_EQ(dashes[1].p2(), broom);
}

// Only the line's width follows the size factor; the lengths of dash and gap do not. At 280 pixels
// per metre the factor is 4, yet the first dash is still 6 long.
TEST(DeliveryDashes, DashLengthsArePlainPixelsWhateverTheScale) {
  ShotCallPoints in{.deliveryPoint = QPointF(200, 1000), .pxPerMeter = 280, .broom = QPointF(200, 300),
                    .showDeliveryLine = true};
  const ShotCallGeometry g = ShotCallGeometry::of(in, kGeometryBoard);
  ASSERT_FALSE(g.deliveryDashes.empty());
  EXPECT_NEAR(g.deliveryDashes.front().length(), 6, 1e-9);
  // 1.5 is the width at factor 1, and 280 / 70 gives the 4.
  EXPECT_DOUBLE_EQ(g.deliveryLineWidth, 1.5 * 4);
  // 700 pixels end in a gap: the last dash stops before the broom, none passes it.
  EXPECT_GE(g.deliveryDashes.back().p2().y(), 300);
  // 700 = 63 x 11 + 7, so the last full dash covers 693 to 699 and ends at y = 301. The bound
  // allows for the longest possible gap, 5.
  EXPECT_LT(g.deliveryDashes.back().p2().y(), 300 + 5 + 1e-9);
}

// With no target, rest or contact point the path runs the whole way to the broom. The delivery
// point lies far below the board at y = 1500, but the path begins at the bottom edge.
TEST(ShotCallGeometry, ABroomAloneDrawsTheLineAndAFullPathEndingAtTheBroom) {
  const QPointF broom(180, 300);
  const ShotCallGeometry g = ShotCallGeometry::of({.deliveryPoint = QPointF(200, 1500),
                                                   .pxPerMeter = 70,
                                                   .broom = broom,
                                                   .showDeliveryLine = true,
                                                   .showTrajectory = true,
                                                   .showTarget = true},
                                                  kGeometryBoard);
  EXPECT_FALSE(g.deliveryDashes.empty());
  // 120 equal steps plus the starting point; an unshortened path has all of them.
  ASSERT_EQ(g.path.size(), 121);
  EXPECT_EQ(g.path.back(), broom);
  EXPECT_EQ(g.path.front().y(), kGeometryBoard.height());
  ASSERT_TRUE(g.broom);
  EXPECT_FALSE(g.target);  // no target set
  ASSERT_TRUE(g.arrowHead);
  // Both strokes of the head end at the tip, which is the last point of the path.
  EXPECT_EQ(g.arrowHead->first.p2(), broom);
  EXPECT_EQ(g.arrowHead->second.p2(), broom);
}

// A path to a rest or contact point stops at step 114 of 120, which leaves 115 points. Here it
// ends at y = 800 + (150 - 800) x 0.95 = 182.5, more than 32 pixels short of the rest point.
TEST(ShotCallGeometry, ARestPointShortensThePathSoItsHeadStopsBeforeTheStone) {
  const QPointF rest(230, 150);
  const ShotCallGeometry g = ShotCallGeometry::of({.deliveryPoint = QPointF(200, 1500),
                                                   .pxPerMeter = 70,
                                                   .broom = QPointF(180, 300),
                                                   .target = QPointF(220, 120),
                                                   .restPoint = rest,
                                                   .showTrajectory = true},
                                                  kGeometryBoard);
  ASSERT_EQ(g.path.size(), 115);
  EXPECT_GT(dist(g.path.back(), rest), 10);
  // y grows downwards, so a path that travels up the board must end at a smaller y than it began.
  EXPECT_LT(g.path.back().y(), g.path.front().y());
}

// All four possible ends are set, each at a different y, so the end of the path tells which one
// was taken. At 0.95 of the way the contact point gives 125.5, while the rest point would give 135
// and the target 154.
TEST(ShotCallGeometry, TheContactPointWinsOverRestTargetAndBroom) {
  const QPointF contact(260, 90);
  const ShotCallGeometry g = ShotCallGeometry::of({.deliveryPoint = QPointF(200, 1500),
                                                   .pxPerMeter = 70,
                                                   .broom = QPointF(180, 300),
                                                   .target = QPointF(220, 120),
                                                   .contactPoint = contact,
                                                   .restPoint = QPointF(100, 100),
                                                   .showTrajectory = true},
                                                  kGeometryBoard);
  ASSERT_EQ(g.path.size(), 115);
  // The shortened path lies on the way to the contact point: its y at 114/120.
  EXPECT_NEAR(g.path.back().y(), 800 + (90 - 800) * 0.95, 1e-9);
}

// The head takes its direction from the last two points, and points under a pixel apart give none.
// In the direct call, (10, 10) to (10.5, 10.5) is only 0.71 long.
TEST(ShotCallGeometry, NoArrowHeadWhenTheLastTwoPointsAreUnderAPixelApart) {
  // A broom on the bottom edge: the path starts and ends there, all its points together.
  const QPointF broom(200, 800);
  const ShotCallGeometry g = ShotCallGeometry::of(
      {.pxPerMeter = 70, .broom = broom, .showTrajectory = true}, kGeometryBoard);
  EXPECT_EQ(g.path.size(), 121);
  EXPECT_FALSE(g.arrowHead);
  EXPECT_FALSE(shotCallArrowHead(QPointF(10, 10), QPointF(10.5, 10.5), 1));
  // Straight up with a last argument of 1: each stroke starts 8 behind the tip and 4 to one side,
  // hence (14, 18) and (6, 18).
  const auto head = shotCallArrowHead(QPointF(10, 20), QPointF(10, 10), 1);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->first.p1(), QPointF(14, 18));
  EXPECT_EQ(head->second.p1(), QPointF(6, 18));
}

// Broom and target are clamped to the board: (-30, 300) becomes (0, 300) and (520, -40) becomes
// (400, 0). The delivery point normally lies below the board, so clamping it would change the
// direction of the delivery line.
TEST(ShotCallGeometry, PointsOutsideTheAreaAreDrawnOnItsEdgeButTheDeliveryPointStays) {
  const QPointF delivery(200, 1500);
  const ShotCallGeometry g = ShotCallGeometry::of({.deliveryPoint = delivery,
                                                   .pxPerMeter = 70,
                                                   .broom = QPointF(-30, 300),
                                                   .target = QPointF(520, -40),
                                                   .showDeliveryLine = true,
                                                   .showTrajectory = true,
                                                   .showTarget = true},
                                                  kGeometryBoard);
  ASSERT_TRUE(g.target);
  EXPECT_EQ(g.target->center, QPointF(400, 0));
  ASSERT_TRUE(g.broom);
  EXPECT_EQ(g.broom->stick.p2(), QPointF(0, 300));
  EXPECT_EQ(g.deliveryDashes.front().p1(), delivery);
  // The line runs to the broom on the edge, not to where it was dropped.
  const QLineF last = g.deliveryDashes.back();
  // A line may end inside a gap, so the last dash can stop up to 5 short of the broom.
  EXPECT_LT(QLineF(last.p2(), QPointF(0, 300)).length(), 5 + 1e-9);
  EXPECT_NEAR(last.angleTo(QLineF(delivery, QPointF(0, 300))), 0, 1e-6);
  // The target wins over the broom as the end of the path, and the path reaches it in its clamped
  // position without being shortened.
  EXPECT_EQ(g.path.back(), QPointF(400, 0));
  EXPECT_EQ(g.clip, QRectF(0, 0, 400, 800));
}

// 140 pixels per metre give a factor of 2, so each literal is twice its size at factor 1. The
// stick rises 56 above the broom point, while head and halo share a centre 16 below it; the halo
// is 1 pixel wider on each side and 2 longer at each end.
TEST(ShotCallGeometry, BroomAndTargetScaleWithTheFactor) {
  const QPointF b(100, 200);
  const ShotCallGeometry g = ShotCallGeometry::of(
      {.pxPerMeter = 140, .broom = b, .target = QPointF(150, 100), .showTarget = true}, kGeometryBoard);
  ASSERT_TRUE(g.broom && g.target);
  EXPECT_EQ(g.broom->stick, QLineF(100, 200 - 56, 100, 200));
  EXPECT_EQ(g.broom->head, QRectF(100 - 7, 200 + 16 - 18, 14, 36));
  EXPECT_EQ(g.broom->halo, QRectF(100 - 8, 200 + 16 - 20, 16, 40));
  EXPECT_DOUBLE_EQ(g.broom->headRadius, 8);
  EXPECT_DOUBLE_EQ(g.broom->haloRadius, 12);
  EXPECT_DOUBLE_EQ(g.target->ringRadius, 20);
  EXPECT_DOUBLE_EQ(g.target->ringWidth, 4);
  EXPECT_DOUBLE_EQ(g.target->dotRadius, 6);
  // Without the flags neither line nor path is drawn.
  EXPECT_TRUE(g.deliveryDashes.empty());
  EXPECT_TRUE(g.path.isEmpty());
}

// Points and flags are all set, so the empty size alone must suppress the output.
TEST(ShotCallGeometry, ABoardWithoutAreaDrawsNothing) {
  const ShotCallGeometry g = ShotCallGeometry::of({.pxPerMeter = 70,
                                                   .broom = QPointF(10, 10),
                                                   .target = QPointF(20, 20),
                                                   .showDeliveryLine = true,
                                                   .showTrajectory = true,
                                                   .showTarget = true},
                                                  QSizeF(0, 0));
  EXPECT_TRUE(g.path.isEmpty());
  EXPECT_TRUE(g.deliveryDashes.empty());
  EXPECT_FALSE(g.broom);
  EXPECT_FALSE(g.target);
}

// The scale is the smaller of height / 9 and 0.92 x width / 4.75. The wide board is limited by its
// height (66.7 against 193.7), the tall one by its width (77.5 against 88.9).
TEST(ShotCallGeometry, LiveScaleAndDeliveryPoint) {
  const QSizeF wide(1000, 600);
  EXPECT_DOUBLE_EQ(shotCallPxPerMeter(wide), 600.0 / 9);
  EXPECT_DOUBLE_EQ(shotCallPxPerMeter(kGeometryBoard), 0.92 * 400 / 4.75);
  // The stone diameter here uses the scale taken from the width, even on this board where
  // shotCallPxPerMeter is limited by the height.
  const double d = 0.92 * 1000 / 4.75 * sheet::kStoneDiameter;
  const QPointF p = shotCallDeliveryPoint(wide);
  EXPECT_DOUBLE_EQ(p.x(), 500);
  // The sum is 22.8 stone diameters below the bottom edge, so the point lies off the board.
  EXPECT_NEAR(p.y(), 600 - 2.2 * d + 25 * d, 1e-9);
  EXPECT_GT(p.y(), 600);
  // A given y replaces the computed one; x stays at half the width.
  EXPECT_EQ(shotCallDeliveryPoint(wide, 900.0), QPointF(500, 900));
}

}  // namespace
}  // namespace brumora
