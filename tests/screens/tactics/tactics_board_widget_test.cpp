/*
 * Tests TacticsBoardWidget by itself: dragging and pushing stones, choosing the stone under a
 * press, reusing the painted sheet, and the colours in both themes. Each test calls show() first,
 * which creates the board and lets its events run. Positions read through at() are pixels, while
 * loadStones() and exportStones() use fractions of the board, so the tests convert with 1280 and
 * 800. Painting is provoked with grab(), whose image or paint count is then examined.
 */
#include "screens/game/widgets/game_bars_test_support.h"
#include "board/tactics_board_widget.h"
#include "board/stone_painter.h"
#include "ui/theme_sheet.h"
#include "support/event_loop.h"
#include "tactics_test_support.h"

#include <QImage>
#include <QLineF>

#include <gtest/gtest.h>

#include <memory>

namespace brumora {
namespace {

using testing::drag;
using test::runQueuedEvents;

class TacticsBoardWidgetTest : public ::testing::Test {
 protected:
  void show(QSize size = {1280, 800}) {
    board = std::make_unique<TacticsBoardWidget>([this] { ++changes; }, 35.0);
    board->resize(size);
    board->show();
    runQueuedEvents();
  }
  QPointF at(int i) const { return board->model().stones().at(static_cast<std::size_t>(i)).position; }

  std::unique_ptr<TacticsBoardWidget> board;
  // Raised by the widget's change callback. Loading stones must not raise it: the push test loads
  // first and still expects exactly 20 after 20 drag steps.
  int changes = 0;
};

TEST_F(TacticsBoardWidgetTest, DraggedStonePushesTheStoneItRunsInto) {
  show();
  // Yellow 1 is dragged onto the button; red 1 waits just beside it.
  board->loadStones({{.x = 0.5 + 30.0 / 1280, .y = 0.4, .color = "red"}});
  // Red 1 now lies at (670, 320), 30 px from where yellow 1 will be dropped. That is too close for
  // both to fit, so it has to give way until the centres are two radii apart.
  const QPointF red = at(0);
  const QPoint from = at(8).toPoint();
  const QPoint to = QPoint(640, 320);
  drag(board.get(), from, to, 20);
  EXPECT_NEAR(at(8).x(), 640, 1.0);
  EXPECT_NEAR(at(8).y(), 320, 1.0);
  EXPECT_NE(at(0), red) << "red 1, in its way, was pushed";
  EXPECT_GE(QLineF(at(0), at(8)).length(), 2 * board->model().sheet().r - 1e-6);
  EXPECT_EQ(changes, 20) << "one change a drag step";
  EXPECT_EQ(board->exportStones()[0].x, at(0).x() / 1280);
}

TEST_F(TacticsBoardWidgetTest, PressTakesTheTopmostOfTwoOverlappingStones) {
  show();
  QList<TacticStone> stones = board->exportStones();
  stones[0] = {.x = 0.5, .y = 0.5, .color = "red"};
  stones[8] = {.x = 0.5 + 8.0 / 1280, .y = 0.5, .color = "yellow"};
  board->loadStones(stones);
  // The centres are at x = 640 and x = 648, so the press at 644 is 4 px from each and distance
  // cannot decide. The stone later in the list wins.
  drag(board.get(), QPoint(644, 400), QPoint(644, 600));
  EXPECT_NEAR(at(8).y(), 600, 1.0) << "yellow 1 lies over red 1 and takes the press";
  EXPECT_EQ(at(0), QPointF(640, 400));
}

TEST_F(TacticsBoardWidgetTest, PressBesideTheStonesMovesNothing) {
  show();
  const QList<TacticStone> before = board->exportStones();
  // No stone lies under the press point, and the press alone decides whether a drag moves
  // anything.
  drag(board.get(), QPoint(640, 700), QPoint(300, 300));
  EXPECT_EQ(changes, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(board->exportStones()[i].x, before[i].x);
}

TEST_F(TacticsBoardWidgetTest, SheetIsPaintedOnceAndOnlyAgainWhenItsLooksChange) {
  show();
  (void)board->grab();
  // The baseline is taken after a first grab, so that the initial painting of the sheet is not
  // counted.
  const int painted = board->sheetPaintCount();
  drag(board.get(), at(0).toPoint(), QPoint(600, 500));
  (void)board->grab();
  EXPECT_EQ(board->sheetPaintCount(), painted) << "a drag does not repaint the sheet";
  {
    testing::ScopedTheme dark(Brightness::dark);
    dark.on(*board);
    (void)board->grab();
    EXPECT_EQ(board->sheetPaintCount(), painted + 1);
  }
  // The theme went back to light when the block ended, but nothing has been painted since. The new
  // size and the restored theme are therefore covered by a single repaint.
  board->resize(1920, 1080);
  (void)board->grab();
  EXPECT_EQ(board->sheetPaintCount(), painted + 2) << "light again at the new size: painted once";
}

struct ThemeCase {
  const char* name;
  Brightness brightness;
};

class TacticsBoardPaintTest : public TacticsBoardWidgetTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(TacticsBoardPaintTest, PaintsTheSheetAndTheStonesInTheThemeColours) {
  testing::ScopedTheme theme(GetParam().brightness);
  show();
  theme.on(*board);
  const QImage image = board->grab().toImage();
  const TacticsSheet& s = board->model().sheet();
  const SheetColors& colors = sheetColorsFor(GetParam().brightness);
  const auto pixel = [&](double x, double y) { return image.pixelColor(QPointF(x, y).toPoint()); };
  EXPECT_EQ(pixel(s.centerX + 3, s.teeY + 3), colors.button) << "the house centre";
  // The two ring samples lie about 0.57 and 1.53 times s.m from the house centre, one inside each
  // ring.
  EXPECT_EQ(pixel(s.centerX + 0.4 * s.m, s.teeY + 0.4 * s.m), colors.fourFoot);
  EXPECT_EQ(pixel(s.centerX + 1.5 * s.m, s.teeY + 0.3 * s.m), colors.twelveFoot);
  EXPECT_EQ(pixel(s.centerX + 50, s.hogY), colors.hogLine);
  EXPECT_EQ(pixel(20, 20), colors.background);
  EXPECT_EQ(pixel(s.left + 30, 40), colors.topBand);
  // Red 1 at home: its rim at the bottom edge, its fill left of the number.
  const QPointF red = at(0);
  // Stone pixels are compared loosely: the differences of the three channels together must stay
  // below 60. Differences of 15, 15 and 20 add up to 50 and pass. The sheet colours above must
  // match exactly.
  const auto close = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
  };
  const StoneLook redLook = tacticsStoneLook("red", 1);
  EXPECT_TRUE(close(pixel(red.x(), red.y() + s.r - 1), redLook.rim)) << pixel(red.x(), red.y() + s.r - 1).name().toStdString();
  EXPECT_TRUE(close(pixel(red.x() - 0.6 * s.r, red.y() + 0.3 * s.r), redLook.color));
}

INSTANTIATE_TEST_SUITE_P(Themes, TacticsBoardPaintTest,
                         ::testing::Values(ThemeCase{"light", Brightness::light}, ThemeCase{"dark", Brightness::dark}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
