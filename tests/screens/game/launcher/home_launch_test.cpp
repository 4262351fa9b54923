// Recording from the Home tab through the real shell: New game (teams picked on the new game
// sheet), one delivery, back, and the game reopened from the saved games where it was left; a new
// tournament opened and a game started and recorded in it.

#include "launcher_fixture.h"

#include "screens/home/new_game/dm_guard_dialog.h"
#include "screens/home/new_game/new_game_modal.h"
#include "screens/home/new_game/team_picker_sheet.h"
#include "screens/home/new_tournament_modal.h"
#include "screens/home/home_screen.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/tournament/tournament_screen.h"
#include "services/discipline_service.h"
#include "widgets/painted_row_list.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <stdexcept>
#include <chrono>

namespace brumora::testing {
namespace {

// Plays the user's path from the Home tab of a real MainShell down to the stores. The tests push a
// shell, start a game from Home or from a new tournament, record a delivery on the live screen and
// go back, then compare what the pages list with what was stored. The fixture's two stores sit
// behind both the shell and the launcher, and a DisciplineService selects which discipline Home
// works with, so it is switched before the shell is pushed. The function here is the failing pair
// loader used by the last test.
QCoro::Task<std::vector<DmTeam>> unreadablePairs() {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  throw std::runtime_error("pairs unreadable");
}

// Builds a small classic team from its name: "Comets" gives the id t-Comets and the players Ann
// Comets and Bo Comets.
Team roster(const QString& name) {
  return {.id = QStringLiteral("t-") + name,
          .name = name,
          .players = {{.firstName = QStringLiteral("Ann"), .lastName = name},
                      {.firstName = QStringLiteral("Bo"), .lastName = name}}};
}

// Both disciplines get teams of the same two names, Comets and Falcons, so one set of helpers can
// fill the sheet for either and isDm is the only switch.
class HomeLaunchTest : public LauncherFixture {
 protected:
  // The base set-up goes first, since the preferences and both stores used here belong to the
  // fixture.
  void SetUp() override {
    LauncherFixture::SetUp();
    discipline = std::make_unique<DisciplineService>(prefs);
    // A new game needs two teams of its discipline.
    classic->teams().save({roster(QStringLiteral("Comets")), roster(QStringLiteral("Falcons"))});
    dm->teams().save({pair(QStringLiteral("Comets"), QStringLiteral("Anna Rossi"), QStringLiteral("Marco Verdi")),
                   pair(QStringLiteral("Falcons"), QStringLiteral("Eva Neri"), QStringLiteral("Luca Bianchi"))});
  }
  // The service goes last: the shell holds a bare pointer to it, so a shell still alive during the
  // base tear-down must find it valid.
  void TearDown() override {
    LauncherFixture::TearDown();
    discipline.reset();
  }

  MainShell* pushShell(GameLauncherEnv launcher) {
    // The launcher's own navigator and snack bars are cleared so that launches from the shell use
    // those the shell is given below.
    launcher.navigator = nullptr;  // the shell's own
    launcher.snackBars = nullptr;
    // Both loaders answer inside the call and read the store each time, so teams saved after the
    // shell was built are still found.
    MainShellDeps deps{.loadClassicTeams = [this](auto done) { done(classic->teams().loadClassic()); },
                       .loadDmTeams = [this](auto done) { done(dm->teams().loadDm()); },
                       .discipline = discipline.get(),
                       .clock = &clock,
                       .snackBars = &root->snackBars(),
                       .navigator = &root->navigator(),
                       .home = {.disciplines = Discipline::both(borrowedStore(classic->gameStore()), borrowedStore(dm->gameStore()))},
                       .launcher = std::move(launcher)};
    auto* shell = new MainShell(std::move(deps));
    (void)root->navigator().push(std::make_unique<PageRoute>(shell, QStringLiteral("shell")));
    settle();
    return shell;
  }
  // The usual shell; the overload above exists for a test that needs to change the launcher first.
  MainShell* pushShell() { return pushShell(launcherServices()); }

  [[nodiscard]] static HomeScreen* homeOf(MainShell* shell) {
    // Gives null if the tab holds some other widget, so callers check the result before using it.
    return qobject_cast<HomeScreen*>(shell->tabBody()->tab(MainShellTabs::home));
  }

  // An ASSERT that fails in a helper ends the helper alone and the calling test runs on, which is
  // why the steps after a helper check their own pages again.
  void clickRow(HomeScreen* home, int row) {
    PaintedRowList* list = home->gameList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->rowCount(), row);
    // Rows are painted by the list and are not widgets, so the click goes to the list itself, at
    // the centre of the row's rectangle.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(row).center());
    settle();
  }

  template <class T>
  [[nodiscard]] T* topChild() const {
    // A sheet may be the top page itself or sit somewhere inside it, so the page is tried first
    // and its children after that. With no route at all the answer is null.
    if (auto* view = topAs<T>()) return view;
    return top() ? topPage()->findChild<T*>() : nullptr;
  }

  // Sides count from 1. The name box opens the team picker, and the tile is found by team name, so
  // the order of the tiles does not matter.
  void pick(int side, const QString& name) {
    auto* sheet = topChild<NewGameModal>();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->nameBox(side), Qt::LeftButton);
    settle();
    auto* picker = topChild<TeamPickerSheet>();
    ASSERT_NE(picker, nullptr);
    for (TeamPickerTile* tile : picker->tiles()) {
      if (tile->team().name != name) continue;
      QTest::mouseClick(tile, Qt::LeftButton);
      settle();
      // Returns right after the click, since choosing a team may close the picker and the loop
      // must not go on over its tiles.
      return;
    }
    FAIL() << "no tile " << name.toStdString();
  }

  // On the open new game sheet: Comets against Falcons, Start; in mixed doubles the guard as offered.
  void fillTheSheet(bool isDm) {
    auto* sheet = topChild<NewGameModal>();
    ASSERT_NE(sheet, nullptr);
    pick(1, QStringLiteral("Comets"));
    pick(2, QStringLiteral("Falcons"));
    click(sheet->nextButton());
    // The sheet has to reach its second step before Start is pressed; a missing team would show up
    // here and not as a puzzling failure later.
    ASSERT_EQ(sheet->model().step(), 2);
    click(sheet->startButton());
    if (isDm) {
      // Mixed doubles asks for the guard placement before the game starts. Confirming without a
      // choice accepts the one offered, stored as index 3.
      auto* guard = topChild<DmGuardSelectionDialog>();
      ASSERT_NE(guard, nullptr);
      click(guard->confirmButton());
    }
  }

  void startNewGame(HomeScreen* home, bool isDm) {
    click(home->newGameButton());
    fillTheSheet(isDm);
  }

  // New game, one delivery dragged and recorded, back; then the game reopens at shot 2.
  void recordsAndReopens(bool isDm) {
    MainShell* shell = pushShell();
    HomeScreen* home = homeOf(shell);
    ASSERT_NE(home, nullptr);
    // Waiting for the loaded, empty list first means that a game seen later can only be the one
    // started here.
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return home->emptyGamesCard() != nullptr && home->games().empty(); }));
    startNewGame(home, isDm);

    ASSERT_NE(openedLive(), nullptr);
    EXPECT_EQ(dmScreen != nullptr, isDm);
    EXPECT_EQ(screen->params().discipline.rules().shotsPerEnd, isDm ? 10 : 16);
    // The number of ends was not touched on the sheet, so 8 is what it offers by default.
    EXPECT_EQ(screen->params().game.ends, 8);
    const std::vector<Game> stored = isDm ? dm->games().load() : classic->games().load();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].redTeamName, QStringLiteral("Comets"));
    EXPECT_EQ(stored[0].yellowTeamName, QStringLiteral("Falcons"));
    EXPECT_EQ(stored[0].status, GameStatus::ongoing);
    EXPECT_FALSE(stored[0].tournamentId);
    // Both branches are spelled as optionals so that the classic case compares with an empty
    // value: a classic game has no guard placement.
    EXPECT_EQ(stored[0].dmGuardPlacementIndex, isDm ? std::optional<std::int64_t>(3) : std::nullopt);
    // The store of the other discipline must stay empty.
    EXPECT_TRUE((isDm ? classic->games().load() : dm->games().load()).empty());
    // Home lists the stored game before its live page has closed.
    EXPECT_TRUE(::brumora::test::waitUntil([&] { return home->games().size() == 1; }));

    recordAnyDelivery();
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return !screen->isRecording(); }));
    // The live screen moves on once delivery 1 is stored, so the next one is number 2.
    EXPECT_EQ(screen->state().currentShotNumber, 2);
    leaveLive();
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return top()->name() == u"shell"; }));

    // Listed again once the page has closed.
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return home->games().size() == 1 && home->gameList()->rowCount() == 1; }));
    EXPECT_EQ(home->games()[0].redTeamName, QStringLiteral("Comets"));
    clickRow(home, 0);
    ASSERT_NE(openedLive(), nullptr);
    // The screen is a new one, so end 1, delivery 2 and the single shot must have been restored
    // from the store.
    EXPECT_EQ(screen->state().currentEnd, 1);
    EXPECT_EQ(screen->state().currentShotNumber, 2);
    EXPECT_EQ(screen->shots().size(), 1u);
  }

  // Home, New tournament (its team from the picker), its page; a game started there, one
  // delivery recorded, back: the tournament lists the game.
  // build/tests/screens/game/launcher/tournament_game_*.png
  void tournamentGame(bool isDm) {
    MainShell* shell = pushShell();
    HomeScreen* home = homeOf(shell);
    ASSERT_NE(home, nullptr);

    QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
    settle();
    auto* sheet = topChild<NewTournamentModal>();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Winter Cup"));
    QTest::mouseClick(sheet->teamBox(), Qt::LeftButton, {}, QPoint(30, 20));
    settle();
    auto* picker = topChild<TeamPickerSheet>();
    ASSERT_NE(picker, nullptr);
    // The picker lists the two teams saved in SetUp, with Comets first, which is why the tracked
    // team is expected to be Comets.
    ASSERT_EQ(picker->tiles().size(), 2);
    QTest::mouseClick(picker->tiles()[0], Qt::LeftButton);
    settle();
    click(sheet->createButton());

    auto* page = qobject_cast<TournamentScreen*>(topPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->isDm(), isDm);
    EXPECT_EQ(page->title(), QStringLiteral("Winter Cup"));
    EXPECT_EQ(page->tournament().trackedTeamName, QStringLiteral("Comets"));
    // The empty list counts only after loading has ended; before that it would prove nothing.
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return !page->isLoading(); }));
    EXPECT_TRUE(page->games().empty());

    click(page->newGameButton());
    fillTheSheet(isDm);
    ASSERT_NE(openedLive(), nullptr);
    EXPECT_EQ(dmScreen != nullptr, isDm);
    const std::vector<Game> stored = isDm ? dm->games().load() : classic->games().load();
    ASSERT_EQ(stored.size(), 1u);
    // A game started from the tournament page carries that tournament's id, whereas one started
    // from Home has none.
    EXPECT_EQ(stored[0].tournamentId, std::optional(page->tournament().id));
    recordAnyDelivery();
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return !screen->isRecording(); }));
    EXPECT_EQ(screen->state().currentShotNumber, 2);
    leaveLive();
    // The live page must uncover the same tournament page, which then refreshes its own list.
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return topPage() == page; }));

    ASSERT_TRUE(::brumora::test::waitUntil([&] { return page->games().size() == 1 && page->gameRows().size() == 1; }));
    EXPECT_EQ(page->games()[0].id, stored[0].id);
    // The image is saved next to the test program under a name for each discipline, so the two
    // tests do not overwrite each other's picture.
    EXPECT_TRUE(root->grab().save(QCoreApplication::applicationDirPath() +
                                  (isDm ? QStringLiteral("/tournament_game_dm.png")
                                        : QStringLiteral("/tournament_game_classic.png"))));
    click(page->backButton());
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return top()->name() == u"shell"; }));
    EXPECT_EQ(home->tournamentCards().size(), 1);
  }

  // Owned by the test and lent to the shell as a bare pointer.
  std::unique_ptr<DisciplineService> discipline;
};

TEST_F(HomeLaunchTest, ClassicGameRecordedFromHomeReopensAtTheNextShot) { recordsAndReopens(false); }

TEST_F(HomeLaunchTest, MixedDoublesGameRecordedFromHomeReopensAtTheNextShot) {
  // Switched before the shell exists, so Home opens on mixed doubles from the start.
  discipline->switchTo(GameDiscipline::doubleMixed);
  recordsAndReopens(true);
}

TEST_F(HomeLaunchTest, ClassicGameStartedInANewTournamentIsListedThere) { tournamentGame(false); }

TEST_F(HomeLaunchTest, MixedDoublesGameStartedInANewTournamentIsListedThere) {
  discipline->switchTo(GameDiscipline::doubleMixed);
  tournamentGame(true);
}

TEST_F(HomeLaunchTest, LeavingTheSheetStoresNothing) {
  MainShell* shell = pushShell();
  HomeScreen* home = homeOf(shell);
  click(home->newGameButton());
  auto* sheet = topChild<NewGameModal>();
  ASSERT_NE(sheet, nullptr);
  // One team is picked first, so the sheet is left half filled and not untouched.
  pick(1, QStringLiteral("Comets"));
  QTest::keyClick(sheet, Qt::Key_Escape);
  settle();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return top()->name() == u"shell"; }));
  EXPECT_TRUE(classic->games().load().empty());
}

// Unreadable pairs: a snack bar, no page, and the list opens again.
TEST_F(HomeLaunchTest, FailingPairLoadIsShownAndTheListStaysUsable) {
  // Stored before the shell is pushed, so the game is on the first list that Home loads.
  dm->gameStore().addGame(dmGame(QStringLiteral("d"), QStringLiteral("Pair A"), QStringLiteral("Pair B")));
  discipline->switchTo(GameDiscipline::doubleMixed);
  GameLauncherEnv launcher = launcherServices();
  launcher.loadDmTeams = unreadablePairs;
  MainShell* shell = pushShell(std::move(launcher));
  HomeScreen* home = homeOf(shell);
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return home->gameList() != nullptr && home->gameList()->rowCount() == 1; }));
  // The second attempt shows that a failed launch does not leave the list blocked.
  for (int attempt = 0; attempt < 2; ++attempt) {
    clickRow(home, 0);
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return root->snackBars().isShowingSnackBar(); }));
    EXPECT_TRUE(snack().contains(QStringLiteral("pairs unreadable")));
    EXPECT_EQ(top()->name(), QStringLiteral("shell"));
    // Hidden before the next attempt; otherwise the wait for a snack bar would be met by this one.
    root->snackBars().hideCurrentSnackBar();
    settle();
  }
}

}  // namespace
}  // namespace brumora::testing
