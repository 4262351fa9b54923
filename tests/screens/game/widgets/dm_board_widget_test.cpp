/*
 * Puts a mixed-doubles board on screen and checks dragging, reports, option changes and painting.
 * The fixture's show() connects the board to a report log, gives it pre-placed stones computed for
 * the pixel size it is then resized to, and waits for the active stone; tests then move stones
 * directly or with mouse events. Positions are in board pixels and go through toWidget before a
 * mouse event or a pixel read, which lets one test body serve upright and rotated boards. The last
 * test paints the sheet into an image without a widget.
 */
#include "board/board_widget.h"

#include "screens/game/core/board_test_support.h"
#include "board/core/board_model.h"
#include "board/sheet_painter.h"
#include "ui/theme_sheet.h"
#include "ui/motion.h"
#include "support/test_theme.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace brumora {
namespace {

using testing::ReportLog;

const QSize kDmWidgetSize(390, 800);
constexpr int kHouse = 10;  // the pre-placed stones follow the ten numbered ones
constexpr int kGuard = 11;

// The stones are laid out in pixels for one fixed size, so the board that shows them must be
// kDmWidgetSize too. With the hammer at yellow, the stone at kGuard is red's, which the drag test
// relies on when it reads the "out" report.
std::vector<DmStaticStone> normalEnd(const QString& hammer = "yellow") {
  return buildStaticStones(QSizeF(kDmWidgetSize), hammer, DmGuardPlacement::point2Below);
}

// Sums the channel differences and ignores alpha: 0 for equal colours, 765 for black against
// white.
int colorDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

class DmBoardWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { motion::setAnimationsEnabled(false); }
  void TearDown() override {
    motion::setAnimationsEnabled(true);
  }

  void show(BoardWidgetOptions options, std::vector<DmStaticStone> statics = normalEnd()) {
    options.reports = log.reports();
    options.staticStones = std::move(statics);
    board = std::make_unique<BoardWidget>(GameDiscipline::doubleMixed, std::move(options));
    theme.on(*board);
    board->resize(kDmWidgetSize);
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    // With no active stone requested there is nothing to wait for. Otherwise a test must not start
    // before the stone is chosen and counts as unmoved, or its own moves would mix with the setup.
    if (board->options().activeStoneNumber) {
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!board->hasActiveStoneMoved() && activeIndex() >= 0); }));
    }
  }

  [[nodiscard]] int activeIndex() const { return board->model().activeStoneIndex().value_or(-1); }
  [[nodiscard]] const BoardStone& stone(int i) const { return board->model().stones()[i]; }
  [[nodiscard]] const SheetGeometry& geometry() const {
    return board->model().boardLayout().geometry;
  }
  [[nodiscard]] QPoint widgetPoint(QPointF boardPoint) const {
    return board->toWidget(boardPoint).toPoint();
  }
  void dragOnScreen(QPoint from, QPoint by, int step = 3) {
    QTest::mousePress(board.get(), Qt::LeftButton, {}, from);
    // Splits the drag into moves of at most about `step` pixels: 40 pixels at step 3 give 40 / 3 +
    // 1 = 14 moves. Multiplying by k before dividing matters, since k / steps in integers would
    // stay 0 until the last move, which lands exactly on the target.
    const int steps = std::max(std::abs(by.x()), std::abs(by.y())) / step + 1;
    for (int k = 1; k <= steps; ++k) QTest::mouseMove(board.get(), from + by * k / steps);
    QTest::mouseRelease(board.get(), Qt::LeftButton, {}, from + by);
  }

  ReportLog log;
  TestTheme theme;
  // Declared last so that it is destroyed before the log its reports come from.
  std::unique_ptr<BoardWidget> board;
};

class DmBoardWidgetDragTest : public DmBoardWidgetTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(DmBoardWidgetDragTest, APrePlacedStoneDraggedOffTheSheetLeavesPlayAsAPrePlacedStone) {
  show({.activeStoneNumber = 1, .showOutEdgeGlow = true, .isRotated = GetParam()});
  EXPECT_FALSE(board->isGlowShown()) << "the mixed-doubles board has no edge glow";
  // Taken by value, because the drag changes the stone's own position and the original is needed
  // again for the return.
  const QPointF guard = stone(kGuard).position;
  const double left = board->model().boardLayout().left;
  const QPoint from = widgetPoint(guard);
  // The target is 10 pixels past the sheet's left edge in board coordinates. Converting both ends
  // makes the drag point the right way on a rotated board as well.
  dragOnScreen(from, widgetPoint(QPointF(left - 10, guard.y())) - from);
  ASSERT_EQ(log.kinds(), (std::vector<QString>{"panStarted", "out"}));
  EXPECT_EQ(log.first("out")->team, "red");
  EXPECT_EQ(log.first("out")->number, 0);
  EXPECT_TRUE(log.first("out")->isStatic);
  EXPECT_TRUE(stone(kGuard).hidden);

  // It comes back as the side's pre-placed stone.
  board->returnStoneFromOut("red", 0, /*isStatic=*/true, guard);
  EXPECT_FALSE(stone(kGuard).hidden);
  EXPECT_EQ(board->exportPositionsForShot("g", 1, 1).size(), 12u);
}

TEST_P(DmBoardWidgetDragTest, TheActiveStoneMovedThreePixelsIntoATouchingStonePushesItSix) {
  show({.activeStoneNumber = 1, .isRotated = GetParam()});
  const double d = board->model().boardLayout().diameter();
  const QPointF house = stone(kHouse).position;
  // With one diameter between the centres the stones just touch, so the whole move turns into
  // overlap. For a diameter of 30 and the house stone at y = 400, red 1 goes from 430 to 427 and
  // the house stone is expected at 394.
  board->setStonePosition("red", 1, house + QPointF(0, d));
  const QPoint from = widgetPoint(house + QPointF(0, d));
  // One mouse move of three pixels up the board.
  QTest::mousePress(board.get(), Qt::LeftButton, {}, from);
  const QPoint to = widgetPoint(house + QPointF(0, d - 3));
  QTest::mouseMove(board.get(), to);
  QTest::mouseRelease(board.get(), Qt::LeftButton, {}, to);
  EXPECT_NEAR(stone(kHouse).position.y(), house.y() - 6, 1e-9);
  EXPECT_NEAR(stone(kHouse).position.x(), house.x(), 1e-9);
  // Three pixels are no shift; the push is reported at the next drag of another stone.
  EXPECT_EQ(log.kinds(), std::vector<QString>{"moved"});
}

INSTANTIATE_TEST_SUITE_P(DmBoard, DmBoardWidgetDragTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Rotated" : "Upright"; });

TEST_F(DmBoardWidgetTest, APowerPlayCalledRebuildsTheStonesAtTheSameSize) {
  show({.currentTeam = "red", .activeStoneNumber = 1});
  board->setStonePosition("yellow", 1, geometry().toPixels(0.2, 1.0));
  // Starting from the board's current options leaves the pre-placed stones as the only difference,
  // so the rebuild can be put down to them.
  BoardWidgetOptions options = board->options();
  options.staticStones = buildPowerPlayStones(QSizeF(kDmWidgetSize), "yellow",
                                              DmGuardPlacement::point2Below, DmPowerPlaySide::left);
  board->setOptions(options);
  EXPECT_NEAR(geometry().toMeters(stone(kHouse).position).x(), -1.22, 1e-5);
  EXPECT_NEAR(geometry().toMeters(stone(kGuard).position).x(), -1.1, 1e-5);
  EXPECT_EQ(stone(5).position, board->model().startSpots()[5]) << "yellow 1 back in its bank";
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!board->hasActiveStoneMoved()); }));

  // The same stones again change nothing.
  board->setStonePosition("yellow", 1, geometry().toPixels(0.2, 1.0));
  // Read back from the model, so the list equals the one in use. Yellow 1 then has to keep y = 1.0
  // instead of going back to its bank.
  options.staticStones = board->model().staticStones();
  board->setOptions(options);
  EXPECT_NEAR(geometry().toMeters(stone(5).position).y(), 1.0, 1e-9);
}

// ---- Painting ---------------------------------------------------------------------------

struct DmRenderCase {
  // Serves as part of the picture's file name and as the gtest parameter name, so it must be
  // unique and consist of letters, digits and underscores.
  const char* name;
  Brightness brightness;
  bool rotated;
};

class DmBoardRenderTest : public DmBoardWidgetTest,
                          public ::testing::WithParamInterface<DmRenderCase> {};

// A board in the middle of an end, written out for a look at it.
TEST_P(DmBoardRenderTest, RendersAFinishedBoard) {
  const DmRenderCase c = GetParam();
  theme.apply(c.brightness);
  show({.currentTeam = "yellow",
        .activeStoneNumber = 3,
        .activeTeam = "yellow",
        .isRotated = c.rotated,
        .team1Color = "blue",
        .team2Color = "yellow"},
       normalEnd("red"));
  const SheetGeometry& g = geometry();
  struct Thrown {
    const char* team;
    int number;
    double xm, ym;
  };
  for (const Thrown& t : {Thrown{"yellow", 1, 0.35, 0.2}, Thrown{"red", 1, -0.3, 3.2},
                          Thrown{"yellow", 2, 0.9, -0.6}, Thrown{"red", 2, 0.05, -1.1}}) {
    board->setStonePosition(t.team, t.number, g.toPixels(t.xm, t.ym));
  }
  QCoreApplication::processEvents();

  const QImage image = board->grab().toImage();
  const QString file = QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("dm_board_%1.png").arg(c.name));
  ASSERT_TRUE(image.save(file)) << file.toStdString();

  const SheetColors& colors = sheetColorsFor(c.brightness);
  // The board pixel that holds the point, wherever the board turns it.
  const auto pixel = [&](QPointF b) {
    // Maps the centre of the board pixel, not its corner, because a corner can fall into the
    // neighbouring pixel when turned. Under a half turn of a 390 pixel width, x = 100 maps to 290,
    // but pixel 100 ends up as pixel 289, which its centre 100.5 finds: 289.5.
    const QPointF w = board->toWidget(QPointF(std::floor(b.x()) + 0.5, std::floor(b.y()) + 0.5));
    return image.pixelColor(int(std::floor(w.x())), int(std::floor(w.y())));
  };
  // Built from the board's own layout, so the placement line is looked up where the widget draws
  // it.
  const SheetPaintSpec spec = SheetPaintSpec::of(board->model().boardLayout(), 0.24384, false,
                                                 sheet_looks::kMixedDoubles);
  const double placementY = spec.placementLineY();
  EXPECT_EQ(pixel(QPointF(g.centerX + 1.5 * g.pxPerMeter, placementY)), colors.backLine);
  // The lines lie over the house.
  EXPECT_EQ(pixel(QPointF(g.centerX + 0.9 * g.pxPerMeter, g.teeY)), colors.backLine);
  // The centre line (1.5 px, on a pixel edge) covers no pixel whole.
  EXPECT_LT(colorDistance(pixel(g.toPixels(0, 1.0)), colors.centerLine),
            colorDistance(pixel(g.toPixels(0, 1.0)), colors.eightFoot));
  // This point is about 0.22 m from yellow 2 at (0.9, -0.6), far enough for the stone not to cover
  // it. Thrown stones moved closer to a sampled point would hide the sheet colour there.
  EXPECT_EQ(pixel(g.toPixels(1.0, -0.4)), colors.eightFoot);
  EXPECT_EQ(pixel(QPointF(g.centerX - 40, g.hogY)), colors.hogLine);
}

INSTANTIATE_TEST_SUITE_P(DmBoard, DmBoardRenderTest,
                         ::testing::Values(DmRenderCase{"light", Brightness::light, false},
                                           DmRenderCase{"dark", Brightness::dark, false},
                                           DmRenderCase{"light_rotated", Brightness::light, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetPainterTest, OnlyTheMixedDoublesSheetHasThePlacementLine) {
  const BoardLayout layout = BoardLayout::of(QSizeF(kDmWidgetSize));
  const SheetPaintSpec spec = SheetPaintSpec::of(layout, 0.24384, false, sheet_looks::kMixedDoubles);
  const SheetPaintSpec classic = SheetPaintSpec::of(layout, 0.24384, false);
  const double y = spec.placementLineY();
  const SheetGeometry& g = layout.geometry;
  // The line lies midway between 1.83 and 6.405 m, at 4.1175 m.
  EXPECT_NEAR(g.toMeters({g.centerX, y}).y(), (1.83 + 6.405) / 2, 1e-9);
  // Paints onto a bare image and reads one pixel in the placement line's row, 1.2 m left of
  // centre. Both specs are read at the same spot, so a different colour comes from the spec alone.
  const auto sample = [&](auto paint) {
    QImage image(kDmWidgetSize, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    return image.pixelColor(int(g.centerX - 1.2 * g.pxPerMeter), int(std::floor(y)));
  };
  const QColor line = sheetColorsFor(false).backLine;
  EXPECT_EQ(sample([&](QPainter& p) { SheetPainter(spec).paint(p, QSizeF(kDmWidgetSize)); }), line);
  EXPECT_NE(sample([&](QPainter& p) { SheetPainter(classic).paint(p, QSizeF(kDmWidgetSize)); }), line);
}

}  // namespace
}  // namespace brumora
