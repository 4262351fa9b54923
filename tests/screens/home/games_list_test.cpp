/*
 * Drives the saved games list from the store to the painted rows and back, using synthetic mouse
 * and key input. The fixture holds a window with its stores and opens the screen through its
 * route; games are added before open(), or after it to see a refresh pick them up. Gestures are
 * built from single events by send(), and settle() runs before results are read. Where a gesture
 * changes data, both the screen's list and the store are checked, since either could be updated
 * without the other.
 */
#include "screens/home/games_list_screen.h"

#include "home_test_support.h"
#include "widgets/app_scroll_behavior.h"
#include "widgets/painted_row_list.h"
#include "widgets/refresh_scroll_area.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using home_test::completed;
using home_test::game;
using home_test::HomeWindow;
using home_test::settle;

// Delivers one event directly and returns once it is handled. `buttons` is what is held after the
// event: the left button for a press or a drag step, none for a release.
void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Drags the row from its right part towards the left, past the dismiss distance.
void swipe(PaintedRowList* list, int row) {
  const QRect r = list->rowRect(row);
  const QPoint start(r.right() - 10, r.center().y());
  send(list, QEvent::MouseButtonPress, start, Qt::LeftButton);
  // Moves in steps, as a real drag would, instead of one jump. For a row 400 wide the offsets are
  // 20, 60, and so on to 300, and the release comes at 300, still inside the row.
  for (int dx = 20; dx <= r.width() * 3 / 4; dx += 40) {
    send(list, QEvent::MouseMove, start - QPoint(dx, 0), Qt::LeftButton);
  }
  send(list, QEvent::MouseButtonRelease, start - QPoint(r.width() * 3 / 4, 0), Qt::NoButton);
  settle();
}

// Keeps the order of the games, so comparing the result also checks how the list is sorted.
QStringList ids(const std::vector<Game>& games) {
  QStringList out;
  for (const Game& g : games) out << g.id;
  return out;
}

class GamesList : public ::testing::Test {
 protected:
  // Returns null when the page on top is not a games list, because of the qobject_cast.
  GamesListScreen* open(bool isDm = false) {
    w.open();
    future = std::make_unique<RouteFuture<std::any>>(GamesListScreen::open({}, isDm ? static_cast<GameStore&>(w.stores.dm->gameStore()) : w.stores.classic->gameStore(), w.deps()));
    settle();
    return qobject_cast<GamesListScreen*>(w.currentPage());
  }
  HomeWindow w;
  // Declared after the window, so it is destroyed first, while the window and its stores still
  // exist.
  std::unique_ptr<RouteFuture<std::any>> future;
};

// Classic lists only the games outside a stored tournament; mixed doubles lists every game.
TEST_F(GamesList, SavedGamesLeaveOutClassicTournamentGamesOnly) {
  for (const bool isDm : {false, true}) {
    SCOPED_TRACE(isDm ? "mixed doubles" : "classic");
    GameStore& store = isDm ? static_cast<GameStore&>(w.stores.dm->gameStore()) : w.stores.classic->gameStore();
    store.addTournament(home_test::tournament("t1", "Cup"));
    Game inCup = game(isDm ? "dm-in" : "in", "A", "B");
    inCup.tournamentId = QStringLiteral("t1");
    Game orphan = game(isDm ? "dm-orphan" : "orphan", "A", "B");
    // No tournament with this id is stored, so the game counts as standing alone. The classic list
    // therefore keeps "orphan" and leaves out "in", whose tournament t1 exists.
    orphan.tournamentId = QStringLiteral("gone");
    store.addGame(game(isDm ? "dm-free" : "free", "A", "B"));
    store.addGame(inCup);
    store.addGame(orphan);
    const QStringList expected = isDm ? QStringList{"dm-free", "dm-in", "dm-orphan"} : QStringList{"free", "orphan"};
    EXPECT_EQ(ids(savedGamesOf(store)), expected);
  }
}

TEST_F(GamesList, EntriesInViewWaitTheirIndexAndLaterOnesAppearAtOnce) {
  // Forty rows make the list longer than the view, so that row 30 starts out of sight.
  for (int i = 0; i < 40; ++i) w.stores.classic->gameStore().addGame(game(QStringLiteral("g%1").arg(i), "A", "B"));
  // Has to come before open(), because the entry timing is set as the page first appears.
  motion::setAnimationsEnabled(true);
  GamesListScreen* screen = open();
  ASSERT_NE(screen, nullptr);
  PaintedRowList* list = screen->list();
  ASSERT_TRUE(list->entryStarted());
  EXPECT_EQ(list->entryDelay(0), 0ms);
  // Row 0 waits nothing and row 3 waits 150 ms, which is 50 ms for each row above it.
  EXPECT_EQ(list->entryDelay(3), 150ms);
  // One millisecond before its wait ends the row has not begun to appear; at 500 ms, which is 350
  // ms after it began, it is complete.
  EXPECT_EQ(list->entryProgress(3, 149ms), 0.0);
  EXPECT_EQ(list->entryProgress(3, 500ms), 1.0);
  // No value differs from a wait of zero: such a row takes no part in the entry animation and its
  // progress is 1 from the start.
  EXPECT_EQ(list->entryDelay(30), std::nullopt) << "not in view at first: no wait";
  EXPECT_EQ(list->entryProgress(30, 0ms), 1.0);
  // Scrolled to: drawn at once.
  screen->scrollArea()->verticalScrollBar()->setValue(list->rowRect(30).top());
  settle();
  EXPECT_EQ(list->entryProgress(30, 0ms), 1.0);
  // A reload keeps the rows' timing: nothing starts again.
  w.stores.classic->gameStore().addGame(game("late", "A", "B"));
  QTest::keyClick(screen, Qt::Key_F5);
  settle();
  ASSERT_EQ(screen->games().size(), 41u);
  EXPECT_EQ(list->entryDelay(3), 150ms);
  // The added game is the 41st row, at index 40, out of view, so it gets no wait of its own.
  EXPECT_EQ(list->entryDelay(40), std::nullopt);
  motion::setAnimationsEnabled(false);
}

TEST_F(GamesList, CardsShowScoresWinnersAndSummaryButtonsOfCompletedGamesOnly) {
  w.stores.classic->gameStore().addGame(completed(game("a", "Fire", "Ice"), 3, 5, QStringLiteral("Ice")));
  Game noScores = game("b", "Fire", "Ice");
  // Only the status is set. That alone brings up a score, with the missing points shown as 0:0,
  // and without a winner.
  noScores.status = GameStatus::completed;
  w.stores.classic->gameStore().addGame(noScores);
  w.stores.classic->gameStore().addGame(game("c", "Fire", "Ice"));
  GamesListScreen* screen = open();
  const auto& rows = screen->cards().rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].score, QStringLiteral("3:5"));
  EXPECT_EQ(rows[1].score, QStringLiteral("0:0"));
  EXPECT_TRUE(rows[1].winner.isEmpty()) << "a tie has no winner line";
  EXPECT_TRUE(rows[2].score.isEmpty());
  PaintedRowList* list = screen->list();
  EXPECT_EQ(screen->cards().buttons(0, list->rowRect(0)).size(), 1);
  EXPECT_TRUE(screen->cards().buttons(2, list->rowRect(2)).isEmpty()) << "ongoing: no summary";
}

TEST_F(GamesList, ASwipeAsksAndCancelBringsTheCardBack) {
  w.stores.classic->gameStore().addGame(game("a", "Fire", "Ice"));
  w.stores.classic->gameStore().addGame(game("b", "Wind", "Sun"));
  GamesListScreen* screen = open();
  swipe(screen->list(), 0);
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("confirmDialog"));
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Cancel")));
  // The card is back in its place, and the checks below show that neither the list nor the store
  // lost the game.
  EXPECT_EQ(screen->list()->swipeOffset(0), 0);
  EXPECT_EQ(ids(screen->games()), (QStringList{"a", "b"}));
  EXPECT_EQ(w.stores.classic->games().load().size(), 2u);

  swipe(screen->list(), 0);
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  EXPECT_EQ(ids(screen->games()), QStringList{"b"});
  EXPECT_EQ(ids(w.stores.classic->games().load()), QStringList{"b"});
  // Row 0 is now "b", since the rows moved up after the first deletion.
  swipe(screen->list(), 0);
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  EXPECT_TRUE(screen->emptyState()->isVisible()) << "the last one gone: the empty state";
}

TEST_F(GamesList, InALongListTheAppDragRuleLeavesSwipesAndScrollsToTheList) {
  AppScrollBehavior::install();
  for (int i = 0; i < 30; ++i) w.stores.classic->gameStore().addGame(game(QStringLiteral("g%1").arg(i), "A", "B"));
  GamesListScreen* screen = open();
  QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  PaintedRowList* list = screen->list();
  const QPoint start = list->rowRect(3).center();
  send(list, QEvent::MouseButtonPress, start, Qt::LeftButton);
  // The pointer travels up 200 pixels in all. The check asks for more than 150, which leaves room
  // for the distance used up before a drag is recognised.
  for (int dy = 10; dy <= 200; dy += 20) send(list, QEvent::MouseMove, start - QPoint(0, dy), Qt::LeftButton);
  send(list, QEvent::MouseButtonRelease, start - QPoint(0, 200), Qt::NoButton);
  settle();
  EXPECT_GT(bar->value(), 150) << "an upward drag scrolls the page";
  // The page has been scrolled by now; rowRect() is in the list's own coordinates, so the swipe
  // still hits row 5.
  swipe(list, 5);
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("confirmDialog"));
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Cancel")));
}

TEST_F(GamesList, F5AndTheRefreshActionReadTheListAgain) {
  GamesListScreen* screen = open();
  EXPECT_TRUE(screen->emptyState()->isVisible());
  w.stores.classic->gameStore().addGame(game("a", "Fire", "Ice"));
  // The key goes to the screen and not to the list, as the empty state is what shows at this
  // point.
  QTest::keyClick(screen, Qt::Key_F5);
  settle();
  EXPECT_EQ(ids(screen->games()), QStringList{"a"}) << "F5 works on the empty state";
  w.stores.classic->gameStore().addGame(game("b", "Fire", "Ice"));
  QTest::mouseClick(screen->refreshAction(), Qt::LeftButton);
  settle();
  EXPECT_EQ(ids(screen->games()), (QStringList{"a", "b"}));
}

TEST_F(GamesList, AMousePullAtTheTopRefreshes) {
  w.stores.classic->gameStore().addGame(game("a", "Fire", "Ice"));
  GamesListScreen* screen = open();
  w.stores.classic->gameStore().addGame(game("b", "Fire", "Ice"));
  PaintedRowList* list = screen->list();
  const QPoint start = list->rowRect(0).center();
  send(list, QEvent::MouseButtonPress, start, Qt::LeftButton);
  // The page is at its top, so a downward drag has nothing to scroll and becomes a pull. The steps
  // run from 10 to 100 pixels.
  for (int dy = 10; dy <= 100; dy += 15) send(list, QEvent::MouseMove, start + QPoint(0, dy), Qt::LeftButton);
  send(list, QEvent::MouseButtonRelease, start + QPoint(0, 100), Qt::NoButton);
  settle();
  EXPECT_EQ(ids(screen->games()), (QStringList{"a", "b"}));
}

TEST_F(GamesList, AGameFinishedOnItsPageShowsItsScore) {
  w.stores.classic->gameStore().addGame(game("a", "Fire", "Ice"));
  LocalStorage* store = w.stores.classic.get();
  // Takes the place of the game page: it stores the game as finished and returns at once. The card
  // can only show 2:1 if the list reads the game again after the page is done.
  w.openGame = [store](OpenGameRequest request) -> QCoro::Task<> {
    store->games().update(completed(request.game, 2, 1, QStringLiteral("Fire")));
    co_return;
  };
  GamesListScreen* screen = open();
  QTest::mouseClick(screen->list(), Qt::LeftButton, {}, screen->list()->rowRect(0).center());
  settle();
  ASSERT_EQ(screen->cards().rows.size(), 1u);
  EXPECT_EQ(screen->cards().rows[0].score, QStringLiteral("2:1"));
  EXPECT_EQ(screen->cards().rows[0].winner, QStringLiteral("Winner: Fire"));
}

}  // namespace
}  // namespace brumora
