/*
 * Runs the tactics tab inside the whole shell window and follows one board through saving, reset,
 * reopening, a change of tabs and a second shell over the same store. Each stage is captured as a
 * Picture and compared with an earlier one by expectSame(). The second half opens the save dialog
 * and the reset question in several sizes, themes and languages and writes images of them next to
 * the test program.
 */
#include "frame/frame_fixture.h"

#include "frame/app_root_page.h"
#include "frame/root_element.h"
#include "l10n/app_locale.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/navigation_bar.h"
#include "screens/tactics/drawing_toolbar.h"
#include "board/core/drawing_controller.h"
#include "board/tactics_board_widget.h"
#include "screens/tactics/tactics_saved_screen.h"
#include "screens/tactics/tactics_screen.h"
#include "support/shell_window.h"
#include "tactics_env.h"
#include "tactics_test_support.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/popup_route.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using testing::FrameEnv;
using testing::settle;

// The program at desktop size.
struct ShellWindow : test::ShellWindow {
  explicit ShellWindow(AppContext& context) : test::ShellWindow(context, {1280, 800}) {}
  [[nodiscard]] TacticsScreen* tactics() const { return tab<TacticsScreen>(MainShellTabs::tactics); }
  // Returns the tab as it is after the click. The shell makes the tab afresh when it is entered
  // again, so callers must use this result and not a pointer from an earlier visit.
  TacticsScreen* openTactics() const {
    QTest::mouseClick(shell()->navigationBar()->destinationButton(MainShellTabs::tactics), Qt::LeftButton);
    settle();
    return tactics();
  }
};

QPointF stoneAt(const TacticsScreen& s, int i) {
  return s.board()->model().stones().at(static_cast<std::size_t>(i)).position;
}

// What the tab shows: the stones in board pixels and the strokes as fractions.
struct Picture {
  QList<QPointF> stones;
  QList<TacticStroke> strokes;
  bool operator==(const Picture&) const = default;
};

Picture pictureOf(const TacticsScreen& s) {
  Picture p;
  for (int i = 0; i < 16; ++i) p.stones.append(stoneAt(s, i));
  // Exported against the current board size, which turns the stroke points into fractions.
  p.strokes = s.controller()->exportStrokes(QSizeF(s.board()->size()));
  return p;
}

// Stones are pixels that have passed through stored fractions, so they may differ by 0.01; stroke
// points are compared as fractions and must agree to 1e-9. The size checks come first because the
// loops index both lists. A failed ASSERT ends only this helper, and the callers' SCOPED_TRACE
// tells which stage it belonged to.
void expectSame(const Picture& a, const Picture& b) {
  ASSERT_EQ(a.stones.size(), b.stones.size());
  for (qsizetype i = 0; i < a.stones.size(); ++i) {
    EXPECT_NEAR(a.stones[i].x(), b.stones[i].x(), 0.01) << i;
    EXPECT_NEAR(a.stones[i].y(), b.stones[i].y(), 0.01) << i;
  }
  ASSERT_EQ(a.strokes.size(), b.strokes.size());
  for (qsizetype i = 0; i < a.strokes.size(); ++i) {
    EXPECT_EQ(a.strokes[i].isArrow, b.strokes[i].isArrow);
    EXPECT_EQ(a.strokes[i].color, b.strokes[i].color);
    ASSERT_EQ(a.strokes[i].pts.size(), b.strokes[i].pts.size());
    for (qsizetype k = 0; k < a.strokes[i].pts.size(); ++k) {
      EXPECT_NEAR(a.strokes[i].pts[k].x(), b.strokes[i].pts[k].x(), 1e-9);
      EXPECT_NEAR(a.strokes[i].pts[k].y(), b.strokes[i].pts[k].y(), 1e-9);
    }
  }
}

TEST(TacticsEndToEnd, SaveResetOpenAndKeepTheBoardThroughTabsAndRestarts) {
  FrameEnv env;
  // Marks the onboarding as done before the shell is built, so that the window comes up with the
  // main shell the test needs.
  env.store->saveOnboardingDone();
  // Declared outside the block because the second shell is compared with it after the first one is
  // gone.
  Picture drawn;
  {
    auto context = env.context();
    ShellWindow w(*context);
    ASSERT_NE(w.shell(), nullptr);
    TacticsScreen* screen = w.openTactics();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isVisible());
    // The untouched board, kept as the expected result of the reset.
    const Picture start = pictureOf(*screen);

    // Drag two stones, then a line and an arrow.
    testing::drag(screen, stoneAt(*screen, 0).toPoint(), QPoint(640, 244), 12);
    testing::drag(screen, stoneAt(*screen, 8).toPoint(), QPoint(600, 420), 12);
    // Drawing mode has to be on before the next drag. That drag starts at (600, 420), where yellow
    // 1 was just dropped, and would otherwise move the stone instead of drawing a line.
    testing::click(screen->toolbar()->modeButton());
    settle();
    testing::drag(screen, QPoint(600, 420), QPoint(700, 300), 10);
    testing::click(screen->toolbar()->toolButton(DrawTool::arrow));
    testing::drag(screen, QPoint(500, 600), QPoint(620, 460), 5);
    drawn = pictureOf(*screen);
    ASSERT_EQ(drawn.strokes.size(), 2);

    // Save "Corner guard".
    w.click(screen->saveButton());
    auto* field = w.top()->findChild<QLineEdit*>(QStringLiteral("situationName"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Corner guard"));
    w.click(w.popupButton(AppLocale::s().save()));
    EXPECT_EQ(w.app->appRoot()->snackBars().currentMessage(),
              AppLocale::s().situationSaved() + QStringLiteral(": Corner guard"));
    ASSERT_EQ(env.store->tacticBoards().load().size(), 1u);

    // Reset.
    w.click(screen->resetButton());
    w.click(w.popupButton(AppLocale::s().resetLabel()));
    {
      SCOPED_TRACE("reset");
      // Reset must restore all 16 stones and remove both strokes, which matches the picture taken
      // at the start.
      expectSame(pictureOf(*screen), start);
    }

    // Saved situations → open it.
    w.click(screen->savedButton());
    auto* saved = qobject_cast<TacticsSavedScreen*>(w.top());
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->cards().size(), 1);
    EXPECT_EQ(saved->cards()[0]->board().name, "Corner guard");
    EXPECT_TRUE(saved->cards()[0]->preview()->showsImage());
    QTest::mouseClick(saved->cards()[0], Qt::LeftButton, {}, QPoint(40, 40));
    settle();
    // The situation is loaded into the screen that was already open, so the pointer is still valid
    // for the comparison below.
    ASSERT_EQ(w.tactics(), screen);
    {
      SCOPED_TRACE("opened");
      expectSame(pictureOf(*screen), drawn);
    }

    // Tactics → Home → Tactics: a new tab, the same board and drawing.
    w.click(screen->backButton());
    EXPECT_EQ(w.shell()->tabs().index(), MainShellTabs::home);
    TacticsScreen* again = w.openTactics();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, screen) << "the tab was made afresh";
    {
      SCOPED_TRACE("after Home");
      // No wait comes before this, so the board must have been written on leaving and read again
      // by the new tab.
      expectSame(pictureOf(*again), drawn);
    }
    // Only stones and strokes are carried over; the first tab was left in drawing mode with the
    // arrow tool chosen.
    EXPECT_FALSE(again->controller()->drawingMode()) << "mode, tool and colour start afresh";
    EXPECT_EQ(again->controller()->tool(), DrawTool::pen);
  }
  // A fresh shell on the same folder.
  auto context = env.context();
  // The first window and its context were destroyed at the end of the block, so the board can
  // reach this shell only through what was stored.
  ShellWindow w(*context);
  TacticsScreen* screen = w.openTactics();
  ASSERT_NE(screen, nullptr);
  SCOPED_TRACE("fresh shell");
  expectSame(pictureOf(*screen), drawn);
}

// ---- Screenshots of the tab's dialogs ------------------------------------------------------

struct DialogShot {
  const char* name;
  QSize size;
  Brightness brightness;
  const char* language;
};

class TacticsDialogScreenshotTest : public ::testing::TestWithParam<DialogShot> {};

// build/tests/screens/tactics/tactics_save_dialog_*.png and tactics_reset_question_*.png
TEST_P(TacticsDialogScreenshotTest, RendersTheSaveDialogAndTheResetQuestion) {
  // The images are not compared with anything. The test fails only when a dialog or its field does
  // not appear or an image cannot be saved.
  const DialogShot c = GetParam();
  brumora::testing::ScopedLanguage language(QString::fromLatin1(c.language));
  brumora::testing::ScopedTheme theme(c.brightness);
  tactics_test::TacticsEnv env(c.size);
  theme.on(env.root);
  auto* screen = new TacticsScreen({}, env.services());
  (void)env.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("tactics")));
  settle();
  // Positions follow the window size so that they fit the narrow shots too: the stone goes to
  // (640, 240) at 1280 by 800 and to (210, 228) at 420 by 760.
  testing::drag(screen, stoneAt(*screen, 0).toPoint(), (QPointF(c.size.width() / 2.0, c.size.height() * 0.3)).toPoint());
  screen->controller()->startPath({c.size.width() * 0.3, c.size.height() * 0.7});
  screen->controller()->addPoint({c.size.width() * 0.5, c.size.height() * 0.35});
  settle();
  const QDir out(QCoreApplication::applicationDirPath());

  env.press(screen->saveButton());
  auto* field = env.top()->findChild<QLineEdit*>(QStringLiteral("situationName"));
  ASSERT_NE(field, nullptr);
  settle();
  ASSERT_TRUE(env.root.grab().toImage().save(out.filePath(QStringLiteral("tactics_save_dialog_%1.png").arg(c.name))));
  // The dialog must be closed before the next button is pressed, and cancelling leaves the board
  // as it was for the remaining shots.
  env.press(env.popupButton(AppLocale::s().cancel()));

  env.press(screen->resetButton());
  ASSERT_NE(env.popup(), nullptr);
  ASSERT_TRUE(
      env.root.grab().toImage().save(out.filePath(QStringLiteral("tactics_reset_question_%1.png").arg(c.name))));
  env.press(env.popupButton(AppLocale::s().cancel()));

  // Both dialogs are closed by now, so this image shows the tab itself with its bar, stone and
  // stroke.
  ASSERT_TRUE(env.root.grab().toImage().save(out.filePath(QStringLiteral("tactics_tab_bar_%1.png").arg(c.name))));
}

// Four shots are enough for each size to appear in both themes and both languages.
INSTANTIATE_TEST_SUITE_P(
    Shots, TacticsDialogScreenshotTest,
    ::testing::Values(DialogShot{"1280x800_light_en", {1280, 800}, Brightness::light, "en"},
                      DialogShot{"1280x800_dark_ru", {1280, 800}, Brightness::dark, "ru"},
                      DialogShot{"narrow_420x760_dark_en", {420, 760}, Brightness::dark, "en"},
                      DialogShot{"narrow_420x760_light_ru", {420, 760}, Brightness::light, "ru"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
