#include "screens/review/core/review_board_geometry.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

struct GeometryCase {
  const char* name;
  QSizeF size;
  bool mixedDoubles;
  double pxPerMeter;
  double panelWidth;
  double deliveryY;
};

class ReviewBoardGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ReviewBoardGeometryTest, WorksOutScalePanelsAndDeliveryPoint) {
  const GeometryCase& c = GetParam();
  const Discipline discipline =
      Discipline::of(c.mixedDoubles ? GameDiscipline::doubleMixed : GameDiscipline::classic, nullptr);
  const ReviewBoardGeometry g = ReviewBoardGeometry::of(c.size, discipline.looks());
  EXPECT_NEAR(g.pxPerMeter, c.pxPerMeter, 0.01);
  EXPECT_NEAR(g.panelWidth, c.panelWidth, 1e-9);
  EXPECT_NEAR(g.deliveryPoint.x(), c.size.width() / 2, 1e-9);
  EXPECT_NEAR(g.deliveryPoint.y(), c.deliveryY, 0.01);
}

// 1200 x 700: s = min(232.42, 77.78); the margin (1200 − 369.4) / 2 − 16 ≈ 399 is clamped to 220.
// The classic stone uses the width's scale (232.42 → d 67.62), mixed doubles the sheet's (22.63).
INSTANTIATE_TEST_SUITE_P(
    , ReviewBoardGeometryTest,
    ::testing::Values(
        GeometryCase{"wide_classic", {1200, 700}, false, 77.78, 220, 700 + 22.8 * 67.61947},
        GeometryCase{"wide_mixed_doubles", {1200, 700}, true, 77.78, 220, 700 + 22.8 * 22.628296},
        // 300 wide: s = 58.11, the margin (300 − 276) / 2 − 16 = −4 is raised to 110. The width
        // limits the sheet, so both disciplines place the delivery point alike.
        GeometryCase{"narrow_classic", {300, 700}, false, 58.105, 110, 700 + 22.8 * 16.904868},
        GeometryCase{"narrow_mixed_doubles", {300, 700}, true, 58.105, 110, 700 + 22.8 * 16.904868}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
