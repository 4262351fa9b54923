/*
 * Checks the tactics drawing as the user meets it: mouse drags on the layer over the board, the
 * painted pixels, and the toolbar. Outside drawing mode a drag reaches the stones; inside it the
 * same drag goes to the shared DrawingController as strokes. DrawPainter turns the controller's
 * paths into pixels and may be reused from one paint to the next, so several tests compare a
 * reused painter with a fresh one. The toolbar sets tool, colour and mode on the controller and
 * shows its state.
 */
#include "screens/game/widgets/game_bars_test_support.h"
#include "board/draw_painter.h"
#include "board/drawing_layer.h"
#include "screens/tactics/drawing_toolbar.h"
#include "board/core/drawing_controller.h"
#include "board/tactics_board_widget.h"
#include "ui/theme_sheet.h"
#include "support/event_loop.h"
#include "ui/contrast.h"
#include "tactics_test_support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace brumora {
namespace {

using testing::drag;
using test::runQueuedEvents;

// A board under a drawing layer, as the tactics tab lays them.
class DrawingLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board = new TacticsBoardWidget([this] { ++boardChanges; }, 35.0);
    layer = std::make_unique<DrawingLayer>(&controller, board);
    // The stones exist only after a layout with a usable size, so the layer is sized and shown and
    // the events are run before a test reads at().
    layer->resize(1280, 800);
    layer->show();
    runQueuedEvents();
    // Connected last, so signals sent while the widgets are set up are not counted.
    QObject::connect(&controller, &DrawingController::changed, [this] { ++notifications; });
  }
  QPointF at(int i) const { return board->model().stones().at(static_cast<std::size_t>(i)).position; }

  // Declared before layer, and so destroyed after it: the layer was given a pointer to this
  // controller.
  DrawingController controller;
  TacticsBoardWidget* board = nullptr;
  std::unique_ptr<DrawingLayer> layer;
  int boardChanges = 0;
  int notifications = 0;
};

TEST_F(DrawingLayerTest, OutsideDrawingModeStonesDragAndNothingIsDrawn) {
  const QPointF red1 = at(0);
  // The press falls on whole pixels while the stone's centre does not, hence the tolerance of one
  // pixel below.
  drag(layer.get(), red1.toPoint(), QPoint(600, 500));
  EXPECT_NEAR(at(0).x(), 600, 1.0);
  EXPECT_GT(boardChanges, 0);
  EXPECT_TRUE(controller.paths().isEmpty());
  EXPECT_EQ(notifications, 0);
}

TEST_F(DrawingLayerTest, InDrawingModeDragsOverStonesDrawAndTheStonesStay) {
  controller.toggleDrawingMode();
  const QPointF red1 = at(0);
  drag(layer.get(), red1.toPoint(), QPoint(600, 500), 10);
  EXPECT_EQ(at(0), red1) << "the stone under the pen stays";
  EXPECT_EQ(boardChanges, 0);
  ASSERT_EQ(controller.paths().size(), 1);
  EXPECT_EQ(controller.paths()[0].points.size(), 11) << "the start and one point a move";
  EXPECT_EQ(controller.paths()[0].points.constFirst(), QPointF(red1.toPoint()));
  EXPECT_EQ(notifications, 1 + 1 + 10 + 1) << "mode, start, moves, and the drag's end";

  // Leaving the mode keeps the drawing, so the one path is still there after the stone has been
  // dragged again.
  controller.toggleDrawingMode();
  drag(layer.get(), red1.toPoint(), QPoint(600, 300));
  EXPECT_NEAR(at(0).y(), 300, 1.0) << "out of drawing mode the stone drags again";
  EXPECT_EQ(controller.paths().size(), 1);
}

TEST_F(DrawingLayerTest, PaintsStrokesOverTheBoardAndErasesThem) {
  controller.toggleDrawingMode();
  controller.setColor(0xFFE1535Eu);
  drag(layer.get(), QPoint(500, 600), QPoint(800, 600), 6);
  controller.setTool(DrawTool::arrow);
  drag(layer.get(), QPoint(500, 700), QPoint(800, 700), 6);
  // Lets pending events run before the picture is taken.
  runQueuedEvents();
  QImage image = layer->grab().toImage();
  // Samples the middle of the stroke, well away from its ends at 500 and 800. The colour must
  // match exactly, so the stroke has to cover this pixel fully.
  EXPECT_EQ(image.pixelColor(650, 600), QColor(0xE1, 0x53, 0x5E)) << "the line";
  EXPECT_EQ(image.pixelColor(650, 700), QColor(0xE1, 0x53, 0x5E)) << "the arrow's shaft";
  // Ten pixels back from the tip and five above the shaft, where only a line of the arrow's head
  // can have put the colour.
  EXPECT_EQ(image.pixelColor(790, 700 - 5), QColor(0xE1, 0x53, 0x5E)) << "a head line";

  controller.setTool(DrawTool::eraser);
  // Starts about 11 px from the line's first point at (500, 600), inside the eraser's reach of 20.
  // It ends about 60 px short of the arrow's start, so the arrow survives.
  drag(layer.get(), QPoint(505, 610), QPoint(505, 640), 2);
  ASSERT_EQ(controller.paths().size(), 1);
  EXPECT_EQ(controller.paths()[0].tool, DrawTool::arrow);
  runQueuedEvents();
  image = layer->grab().toImage();
  EXPECT_NE(image.pixelColor(650, 600), QColor(0xE1, 0x53, 0x5E)) << "the erased line is gone";
}

// The arrow's width is 2.5, so the dot has a radius of 1.2 × 2.5 = 3 and covers 47 to 53 on each
// axis around (50, 50).
TEST(DrawPainterTest, ArrowThatNeverMovedIsADotOfOnePointTwoWidths) {
  DrawingController controller;
  controller.setTool(DrawTool::arrow);
  controller.setColor(0xFF4CAF50u);
  controller.startPath({50, 50});
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter p(&image);
  DrawPainter painter;
  painter.paint(p, controller, image.size(), 1.0, image.rect());
  // Ends the painting before the image's pixels are read.
  p.end();
  const QColor green(0x4C, 0xAF, 0x50);
  EXPECT_EQ(image.pixelColor(50, 50), green);
  EXPECT_EQ(image.pixelColor(51, 51), green);
  // Radius 3: the pixels from 52 to 53 are nearly covered, those from 53 on not at all.
  EXPECT_GT(image.pixelColor(52, 50).green(), 0.85 * 0xAF);
  // Pixel 47 reaches from 47 to 48 and so mirrors pixel 52 on the other side of the centre.
  EXPECT_GT(image.pixelColor(50, 47).green(), 0.85 * 0xAF);
  EXPECT_EQ(image.pixelColor(53, 50), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(50, 53), QColor(Qt::black));
}

TEST(DrawPainterTest, GrowingStrokePaintsTheSameAsWholeAndKeepsItsAlpha) {
  DrawingController controller;
  // Must come before the stroke is started, because a load replaces the whole drawing. On 200 by
  // 200 it gives a line at y = 20 from x = 20 to 180.
  controller.loadStrokes({{.pts = {{0.1, 0.1}, {0.9, 0.1}}, .color = "#ffffffff", .width = 3.0}}, {200, 200});
  // Half transparent on purpose: a piece painted twice would show. Once over black gives a red of
  // about 128, twice about 192.
  controller.setColor(0x80FF0000u);
  controller.startPath({20, 100});
  // One painter follows the stroke point by point, each paint over a fresh black ground.
  QImage grown(200, 200, QImage::Format_ARGB32_Premultiplied);
  DrawPainter painter;
  for (int x = 40; x <= 180; x += 20) {
    // x % 40 is 0 or 20 in turn, so the stroke zigzags between y = 100 and y = 120, with a corner
    // at each new point.
    controller.addPoint({double(x), 100.0 + (x % 40)});
    // The painter lays its strokes over what is already in the image. Without a fresh ground the
    // half-transparent red would build up from one round to the next.
    grown.fill(Qt::black);
    QPainter p(&grown);
    painter.paint(p, controller, grown.size(), 1.0, grown.rect());
  }
  QImage whole(200, 200, QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::black);
  {
    QPainter p(&whole);
    // paintPath is called directly here, so the caller sets antialiasing; otherwise the edges
    // could differ from those of paint().
    p.setRenderHint(QPainter::Antialiasing);
    for (const DrawnPath& path : controller.paths()) DrawPainter::paintPath(p, path);
  }
  QImage once(200, 200, QImage::Format_ARGB32_Premultiplied);
  once.fill(Qt::black);
  {
    QPainter p(&once);
    // Has seen none of the earlier steps, so its picture is the measure for the painter that
    // followed the stroke.
    DrawPainter fresh;
    fresh.paint(p, controller, once.size(), 1.0, once.rect());
  }
  EXPECT_EQ(once.pixelColor(20, 20), QColor(Qt::white)) << "the loaded line";
  // Lies on the first segment, from (20, 100) to (40, 100), which has been there for all eight
  // paints by the growing painter.
  const QColor mid = once.pixelColor(30, 100);
  EXPECT_NEAR(mid.red(), 0x80, 3) << "red at alpha 80 over black";
  EXPECT_EQ(mid.green(), 0);
  EXPECT_NEAR(whole.pixelColor(30, 100).red(), mid.red(), 1) << "the same as the stroke painted whole";
  EXPECT_EQ(grown.pixelColor(30, 100), mid) << "the first pieces are not laid on twice";
  EXPECT_EQ(grown.pixelColor(170, 120), once.pixelColor(170, 120));
  // Lies on the segment from (140, 120) to (160, 100), one of the later pieces.
  EXPECT_EQ(grown.pixelColor(150, 110), once.pixelColor(150, 110));
}

TEST(DrawPainterTest, FinishedStrokeStaysOnceWhenTheNextBegins) {
  DrawingController controller;
  controller.setColor(0x80FF0000u);
  controller.startPath({10, 50});
  controller.addPoint({90, 50});
  // Has no defined content yet; the lambda below fills it before each paint.
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  DrawPainter painter;
  // The same painter serves all three paints while the image starts black each time, so whatever
  // it keeps between paints has to agree with the controller's paths.
  const auto paint = [&] {
    image.fill(Qt::black);
    QPainter p(&image);
    painter.paint(p, controller, image.size(), 1.0, image.rect());
  };
  paint();
  const QColor first = image.pixelColor(50, 50);
  EXPECT_NEAR(first.red(), 0x80, 3);
  // The first stroke is no longer the growing one from here on. It must neither vanish nor be
  // painted a second time, which would raise its red from about 128 to about 192.
  controller.startPath({10, 80});
  controller.addPoint({90, 80});
  paint();
  EXPECT_NEAR(image.pixelColor(50, 50).red(), first.red(), 1) << "kept, and not laid on twice";
  EXPECT_NEAR(image.pixelColor(50, 80).red(), first.red(), 1);
  controller.setTool(DrawTool::eraser);
  // About 2.8 px from the first stroke's end at (90, 50), but about 28 from the second's at (90,
  // 80), so only the first goes.
  controller.startPath({88, 52});  // near the first stroke's end point
  paint();
  EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::black));
  EXPECT_NEAR(image.pixelColor(50, 80).red(), first.red(), 1);
}

// ---- The toolbar ---------------------------------------------------------------------------

class DrawingToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolbar = std::make_unique<DrawingToolbar>(&controller);
    // In Qt a child widget counts as visible only when its parents are shown, so the isVisible()
    // checks depend on this.
    toolbar->show();
    runQueuedEvents();
  }

  // Declared before toolbar so that it outlives the toolbar, which was given a pointer to it.
  DrawingController controller;
  std::unique_ptr<DrawingToolbar> toolbar;
};

TEST_F(DrawingToolbarTest, ShowsToolsAndColoursOnlyInDrawingMode) {
  EXPECT_TRUE(toolbar->modeButton()->isVisible());
  EXPECT_TRUE(toolbar->clearButton()->isVisible());
  EXPECT_FALSE(toolbar->toolButton(DrawTool::pen)->isVisible());
  EXPECT_FALSE(toolbar->colorButton(0)->isVisible());
  EXPECT_FALSE(toolbar->modeButton()->isHighlighted());
  // Taken while the toolbar is closed, to show further down that opening it makes it taller.
  const int closedHeight = toolbar->height();

  QTest::mouseClick(toolbar->modeButton(), Qt::LeftButton);
  EXPECT_TRUE(controller.drawingMode());
  EXPECT_TRUE(toolbar->modeButton()->isHighlighted());
  for (DrawTool tool : {DrawTool::pen, DrawTool::arrow, DrawTool::eraser}) {
    EXPECT_TRUE(toolbar->toolButton(tool)->isVisible());
  }
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(toolbar->colorButton(i)->isVisible()) << i;
  EXPECT_GT(toolbar->height(), closedHeight);
  EXPECT_TRUE(toolbar->toolButton(DrawTool::pen)->isHighlighted());
  EXPECT_TRUE(toolbar->colorButton(0)->isCurrent()) << "white at first";
}

TEST_F(DrawingToolbarTest, ButtonsSetToolAndColourAndClearTheDrawingOnly) {
  // Switched on through the controller and not by a click: the toolbar has to follow the
  // controller's state, whoever changed it.
  controller.toggleDrawingMode();
  runQueuedEvents();
  QTest::mouseClick(toolbar->toolButton(DrawTool::arrow), Qt::LeftButton);
  EXPECT_EQ(controller.tool(), DrawTool::arrow);
  EXPECT_TRUE(toolbar->toolButton(DrawTool::arrow)->isHighlighted());
  EXPECT_FALSE(toolbar->toolButton(DrawTool::pen)->isHighlighted());
  QTest::mouseClick(toolbar->colorButton(3), Qt::LeftButton);
  EXPECT_EQ(controller.color(), 0xFF4C9EFFu);
  EXPECT_TRUE(toolbar->colorButton(3)->isCurrent());
  EXPECT_FALSE(toolbar->colorButton(0)->isCurrent());

  // One press is enough to give the clear button something to remove.
  controller.startPath({1, 1});
  QTest::mouseClick(toolbar->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(controller.paths().isEmpty());
  EXPECT_EQ(controller.tool(), DrawTool::arrow);
  EXPECT_TRUE(controller.drawingMode());
  // Clearing is a single action and not a state, so its button doesn't stay lit like those for
  // mode and tool.
  EXPECT_FALSE(toolbar->clearButton()->isHighlighted());
}


// The strip over the tactics sheet in either theme: its outline (the dark ground, or the edge
// drawn on it) stands out 4.5:1 from the sheet around it, and its icons from its own ground.
TEST(DrawingToolbarLookTest, TheStripAndItsIconsStandOutOnTheSheetInBothThemes) {
  // Fetched once, without a theme: the same strip has to work on the light and on the dark sheet.
  const DrawingToolbarLook look = drawingToolbarLook();
  for (const bool dark : {false, true}) {
    const SheetColors& sheet = sheetColorsFor(dark);
    // The strip may lie over any of these three grounds, so each one is checked by itself.
    for (const QColor& around : {sheet.background, sheet.sheet, sheet.topBand}) {
      SCOPED_TRACE(std::string(dark ? "dark on " : "light on ") + around.name().toStdString());
      // The colours may be translucent, so each is first laid over what is beneath it: the ground
      // over the sheet, then the edge over the resulting strip. Contrast is measured between the
      // colours that come out.
      const QColor strip = composedOver(look.ground, around);
      const QColor edge = composedOver(look.edge, strip);
      // One of the two is enough. Where a dark strip sinks into a dark sheet, its edge has to
      // stand out instead.
      EXPECT_GE(std::max(contrastRatio(strip, around), contrastRatio(edge, around)), kReadableContrast);
      // The dimmed icons are measured against the strip, not the sheet, because that is what they
      // are drawn on.
      EXPECT_GE(contrastRatio(composedOver(look.dimmedIcon, strip), strip), kReadableContrast);
    }
  }
}

}  // namespace
}  // namespace brumora
