/*
 * Checks how a stored shot point becomes a pixel position on the board now shown. resolveShotPoint
 * prefers metres, mapped through the sheet geometry, and otherwise takes the stored pair, which
 * may be fractions placed by the recording frame or old pixel values. resolveBoardOffset is tested
 * on its own for the pixel rules.
 */
#include "board/core/shot_point_resolve.h"

#include "sheet/recording_frame.h"
#include "sheet/sheet_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brumora {
namespace {

using Opt = std::optional<double>;
// Stands for a metre value that is present but cannot be used.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ResolveShotPoint, MetresWinOverTheFractions) {
  const QSizeF size(400, 800);
  const RecordingFrame frame{size, std::nullopt};
  const auto p = resolveShotPoint(size, frame, 0.9, 0.3, 0.9, -0.5);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, SheetGeometry::fromSize(size).toPixels(0.3, -0.5));
}

// The frame's aspect, 400 / 900, differs from that of the shown board, so 0.5, 0.5 must not simply
// land on the board's centre.
TEST(ResolveShotPoint, FractionsWithoutMetresGoThroughTheRecordingFrame) {
  const QSizeF shown(1600, 900);
  // Recorded on a tall board: the same fractions land elsewhere than a plain scale would put them.
  const RecordingFrame frame{shown, 400.0 / 900};
  const auto p = resolveShotPoint(shown, frame, 0.5, std::nullopt, 0.5, std::nullopt);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, frame.point(0.5, 0.5));
  EXPECT_NE(*p, QPointF(800, 450));
  // A frame without an aspect: the centre of the board.
  const auto centre =
      resolveShotPoint(shown, RecordingFrame{shown, std::nullopt}, 0.5, {}, 0.5, {});
  EXPECT_EQ(*centre, QPointF(800, 450));
}

// Metres count only as a pair of usable numbers; one NaN or missing value sends both axes back to
// the stored pair. That gives 0.25 x 400 = 100 and 0.5 x 300 = 150. If the stored pair is
// incomplete too, there is no point, and metres on one axis do not fill in for it.
TEST(ResolveShotPoint, MetresThatCannotBeUsedFallBackToTheStoredPoint) {
  const QSizeF size(400, 300);
  const RecordingFrame frame{size, std::nullopt};
  EXPECT_EQ(*resolveShotPoint(size, frame, 0.25, kNaN, 0.5, 1.0), QPointF(100, 150));
  EXPECT_EQ(*resolveShotPoint(size, frame, 0.25, 1.0, 0.5, std::nullopt), QPointF(100, 150));
  EXPECT_FALSE(resolveShotPoint(size, frame, std::nullopt, 1.0, 0.5, std::nullopt));
  EXPECT_FALSE(resolveShotPoint(size, frame, 0.5, std::nullopt, std::nullopt, std::nullopt));
}

// 700 is far too large for a fraction, so the pair is read as pixels. The result matches the
// WideLegacyPixels case below, so the frame's aspect of 0.5 has no effect here.
TEST(ResolveShotPoint, LegacyPixelsArePulledOntoTheBoard) {
  const QSizeF size(400, 300);
  const auto p = resolveShotPoint(size, RecordingFrame{size, 0.5}, 700.0, {}, 100.0, {});
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(p->x(), 340);
  EXPECT_NEAR(p->y(), 48.57, 0.005);
}

// in is the stored pair, out the expected pixel position on a board of the given size.
struct OffsetCase {
  const char* name;
  QSizeF size;
  QPointF in;
  QPointF out;
};

class ResolveBoardOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(ResolveBoardOffset, PlacesStoredValuesOnTheBoard) {
  const OffsetCase& c = GetParam();
  const QPointF p = resolveBoardOffset(c.size, c.in.x(), c.in.y());
  EXPECT_NEAR(p.x(), c.out.x(), 1e-9);
  EXPECT_NEAR(p.y(), c.out.y(), 1e-9);
}

// Pixels beyond the board are shrunk on both axes by one ratio, so that the axis that is too large
// lands at 85 % of its side. 700 on a width of 400 goes to 340, a ratio of 2.06, and 510 on a
// height of 300 goes to 255, which halves x as well. Values that fit stay, even 280 of 300, and
// negative ones become 0.
INSTANTIATE_TEST_SUITE_P(
    , ResolveBoardOffset,
    ::testing::Values(
        OffsetCase{"ZeroSizedBoardReturnsTheInput", QSizeF(0, 300), {700, 100}, {700, 100}},
        OffsetCase{"ZeroSizedBoardKeepsFractions", QSizeF(0, 0), {0.5, 0.25}, {0.5, 0.25}},
        OffsetCase{"FractionsAreScaled", QSizeF(400, 300), {0.5, 0.25}, {200, 75}},
        OffsetCase{"WideLegacyPixels", QSizeF(400, 300), {700, 100}, {340, 100 / (700 / 340.0)}},
        OffsetCase{"TallLegacyPixels", QSizeF(400, 300), {100, 510}, {50, 255}},
        OffsetCase{"LegacyPixelsInsideStay", QSizeF(400, 300), {120, 80}, {120, 80}},
        OffsetCase{"NegativeLegacyPixelsAreClamped", QSizeF(400, 300), {-40, 280}, {0, 280}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
