/*
 * Checks how the points of a live shot, given in board pixels, are written into a shot record.
 * Each given point is stored twice, as fractions of the board size and as metres through
 * SheetGeometry. Points not given leave the record's fields alone.
 */
#include "sheet/shot_point_meters.h"

#include "models/shot_record.h"
#include "sheet/sheet_geometry.h"
#include "sheet/stone_shift.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

TEST(ShotPointMeters, StoresFractionsAndMetresOfEveryGivenPoint) {
  const QSizeF board(400, 800);
  const SheetGeometry g = SheetGeometry::fromSize(board);
  const ShotRecord shot = withLiveShotPoints(
      ShotRecord{}, board,
      {.broom = QPointF(180, 100), .stoneEnd = QPointF(200, 400), .target = QPointF(220, 300)});
  // On the 400 x 800 board 180 / 400 = 0.45 and 100 / 800 = 0.125.
  EXPECT_DOUBLE_EQ(*shot.broomX, 0.45);
  EXPECT_DOUBLE_EQ(*shot.broomY, 0.125);
  EXPECT_DOUBLE_EQ(*shot.targetX, 0.55);
  EXPECT_DOUBLE_EQ(*shot.stoneEndY, 0.5);
  EXPECT_FALSE(shot.firstContactX.has_value());
  EXPECT_FALSE(shot.firstContactXm.has_value());
  const QPointF target = g.toMeters(QPointF(220, 300));
  EXPECT_DOUBLE_EQ(*shot.targetXm, target.x());
  EXPECT_DOUBLE_EQ(*shot.targetYm, target.y());
  EXPECT_DOUBLE_EQ(*shot.stoneEndYm, g.toMeters(QPointF(200, 400)).y());
  EXPECT_DOUBLE_EQ(*shot.broomXm, g.toMeters(QPointF(180, 100)).x());
}

// After a contact the stone end is left out even though the caller passes one.
TEST(ShotPointMeters, ContactDropsTheStoneEnd) {
  const ShotRecord shot = withLiveShotPoints(ShotRecord{}, QSizeF(400, 800),
                                             {.firstContact = QPointF(200, 200),
                                              .hadContact = true,
                                              .stoneEnd = QPointF(210, 150)});
  EXPECT_DOUBLE_EQ(*shot.firstContactX, 0.5);
  EXPECT_TRUE(shot.firstContactXm.has_value());
  EXPECT_FALSE(shot.stoneEndX.has_value());
  EXPECT_FALSE(shot.stoneEndXm.has_value());
}

// Each axis is divided on its own: x has no width to divide by and stays 120, while y is still 400
// / 800. Metres need a valid geometry for both axes.
TEST(ShotPointMeters, ZeroWidthBoardKeepsPixelsAndStoresNoMetres) {
  const ShotRecord shot =
      withLiveShotPoints(ShotRecord{}, QSizeF(0, 800), {.target = QPointF(120, 400)});
  EXPECT_DOUBLE_EQ(*shot.targetX, 120);
  EXPECT_DOUBLE_EQ(*shot.targetY, 0.5);
  EXPECT_FALSE(shot.targetXm.has_value());
  EXPECT_FALSE(shot.targetYm.has_value());
}

TEST(ShotPointMeters, MissingPointsKeepWhatTheShotHad) {
  ShotRecord before;
  before.broomX = 0.1;
  // Deliberately out of step with broomX: 0.1 on this board is about 2.07 m from the centre line,
  // so a recomputed value would not pass.
  before.broomXm = -1.0;
  const ShotRecord shot =
      withLiveShotPoints(before, QSizeF(400, 800), {.target = QPointF(200, 400)});
  EXPECT_DOUBLE_EQ(*shot.broomX, 0.1);
  EXPECT_DOUBLE_EQ(*shot.broomXm, -1.0);
  EXPECT_TRUE(shot.targetXm.has_value());
}

TEST(LiveStoneEnd, TakesThePointWhereTheStoneLeftTheSheet) {
  // A y above 1 lies past the bottom edge and must not be clamped: 1.1 * 800 = 880.
  const StoneOut out{.x = 0.25, .y = 1.1};
  EXPECT_EQ(liveStoneEnd(QSizeF(400, 800), &out, QPointF(1, 2)), QPointF(100, 880));
  EXPECT_EQ(liveStoneEnd(QSizeF(400, 800), nullptr, QPointF(1, 2)), QPointF(1, 2));
}

}  // namespace
}  // namespace brumora
