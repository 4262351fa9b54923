/*
 * Checks how a DrawingController builds, erases, saves and loads a drawing, when it signals a
 * change, and how colours turn into text and back. The fixture holds one controller and counts its
 * changed signals, and line() feeds it a stroke point by point. Tests then read the pixel paths
 * from paths(), or the same strokes as fractions of a board size from exportStrokes(), which
 * loadStrokes() turns back into pixels. The eraser and colour tables run outside that fixture, on
 * plain values.
 */
#include "board/core/drawing_controller.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

class DrawingControllerTest : public ::testing::Test {
 protected:
  DrawingController controller;
  struct Count {
    int n = 0;
    [[nodiscard]] int count() const { return n; }
    void clear() { n = 0; }
  } changes;

  void SetUp() override {
    // Connected before the test body runs, so the count covers each signal the body causes. Tests
    // that care about a single step call changes.clear() first.
    QObject::connect(&controller, &DrawingController::changed, [this] { ++changes.n; });
  }

  // Needs at least one point, because the first is dereferenced unchecked. With the pen, n points
  // give n signals: one from startPath and one from each addPoint.
  void line(std::initializer_list<QPointF> points) {
    auto it = points.begin();
    controller.startPath(*it);
    for (++it; it != points.end(); ++it) controller.addPoint(*it);
  }
};

TEST_F(DrawingControllerTest, StartsAsPenWhiteAndDrawingModeOff) {
  EXPECT_EQ(controller.tool(), DrawTool::pen);
  EXPECT_EQ(controller.color(), 0xFFFFFFFFu);
  EXPECT_FALSE(controller.drawingMode());
  EXPECT_TRUE(controller.paths().isEmpty());
}

TEST_F(DrawingControllerTest, NotifiesOncePerOperationEvenWithoutAChange) {
  // No path has been started, so the point is dropped and no signal goes out.
  controller.addPoint({1, 1});
  EXPECT_EQ(changes.count(), 0) << "nothing to continue";
  // Pen and white are already the values at the start, so these two calls change nothing and still
  // count.
  controller.setTool(DrawTool::pen);
  controller.setColor(kDrawWhite);
  controller.toggleDrawingMode();
  EXPECT_EQ(changes.count(), 3) << "settings notify even when unchanged";
  // Three points bring the count from 3 to 6.
  line({{10, 10}, {20, 20}, {30, 30}});
  EXPECT_EQ(changes.count(), 6);
  // Choosing the eraser is the seventh signal and the press far from the stroke the eighth. With
  // the eraser, startPath adds no path, which is why one path remains.
  controller.setTool(DrawTool::eraser);
  controller.startPath({500, 500});
  EXPECT_EQ(changes.count(), 8) << "an erase that removes nothing notifies";
  EXPECT_EQ(controller.paths().size(), 1);
  // notify() alone brings the count to 9, so the two strokes loaded next may add only one more.
  controller.notify();
  controller.loadStrokes({{.pts = {{0, 0}}, .color = "#ffffffff", .width = 3}, {.pts = {{1, 1}}, .color = "#ffffffff", .width = 3}},
                         {100, 100});
  EXPECT_EQ(changes.count(), 10) << "a load notifies once, after all strokes";
}

TEST_F(DrawingControllerTest, PenAndArrowStrokesTakeTheirWidthsAndPoints) {
  controller.setColor(0xFFE1535Eu);
  line({{10, 10}, {20, 15}, {30, 30}});
  controller.setTool(DrawTool::arrow);
  // The middle point is only a passing tip: each addPoint on an arrow replaces arrowEnd, so (150,
  // 120) leaves no trace once (200, 100) arrives.
  line({{100, 100}, {150, 120}, {200, 100}});
  ASSERT_EQ(controller.paths().size(), 2);
  const DrawnPath& pen = controller.paths()[0];
  EXPECT_EQ(pen.tool, DrawTool::pen);
  EXPECT_EQ(pen.width, 3.0);
  EXPECT_EQ(pen.points.size(), 3);
  EXPECT_EQ(pen.color, 0xFFE1535Eu);
  const DrawnPath& arrow = controller.paths()[1];
  EXPECT_EQ(arrow.width, 2.5);
  EXPECT_EQ(arrow.points, QList<QPointF>{QPointF(100, 100)}) << "an arrow keeps only its start";
  EXPECT_EQ(arrow.arrowEnd, QPointF(200, 100));
}

// Export divides by the board size and load multiplies by the new one. The point (400, 300) on 800
// by 600 is saved as (0.5, 0.5) and comes back on 1000 by 900 as (500, 450).
TEST_F(DrawingControllerTest, StrokesKeepTheirFractionsOnABoardOfAnotherSize) {
  line({{80, 60}, {400, 300}, {799, 599}});
  controller.setTool(DrawTool::arrow);
  line({{0, 600}, {800, 0}});
  const QList<TacticStroke> saved = controller.exportStrokes({800, 600});
  ASSERT_EQ(saved.size(), 2);
  EXPECT_EQ(saved[0].pts, (QList<QPointF>{{0.1, 0.1}, {0.5, 0.5}, {799.0 / 800, 599.0 / 600}}));
  EXPECT_EQ(saved[0].color, "#ffffffff");
  EXPECT_FALSE(saved[0].isArrow);
  // An arrow is saved as two points, its start and its tip, with isArrow telling it apart from a
  // two-point line.
  EXPECT_EQ(saved[1].pts, (QList<QPointF>{{0, 1}, {1, 0}}));
  EXPECT_TRUE(saved[1].isArrow);
  EXPECT_EQ(saved[1].width, 2.5);

  DrawingController other;
  other.loadStrokes(saved, {1000, 900});
  ASSERT_EQ(other.paths().size(), 2);
  EXPECT_EQ(other.paths()[0].points[1], QPointF(500, 450));
  EXPECT_EQ(other.paths()[1].tool, DrawTool::arrow);
  EXPECT_EQ(other.paths()[1].arrowEnd, QPointF(1000, 0));
  const QList<TacticStroke> again = other.exportStrokes({1000, 900});
  // Multiplying by one size and dividing by it again may change the last bits of a double, hence a
  // tolerance instead of equality.
  for (qsizetype i = 0; i < 3; ++i) {
    EXPECT_NEAR(again[0].pts[i].x(), saved[0].pts[i].x(), 1e-12);
    EXPECT_NEAR(again[0].pts[i].y(), saved[0].pts[i].y(), 1e-12);
  }
}

// The tip equals the start until a move arrives, so the export still has its two points: 200 / 800
// and 150 / 600 are both 0.25.
TEST_F(DrawingControllerTest, ArrowThatNeverMovedExportsTwoEqualPoints) {
  controller.setTool(DrawTool::arrow);
  controller.startPath({200, 150});
  const QList<TacticStroke> saved = controller.exportStrokes({800, 600});
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0].pts, (QList<QPointF>{{0.25, 0.25}, {0.25, 0.25}}));
}

TEST_F(DrawingControllerTest, ZeroSizeExportsNothingAndLoadsNothing) {
  line({{1, 1}, {2, 2}});
  EXPECT_TRUE(controller.exportStrokes({0, 0}).isEmpty());
  // Drops the two signals from drawing the line, so that the load below is counted alone.
  changes.clear();
  // One zero side is enough to refuse the load. The old path stays, although an empty list at a
  // usable size would have removed it.
  controller.loadStrokes({}, {0, 600});
  EXPECT_EQ(controller.paths().size(), 1);
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(DrawingControllerTest, LoadingReplacesTheDrawingAndKeepsTheSettings) {
  controller.setTool(DrawTool::arrow);
  controller.setColor(0xFF4CAF50u);
  controller.toggleDrawingMode();
  line({{1, 1}, {50, 50}});
  // The stroke doesn't set isArrow and so loads as a pen path, even though the arrow is the chosen
  // tool. It brings its own width and leaves the controller's tool and colour alone.
  controller.loadStrokes({{.pts = {{0.1, 0.1}, {0.2, 0.2}}, .color = "#ff0000", .width = 5.0}}, {100, 100});
  ASSERT_EQ(controller.paths().size(), 1);
  EXPECT_EQ(controller.paths()[0].tool, DrawTool::pen);
  EXPECT_EQ(controller.paths()[0].width, 5.0);
  EXPECT_EQ(controller.tool(), DrawTool::arrow);
  EXPECT_EQ(controller.color(), 0xFF4CAF50u);
  EXPECT_TRUE(controller.drawingMode());
  // An empty list is a valid drawing: at a usable size it replaces what was there with nothing.
  controller.loadStrokes({}, {100, 100});
  EXPECT_TRUE(controller.paths().isEmpty());
}

TEST_F(DrawingControllerTest, ClearRemovesTheDrawingOnlyAndKeepsTheSettings) {
  controller.setTool(DrawTool::arrow);
  controller.setColor(0xFFF2CB49u);
  controller.toggleDrawingMode();
  line({{1, 1}, {50, 50}});
  controller.clear();
  EXPECT_TRUE(controller.paths().isEmpty());
  EXPECT_EQ(controller.tool(), DrawTool::arrow);
  EXPECT_EQ(controller.color(), 0xFFF2CB49u);
  EXPECT_TRUE(controller.drawingMode());
}

TEST_F(DrawingControllerTest, LoadLeavesOutPointsThatAreNoNumber) {
  // 1e308 is still a finite double, but times the width of 1000 it overflows to infinity. The
  // check therefore has to look at the pixel value, and only that point is lost, not its stroke.
  controller.loadStrokes({{.pts = {{0.5, 0.5}, {1e308, 0.5}}, .color = "#ffffffff", .width = 3.0}}, {1000, 1000});
  ASSERT_EQ(controller.paths().size(), 1);
  EXPECT_EQ(controller.paths()[0].points, QList<QPointF>{QPointF(500, 500)});
}

// ---- The eraser ----------------------------------------------------------------------------

struct EraseCase {
  // Becomes the last part of the test's name, so it must be unique in the table and use only
  // letters, digits and underscores.
  const char* name;
  bool arrow;
  QPointF at;
  bool erased;
};

class EraserTest : public ::testing::TestWithParam<EraseCase> {};

// Distance is measured to the stored points, not to the segments between them, and must be below
// 20. A press at (100, 120) is exactly 20 from (100, 100) and erases nothing, while (100, 119.9)
// does. At (200, 100) the press lies on the line but 100 from either neighbouring point. An arrow
// offers only its start and its tip.
TEST_P(EraserTest, ErasesWholePathsStrictlyWithinTwentyPixels) {
  const EraseCase c = GetParam();
  DrawingController controller;
  if (c.arrow) controller.setTool(DrawTool::arrow);
  // A long line (or an arrow) from (100, 100) to (500, 100), through (300, 100) for the line.
  controller.startPath({100, 100});
  if (!c.arrow) controller.addPoint({300, 100});
  controller.addPoint({500, 100});
  controller.setTool(DrawTool::eraser);
  controller.startPath(c.at);
  EXPECT_EQ(controller.paths().isEmpty(), c.erased);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EraserTest,
    ::testing::Values(EraseCase{"line_exactly_20_kept", false, {100, 120}, false},
                      EraseCase{"line_just_inside_erased", false, {100, 119.9}, true},
                      EraseCase{"line_far_end_erased", false, {510, 105}, true},
                      EraseCase{"line_between_points_kept", false, {200, 100}, false},
                      EraseCase{"arrow_near_start_erased", true, {105, 95}, true},
                      EraseCase{"arrow_near_tip_erased", true, {495, 110}, true},
                      EraseCase{"arrow_middle_of_shaft_kept", true, {300, 100}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The press at (0, 0) is about 141 from the nearest point and erases nothing. The move to (105,
// 105) is about 7 from both points of the first stroke and takes it away whole.
TEST(EraserTest, DraggingTheEraserErasesAlongTheWay) {
  DrawingController controller;
  controller.startPath({100, 100});
  controller.addPoint({110, 100});
  controller.startPath({300, 300});
  controller.setTool(DrawTool::eraser);
  controller.startPath({0, 0});
  controller.addPoint({105, 105});
  ASSERT_EQ(controller.paths().size(), 1);
  EXPECT_EQ(controller.paths()[0].points[0], QPointF(300, 300));
}

// ---- Colours -------------------------------------------------------------------------------

struct ColorCase {
  const char* name;
  const char* text;
  DrawColor color;
};

class ColorTextTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorTextTest, ReadsColourTexts) { EXPECT_EQ(hexToColor(QString::fromLatin1(GetParam().text)), GetParam().color); }

// Six digits get full alpha and eight are read with alpha first. Any other length, or a character
// that is no hex digit, gives opaque white; three digits are not widened as CSS would do. "+FFFFF"
// has six characters, so the sign has to be refused by itself.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorTextTest,
    ::testing::Values(ColorCase{"six_digits_opaque", "FF0000", 0xFFFF0000u},
                      ColorCase{"six_digits_with_hash", "#FF0000", 0xFFFF0000u},
                      ColorCase{"eight_digits_alpha_first", "80FF0000", 0x80FF0000u},
                      ColorCase{"written_form", "#ff4c9eff", 0xFF4C9EFFu},
                      ColorCase{"three_digits_white", "F00", 0xFFFFFFFFu},
                      ColorCase{"not_hex_white", "GGGGGG", 0xFFFFFFFFu},
                      ColorCase{"signed_white", "+FFFFF", 0xFFFFFFFFu},
                      ColorCase{"empty_white", "", 0xFFFFFFFFu}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorTextTest, WritesHashAndEightLowerCaseDigits) {
  EXPECT_EQ(colorToHex(0xFFFFFFFFu), "#ffffffff");
  EXPECT_EQ(colorToHex(0xFFE1535Eu), "#ffe1535e");
  // Leading zeros must be kept. Without them this colour would be written as three digits, which
  // hexToColor reads as white.
  EXPECT_EQ(colorToHex(0x00000A0Bu), "#00000a0b");
}

}  // namespace
}  // namespace brumora
