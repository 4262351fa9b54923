/*
 * Paints a single stone movement onto a small transparent image and reads the pixels back, so the
 * tests judge what really lands on the board. paintOne supplies the image, while paintedNear and
 * blank inspect its alpha channel. The length cases also ask shiftArrowBetween for the geometry
 * and check that the drawing agrees with it. The last test leaves the painter aside and checks the
 * layer widget and the list it holds.
 */
#include "board/stone_shift_layer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace brumora {
namespace {

const QSize kCanvas(100, 100);

QImage paintOne(const StoneShift& shift, StoneShiftLook look = stone_shift_looks::kReviewActive) {
  QImage image(kCanvas, QImage::Format_ARGB32);
  // A new QImage has uninitialised pixels; without this fill the alpha checks below would read
  // garbage.
  image.fill(Qt::transparent);
  QPainter p(&image);
  const std::vector<StoneShift> shifts{shift};
  StoneShiftPainter(shifts, look, sideArrowColor(true), sideArrowColor(false)).paint(p);
  return image;
}

// Looks for any alpha above zero in the square around the rounded point: radius 1 covers 3 x 3
// pixels, radius 0 a single pixel.
bool paintedNear(const QImage& image, QPointF at, int radius = 1) {
  for (int dx = -radius; dx <= radius; ++dx) {
    for (int dy = -radius; dy <= radius; ++dy) {
      const QPoint q = at.toPoint() + QPoint(dx, dy);
      // The bounds test must come first, because QImage::pixel gives no usable value for a point
      // outside the image.
      if (image.rect().contains(q) && qAlpha(image.pixel(q)) > 0) return true;
    }
  }
  return false;
}

bool blank(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > 0) return false;
    }
  }
  return true;
}

struct ArrowCase {
  const char* name;
  double length;  // along +x from (20, 50)
  bool drawn;
  bool head;
  // Up to 12 long the shaft reaches the target (20 + 12 = 32); beyond that it stops 12 short, so
  // 12.5 ends at 20.5 and 40 ends at 48.
  QPointF shaftEnd;  // where the shaft stops
};

class ReviewArrowTest : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ReviewArrowTest, DrawsShaftAndHeadByLength) {
  const ArrowCase& c = GetParam();
  const QPointF from(20, 50);
  const QPointF to = from + QPointF(c.length, 0);
  const StoneShift shift{.from = from, .to = to, .team = "red"};
  const QImage image = paintOne(shift);
  const std::optional<ShiftArrow> arrow = shiftArrowBetween(from, to);
  // An assertion, because arrow is dereferenced below; the early return then covers the case where
  // both sides agree there is no arrow.
  ASSERT_EQ(arrow.has_value(), c.drawn);
  EXPECT_EQ(blank(image), !c.drawn);
  if (!c.drawn) return;
  EXPECT_NEAR(arrow->tip.x(), c.shaftEnd.x(), 1e-9);
  EXPECT_EQ(arrow->headLeft.has_value(), c.head);
  // The head's strokes start 8 back and 4 to either side of the tip.
  const QPointF back = arrow->tip - QPointF(8, 0);
  // Radius 0 keeps the shaft's own pixels out of the answer. For length 40 the tip is (48, 50), so
  // the corners looked at are (40, 54) and (40, 46).
  EXPECT_EQ(paintedNear(image, back + QPointF(0, 4), 0), c.head);
  EXPECT_EQ(paintedNear(image, back - QPointF(0, 4), 0), c.head);
  if (c.head) {
    EXPECT_NEAR(std::hypot(arrow->headLeft->x() - arrow->tip.x(),
                           arrow->headLeft->y() - arrow->tip.y()),
                std::hypot(8.0, 4.0), 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , ReviewArrowTest,
    ::testing::Values(ArrowCase{"under_one_pixel", 0.9, false, false, {}},
                      ArrowCase{"twelve_pixels_end_at_the_stone", 12, true, true, {32, 50}},
                      ArrowCase{"twelve_and_a_half_no_head", 12.5, true, false, {20.5, 50}},
                      ArrowCase{"long_stops_twelve_short", 40, true, true, {48, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColourCase {
  const char* name;
  QString team;
  bool isOut;
  QColor expected;
};

class ReviewArrowColourTest : public ::testing::TestWithParam<ColourCase> {};

// The expected colours come from the same sideArrowColor calls the painter is given, so this
// checks which side's colour is picked, not its value. Full opacity and a stroke of 4 around y =
// 50 cover pixel row 50 completely, and x = 40 is well clear of the head near x = 78.
TEST_P(ReviewArrowColourTest, FixedColoursPerSideOutMovementsIncluded) {
  const ColourCase& c = GetParam();
  const QImage image = paintOne(
      {.from = QPointF(10, 50), .to = QPointF(90, 50), .team = c.team, .isOut = c.isOut},
      {.lineOpacity = 1, .headOpacity = 1, .strokeWidth = 4, .showsOut = true});
  const QColor shaft = image.pixelColor(40, 50);
  EXPECT_NEAR(shaft.alphaF(), 1.0, 0.02);
  EXPECT_NEAR(shaft.red(), c.expected.red(), 2);
  EXPECT_NEAR(shaft.green(), c.expected.green(), 2);
  EXPECT_NEAR(shaft.blue(), c.expected.blue(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    , ReviewArrowColourTest,
    ::testing::Values(ColourCase{"red", "red", false, sideArrowColor(true)},
                      ColourCase{"yellow", "yellow", false, sideArrowColor(false)},
                      ColourCase{"unknown_team_is_yellow", "blue", false, sideArrowColor(false)},
                      ColourCase{"out_movement_drawn", "red", true, sideArrowColor(true)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReviewArrowLayer, LineAndHeadOpacitiesAndTheLayersOwnList) {
  // A shaft centred on a pixel row, so the row is wholly covered.
  const QImage image = paintOne(
      {.from = QPointF(10, 50.5), .to = QPointF(90, 50.5), .team = "red"}, stone_shift_looks::kReviewOut);
  EXPECT_NEAR(image.pixelColor(40, 50).alphaF(), 0.35, 0.02);
  // At the tip the head's two strokes (0.6 each) lie over the shaft.
  EXPECT_GT(image.pixelColor(77, 50).alphaF(), 0.6 + 0.35 * 0.4 - 0.02);

  StoneShiftLayer layer({.look = stone_shift_looks::kReviewContact});
  EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
  auto list = std::make_shared<const std::vector<StoneShift>>();
  layer.setShifts(list);
  // Comparing shared pointers compares addresses, so this asks for the very object handed in, not
  // for equal contents.
  EXPECT_EQ(layer.shifts(), list);
  // Same contents in a new list object is another list.
  auto copy = std::make_shared<const std::vector<StoneShift>>(*list);
  layer.setShifts(copy);
  EXPECT_EQ(layer.shifts(), copy);
}

}  // namespace
}  // namespace brumora
