/*
 * Drives a real board widget with synthetic mouse events and checks where the stones end up, which
 * reports come out and what gets painted. The fixture's `show` wires the widget to a report log,
 * shows it and waits until the active stone has its place; after that a test aims in board pixels
 * and converts to widget pixels just before pressing. Because of that conversion the same
 * expectations hold upright and rotated. The render tests sample colours from a grabbed image,
 * while the last test paints the sheet directly, without a widget.
 */
#include "board/board_widget.h"

#include "board/core/board_model.h"
#include "screens/game/core/board_test_support.h"
#include "board/sheet_painter.h"
#include "ui/theme_sheet.h"
#include "board/board_style.h"
#include "ui/motion.h"
#include "support/test_theme.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>
#include <QImage>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace brumora {
namespace {

using testing::BoardReport;
using testing::ReportLog;

const QSize kSize(390, 800);

// Collects the regions the board repaints.
class PaintSpy : public QObject {
 public:
  // The union of the regions of the paint events seen since the filter was installed; it is not
  // cleared in between, so its bounding box covers the whole drag.
  QRegion painted;
  // Returns false so that the paint event still reaches the board and is handled as usual.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

class BoardWidgetTest : public ::testing::Test {
 protected:
  // Animations are off so that positions and glow can be read without waiting; a test that needs
  // them turns them on again before `show`.
  void SetUp() override { motion::setAnimationsEnabled(false); }
  void TearDown() override { motion::setAnimationsEnabled(true); }

  // Call this first in a test, since `board` is null until then. The options are taken by value
  // because the log's reports replace whatever the caller set there.
  void show(BoardWidgetOptions options) {
    options.reports = log.reports();
    board = std::make_unique<BoardWidget>(std::move(options));
    theme.on(*board);
    board->resize(kSize);
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    // The active stone goes to its hog spot after the first frame.
    if (board->options().activeStoneNumber) {
      // Without this wait a test could read index -1 or a position from before the stone was
      // placed, and then start its drag from the wrong spot.
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!board->hasActiveStoneMoved() && activeIndex() >= 0); }));
    }
  }

  // Gives -1 when no stone is active, which is not a valid index for `stoneAt`.
  [[nodiscard]] int activeIndex() const { return board->model().activeStoneIndex().value_or(-1); }
  [[nodiscard]] QPointF stoneAt(int i) const { return board->model().stones()[i].position; }
  // Mouse events take whole pixels, so the point is rounded by up to half a pixel on each axis.
  // Tests that want an exact match therefore compare with `toBoard` of the rounded point, not with
  // the point they aimed at.
  [[nodiscard]] QPoint widgetPoint(QPointF boardPoint) const {
    return board->toWidget(boardPoint).toPoint();
  }
  [[nodiscard]] QPointF tee() const { return board->model().boardLayout().geometry.toPixels(0, 0); }

  // Presses on a stone and drags it by `by` (widget pixels) in mouse moves of `step` pixels.
  void dragOnScreen(QPoint from, QPoint by, int step = 3) {
    QTest::mousePress(board.get(), Qt::LeftButton, {}, from);
    // The longer axis sets the number of moves, and the added one keeps it above zero for an empty
    // drag. For `by` = (-12, -20) and `step` = 2 that is 20 / 2 + 1 = 11 moves, each a little
    // under 2 pixels on the longer axis.
    const int steps = std::max(std::abs(by.x()), std::abs(by.y())) / step + 1;
    for (int k = 1; k <= steps; ++k) {
      // Multiplying before dividing spreads the distance evenly, and the last move (k == steps)
      // lands exactly on `from + by`.
      QTest::mouseMove(board.get(), from + by * k / steps);
    }
    QTest::mouseRelease(board.get(), Qt::LeftButton, {}, from + by);
  }

  ReportLog log;
  TestTheme theme;
  // Declared last so that it is destroyed first, while the log and the theme still exist.
  std::unique_ptr<BoardWidget> board;
};

class BoardWidgetDragTest : public BoardWidgetTest, public ::testing::WithParamInterface<bool> {};

// The parameter says whether the board is rotated. The first drag pushes the guard but reports
// only the active stone; the push itself is reported once another stone is dragged.
TEST_P(BoardWidgetDragTest, DraggingTheActiveStoneIntoAGuardReportsThePushOnTheNextDrag) {
  const bool rotated = GetParam();
  show({.activeStoneNumber = 1, .activeTeam = "red", .isRotated = rotated});
  const QPointF guard = tee() + QPointF(0, 150);
  board->setStonePosition("yellow", 1, guard);
  const int active = activeIndex();
  const QPointF hog = stoneAt(active);

  // Up the board toward the guard: on a rotated board that is down the screen.
  const QPoint start = widgetPoint(hog);
  // The active stone's centre stops 12 pixels short of a full diameter from the guard's old
  // centre, so the two would overlap by 12. The guard has to give way by about that much, and the
  // check for more than 10 below leaves room for rounding.
  const QPoint end = widgetPoint(guard + QPointF(0, board->model().boardLayout().diameter() - 12));
  dragOnScreen(start, end - start, 1);

  EXPECT_NEAR(stoneAt(active).x(), guard.x(), 1.0);
  // `getStonePosition` counts from 0 while `setStonePosition` takes the stone's number, so this is
  // the yellow 1 placed above.
  EXPECT_LT(board->getStonePosition("yellow", 0)->y(), guard.y() - 10);
  EXPECT_EQ(log.kinds(), (std::vector<QString>{"afterContact", "moved"}));
  EXPECT_EQ(log.first("afterContact")->from, hog);

  // Cleared so that the next list of kinds holds the second drag alone.
  log.all.clear();
  const QPointF other = stoneAt(board->model().stones().size() - 1);  // yellow 8, in its bank
  dragOnScreen(widgetPoint(other), widgetPoint(tee() + QPointF(-90, 60)) - widgetPoint(other));
  EXPECT_EQ(log.kinds(), (std::vector<QString>{"panStarted", "pushed", "shift", "moved"}));
  const BoardReport pushed = *log.first("pushed");
  EXPECT_EQ(pushed.team, "yellow");
  EXPECT_EQ(pushed.number, 1);
  // The push starts where the guard stood before the first drag, not where it was left.
  EXPECT_EQ(pushed.from, guard);
  EXPECT_NEAR(log.first("moved")->to.x(), tee().x() - 90, 1.0);
}

// The click, the double click and the final release must together give a single "moved" report.
TEST_P(BoardWidgetDragTest, DoubleClickPlacesTheActiveStoneAtTheBoardPoint) {
  const bool rotated = GetParam();
  show({.activeStoneNumber = 2, .activeTeam = "yellow", .isRotated = rotated});
  const QPointF target = tee() + QPointF(-40, 70);
  const QPoint at = widgetPoint(target);
  QTest::mouseClick(board.get(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(board.get(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(board.get(), Qt::LeftButton, {}, at);
  // Taken from the rounded pixel, so the stone's position can be compared exactly; the distance
  // check confirms that rounding cost less than a pixel.
  const QPointF onBoard = board->toBoard(at);
  EXPECT_LT(testing::dist(onBoard, target), 1.0);
  EXPECT_EQ(stoneAt(activeIndex()), onBoard);
  ASSERT_EQ(log.kinds(), std::vector<QString>{"moved"});
  EXPECT_EQ(log.all[0].team, "yellow");
  EXPECT_EQ(log.all[0].to, onBoard);
}

INSTANTIATE_TEST_SUITE_P(Board, BoardWidgetDragTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Rotated" : "Upright"; });

TEST_F(BoardWidgetTest, AStoneDraggedOffUnderTheGlowLeavesPlay) {
  show({.activeStoneNumber = 1, .showOutEdgeGlow = true});
  EXPECT_TRUE(board->isGlowShown());
  const BoardLayout& l = board->model().boardLayout();
  const int red3 = 4;  // bank order: red 1, 5, 2, 6, 3, ...
  // A stone hugging the left side line, pressed inside the glow strip.
  board->setStonePosition("red", 3, QPointF(l.left + l.r, tee().y() + 100));
  // This point is both in the glow strip and on the stone, which the next assertion confirms; the
  // glow must not keep the press from the stone.
  const QPointF press(kBoardStyle.glowStrip - 2, tee().y() + 100);
  ASSERT_EQ(board->model().stoneAt(press), red3);
  // The stone already touches the side line, so moving 12 pixels left carries it over.
  dragOnScreen(widgetPoint(press), QPoint(-12, -20), 2);
  EXPECT_TRUE(board->model().stones()[red3].hidden);
  // A stone that leaves play ends its drag with "out" in place of "moved".
  EXPECT_EQ(log.kinds(), (std::vector<QString>{"panStarted", "out"}));
  EXPECT_EQ(log.first("out")->number, 3);

  BoardWidgetOptions options = board->options();
  options.showOutEdgeGlow = false;
  board->setOptions(options);
  EXPECT_FALSE(board->isGlowShown());
}

TEST_F(BoardWidgetTest, TheGlowPulsesWhileShownAndRestsWhenHidden) {
  motion::setAnimationsEnabled(true);
  show({.activeStoneNumber = 1, .showOutEdgeGlow = true});
  // The three waits must keep this order: rising, near the top, then falling. The last condition
  // also holds at the start of a pulse, so alone it would prove nothing.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(board->glowOpacity() > kBoardStyle.glowOpacityLow + 0.05); }));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(board->glowOpacity() > kBoardStyle.glowOpacityHigh - 0.05); }));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(board->glowOpacity() < kBoardStyle.glowOpacityLow + 0.1); }));  // and back down
  BoardWidgetOptions options = board->options();
  options.showOutEdgeGlow = false;
  board->setOptions(options);
  EXPECT_FALSE(board->isGlowShown());
  // Compared exactly, because a hidden glow goes back to its low value and does not stop part way
  // through a pulse.
  EXPECT_EQ(board->glowOpacity(), kBoardStyle.glowOpacityLow);
}

TEST_F(BoardWidgetTest, SingleClickIsATapAndADragIsNot) {
  std::vector<QPointF> taps;
  show({.activeStoneNumber = 1,
        .isRotated = true,
        .onTap = [&](QPointF p) { taps.push_back(p); }});
  const QPointF target = tee() + QPointF(20, -30);
  QTest::mouseClick(board.get(), Qt::LeftButton, {}, widgetPoint(target));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return (taps.size()) == (std::size_t(1)); })) << "taps.size() == std::size_t(1)";
  EXPECT_EQ(taps[0], board->toBoard(widgetPoint(target)));
  EXPECT_LT(testing::dist(taps[0], target), 1.0);

  const QPointF hog = stoneAt(activeIndex());
  dragOnScreen(widgetPoint(hog), QPoint(0, 30));
  // Waits past the double-click interval so that a tap wrongly held back from the drag would have
  // arrived before the count is checked.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  EXPECT_EQ(taps.size(), 1u);
}

TEST_F(BoardWidgetTest, ADragRepaintsOnlyAroundTheMovingStones) {
  show({.activeStoneNumber = 1});
  PaintSpy spy;
  // Installed after `show`, so the full paint of the first frame is not counted.
  board->installEventFilter(&spy);
  const QPoint start = widgetPoint(stoneAt(activeIndex()));
  QTest::mousePress(board.get(), Qt::LeftButton, {}, start);
  QTest::mouseMove(board.get(), start + QPoint(0, -5));
  QTest::mouseMove(board.get(), start + QPoint(0, -10));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!spy.painted.isEmpty()); }));
  QTest::mouseRelease(board.get(), Qt::LeftButton, {}, start + QPoint(0, -10));
  const QRect bounds = spy.painted.boundingRect();
  const double d = board->model().boardLayout().diameter();
  // The stone moves 10 pixels straight up, so its old and new places span about d + 10 in height
  // and d in width. A repaint of the whole board would break both limits.
  EXPECT_LT(bounds.height(), 2 * d + 20);
  EXPECT_LT(bounds.width(), d + 6);
  board->removeEventFilter(&spy);
}

TEST_F(BoardWidgetTest, ReplayBoardIgnoresDragsAndShowsTheGivenPositions) {
  show({.positions = {{StonePosition{.team = "yellow", .x = 0.5, .y = 0.3, .stoneNumber = 4}}, 1},
        .isLive = false});
  int shown = 0;
  for (const auto& s : board->model().stones()) shown += s.hidden ? 0 : 1;
  EXPECT_EQ(shown, 1);
  const QPointF at = *board->getStonePosition("yellow", 3);
  dragOnScreen(widgetPoint(at), QPoint(40, 0));
  EXPECT_EQ(*board->getStonePosition("yellow", 3), at);
  EXPECT_TRUE(log.all.empty());
}

// ---- Painting ---------------------------------------------------------------------------

struct RenderCase {
  // Used in both the image's file name and the test's name, so it must be unique and hold only
  // letters, digits and underscores.
  const char* name;
  Brightness brightness;
  bool rotated;
};

class BoardRenderTest : public BoardWidgetTest, public ::testing::WithParamInterface<RenderCase> {};

// A board in the middle of an end, written out for a look at it.
TEST_P(BoardRenderTest, RendersAFinishedBoard) {
  const RenderCase c = GetParam();
  theme.apply(c.brightness);
  const bool dark = c.brightness == Brightness::dark;
  show({.currentTeam = "yellow",
        .activeStoneNumber = 3,
        .showOutEdgeGlow = true,
        .isRotated = c.rotated,
        .team1Color = "red",
        .team2Color = "yellow"});
  // Five stones thrown; the others wait in their banks and yellow 3 on its hog spot.
  const SheetGeometry& geometry = board->model().boardLayout().geometry;
  struct Thrown {
    const char* team;
    int number;
    // Metres from the tee, as `toPixels` takes them.
    double xm, ym;
  };
  for (const Thrown& t : {Thrown{"red", 1, 0.12, 0.35}, Thrown{"yellow", 1, -0.25, -0.05},
                          Thrown{"red", 2, 0.6, 2.9}, Thrown{"yellow", 2, -0.1, 3.6},
                          Thrown{"red", 3, -0.9, 0.9}}) {
    board->setStonePosition(t.team, t.number, geometry.toPixels(t.xm, t.ym));
  }
  QCoreApplication::processEvents();

  const QImage image = board->grab().toImage();
  const QString file = QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("board_%1.png").arg(c.name));
  ASSERT_TRUE(image.save(file)) << file.toStdString();

  // Sample the sheet where nothing lies on it, in board pixels.
  const SheetColors& colors = sheetColorsFor(dark);
  const SheetGeometry& g = board->model().boardLayout().geometry;
  const auto pixel = [&](QPointF boardPoint) {
    // Relies on one image pixel for each widget pixel.
    return image.pixelColor(board->toWidget(boardPoint).toPoint());
  };
  EXPECT_EQ(pixel(QPointF(g.centerX + 1.5 * g.pxPerMeter, g.hogY - 2 * g.pxPerMeter + 13)),
            colors.sheet);
  // The point is √(1.0² + 0.4²) ≈ 1.08 m from the tee, between the four-foot ring's edge (0.61 m)
  // and the eight-foot ring's (1.22 m). The next one, at about 1.51 m, lies inside the twelve-foot
  // ring's 1.83 m.
  EXPECT_EQ(pixel(g.toPixels(1.0, -0.4)), colors.eightFoot);
  EXPECT_EQ(pixel(g.toPixels(1.5, 0.2)), colors.twelveFoot);
  EXPECT_EQ(pixel(QPointF(g.centerX - 40, g.hogY)), colors.hogLine);
}

INSTANTIATE_TEST_SUITE_P(Board, BoardRenderTest,
                         ::testing::Values(RenderCase{"light", Brightness::light, false},
                                           RenderCase{"dark", Brightness::dark, false},
                                           RenderCase{"light_rotated", Brightness::light, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetPainterTest, TheButtonLiesInsideTheFourFootRingForEverySize) {
  for (const double feet : {1.0, 1.6, 2.0}) {
    const BoardLayout layout = BoardLayout::of(QSizeF(390, 800));
    const SheetColors& colors = sheetColorsFor(false);
    // A new QImage has undefined contents, so the sampled colours must come from the painter.
    QImage image(390, 800, QImage::Format_ARGB32);
    QPainter p(&image);
    SheetPainter(SheetPaintSpec::of(layout, sheet::buttonRadiusMeters(feet), false))
        .paint(p, QSizeF(390, 800));
    p.end();
    const double s = layout.geometry.pxPerMeter;
    const double button = sheet::buttonRadiusMeters(feet) * s;
    // Sampled on a diagonal, away from the tee cross.
    const auto sample = [&](double radius) {
      // Dividing by √2 keeps the distance equal to `radius`: for 20 the offset is about 14.1 on
      // each axis.
      const QPointF at = layout.geometry.toPixels(0, 0) + QPointF(radius, radius) / std::sqrt(2.0);
      return image.pixelColor(at.toPoint());
    };
    // Three pixels either side of the edge keep rounding and edge smoothing out of the samples.
    EXPECT_EQ(sample(button - 3), colors.button) << feet;
    EXPECT_EQ(sample(button + 3), colors.fourFoot) << feet;
    EXPECT_LT(button, sheet::kFourFootRadius * s);
    // Halfway between the image's left edge and the sheet's left side, so outside the sheet.
    EXPECT_EQ(image.pixelColor(QPoint(int(layout.left / 2), 400)), colors.background);
  }
}

}  // namespace
}  // namespace brumora
