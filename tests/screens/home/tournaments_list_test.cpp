/*
 * Runs the tournaments list screen over real stores in a HomeWindow and checks its cards, its
 * deletion and the way it opens a tournament. Tests fill a store first, open the list for one
 * discipline, act on it with mouse events, and then compare the page with what the store loads.
 * Dialogs are answered through the window, and opening a tournament is replaced by a stub that
 * records the request. Input and navigation are followed by settle() before the result is read.
 */
#include "screens/home/tournaments_list_screen.h"

#include "home_test_support.h"
#include "widgets/painted_row_list.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::game;
using home_test::HomeWindow;
using home_test::settle;
using home_test::tournament;

// Delivers the event synchronously, so the widget has handled it on return. `buttons` is what is
// still held after the event, which is why a release passes NoButton while press and move pass the
// left button.
void sendListEvent(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Drags a card left from 10 pixels inside its right edge, in several moves as a hand would. With a
// row 400 wide the moves reach 20, 60 and so on up to 300 pixels, and the release comes at 400 * 3
// / 4 = 300. The tests rely on this distance being enough to bring up the delete dialog.
void swipeTournament(PaintedRowList* list, int row) {
  const QRect r = list->rowRect(row);
  const QPoint start(r.right() - 10, r.center().y());
  sendListEvent(list, QEvent::MouseButtonPress, start, Qt::LeftButton);
  for (int dx = 20; dx <= r.width() * 3 / 4; dx += 40)
    sendListEvent(list, QEvent::MouseMove, start - QPoint(dx, 0), Qt::LeftButton);
  sendListEvent(list, QEvent::MouseButtonRelease, start - QPoint(r.width() * 3 / 4, 0), Qt::NoButton);
  settle();
}

// Takes the click position from the card painter's own button geometry, so it follows the layout
// instead of fixed pixels. The row must offer at least one button, and the first one has to be the
// delete button.
void clickDelete(PaintedRowList* list, int row) {
  const QRect r = list->rowRect(row);
  const QList<RowButton> b = TournamentListCardPainter(true).buttons(row, r);
  QTest::mouseClick(list, Qt::LeftButton, {}, b[0].rect.center());
  settle();
}

// Keeps the order of the list, so comparing the result checks the order as well as the content.
QStringList tournamentIds(const std::vector<Tournament>& list) {
  QStringList out;
  for (const Tournament& t : list) out << t.id;
  return out;
}

// Opens the discipline's list of `w`'s store, without teams.
RouteFuture<std::any> listOf(HomeWindow& w, bool isDm) {
  if (isDm) return TournamentsListScreen::open(w.stores.dm->gameStore(), DisciplineTeams(std::vector<DmTeam>{}), w.deps());
  return TournamentsListScreen::open(w.stores.classic->gameStore(), DisciplineTeams(std::vector<Team>{}), w.deps());
}

Game inTournament(Game g, const QString& id) {
  g.tournamentId = id;
  return g;
}

// Holds one window and the future of the list opened in it. `future` is declared after `w` and is
// therefore destroyed first, while the window still exists.
class TournamentsList : public ::testing::Test {
 protected:
  // Shows the home screen, then puts the list on top of it. The result is null when the current
  // page is not a tournaments list. A second call replaces the earlier future, so the earlier page
  // should be closed by then.
  TournamentsListScreen* open(bool isDm = false) {
    w.open();
    future = std::make_unique<RouteFuture<std::any>>(listOf(w, isDm));
    settle();
    return qobject_cast<TournamentsListScreen*>(w.currentPage());
  }
  HomeWindow w;
  std::unique_ptr<RouteFuture<std::any>> future;
};

TEST_F(TournamentsList, ClassicCardsShowInitialsPlaceAndTrackedTeamInStoreOrder) {
  Tournament lower = tournament("t1", "winter cup", QStringLiteral("Sochi"));
  lower.trackedTeamName = QStringLiteral("Ice");
  Tournament emptyTracked = tournament("t2", "🏆 Open", QString());
  emptyTracked.trackedTeamName = QString();
  w.stores.classic->tournaments().add(lower);
  w.stores.classic->tournaments().add(emptyTracked);
  w.stores.classic->tournaments().add(tournament("t3", ""));
  // Animations are on just while the page opens, so that the list is built with its entry step.
  // They are switched off before the ASSERT below, because a failing ASSERT leaves the test and
  // would otherwise keep them on for later tests.
  motion::setAnimationsEnabled(true);
  TournamentsListScreen* page = open();
  motion::setAnimationsEnabled(false);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title(), QStringLiteral("Tournaments"));
  EXPECT_EQ(tournamentIds(page->tournaments()), (QStringList{"t1", "t2", "t3"}));
  const auto& rows = page->rows();
  // The initial is upper-cased, so "winter cup" gives W. The emoji has to stay whole although it
  // takes two UTF-16 units, and an empty name falls back to T.
  EXPECT_EQ(rows[0].initial, QStringLiteral("W"));
  EXPECT_EQ(rows[0].line, QStringLiteral("Sochi • 01.02.2026"));
  EXPECT_EQ(rows[0].tracked, QStringLiteral("My team: Ice"));
  EXPECT_EQ(rows[1].initial, QStringLiteral("🏆"));
  // Without a place the line is the date alone, with no leading bullet. The empty tracked team
  // likewise leaves no "My team" text.
  EXPECT_EQ(rows[1].line, QStringLiteral("01.02.2026"));
  EXPECT_TRUE(rows[1].tracked.isEmpty());
  EXPECT_EQ(rows[2].initial, QStringLiteral("T"));
  EXPECT_EQ(page->list()->style().entryStep, TournamentsListScreen::kEntryStep);
  EXPECT_EQ(page->list()->entryDelay(2), std::chrono::milliseconds(100));
}

TEST_F(TournamentsList, MixedDoublesChipsLeaveOutAnEmptyPlaceAndKeepAnEmptyTrackedTeam) {
  Tournament t = tournament("d1", "Cup", QString());
  t.trackedTeamName = QString();
  w.stores.dm->tournaments().add(t);
  w.stores.dm->tournaments().add(tournament("d2", "Open", QStringLiteral("Sochi")));
  motion::setAnimationsEnabled(true);
  TournamentsListScreen* page = open(true);
  motion::setAnimationsEnabled(false);
  EXPECT_EQ(page->title(), QStringLiteral("Mixed Doubles Tournaments"));
  const auto& rows = page->rows();
  // d1 has an empty place, which leaves the date and the tracked team. That team's name is empty
  // and its chip still appears without text, whereas a classic card drops it.
  ASSERT_EQ(rows[0].chips.size(), 2u);
  EXPECT_EQ(rows[0].chips[0].icon, QStringLiteral("calendar_today"));
  EXPECT_EQ(rows[0].chips[1].icon, QStringLiteral("shield"));
  EXPECT_TRUE(rows[0].chips[1].text.isEmpty());
  EXPECT_TRUE(rows[0].chips[1].primary);
  ASSERT_EQ(rows[1].chips.size(), 2u);
  EXPECT_EQ(rows[1].chips[0].text, QStringLiteral("Sochi"));
  // The cards of the two disciplines are staggered differently: index 1 waits 60 ms here, while
  // index 2 waits 100 ms in the classic list.
  EXPECT_EQ(page->list()->entryDelay(1), std::chrono::milliseconds(60));
}

TEST_F(TournamentsList, EmptyListsShowTheirEmptyState) {
  for (bool dm : {false, true}) {
    TournamentsListScreen* page = open(dm);
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(page->emptyState()->isVisible()) << dm;
    // Closes the list before the next round opens the other discipline in the same window.
    w.root().navigator().maybePop();
    settle();
  }
}

TEST_F(TournamentsList, ASwipeAndCancelBringsTheCardBack) {
  w.stores.classic->tournaments().add(tournament("t1", "Cup"));
  TournamentsListScreen* page = open();
  // The swipe by itself deletes nothing, it just raises the question. After Cancel the offset must
  // be back at 0, or the card would stay pushed aside while its entry still exists.
  swipeTournament(page->list(), 0);
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Cancel")));
  EXPECT_EQ(tournamentIds(page->tournaments()), QStringList{"t1"});
  EXPECT_EQ(page->list()->swipeOffset(0), 0);
  EXPECT_EQ(w.stores.classic->tournaments().load().size(), 1u);
}

// Leaving the dialog without an answer has to count as a refusal, so both the page and the store
// keep d1.
TEST_F(TournamentsList, TheMixedDoublesDialogClosedOutsideKeepsTheEntry) {
  w.stores.dm->tournaments().add(tournament("d1", "Cup"));
  TournamentsListScreen* page = open(true);
  clickDelete(page->list(), 0);
  ASSERT_TRUE(w.root().navigator().maybePop());  // Esc on the dialog
  settle();
  EXPECT_EQ(tournamentIds(page->tournaments()), QStringList{"d1"});
  EXPECT_EQ(w.stores.dm->tournaments().load().size(), 1u);
}

TEST_F(TournamentsList, DeletingRemovesTheGamesOfThatDisciplineOnly) {
  w.stores.dm->tournaments().add(tournament("d1", "Cup"));
  w.stores.dm->tournaments().add(tournament("d2", "Other"));
  // Deleting d1 must take m1 with it and spare two games: m2, which belongs to d2, and c1, which
  // carries the id d1 but lives in the classic store. Tournament ids are therefore matched within
  // one store.
  w.stores.dm->gameStore().addGame(inTournament(game("m1", "A", "B"), "d1"));
  w.stores.dm->gameStore().addGame(inTournament(game("m2", "C", "D"), "d2"));
  w.stores.classic->gameStore().addGame(inTournament(game("c1", "E", "F"), "d1"));  // the same id in the other store
  TournamentsListScreen* page = open(true);
  clickDelete(page->list(), 0);
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  EXPECT_EQ(tournamentIds(page->tournaments()), QStringList{"d2"});
  EXPECT_EQ(tournamentIds(w.stores.dm->tournaments().load()), QStringList{"d2"});
  const std::vector<Game> dmGames = w.stores.dm->games().load();
  ASSERT_EQ(dmGames.size(), 1u);
  EXPECT_EQ(dmGames[0].id, QStringLiteral("m2"));
  EXPECT_EQ(w.stores.classic->games().load().size(), 1u);

  // The mixed-doubles saved games list no longer shows the deleted game.
  auto games = GamesListScreen::open({}, w.stores.dm->gameStore(), w.deps());
  settle();
  auto* list = qobject_cast<GamesListScreen*>(w.currentPage());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->games().size(), 1u);
  EXPECT_EQ(list->games()[0].id, QStringLiteral("m2"));
}

TEST_F(TournamentsList, ASwipeConfirmedDeletesAndAFailingDeleteTellsAndReadsAgain) {
  w.stores.classic->tournaments().add(tournament("t1", "Cup"));
  w.stores.classic->tournaments().add(tournament("t2", "Open"));
  w.stores.classic->gameStore().addGame(inTournament(game("g1", "A", "B"), "t1"));
  w.stores.classic->gameStore().addGame(inTournament(game("g2", "A", "B"), "t2"));
  TournamentsListScreen* page = open();
  swipeTournament(page->list(), 0);
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  EXPECT_EQ(tournamentIds(page->tournaments()), QStringList{"t2"});
  EXPECT_EQ(tournamentIds(w.stores.classic->tournaments().load()), QStringList{"t2"});

  // Writes are broken after the first deletion has gone through, so just the second one fails.
  // Game g2 belongs to t2, which makes that deletion need a write to the games.
  w.stores.breakGamesWrites();
  swipeTournament(page->list(), 0);
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  settle();
  // Just the fixed start of the message is compared, since the error text follows it.
  EXPECT_TRUE(w.snackMessage().startsWith(QStringLiteral("Could not delete: "))) << w.snackMessage().toStdString();
  // Compared with a fresh load instead of a fixed list: what matters after a failure is that the
  // page agrees with the store, whichever entries that leaves.
  EXPECT_EQ(tournamentIds(page->tournaments()), tournamentIds(w.stores.classic->tournaments().load()));
}

TEST_F(TournamentsList, ACardOpenedBeforeAnyGamesWereReadHandsNoneAndReloadsOnClose) {
  w.stores.classic->tournaments().add(tournament("t1", "Cup"));
  std::vector<OpenTournamentRequest> opened;
  // The stub finishes at once, so to the list the tournament page has already closed again when
  // the click has settled.
  w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
    opened.push_back(r);
    co_return;
  };
  // A fresh store over the same folder has read no games in this run.
  home_test::Stores& stores = w.stores;
  // The saved tournament survives because the new store uses the same folder, while the games
  // cache starts empty, as the ASSERT below confirms. The swap has to come before the list opens,
  // since the list is given a reference to the store's game store.
  stores.classic = std::make_unique<LocalStorage>(GameDiscipline::classic, 
      DataPaths(stores.dir.path(), stores.dir.filePath(QStringLiteral("prefs.json")))
          .withTempRoot(stores.dir.filePath(QStringLiteral("tmp"))),
      stores.preferences);
  ASSERT_FALSE(stores.classic->games().cached());
  // Goes straight to the list, without the home screen that the fixture's open() would show first.
  future = std::make_unique<RouteFuture<std::any>>(listOf(w, false));
  settle();
  auto* page = qobject_cast<TournamentsListScreen*>(w.currentPage());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->tournaments().size(), 1u);
  // Added behind the open page's back. The page still holds one tournament, so a count of 2 after
  // the click proves that it has read the store again.
  stores.classic->tournaments().add(tournament("t2", "Later"));
  QTest::mouseClick(page->list(), Qt::LeftButton, {}, page->list()->rowRect(0).center());
  settle();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].tournament.id, QStringLiteral("t1"));
  // The games must be unset, which tells "not read yet" apart from a list that was read.
  EXPECT_FALSE(opened[0].games);
  EXPECT_EQ(page->tournaments().size(), 2u);  // read again after the page closed
}

// Each discipline's list opens a tournament with the roster it was given, and refuses a roster of
// the other discipline than its store's.
TEST(TournamentsListRoster, OpensWithItsRosterAndRefusesTheOtherDisciplines) {
  for (const bool isDm : {false, true}) {
    SCOPED_TRACE(isDm ? "mixed doubles" : "classic");
    HomeWindow w;
    // The cast gives both branches of the conditional the same type, so that one reference can
    // stand for either store.
    GameStore& store = isDm ? static_cast<GameStore&>(w.stores.dm->gameStore()) : w.stores.classic->gameStore();
    store.addTournament(tournament("t1", "Cup"));
    std::vector<OpenTournamentRequest> opened;
    w.openTournament = [&](OpenTournamentRequest r) -> QCoro::Task<> {
      opened.push_back(r);
      co_return;
    };
    const DmTeam pair{.storedId = QStringLiteral("p1"),
                      .name = QStringLiteral("Pair"),
                      .lead = {.firstName = QStringLiteral("Anna"), .lastName = QStringLiteral("Rossi")},
                      .second = {.firstName = QStringLiteral("Marco"), .lastName = QStringLiteral("Verdi")}};
    DisciplineTeams roster = isDm ? DisciplineTeams(std::vector<DmTeam>{pair})
                                   : DisciplineTeams(std::vector<Team>{home_test::team(QStringLiteral("Ice"))});
    // This roster is empty and still has to be refused, so the check goes by the kind of roster
    // and not by its entries. The constructor is called directly, without opening a page.
    const DisciplineTeams other = isDm ? DisciplineTeams(std::vector<Team>{}) : DisciplineTeams(std::vector<DmTeam>{});
    EXPECT_THROW(TournamentsListScreen(store, other, w.deps()), std::logic_error);

    w.open();
    // The roster is moved into the page, so the checks below read it back from the recorded
    // request.
    RouteFuture<std::any> closed = TournamentsListScreen::open(store, std::move(roster), w.deps());
    settle();
    auto* page = qobject_cast<TournamentsListScreen*>(w.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->isDm(), isDm);
    EXPECT_EQ(w.currentRouteName(),
              QString::fromLatin1(isDm ? TournamentsListScreen::kDmRoute : TournamentsListScreen::kRoute));
    QTest::mouseClick(page->list(), Qt::LeftButton, {}, page->list()->rowRect(0).center() - QPoint(60, 0));
    settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].discipline.isMixedDoubles(), isDm);
    // The request offers accessors for both kinds of roster. The one for the other discipline must
    // come back empty, so a mix-up shows in the counts before a name is read.
    ASSERT_EQ(opened[0].roster.classicTeams().size(), isDm ? 0u : 1u);
    ASSERT_EQ(opened[0].roster.pairs().size(), isDm ? 1u : 0u);
    EXPECT_EQ(isDm ? opened[0].roster.pairs()[0].name : opened[0].roster.classicTeams()[0].name, isDm ? "Pair" : "Ice");
  }
}

}  // namespace
}  // namespace brumora
