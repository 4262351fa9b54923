/*
 * Drives the whole app window with simulated input and checks what Home shows afterwards. The
 * first test follows one set of data: two games are exported from a separate store, imported
 * through Home's data menu, then one is swiped away in the saved games list and the other is
 * opened on its summary. The parameterized test covers Home with another page, resizes the window
 * meanwhile and checks Home's layout once that page is gone. Both call settle() between an action
 * and its checks, so that pending work has run before the state is read.
 */
#include "frame/frame_fixture.h"

#include "frame/app_root_page.h"
#include "frame/root_element.h"
#include "home_test_support.h"
#include "l10n/app_locale.h"
#include "screens/match_summary/match_summary_screen.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "support/shell_window.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "widgets/painted_row_list.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::completed;
using home_test::game;
using home_test::settle;

// Delivers one left-button event straight to the widget and returns once it is handled. The
// position is in the widget's own coordinates; the global one is derived from it. The buttons
// argument is the state after the event, hence NoButton for a release.
void sendHomeEvent(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST(HomeEndToEnd, ImportOpenAllDeleteBySwipeAndOpenASummary) {
  testing::FrameEnv env;
  env.store->saveOnboardingDone();
  auto context = env.context();
  FakeFileDialogs dialogs;
  FakeShareService share;
  context->setFileDialogs(dialogs);
  context->setShareService(share);

  // These stores are separate from the window's own, so the two games can reach Home through the
  // import and in no other way.
  home_test::Stores source;
  source.classic->gameStore().addGame(completed(game("won", "Fire", "Ice"), 3, 5, QStringLiteral("Ice")));
  source.classic->gameStore().addGame(game("open", "Wind", "Sun"));
  const QString fixture = source.dir.filePath(QStringLiteral("fixture.json"));
  {
    // The inner scope closes the file, which flushes its buffered text to disk before the import
    // reads it.
    QFile f(fixture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(home_test::exportText(*source.classic));
  }
  dialogs.openAnswer = fixture;

  test::ShellWindow window(*context, {420, 800});
  MainShell* shell = window.shell();
  ASSERT_NE(shell, nullptr);
  auto* home = window.tab<HomeScreen>(MainShellTabs::home);
  ASSERT_NE(home, nullptr);
  AppNavigator& navigator = window.navigator();

  // Import from the data menu.
  for (QAction* a : home->dataMenu()->actions()) {
    // The action is found by its data, not its text, so the lookup does not depend on the
    // language.
    if (a->data().toString() == u"import") a->trigger();
  }
  settle();
  ASSERT_EQ(home->games().size(), 2u);

  // "All", then delete the ongoing game by a swipe.
  QTest::mouseClick(home->savedGamesAllLink(), Qt::LeftButton);
  settle();
  auto* list = qobject_cast<GamesListScreen*>(navigator.currentRoute()->view());
  ASSERT_NE(list, nullptr);
  // The order of the list is not assumed: with exactly two games, the ongoing one is row 1
  // whenever it is not row 0.
  const int row = list->games()[0].status == GameStatus::ongoing ? 0 : 1;
  const QRect r = list->list()->rowRect(row);
  const QPoint start(r.right() - 10, r.center().y());
  sendHomeEvent(list->list(), QEvent::MouseButtonPress, start, Qt::LeftButton);
  // The drag runs left in eight moves, dx = 20, 60, ... 300, and is released where the last move
  // ended.
  for (int dx = 20; dx <= 300; dx += 40)
    sendHomeEvent(list->list(), QEvent::MouseMove, start - QPoint(dx, 0), Qt::LeftButton);
  sendHomeEvent(list->list(), QEvent::MouseButtonRelease, start - QPoint(300, 0), Qt::NoButton);
  settle();
  bool pressed = false;
  // The swipe has to bring up a route with a delete button, which is looked up by its localized
  // text. The loop stops at the click because that may close the route and destroy buttons still
  // in the list. If no button matches, the assertion below prints the route and the swipe offset.
  for (auto* b : navigator.currentRoute()->view()->findChildren<QPushButton*>()) {
    if (b->text() == AppLocale::s().delete_()) {
      b->click();
      pressed = true;
      break;
    }
  }
  ASSERT_TRUE(pressed) << navigator.currentRoute()->name().toStdString() << " offset "
                       << list->list()->swipeOffset(row) << " width " << list->list()->width();
  settle();
  navigator.currentRoute()->close();
  settle();
  ASSERT_EQ(home->games().size(), 1u) << "back on Home it is gone";
  EXPECT_EQ(home->games()[0].status, GameStatus::completed);
  // Kept to prove below that the summary belongs to this very game.
  const QString wonId = home->games()[0].id;

  // The completed game opens on its summary.
  QTest::mouseClick(home->gameList(), Qt::LeftButton, {}, home->gameList()->rowRect(0).center() - QPoint(80, 0));
  settle();
  EXPECT_EQ(navigator.currentRoute()->name(), QString::fromLatin1(MatchSummaryScreen::kRoute));
  auto* summary = qobject_cast<MatchSummaryScreen*>(navigator.currentRoute()->view());
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->game().id, wonId);
}


// Where Home's controls stand in the window, as a click would find them.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// A page opened over Home, closed again after the window changed its size.
struct PageAboveHome {
  // Becomes both the test's name and part of the picture's file name, so it must be unique and
  // made of characters gtest accepts.
  const char* name;
  bool liveGame;  // an ongoing game's live screen; otherwise the saved games list
  QSize before;
  QSize after;
};

class HomeAfterResize : public ::testing::TestWithParam<PageAboveHome> {};

// Home lays itself out for the window it comes back to: its header, the tournaments' links and
// the game tiles stand inside the window and its content is exactly as wide as the view.
TEST_P(HomeAfterResize, ComesBackLaidOutForTheNewWindow) {
  const PageAboveHome& c = GetParam();
  testing::FrameEnv env;
  env.store->saveOnboardingDone();
  env.store->gameStore().addGame(game("open", "Wind", "Sun"));
  auto context = env.context();
  test::ShellWindow window(*context, c.before);
  auto* home = window.tab<HomeScreen>(MainShellTabs::home);
  ASSERT_NE(home, nullptr);
  ASSERT_EQ(home->games().size(), 1u);
  AppNavigator& navigator = window.navigator();

  if (c.liveGame) {
    // The click lands 80 px left of the tile's centre and must miss the tile's own buttons, since
    // it is meant to open the game.
    QTest::mouseClick(home->gameList(), Qt::LeftButton, {}, home->gameList()->rowRect(0).center() - QPoint(80, 0));
  } else {
    QTest::mouseClick(home->savedGamesAllLink(), Qt::LeftButton);
  }
  settle();
  ASSERT_TRUE(navigator.canPop()) << "a page stands over Home";

  // As under a window manager: the window is dragged to its new size in steps.
  auto* holder = new QVBoxLayout(&window.window);
  holder->setContentsMargins(0, 0, 0, 0);
  holder->addWidget(window.app);
  for (int step = 1; step <= 4; ++step) {
    // Each step adds a quarter of the difference. From 1600x1000 to 420x760 the widths are 1305,
    // 1010, 715 and 420, the heights 940, 880, 820 and 760, so the last step lands exactly on the
    // target.
    window.window.resize(c.before + (c.after - c.before) * step / 4);
    settle();
  }
  navigator.popUntilRoot();
  settle();

  ASSERT_FALSE(navigator.canPop()) << "Home's page is on top again";
  // Home and its controls are compared in window coordinates, as they have different parents.
  const QRect shown = inWindow(home);
  EXPECT_EQ(home->width(), c.after.width());
  EXPECT_EQ(home->scrollArea()->widget()->width(), home->scrollArea()->viewport()->width());
  const std::vector<const QWidget*> controls{home->dataMenuButton(), home->disciplinePill(),
                                             home->newTournamentLink(), home->gameList()};
  for (const QWidget* control : controls) {
    EXPECT_TRUE(shown.contains(inWindow(control))) << control->metaObject()->className();
  }
  // QRect::right() is the last pixel column inside the rectangle. In a window 560 wide the limit
  // is 544.
  EXPECT_LE(inWindow(home->dataMenuButton()).right(), c.after.width() - 16) << "16 px side margin";
  // build/tests/screens/home/home_after_resize_<case>.png
  EXPECT_TRUE(window.window.grab().save(QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/home_after_resize_%1.png").arg(QLatin1String(c.name))));
}

// Three cases shrink the window and the last one widens it; muchNarrowerUnderALiveGame changes the
// height as well.
INSTANTIATE_TEST_SUITE_P(
    Pages, HomeAfterResize,
    ::testing::Values(PageAboveHome{"narrowerUnderTheSavedGamesList", false, {1130, 800}, {560, 800}},
                      PageAboveHome{"narrowerUnderALiveGame", true, {1130, 800}, {560, 800}},
                      PageAboveHome{"muchNarrowerUnderALiveGame", true, {1600, 1000}, {420, 760}},
                      PageAboveHome{"widerUnderALiveGame", true, {420, 800}, {1130, 800}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
