// A game's deletion, a tournament's with its games and an import from the home tab and the lists
// while their work runs: the window answers, shows the work's progress and refuses another
// start; at the end the right game or tournament is gone, or the file's records are in, as the
// message says. The store is held at a step by the test, never timed.
#include "screens/home/games_list_screen.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_widgets.h"
#include "screens/home/tournaments_list_screen.h"

#include "home_test_support.h"
#include "storage/import_result.h"
#include "storage/local_storage.h"
#include "storage/long_store_work.h"
#include "support/forwarding_game_store.h"
#include "widgets/painted_row_list.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <coroutine>
#include <utility>

namespace brumora {
namespace {

using home_test::game;
using home_test::HomeWindow;
using home_test::settle;
using home_test::shot;
using home_test::stone;
using home_test::Stores;
using home_test::tournament;

// Where a test holds a long change: the work waits here until the test lets it go.
class LongChangeGate {
 public:
  // Counts the arrival as soon as it is called, before the caller suspends, so reached() already
  // includes work that still waits here. Once the gate is open, await_ready() is true and later
  // arrivals pass without stopping.
  auto passed() {
    struct Awaiter {
      LongChangeGate& gate;
      [[nodiscard]] bool await_ready() const noexcept { return gate._open; }
      // There is room for one waiter only: a second coroutine suspending here would overwrite the
      // first one's handle, and open() would then resume the later one alone. The tests check that
      // reached() is 1 before they open a gate.
      void await_suspend(std::coroutine_handle<> waiting) { gate._waiting = waiting; }
      void await_resume() const noexcept {}
    };
    ++_reached;
    return Awaiter{*this};
  }
  // Resumes the waiting work inside this call, so it runs on the caller's stack up to its next
  // suspension. The flag is set first, so that work coming back to the gate does not stop again,
  // and the handle is taken out before the resume, so a second open() cannot resume the same frame
  // twice. With nobody waiting, just the flag changes.
  void open() {
    _open = true;
    if (auto waiting = std::exchange(_waiting, {})) waiting.resume();
  }
  [[nodiscard]] int reached() const { return _reached; }

 private:
  bool _open = false;
  int _reached = 0;
  std::coroutine_handle<> _waiting;
};

// The device store whose deletions wait at the gate before their work starts.
class HeldDeletions : public testing::ForwardingGameStore {
 public:
  // Keeps references and owns neither, so the inner store and the gate must outlive this store and
  // the tasks it has started.
  HeldDeletions(GameStore& inner, LongChangeGate& gate) : ForwardingGameStore(inner), _inner(inner), _gate(gate) {}
  // The work is a static coroutine given pointers and its own copy of the id. Its frame therefore
  // needs neither this object nor the caller's string while it waits at the gate.
  [[nodiscard]] QCoro::Task<> deleteGameInBackground(QString gameId) override {
    return held(&_inner, &_gate, std::move(gameId));
  }
  [[nodiscard]] QCoro::Task<> deleteTournamentWithGamesInBackground(QString tournamentId) override {
    return heldTournament(&_inner, &_gate, std::move(tournamentId));
  }

 private:
  static QCoro::Task<> heldTournament(GameStore* inner, LongChangeGate* gate, QString tournamentId) {
    co_await gate->passed();
    // The inner deletion is called only after the gate, so until open() the wrapped store still
    // holds the tournament, its games and their deliveries.
    QCoro::Task<> deleting = inner->deleteTournamentWithGamesInBackground(std::move(tournamentId));
    co_await std::move(deleting);
  }
  // The same wait as for a tournament, ahead of the deletion of a single game.
  static QCoro::Task<> held(GameStore* inner, LongChangeGate* gate, QString gameId) {
    co_await gate->passed();
    QCoro::Task<> deleting = inner->deleteGameInBackground(std::move(gameId));
    co_await std::move(deleting);
  }
  GameStore& _inner;
  LongChangeGate& _gate;
};

// Stands in for the window's import work: the file's bytes are moved into the frame and reach the
// classic store only once the gate opens. The mixed-doubles store is passed along to the same
// import call, so both stores must live until the task ends.
QCoro::Task<ImportResult> heldImport(LocalStorage* classic, LocalStorage* dm, LongChangeGate* gate, QByteArray bytes) {
  co_await gate->passed();
  QCoro::Task<ImportResult> importing = classic->importAllDataFromJsonInBackground(std::move(bytes), dm);
  co_return co_await std::move(importing);
}

// Delivers the event straight to the widget before returning, without the window system. `buttons`
// is what is held down after the event: the left button for a press or a move, none for the
// release.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Drags the row from its right part towards the left, past the dismiss distance.
void swipeToDelete(PaintedRowList* list, int row) {
  const QRect r = list->rowRect(row);
  const QPoint start(r.right() - 10, r.center().y());
  sendMouse(list, QEvent::MouseButtonPress, start, Qt::LeftButton);
  // Moves in steps of 40 up to three quarters of the row's width. A row 400 wide gets moves at 20,
  // 60, 100 and so on to 300, and the release below is at 300 too; at 380 the last move is at 260
  // and the release at 285.
  for (int dx = 20; dx <= r.width() * 3 / 4; dx += 40) {
    sendMouse(list, QEvent::MouseMove, start - QPoint(dx, 0), Qt::LeftButton);
  }
  sendMouse(list, QEvent::MouseButtonRelease, start - QPoint(r.width() * 3 / 4, 0), Qt::NoButton);
  settle();
}

// Keeps the order of the list, so comparing two results checks the games' order as well as which
// ones are there.
QStringList longChangeIds(const std::vector<Game>& games) {
  QStringList out;
  for (const Game& g : games) out << g.id;
  return out;
}

// Triggers the action by the value in its data, without opening the menu and whatever the
// interface language. A value that no action carries does nothing and reports nothing.
void chooseDataAction(HomeScreen* home, const char* value) {
  for (QAction* a : home->dataMenu()->actions()) {
    if (a->data().toString() == QLatin1String(value)) a->trigger();
  }
}

// Whether the window's thread runs its events: a queued call is made.
bool windowRunsItsEvents() {
  bool ran = false;
  // A zero timer fires only when the thread gets back to its event loop, so work that blocked the
  // thread would leave `ran` false and the wait would fail.
  QTimer::singleShot(0, [&ran] { ran = true; });
  return test::waitUntil([&ran] { return ran; });
}

class HomeLongChanges : public ::testing::Test {
 protected:
  // Stores three games with three deliveries each, a shot and a stone position per delivery: nine
  // of both. The counts in the tests follow from this: 9 - 3 = 6 after one game is deleted, 9 + 2
  // = 11 after the import.
  void SetUp() override {
    for (const char* id : {"g1", "g2", "g3"}) {
      w.stores.classic->gameStore().addGame(game(id, QStringLiteral("Red ") + id, QStringLiteral("Yellow ") + id));
      for (int n = 1; n <= 3; ++n) {
        w.stores.classic->gameStore().recordDelivery(shot(id, 1, n), {stone(id, 1, n)});
      }
    }
    // The held store has to be in place before open(), since the screen works with the store it is
    // given there. The tests read w.stores.classic directly, past the wrapper, and so compare what
    // is stored with what is shown.
    heldStore = std::make_unique<HeldDeletions>(w.stores.classic->gameStore(), deleteGate);
    w.stores.classicGames = heldStore.get();
    w.importHook = [this](QByteArray bytes) {
      return heldImport(w.stores.classic.get(), w.stores.dm.get(), &importGate, std::move(bytes));
    };
    home = w.open();
  }
  // The delete button is found as a rectangle within the row, the first one the tiles report, and
  // the click goes to the list at its centre. `row` must be a row now shown: after a deletion the
  // later games move up by one.
  void clickDelete(int row) {
    PaintedRowList* list = home->gameList();
    const QRect del = home->gameTiles().buttons(row, list->rowRect(row))[0].rect;
    QTest::mouseClick(list, Qt::LeftButton, {}, del.center());
    settle();
  }

  // Declared before the window, which goes first: its screens hold the held store until then.
  LongChangeGate deleteGate;
  LongChangeGate importGate;
  std::unique_ptr<HeldDeletions> heldStore;
  HomeWindow w;
  HomeScreen* home = nullptr;
};

TEST_F(HomeLongChanges, ADeletionShowsProgressRefusesAnotherStartAndDeletesTheRightGame) {
  const QStringList shown = longChangeIds(home->games());
  ASSERT_EQ(shown.size(), 3);
  // The middle one of three, so taking the neighbour on either side by mistake would show in the
  // ids compared at the end.
  const QString doomed = shown[1];
  test::HeldLongChange holding;
  clickDelete(1);
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  // The work has started and is parked at the gate. Everything checked from here to open() sees
  // this one state, with the inner store's deletion not yet called.
  ASSERT_EQ(deleteGate.reached(), 1);
  // At once off the list, still stored while the work runs; the window answers meanwhile.
  EXPECT_FALSE(longChangeIds(home->games()).contains(doomed));
  EXPECT_EQ(home->games().size(), 2u);
  EXPECT_EQ(w.stores.classic->games().load().size(), 3u);
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Deleting the game..."));
  EXPECT_TRUE(windowRunsItsEvents());
  // Another deletion and an import are refused before they ask anything.
  clickDelete(0);
  // No dialog was put over the home page. Once the work is over, the same click at the end of the
  // test leads to deleteGameDialog.
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("home"));
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Wait until the deletion or import under way has finished"));
  chooseDataAction(home, "import");
  settle();
  // An import that goes ahead leaves one entry here, as the import test shows, so an empty list
  // means this one was turned away before asking for a file.
  EXPECT_TRUE(w.dialogs.asked.empty());
  EXPECT_EQ(deleteGate.reached(), 1);

  deleteGate.open();
  // open() runs the work only to its next suspension, and the inner deletion may finish later. The
  // stored records are compared once no long work is left, and settle() then lets the screen catch
  // up.
  ASSERT_TRUE(test::waitUntil([] { return !LongStoreWork::busy(); }));
  settle();
  // The expected ids are the first list without the deleted game, in the same order, for the store
  // and the screen alike.
  QStringList kept = shown;
  kept.removeAll(doomed);
  EXPECT_EQ(longChangeIds(w.stores.classic->games().load()), kept);
  EXPECT_EQ(longChangeIds(home->games()), kept);
  for (const ShotRecord& s : w.stores.classic->deliveries().loadShots(true)) EXPECT_NE(s.gameId, doomed);
  EXPECT_EQ(w.stores.classic->deliveries().loadShots(true).size(), 6u);
  EXPECT_EQ(w.stores.classic->deliveries().loadStonePositions(true).size(), 6u);
  // Besides removing the records, the deletion must leave the game's id among the recorded
  // deletions.
  EXPECT_TRUE(w.stores.classic->deletions().getTombstoneDeletedGameIds().contains(doomed));
  // Free again: the next deletion asks.
  clickDelete(0);
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("deleteGameDialog"));
}

TEST_F(HomeLongChanges, AnImportShowsProgressRefusesAnotherStartAndTellsWhatCameIn) {
  // A separate set of stores supplies the file. Its game "n1" is not among g1 to g3, so it comes
  // in as a new game with two shots, which are the numbers in the closing message.
  Stores source;
  source.classic->gameStore().addGame(game("n1", "North", "South"));
  source.classic->gameStore().recordDelivery(shot("n1", 1, 1), {stone("n1", 1, 1)});
  source.classic->gameStore().recordDelivery(shot("n1", 1, 2), {stone("n1", 1, 2)});
  w.pick(home_test::exportText(*source.classic));
  test::HeldLongChange holding;
  chooseDataAction(home, "import");
  settle();
  ASSERT_EQ(importGate.reached(), 1);
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Importing..."));
  EXPECT_TRUE(windowRunsItsEvents());
  EXPECT_EQ(w.stores.classic->games().load().size(), 3u);
  // A second import and a deletion are refused meanwhile.
  chooseDataAction(home, "import");
  settle();
  // Still the single entry of the first import: the refused one added none.
  EXPECT_EQ(w.dialogs.asked.size(), 1u);
  clickDelete(0);
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("home"));
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Wait until the deletion or import under way has finished"));
  EXPECT_EQ(importGate.reached(), 1);

  importGate.open();
  ASSERT_TRUE(test::waitUntil([] { return !LongStoreWork::busy(); }));
  settle();
  EXPECT_EQ(w.snackMessages().last(), QStringLiteral("Imported: 0 teams, 1 game, 2 shots, 0 tournaments"));
  EXPECT_EQ(home->games().size(), 4u);
  EXPECT_EQ(w.stores.classic->games().load().size(), 4u);
  EXPECT_EQ(w.stores.classic->deliveries().loadShots(true).size(), 11u);
  EXPECT_EQ(w.stores.classic->deliveries().loadStonePositions(true).size(), 11u);
}

// The saved games list deletes through the same long change, and refuses while one runs.
TEST_F(HomeLongChanges, TheSavedGamesListDeletesTheRightGameAndRefusesMeanwhile) {
  // The list is opened on the held store itself, so its deletions wait at the same gate as those
  // from the home tab.
  RouteFuture<std::any> closed = GamesListScreen::open({}, *heldStore, w.deps());
  settle();
  auto* screen = qobject_cast<GamesListScreen*>(w.currentPage());
  ASSERT_NE(screen, nullptr);
  const QStringList shown = longChangeIds(screen->games());
  ASSERT_EQ(shown.size(), 3);
  test::HeldLongChange holding;
  swipeToDelete(screen->list(), 0);
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  ASSERT_EQ(deleteGate.reached(), 1);
  EXPECT_EQ(longChangeIds(screen->games()), shown.mid(1));
  EXPECT_EQ(w.stores.classic->games().load().size(), 3u);
  EXPECT_TRUE(windowRunsItsEvents());
  // Row 0 is now the second of the three original games, as the first has already left the list.
  // The swipe is therefore made on a game that could be deleted, and only the running work stands
  // in its way.
  swipeToDelete(screen->list(), 0);
  EXPECT_NE(w.currentRouteName(), QStringLiteral("confirmDialog"));
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Wait until the deletion or import under way has finished"));

  deleteGate.open();
  ASSERT_TRUE(test::waitUntil([] { return !LongStoreWork::busy(); }));
  settle();
  EXPECT_EQ(longChangeIds(w.stores.classic->games().load()), shown.mid(1));
  EXPECT_EQ(longChangeIds(screen->games()), shown.mid(1));
  EXPECT_EQ(w.stores.classic->deliveries().loadShots(true).size(), 6u);
}

QStringList longChangeTournamentIds(const std::vector<Tournament>& tournaments) {
  QStringList out;
  for (const Tournament& t : tournaments) out << t.id;
  return out;
}

// Two tournaments of recorded games and a game of none.
class HomeTournamentLongChanges : public ::testing::Test {
 protected:
  // "t1" has the games a1 and a2, "t2" has b1, and s1 belongs to none. Four games with three
  // deliveries each make 12 shots, so 6 remain without "t1" and 9 without "t2". The games of "t1"
  // are not added one after the other, so b1 lies between them.
  void SetUp() override {
    GameStore& store = w.stores.classic->gameStore();
    store.addTournament(tournament(QStringLiteral("t1"), QStringLiteral("Autumn Cup")));
    store.addTournament(tournament(QStringLiteral("t2"), QStringLiteral("Winter Cup")));
    for (const auto& [id, of] : {std::pair<const char*, const char*>{"a1", "t1"}, {"b1", "t2"}, {"a2", "t1"}, {"s1", nullptr}}) {
      Game g = game(id, QStringLiteral("Red ") + id, QStringLiteral("Yellow ") + id);
      // For s1 the pointer is null and the game keeps the tournament id it was made with.
      if (of != nullptr) g.tournamentId = QString::fromLatin1(of);
      store.addGame(g);
      for (int n = 1; n <= 3; ++n) store.recordDelivery(shot(id, 1, n), {stone(id, 1, n)});
    }
    heldStore = std::make_unique<HeldDeletions>(store, deleteGate);
    w.stores.classicGames = heldStore.get();
    home = w.open();
  }
  // Finds the card by the tournament's id, relying on cards and tournaments having the same order;
  // the size check guards that pairing. A failed ASSERT_ leaves only this helper, and the calling
  // test goes on to its own checks.
  void clickClose(const QString& tournamentId) {
    const int at = static_cast<int>(longChangeTournamentIds(home->tournaments()).indexOf(tournamentId));
    ASSERT_GE(at, 0);
    ASSERT_EQ(home->tournamentCards().size(), static_cast<qsizetype>(home->tournaments().size()));
    QTest::mouseClick(static_cast<TournamentCard*>(home->tournamentCards()[at])->closeButton(), Qt::LeftButton);
    settle();
  }
  // The store holds the tournament "t2" with its game and the game of none; "t1" and its games
  // are gone with their deliveries, their deletions recorded.
  void expectOnlyTheFirstTournamentGone() {
    LocalStorage& stored = *w.stores.classic;
    EXPECT_EQ(longChangeTournamentIds(stored.tournaments().load(true)), QStringList{QStringLiteral("t2")});
    EXPECT_EQ(longChangeIds(stored.games().load(true)), (QStringList{QStringLiteral("b1"), QStringLiteral("s1")}));
    const std::vector<ShotRecord> shots = stored.deliveries().loadShots(true);
    EXPECT_EQ(shots.size(), 6u);
    for (const ShotRecord& s : shots) EXPECT_TRUE(s.gameId == u"b1" || s.gameId == u"s1") << s.gameId.toStdString();
    EXPECT_EQ(stored.deliveries().loadStonePositions(true).size(), 6u);
    const QStringList deleted = stored.deletions().getTombstoneDeletedGameIds();
    EXPECT_TRUE(deleted.contains(QStringLiteral("a1")) && deleted.contains(QStringLiteral("a2")));
    // Together with the two ids found above, a size of two means exactly a1 and a2, in whichever
    // order they were recorded.
    EXPECT_EQ(deleted.size(), 2);
    EXPECT_EQ(stored.deletions().getTombstoneDeletedTournamentIds(), QStringList{QStringLiteral("t1")});
  }

  // Declared before the window, which goes first: its screens hold the held store until then.
  LongChangeGate deleteGate;
  std::unique_ptr<HeldDeletions> heldStore;
  HomeWindow w;
  HomeScreen* home = nullptr;
};

TEST_F(HomeTournamentLongChanges, TheStripsDeletionShowsProgressRefusesAnotherStartAndDeletesTheRightTournament) {
  ASSERT_EQ(home->tournaments().size(), 2u);
  test::HeldLongChange holding;
  clickClose(QStringLiteral("t1"));
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  ASSERT_EQ(deleteGate.reached(), 1);
  // At once off the strip, still stored while the work runs; the window answers meanwhile.
  EXPECT_EQ(longChangeTournamentIds(home->tournaments()), QStringList{QStringLiteral("t2")});
  EXPECT_EQ(w.stores.classic->tournaments().load().size(), 2u);
  EXPECT_EQ(w.stores.classic->games().load().size(), 4u);
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Deleting the tournament..."));
  EXPECT_TRUE(windowRunsItsEvents());
  // Another tournament's deletion and an import are refused before they ask anything.
  clickClose(QStringLiteral("t2"));
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("home"));
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Wait until the deletion or import under way has finished"));
  chooseDataAction(home, "import");
  settle();
  EXPECT_TRUE(w.dialogs.asked.empty());
  EXPECT_EQ(deleteGate.reached(), 1);

  deleteGate.open();
  ASSERT_TRUE(test::waitUntil([] { return !LongStoreWork::busy(); }));
  settle();
  expectOnlyTheFirstTournamentGone();
  EXPECT_EQ(longChangeTournamentIds(home->tournaments()), QStringList{QStringLiteral("t2")});
  EXPECT_EQ(w.snackMessages().last(), QStringLiteral("Tournament deleted"));
  // Free again: the next deletion asks.
  clickClose(QStringLiteral("t2"));
  EXPECT_NE(w.currentRouteName(), QStringLiteral("home"));
}

// The tournaments list deletes through the same long change, and refuses while one runs.
TEST_F(HomeTournamentLongChanges, TheTournamentsListDeletesTheRightTournamentAndRefusesMeanwhile) {
  RouteFuture<std::any> closed =
      TournamentsListScreen::open(*heldStore, DisciplineTeams(std::vector<Team>{}), w.deps());
  settle();
  auto* screen = qobject_cast<TournamentsListScreen*>(w.currentPage());
  ASSERT_NE(screen, nullptr);
  const QStringList shown = longChangeTournamentIds(screen->tournaments());
  ASSERT_EQ(shown.size(), 2);
  // The list's order is not assumed: whichever tournament stands first is deleted, and the end of
  // the test has the expected records for either case.
  const QString doomed = shown[0];
  test::HeldLongChange holding;
  swipeToDelete(screen->list(), 0);
  ASSERT_TRUE(w.answerDialog(QStringLiteral("Delete")));
  ASSERT_EQ(deleteGate.reached(), 1);
  EXPECT_EQ(longChangeTournamentIds(screen->tournaments()), shown.mid(1));
  EXPECT_EQ(w.stores.classic->tournaments().load().size(), 2u);
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Deleting the tournament..."));
  EXPECT_TRUE(windowRunsItsEvents());
  swipeToDelete(screen->list(), 0);
  EXPECT_NE(w.currentRouteName(), QStringLiteral("confirmDialog"));
  EXPECT_EQ(w.snackMessage(), QStringLiteral("Wait until the deletion or import under way has finished"));
  // The refused swipe must also leave its row in place, although the drag went past the dismiss
  // distance.
  EXPECT_EQ(longChangeTournamentIds(screen->tournaments()), shown.mid(1));

  deleteGate.open();
  ASSERT_TRUE(test::waitUntil([] { return !LongStoreWork::busy(); }));
  settle();
  EXPECT_EQ(longChangeTournamentIds(screen->tournaments()), shown.mid(1));
  if (doomed == u"t1") {
    expectOnlyTheFirstTournamentGone();
  } else {
    // With "t2" deleted, its only game b1 goes too. The three games left have three shots each,
    // which makes 9.
    EXPECT_EQ(longChangeTournamentIds(w.stores.classic->tournaments().load(true)), QStringList{QStringLiteral("t1")});
    EXPECT_EQ(longChangeIds(w.stores.classic->games().load(true)),
              (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("s1")}));
    EXPECT_EQ(w.stores.classic->deliveries().loadShots(true).size(), 9u);
  }
}

}  // namespace
}  // namespace brumora
