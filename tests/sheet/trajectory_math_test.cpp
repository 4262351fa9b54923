/*
 * Checks the path a stone is drawn along: where it starts at the bottom of the board, the points
 * from there to its end, and the position at a given progress. The points are evenly spaced in y,
 * while x stays put at first and then bends quadratically to the end.
 */
#include "sheet/trajectory_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brumora {
namespace {

// Point i stands for t = i / 120, and the curl begins after t = 0.18: point 21 is at 0.175 and
// still straight, point 22 at 0.183 is not. buildPoints takes the end before the start.
TEST(TrajectoryMath, BuildPointsRunsStraightThenCurlsOntoTheEnd) {
  const QPointF start(200, 800);
  const QPointF end(260, 100);
  const QList<QPointF> points = TrajectoryMath::buildPoints(end, start);
  ASSERT_EQ(points.size(), 121);
  for (int i = 0; i <= 21; ++i) EXPECT_DOUBLE_EQ(points[i].x(), 200) << i;
  EXPECT_GT(points[22].x(), 200);
  EXPECT_DOUBLE_EQ(points.back().x(), 260);
  EXPECT_DOUBLE_EQ(points.back().y(), 100);
  EXPECT_EQ(points.front(), start);
  // The stone runs down the sheet evenly.
  EXPECT_NEAR(points[60].y(), 450, 1e-9);
}

TEST(TrajectoryMath, ShortenedTailStopsAt114Of120) {
  const QList<QPointF> points =
      TrajectoryMath::buildPoints(QPointF(260, 100), QPointF(200, 800), true);
  ASSERT_EQ(points.size(), 115);
  // At 114 / 120 = 0.95 the stone has covered 665 of the 700 px, so y is 800 - 665 = 135.
  EXPECT_NEAR(points.back().y(), 135, 1e-9);
  EXPECT_NEAR(points.back().x(), 200 + std::pow((0.95 - 0.18) / 0.82, 2) * 60, 1e-9);
  EXPECT_NEAR(points.back().x(), 252.9, 0.05);
}

TEST(TrajectoryMath, ShiftTowardMovesTwelveAtMost) {
  EXPECT_EQ(TrajectoryMath::shiftToward(100, 105), 105);
  EXPECT_EQ(TrajectoryMath::shiftToward(100, 300), 112);
  EXPECT_EQ(TrajectoryMath::shiftToward(100, 100), 100);
  EXPECT_EQ(TrajectoryMath::shiftToward(100, -50), 88);
  EXPECT_EQ(TrajectoryMath::shiftToward(100, 95), 95);
}

// The broom's x is first moved up to 12 towards the target, 180 to 192, then blended with the
// target's x by broom y / height. At 450 of 900 that gives (192 + 220) / 2 = 206. The start's y is
// the board height.
TEST(TrajectoryMath, TrajectoryStartBlendsBroomAndTargetByBroomHeight) {
  EXPECT_EQ(TrajectoryMath::calculateTrajectoryStart(QPointF(180, 0), QPointF(0, 0),
                                                     QPointF(220, 300), 900),
            QPointF(192, 900));
  EXPECT_EQ(TrajectoryMath::calculateTrajectoryStart(QPointF(180, 900), QPointF(0, 0),
                                                     QPointF(220, 300), 900),
            QPointF(220, 900));
  // Halfway down: halfway between the shifted broom line and the target.
  EXPECT_EQ(TrajectoryMath::calculateTrajectoryStart(QPointF(180, 450), QPointF(0, 0),
                                                     QPointF(220, 300), 900),
            QPointF(206, 900));
  // Broom below the board clamps; missing target falls back to the end, missing broom to target.
  EXPECT_EQ(TrajectoryMath::calculateTrajectoryStart(QPointF(180, 2000), QPointF(240, 50),
                                                     std::nullopt, 900),
            QPointF(240, 900));
  EXPECT_EQ(TrajectoryMath::calculateTrajectoryStart(std::nullopt, QPointF(240, 50), std::nullopt,
                                                     900),
            QPointF(240, 900));
}

// Progress is shared out by segment, not by length: 0.25 is halfway along the first of two
// segments although the second is twice as long. Values outside 0 to 1 are clamped, and an empty
// list gives the origin.
TEST(TrajectoryMath, InterpolateAlongPoints) {
  const QList<QPointF> points = {QPointF(0, 0), QPointF(10, 0), QPointF(10, 20)};
  EXPECT_EQ(TrajectoryMath::interpolateAlongPoints(points, 1), QPointF(10, 20));
  EXPECT_EQ(TrajectoryMath::interpolateAlongPoints(points, 1.5), QPointF(10, 20));
  EXPECT_EQ(TrajectoryMath::interpolateAlongPoints(points, -0.5), QPointF(0, 0));
  EXPECT_EQ(TrajectoryMath::interpolateAlongPoints(points, 0.25), QPointF(5, 0));
  EXPECT_EQ(TrajectoryMath::interpolateAlongPoints(points, 0.75), QPointF(10, 10));
  EXPECT_EQ(TrajectoryMath::interpolateAlongPoints({}, 0.5), QPointF(0, 0));
  EXPECT_EQ(TrajectoryMath::interpolateAlongPoints({QPointF(3, 4)}, 0.5), QPointF(3, 4));
}

}  // namespace
}  // namespace brumora
