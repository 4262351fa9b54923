/*
 * Checks how the shape of the recording board is read from stones stored both as fractions and in
 * metres, and how that shape puts fraction-only points on a board of another size. Comparing a
 * stone's fractions with its metres gives the aspect, and a frame then combines it with the size
 * of the board being shown. From there the frame maps fractions to pixels and tells whether a
 * pixel was outside the recording screen. When no aspect can be found, fractions simply scale to
 * the shown board.
 */
#include "sheet/recording_frame.h"

#include "models/stone_position.h"
#include "sheet/sheet_geometry.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

// A stone stored by a board of `board`, with fractions and metres.
StonePosition recorded(QSizeF board, double xm, double ym, std::optional<std::int64_t> number = 1) {
  const QPointF px = SheetGeometry::fromSize(board).toPixels(xm, ym);
  StonePosition p;
  p.x = px.x() / board.width();
  p.y = px.y() / board.height();
  p.xm = xm;
  p.ym = ym;
  p.stoneNumber = number;
  return p;
}

struct FrameAspectCase {
  const char* name;
  QSizeF board;
  std::vector<QPointF> stones;  // metres
  std::optional<double> aspect;
};

class RecordingAspectOf : public ::testing::TestWithParam<FrameAspectCase> {};

TEST_P(RecordingAspectOf, ReadsTheBoardShapeFromStonesWithMetres) {
  const FrameAspectCase& c = GetParam();
  std::vector<StonePosition> positions;
  for (const QPointF m : c.stones) positions.push_back(recorded(c.board, m.x(), m.y()));
  const std::optional<double> aspect = recordingAspectOf(positions);
  // Asserted so that the aspect is not read when one side is empty.
  ASSERT_EQ(aspect.has_value(), c.aspect.has_value());
  if (c.aspect) {
    EXPECT_NEAR(*aspect, *c.aspect, 1e-6);
  }
}

// On a width-limited board the height alone gives the aspect, so a single stone on the centre line
// is enough. A height-limited board needs a sideways distance: stones within 0.05 m of the centre
// line tell nothing, and with only such stones there is no result.
INSTANTIATE_TEST_SUITE_P(
    , RecordingAspectOf,
    ::testing::Values(
        FrameAspectCase{"WidthLimited", QSizeF(400, 900), {{0.0, 1.0}}, 400.0 / 900},
        FrameAspectCase{"WidthLimitedOffCentre", QSizeF(400, 900), {{-1.2, 4.0}}, 400.0 / 900},
        FrameAspectCase{"HeightLimited", QSizeF(1600, 900), {{0.0, 0.5}, {1.0, 0.3}}, 1600.0 / 900},
        FrameAspectCase{"HeightLimitedSquare", QSizeF(900, 900), {{0.4, 2.0}, {-1.5, 0.2}}, 1.0},
        FrameAspectCase{"HeightLimitedCentreLineOnly", QSizeF(1600, 900), {{0.0, 0.5}, {0.0, 2}},
                   std::nullopt},
        FrameAspectCase{"HeightLimitedNearCentreLine", QSizeF(1600, 900), {{0.04, 0.5}, {-0.049, 2}},
                   std::nullopt},
        FrameAspectCase{"NoStones", QSizeF(400, 900), {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// One metre sideways takes 0.5625 - 0.5 = 0.0625 of the width, so the board is 16 m wide. The
// 7.045 m down to the bottom edge take 7.045 / 9 of the height, so it is 9 m high, and 16 / 9 =
// 1.7778.
TEST(RecordingAspectOfEdges, HeightLimitedStoneMatchesTheWorkedExample) {
  StonePosition p;
  p.stoneNumber = 2;
  p.x = 0.5625;
  p.xm = 1.0;
  p.ym = 0.0;
  p.y = 1 - 7.045057519138367 / 9;
  EXPECT_NEAR(*recordingAspectOf({p}), 1.7778, 1e-4);
}

TEST(RecordingAspectOfEdges, FirstWidthLimitedStoneOutOfRangeEndsTheSearch) {
  StonePosition odd;  // r = 0.05 gives an aspect of 0.258
  odd.stoneNumber = 1;
  odd.xm = 0.0;
  odd.ym = 0.0;
  odd.y = 1 - 0.05 * 7.045057519138367;
  const StonePosition good = recorded(QSizeF(400, 900), 0.5, 1.0);
  // Order matters: an out-of-range aspect ends the search with no result instead of moving on to
  // the next stone. In the reverse order the good stone answers before the odd one is looked at.
  EXPECT_FALSE(recordingAspectOf({odd, good}).has_value());
  EXPECT_TRUE(recordingAspectOf({good, odd}).has_value());
}

TEST(RecordingAspectOfEdges, SkipsUnnumberedAndStonesAtTheBottomEdge) {
  const QSizeF board(400, 900);
  StonePosition preplaced = recorded(board, 0.3, 1.0, std::nullopt);
  // The bottom edge is at about 7.045 m, leaving a distance of 0.015 m, far too short to divide
  // by.
  StonePosition atEdge = recorded(board, 0.0, 7.03);  // |D| < 0.05
  StonePosition noMetres = recorded(board, 0.0, 1.0);
  noMetres.ym.reset();
  EXPECT_FALSE(recordingAspectOf({preplaced, atEdge, noMetres}).has_value());
  // Skipped stones do not end the search, so the fourth stone still supplies the aspect.
  EXPECT_NEAR(*recordingAspectOf({preplaced, atEdge, noMetres, recorded(board, 0.1, 0.1)}),
              400.0 / 900, 1e-6);
}

struct PlacementCase {
  const char* name;
  QSizeF recordedOn;
  QSizeF shownOn;
};

class RecordingFramePlacement : public ::testing::TestWithParam<PlacementCase> {};

// The expected pixel comes straight from the metres on the shown board, while the frame gets there
// from the fractions and the aspect it worked out. Both must meet at one place, and as that place
// was visible when recorded, it is not off screen.
TEST_P(RecordingFramePlacement, StoredFractionsLandOnTheSameSpotOfTheIce) {
  const PlacementCase& c = GetParam();
  const std::vector<StonePosition> positions = {recorded(c.recordedOn, 0.8, 0.4),
                                                recorded(c.recordedOn, -1.1, 2.5, 2)};
  const RecordingFrame frame = RecordingFrame::forShot(c.shownOn, positions, {});
  ASSERT_TRUE(frame.recordingAspect.has_value());
  const SheetGeometry shown = SheetGeometry::fromSize(c.shownOn);
  // A shot point stored only as fractions of the recording board.
  const QPointF stored = SheetGeometry::fromSize(c.recordedOn).toPixels(0.6, -0.9);
  const QPointF p = frame.point(stored.x() / c.recordedOn.width(),
                                stored.y() / c.recordedOn.height());
  const QPointF expected = shown.toPixels(0.6, -0.9);
  EXPECT_NEAR(p.x(), expected.x(), 1e-6);
  EXPECT_NEAR(p.y(), expected.y(), 1e-6);
  EXPECT_FALSE(frame.isOffRecordingScreen(expected));
}

INSTANTIATE_TEST_SUITE_P(
    , RecordingFramePlacement,
    ::testing::Values(PlacementCase{"TallOnWide", QSizeF(400, 900), QSizeF(1600, 900)},
                      PlacementCase{"WideOnTall", QSizeF(1600, 900), QSizeF(390, 800)},
                      PlacementCase{"SquareOnPhone", QSizeF(900, 900), QSizeF(390, 800)},
                      PlacementCase{"SameShapeOtherSize", QSizeF(400, 900), QSizeF(200, 450)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingFrame, WithoutAnAspectFractionsScaleToTheBoard) {
  // With no aspect the shown board itself is the limit: its corner still counts as on screen, and
  // a thousandth of a pixel beyond an edge does not.
  const RecordingFrame frame{QSizeF(300, 600), std::nullopt};
  EXPECT_EQ(frame.point(0.5, 0.5), QPointF(150, 300));
  EXPECT_FALSE(frame.isOffRecordingScreen(QPointF(300, 600)));
  EXPECT_TRUE(frame.isOffRecordingScreen(QPointF(300.001, 10)));
  EXPECT_TRUE(frame.isOffRecordingScreen(QPointF(10, -0.001)));
}

TEST(RecordingFrame, TakesThePreviousDeliveryWhenItsOwnPositionsGiveNoAspect) {
  const QSizeF board(400, 900);
  StonePosition fractionsOnly = recorded(board, 0.1, 0.1);
  // Without the sideways metres the stone is no use for the aspect, so the previous delivery
  // passed as the last argument has to supply it. The square shown board makes sure that 400 / 900
  // is not taken from the display.
  fractionsOnly.xm.reset();
  const RecordingFrame frame =
      RecordingFrame::forShot(QSizeF(800, 800), {fractionsOnly}, {recorded(board, 0.2, 1.0)});
  ASSERT_TRUE(frame.recordingAspect.has_value());
  EXPECT_NEAR(*frame.recordingAspect, 400.0 / 900, 1e-6);
  EXPECT_FALSE(RecordingFrame::forShot(QSizeF(800, 800), {}, {}).recordingAspect.has_value());
}

TEST(RecordingFrame, PointsBeyondTheNarrowRecordingBoardAreOff) {
  // Recorded on a narrow board, shown on a wide one: the wide board's edges were never visible.
  const RecordingFrame frame{QSizeF(1600, 900), 400.0 / 900};
  // The shown board has 100 pixels to the metre and the narrow one was about 5.16 m wide, so its
  // left edge falls near x = 542. A point at 20 is outside it and the middle at 800 is inside.
  EXPECT_TRUE(frame.isOffRecordingScreen(QPointF(20, 450)));
  EXPECT_FALSE(frame.isOffRecordingScreen(QPointF(800, 450)));
  // The fraction 0 is the recording board's left edge, so a hundredth of a pixel to either side
  // must change the answer.
  const QPointF leftEdge = frame.point(0, 0.5);
  EXPECT_FALSE(frame.isOffRecordingScreen(leftEdge + QPointF(0.01, 0)));
  EXPECT_TRUE(frame.isOffRecordingScreen(leftEdge - QPointF(0.01, 0)));
}

}  // namespace
}  // namespace brumora
