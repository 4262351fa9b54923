/*
 * Drives the tactics tab with pointer events sent to its window and checks what the board, the
 * toolbar and the strokes hold afterwards. The tab is first shown in a window of its own, then
 * inside the whole shell, and last rendered in several sizes, themes and languages and saved as
 * pictures. Drags go in as pixels, while stones and strokes come out as fractions of the board, so
 * expected values are pixels divided by 1280 or 800. After showing a widget or opening the toolbar
 * the queued events have to run before geometry is read, or an old layout could be measured.
 */
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/navigation_bar.h"
#include "board/drawing_layer.h"
#include "screens/tactics/drawing_toolbar.h"
#include "board/core/drawing_controller.h"
#include "board/tactics_board_widget.h"
#include "screens/tactics/tactics_screen.h"
#include "support/event_loop.h"
#include "tactics_test_support.h"
#include "tutorial/tutorial_anchors.h"
#include "ui/motion.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace brumora {
namespace {

using testing::click;
using testing::drag;
using test::runQueuedEvents;

// Gives the stone's place in pixels of the board. The board covers the screen from its top left
// corner, so a drag on the screen can use the same point. Index 0 is red 1 and index 8 yellow 1;
// at() throws for an index past the last stone.
QPointF screenStoneAt(const TacticsScreen& screen, int i) {
  return screen.board()->model().stones().at(static_cast<std::size_t>(i)).position;
}

class TacticsScreenTest : public ::testing::Test {
 protected:
  // The size is set before showing so that the first layout already has it, and the queued events
  // let that layout finish.
  void show(QSize size = {1280, 800}) {
    screen = std::make_unique<TacticsScreen>([this] { ++backs; });
    screen->resize(size);
    screen->show();
    runQueuedEvents();
  }

  std::unique_ptr<TacticsScreen> screen;
  int backs = 0;
};

TEST_F(TacticsScreenTest, LaysTheBoardUnderTheDrawingAndTheToolbarAtTheRight) {
  show();
  EXPECT_EQ(screen->boardArea()->geometry(), QRect(0, 0, 1280, 800));
  EXPECT_EQ(screen->board()->size(), QSize(1280, 800));
  EXPECT_EQ(screen->board()->parentWidget(), screen->drawingLayer());
  EXPECT_EQ(screen->board()->model().topInset(), 35.0);
  // QRect::right() is the last pixel inside, so 1 is added to get the edge: the bar has to end at
  // 1272, 8 pixels short of the window's edge.
  const QRect bar = screen->toolbar()->geometry();
  EXPECT_EQ(bar.top(), 60);
  EXPECT_EQ(bar.right() + 1, 1280 - 8);
  const TutorialAnchors anchors(screen->window());
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::tacticsBoard), screen->boardArea());
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::tacticsDrawMode), screen->toolbar());

  click(screen->toolbar()->modeButton());
  runQueuedEvents();
  // The bar grows from its top right corner: opening it makes it taller but leaves its top at 60
  // and its right edge at 1272.
  const QRect open = screen->toolbar()->geometry();
  EXPECT_GT(open.height(), bar.height()) << "the tools and colours show";
  EXPECT_EQ(open.right() + 1, 1280 - 8);
  EXPECT_EQ(open.top(), 60);
}

TEST_F(TacticsScreenTest, BackCallsOnBack) {
  show();
  click(screen->backButton());
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(screen->backButton()->size(), QSize(44, 44));
}

TEST_F(TacticsScreenTest, StonesUnderTheTopBarStillDrag) {
  show();
  // Red 1 just under the band's lower edge; the band lets the pointer through.
  QList<TacticStone> stones = screen->board()->exportStones();
  // Places are fractions of the board: 0.5 of 1280 is 640 and 48 / 800 of 800 is 48, the very
  // point where the drag below starts.
  stones[0] = {.x = 0.5, .y = 48.0 / 800, .color = "red"};
  screen->board()->loadStones(stones);
  drag(screen.get(), QPoint(640, 48), QPoint(640, 400));
  EXPECT_NEAR(screenStoneAt(*screen, 0).y(), 400, 1.0);
}

// ---- Through the real shell ----------------------------------------------------------------

TEST(TacticsInShellTest, DragsStonesThenDrawsALineAndAnArrow) {
  // With animations on, the change of tabs could still be running when visibility and sizes are
  // read.
  motion::setAnimationsEnabled(false);
  MainShell shell(MainShellDeps{});
  shell.resize(1280, 800);
  shell.show();
  runQueuedEvents(8);

  click(shell.navigationBar()->destinationButton(MainShellTabs::tactics));
  runQueuedEvents();
  ASSERT_EQ(shell.tabs().index(), MainShellTabs::tactics);
  EXPECT_FALSE(shell.navigationBar()->isVisible()) << "Tactics has no navigation bar";
  auto* screen = qobject_cast<TacticsScreen*>(shell.tabBody()->tab(MainShellTabs::tactics));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->isVisible());
  EXPECT_EQ(screen->board()->size(), QSize(1280, 800)) << "the tab fills the page";

  // Two stones onto the sheet: red 1 to the button, yellow 1 in front of the house.
  drag(screen, screenStoneAt(*screen, 0).toPoint(), QPoint(640, 244), 12);
  // The eight reds come first in the list, so index 8 is the first yellow.
  drag(screen, screenStoneAt(*screen, 8).toPoint(), QPoint(600, 420), 12);
  EXPECT_NEAR(screenStoneAt(*screen, 0).x(), 640, 1.0);
  EXPECT_NEAR(screenStoneAt(*screen, 0).y(), 244, 1.0);
  EXPECT_NEAR(screenStoneAt(*screen, 8).x(), 600, 1.0);
  EXPECT_NEAR(screenStoneAt(*screen, 8).y(), 420, 1.0);

  DrawingToolbar* toolbar = screen->toolbar();
  click(toolbar->modeButton());
  runQueuedEvents();
  click(toolbar->colorButton(2));
  drag(screen, QPoint(600, 420), QPoint(700, 300), 10);  // the pen from yellow 1, over it
  // The drag before this needed no choice of tool, as the pen is active when drawing mode opens.
  click(toolbar->toolButton(DrawTool::arrow));
  drag(screen, QPoint(500, 600), QPoint(620, 460), 5);

  // Given the board's size, the controller exports points as fractions: x 600 becomes 600 / 1280 =
  // 0.46875.
  const QList<TacticStroke> strokes = screen->controller()->exportStrokes(QSizeF(screen->board()->size()));
  ASSERT_EQ(strokes.size(), 2);
  EXPECT_FALSE(strokes[0].isArrow);
  EXPECT_EQ(strokes[0].color, "#fff2cb49");
  // The press gives one point and the ten moves ten more; the release at the last point adds none.
  EXPECT_EQ(strokes[0].pts.size(), 11);
  EXPECT_EQ(strokes[0].pts.constFirst(), QPointF(600.0 / 1280, 420.0 / 800));
  EXPECT_EQ(strokes[0].pts.constLast(), QPointF(700.0 / 1280, 300.0 / 800));
  EXPECT_TRUE(strokes[1].isArrow);
  // An arrow keeps just its start and its end: the drag made five moves, yet two points remain.
  EXPECT_EQ(strokes[1].pts, (QList<QPointF>{{500.0 / 1280, 600.0 / 800}, {620.0 / 1280, 460.0 / 800}}));
  EXPECT_NEAR(screenStoneAt(*screen, 8).x(), 600, 1.0) << "drawing over a stone leaves it";

  const QList<TacticStone> stones = screen->board()->exportStones();
  ASSERT_EQ(stones.size(), 16);
  EXPECT_NEAR(stones[0].x, 0.5, 1e-3);
  EXPECT_EQ(stones[8].color, "yellow");

  click(screen->backButton());
  runQueuedEvents();
  EXPECT_EQ(shell.tabs().index(), MainShellTabs::home);
  EXPECT_TRUE(shell.navigationBar()->isVisible());
}

// ---- Screenshots ---------------------------------------------------------------------------

struct ShotCase {
  // Serves both as the suffix of the test's name and in the picture's file name, so it has to be
  // unique and made of letters, digits and underscores only.
  const char* name;
  QSize size;
  Brightness brightness;
  const char* language;
};

class TacticsScreenshotTest : public ::testing::TestWithParam<ShotCase> {};

// The tab with moved stones, drawing mode on and strokes, written out for a look at it:
// build/tests/screens/tactics/tactics_*.png
TEST_P(TacticsScreenshotTest, RendersTheTab) {
  const ShotCase c = GetParam();
  testing::ScopedLanguage language(QString::fromLatin1(c.language));
  testing::ScopedTheme theme(c.brightness);
  TacticsScreen screen({});
  theme.on(screen);
  screen.resize(c.size);
  screen.show();
  runQueuedEvents();
  screen.retranslate();

  // A take-out set up in front of the house: fractions keep the picture alike at every size.
  QList<TacticStone> stones = screen.board()->exportStones();
  const TacticsSheet& s = screen.board()->model().sheet();
  // Takes offsets from the sheet's centre line and from the tee, a larger second offset lying
  // lower on the screen, and turns them into the fractions that loadStones expects. The index
  // settles the colour: 0 to 7 red, from 8 on yellow.
  const auto place = [&](int i, double xm, double ym) {
    stones[i] = {.x = (s.centerX + xm * s.m) / s.w, .y = (s.teeY + ym * s.m) / s.h, .color = i < 8 ? "red" : "yellow"};
  };
  place(0, 0.1, 0.2);
  place(1, -0.7, -0.6);
  place(8, 0.25, 2.6);
  place(9, -0.4, 0.55);
  place(10, 0.9, 4.3);
  screen.board()->loadStones(stones);
  // Yellow 3 dragged up into yellow 1, which it pushes toward the house.
  const QPointF yellow1 = screen.board()->model().stones()[8].position;
  // Starts on the stone placed at (0.9, 4.3) and ends 0.1 to the right of and 0.15 below the one
  // at (0.25, 2.6), too near for both to stay, so the other one has to give way.
  drag(&screen, QPointF(s.centerX + 0.9 * s.m, s.teeY + 4.3 * s.m).toPoint(),
       QPointF(s.centerX + 0.35 * s.m, s.teeY + 2.75 * s.m).toPoint(), 6);
  EXPECT_LT(screen.board()->model().stones()[8].position.y(), yellow1.y());

  DrawingController& drawing = *screen.controller();
  drawing.toggleDrawingMode();
  drawing.setColor(DrawingToolbar::kColors[1]);
  drawing.startPath({s.centerX + 0.9 * s.m, s.hogY - 0.5 * s.m});
  // At t = 0 the formula would give the start point, 0.9 across and 0.5 above the hog line, so the
  // curve joins it without a jump. At t = 1 it ends about 0.21 across and 6.1 above.
  for (int k = 1; k <= 24; ++k) {
    const double t = k / 24.0;
    drawing.addPoint({s.centerX + (0.9 - 0.7 * t + 0.35 * std::sin(t * 3.1)) * s.m, s.hogY - (0.5 + 5.6 * t) * s.m});
  }
  drawing.setTool(DrawTool::arrow);
  drawing.setColor(DrawingToolbar::kColors[3]);
  drawing.startPath({s.centerX - 1.4 * s.m, s.teeY + 3.0 * s.m});
  drawing.addPoint({s.centerX - 0.5 * s.m, s.teeY + 0.8 * s.m});
  // Choosing another tool and colour after drawing must leave the finished strokes as they are:
  // the pixel check at the end still looks for the pen line's red.
  drawing.setTool(DrawTool::pen);
  drawing.setColor(DrawingToolbar::kColors[0]);
  runQueuedEvents();

  const QImage image = screen.grab().toImage();
  const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tactics_%1.png").arg(c.name));
  ASSERT_TRUE(image.save(file)) << file.toStdString();
  // The house centre shows the theme's button colour; the red line lies where it was drawn.
  EXPECT_EQ(image.pixelColor(QPointF(s.centerX + 3, s.teeY - 3).toPoint()),
            c.brightness == Brightness::dark ? QColor(0xFF0E2840) : QColor(Qt::white));
  // Reads the pixel where the pen line started, using widget coordinates, which match image pixels
  // at a device pixel ratio of 1. The bounds below leave room for smoothing and blending at the
  // line's edge.
  const QColor line = image.pixelColor(QPointF(s.centerX + 0.9 * s.m, s.hogY - 0.5 * s.m).toPoint());
  EXPECT_GT(line.red(), 190) << line.name().toStdString();
  EXPECT_LT(line.green(), 120) << line.name().toStdString();
}

// Both themes and both languages appear at 1280x800, in the larger window and in the narrow one,
// though not in every combination.
INSTANTIATE_TEST_SUITE_P(
    Shots, TacticsScreenshotTest,
    ::testing::Values(ShotCase{"1280x800_light_en", {1280, 800}, Brightness::light, "en"},
                      ShotCase{"1280x800_dark_ru", {1280, 800}, Brightness::dark, "ru"},
                      ShotCase{"1280x800_light_ru", {1280, 800}, Brightness::light, "ru"},
                      ShotCase{"1920x1080_dark_en", {1920, 1080}, Brightness::dark, "en"},
                      ShotCase{"1920x1080_light_ru", {1920, 1080}, Brightness::light, "ru"},
                      ShotCase{"narrow_480x800_dark_en", {480, 800}, Brightness::dark, "en"},
                      ShotCase{"narrow_480x800_light_ru", {480, 800}, Brightness::light, "ru"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
