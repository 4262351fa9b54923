/*
 * Exercises the statistics menu: which page an item opens, what inputs the page receives and how
 * the menu returns. The base fixture writes two games to a folder and loads them, and most tests
 * open a menu on the first game and tap its items by index. A second fixture opens the menu over a
 * live store on the same folder and checks that writes reach the next module opened. Posted work
 * needs test::settle() before a result is read, and a page must be left with back() before the
 * menu is tapped again. The remaining tests cover the notice, the tutorial hooks, the keyboard and
 * a change of language.
 */
#include "screens/stats/coach/coach_analytics_screen.h"
#include "screens/stats/core/module_figures.h"
#include "screens/stats/stats_difficulty_screen.h"
#include "screens/stats/stats_screen.h"
#include "screens/stats/stats_turn_screen.h"
#include "screens/stats/tournament_stats_screen.h"
#include "stats/shot_index.h"
#include "stats/shot_table.h"
#include "storage/game_store.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_help_button.h"
#include "ui/snack_bar.h"

#include "stats_screens_support.h"

#include <QSignalSpy>

namespace brumora {
namespace {

using test::GameFixture;
using test::StatsDataFolder;
using test::StatsWindow;

// Members are destroyed in reverse order: the window first, then the store, then the preferences
// the store was given, and the data folder last. Keep that order when adding members.
class StatsMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    GameFixture g("g1", "Red Lions", "Comets");
    // These calls give g1 4 + 2 = 6 deliveries, and g2 gets 2 below. The tests count on 6 for a
    // menu of g1 and on 8 for the whole tournament.
    g.end(1, 1, 4).end(2, 1, 2);
    GameFixture other("g2", "Red Lions", "Bears");
    other.end(1, 1, 2);
    folder.writeTeams({test::team("Red Lions", {test::player("Ann", "Lee", 1)})})
        .write(g)
        .write(other);
    // Loading comes after all the writes, since data is a snapshot and does not follow the folder.
    data = folder.load();
  }

  StatsDataFolder folder;
  StatsDataFolder::Loaded data;
  // The store screens follow when a test makes one: it goes after the window, as an application's
  // stores outlive its window.
  MemoryPreferenceStore prefs;
  std::shared_ptr<LocalStorage> store;
  StatsWindow window;
};

// The item is the position in the menu. The title is the full English text, because the window
// starts in English.
struct ModuleCase {
  const char* name;
  int item;
  const char* route;
  QString title;
};
void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

// Uses WithParamInterface and not TestWithParam, because StatsMenuTest already derives from
// testing::Test and a second copy of that base would be ambiguous.
class StatsMenuModuleTest : public StatsMenuTest,
                            public ::testing::WithParamInterface<ModuleCase> {};

// The pointer leads into the page itself, so it must not be used after the page is closed. The
// result is null for a null page and for the coach screen, whose inputs have another type.
const StatsModuleInputs* moduleInputsOf(QWidget* page) {
  if (auto* p = qobject_cast<StatsScreen*>(page)) return &p->inputs();
  if (auto* p = qobject_cast<StatsDifficultyScreen*>(page)) return &p->inputs();
  if (auto* p = qobject_cast<StatsTurnScreen*>(page)) return &p->inputs();
  return nullptr;
}

TEST_P(StatsMenuModuleTest, OpensItsModuleWithTitleAndInputsAndComesBack) {
  const ModuleCase& c = GetParam();
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(data, "g1"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "Statistics");
  // Asks for a plain QWidget so that one test body serves all four page types. The casts below
  // find out which one was opened.
  auto* page = window.tap<QWidget>(menu, c.item);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(window.currentRouteName(), c.route);
  if (auto* statsPage = qobject_cast<StatsPage*>(page)) {
    EXPECT_EQ(statsPage->title(), c.title);
  } else if (auto* coach = qobject_cast<CoachAnalyticsScreen*>(page)) {
    EXPECT_EQ(coach->title(), c.title);
  }
  if (const StatsModuleInputs* inputs = moduleInputsOf(page)) {
    // Six shots and one game show that g2, though present in the folder, was left out of a menu
    // opened for g1.
    EXPECT_EQ(inputs->shots.size(), 6u);
    EXPECT_EQ(inputs->games.size(), 1u);
    EXPECT_EQ(inputs->teams.size(), 1u);
    EXPECT_EQ(inputs->redTeamName, "Red Lions");
    EXPECT_EQ(inputs->yellowTeamName, "Comets");
  } else {
    auto* coach = qobject_cast<CoachAnalyticsScreen*>(page);
    ASSERT_NE(coach, nullptr);
    // No tracked name is set here, so the coach screen takes the red team of the game.
    EXPECT_EQ(coach->inputs().coachTeamName, "Red Lions");
    EXPECT_EQ(coach->inputs().shots.size(), 6u);
    EXPECT_FALSE(coach->inputs().endScores.has_value());
  }
  window.back();
  // Compares addresses: the menu is kept under the module and is not built anew on return.
  EXPECT_EQ(window.currentPage(), menu);
}

INSTANTIATE_TEST_SUITE_P(
    Items, StatsMenuModuleTest,
    ::testing::Values(
        ModuleCase{"game", 0, "stats/game", "Game stats Red Lions vs Comets"},
        ModuleCase{"difficulty", 1, "stats/difficulty", "Difficulty stats Red Lions vs Comets"},
        ModuleCase{"turn", 2, "stats/turn", "Turn stats Red Lions vs Comets"},
        ModuleCase{"coach", 3, "stats/coach", "Coach analytics"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatsMenuTest, ModulesShareOneTableOfTheMenusShots) {
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(data, "g1"));
  // Holding the first table keeps it alive after its page is closed. Its address therefore cannot
  // be reused by a new table, which makes the pointer comparison below meaningful.
  std::shared_ptr<const ShotTable> first;
  // Item 0 comes twice, so the table must survive not just a change of module but also a second
  // visit to the same one.
  for (int item : {0, 1, 2, 0}) {
    const StatsModuleInputs* inputs = moduleInputsOf(window.tap<QWidget>(menu, item));
    ASSERT_NE(inputs, nullptr) << item;
    ASSERT_NE(inputs->shotTable, nullptr) << item;
    // Pointer equality would also hold for a table of the wrong shots, so the content is checked
    // against the page's own list.
    EXPECT_TRUE(inputs->shotTable->describes(inputs->shots));
    if (!first) first = inputs->shotTable;
    EXPECT_EQ(inputs->shotTable, first) << item;
    window.back();
  }
  auto* coach = window.tap<CoachAnalyticsScreen>(menu, 3);
  ASSERT_NE(coach, nullptr);
  EXPECT_EQ(coach->inputs().shotTable, first);
}

// A menu opened over a store follows its writes: a delivery recorded elsewhere while the menu is
// open is in what the next module shows; a write to another game leaves the menu as it was; a
// write of the whole list (a synchronisation, an import) is read again too.
class StatsMenuFollowsStoreTest : public StatsMenuTest {
 protected:
  // The base SetUp() has to run first: it writes the games into the folder on which the store is
  // then opened.
  void SetUp() override {
    StatsMenuTest::SetUp();
    store = std::make_shared<LocalStorage>(GameDiscipline::classic, DataPaths(folder.path()), prefs);
  }

  // The source holds a shared_ptr that points at the game store but shares ownership of the whole
  // LocalStorage, so the storage lives as long as the menu needs it. Returns null when the current
  // page is not a menu.
  StatsMenuScreen* openFollowing(StatsMenuInputs inputs) {
    (void)StatsMenuScreen::open(window.root().navigator(), std::move(inputs), window.root().snackBars(),
                                {}, StatsMenuSource{.store = std::shared_ptr<GameStore>(store, &store->gameStore())});
    test::settle();
    return qobject_cast<StatsMenuScreen*>(window.currentPage());
  }

  // Compares the full displayed name exactly. Used both to find an added player and to show that a
  // removed one is gone.
  static bool hasRowOf(const StatsScreen& screen, const QString& name) {
    return std::any_of(screen.figures().rows.begin(), screen.figures().rows.end(),
                       [&](const PlayerGameStatsRow& row) { return row.playerName == name; });
  }
};

TEST_F(StatsMenuFollowsStoreTest, AWriteWhileTheMenuIsOpenShowsInTheNextModule) {
  StatsMenuScreen* menu = openFollowing(test::liveGameInputs(data, "g1"));
  ASSERT_NE(menu, nullptr);
  // Made after the menu has opened and settled, so signals from the opening itself are not
  // counted.
  QSignalSpy reread(menu, &StatsMenuScreen::inputsChanged);
  EXPECT_EQ(menu->inputs().shots.size(), 6u);

  // A write to g2 must neither signal nor change the six shots. Settling first gives an unwanted
  // update the time to arrive.
  store->deliveries().addShot(test::shot("g2", {.end = 2, .shot = 1, .name = "Other Game", .percent = 50}));
  test::settle();
  EXPECT_EQ(reread.count(), 0);
  EXPECT_EQ(menu->inputs().shots.size(), 6u);

  // The seventh shot of g1. Its player is in no roster, yet must get a row from the delivery
  // alone.
  store->deliveries().addShot(test::shot("g1", {.end = 3, .shot = 1, .name = "Zed Zane", .percent = 75}));
  test::settle();
  EXPECT_EQ(reread.count(), 1);
  ASSERT_EQ(menu->inputs().shots.size(), 7u);
  auto* page = window.tap<StatsScreen>(menu, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->inputs().shots.size(), 7u);
  EXPECT_TRUE(hasRowOf(*page, "Zed Zane"));
  ASSERT_NE(page->inputs().shotTable, nullptr);
  // Compares contents with a table built afresh, so a table left from before the write would fail
  // here.
  EXPECT_TRUE(*page->inputs().shotTable == ShotTable(page->inputs().shots));
  window.back();

  // The whole list written anew, without the first delivery of g1.
  std::vector<ShotRecord> all = store->deliveries().loadShots();
  // Takes out the one delivery added above by its player name, which brings g1 back from 7 shots
  // to 6. The shot added to g2 stays in the list.
  std::erase_if(all, [](const ShotRecord& s) { return s.gameId == "g1" && s.playerName == "Zed Zane"; });
  store->deliveries().saveShots(std::move(all));
  test::settle();
  // Replacing the whole list counts as a single change for the menu, so the count goes from 1 to
  // 2.
  EXPECT_EQ(reread.count(), 2);
  EXPECT_EQ(menu->inputs().shots.size(), 6u);
  // The module is opened again because the earlier page was closed. The variable is reused and no
  // longer points at the old one.
  page = window.tap<StatsScreen>(menu, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(hasRowOf(*page, "Zed Zane"));
}

// A game renamed in the store (a synchronisation, an import) while its menu is open: the next
// modules name its side, and are titled, as the store does now.
TEST_F(StatsMenuFollowsStoreTest, ARenameReachesTheTitleTheSidesAndTheCoachTeam) {
  StatsMenuScreen* menu = openFollowing(test::liveGameInputs(data, "g1"));
  ASSERT_NE(menu, nullptr);
  // A copy with the same id, so updateGame() replaces the stored game and the loaded data keeps
  // the old name.
  Game renamed = data.game("g1");
  renamed.redTeamName = "Lions";
  store->gameStore().updateGame(renamed);
  test::settle();
  EXPECT_EQ(menu->inputs().redTeamName, "Lions");
  EXPECT_EQ(menu->inputs().yellowTeamName, "Comets");
  // The title is put together again from the new names and is not the text the menu was opened
  // with.
  EXPECT_EQ(menu->inputs().title, "Lions vs Comets");
  EXPECT_TRUE(menu->inputs().gameScoresById.empty()) << "none were given";

  auto* game = window.tap<StatsScreen>(menu, 0);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->title(), "Game stats Lions vs Comets");
  EXPECT_EQ(game->inputs().redTeamName, "Lions");
  // The saved roster still bears the name Red Lions. The red rows must be filled all the same,
  // since the deliveries belong to a side of the game.
  EXPECT_FALSE(game->figures().body.redRows.isEmpty());
  window.back();
  auto* coach = window.tap<CoachAnalyticsScreen>(menu, 3);
  ASSERT_NE(coach, nullptr);
  EXPECT_EQ(coach->inputs().coachTeamName, "Lions");
}

// The table the modules get is put together from the store's index once the index has read the
// list, and equals one made from the records.
TEST_F(StatsMenuFollowsStoreTest, ModulesGetTheTableOfTheStoresIndex) {
  // The index is fetched and settled before the menu opens, so the menu starts on a list already
  // read. Holding the pointer keeps the index alive for the second wait after the write.
  const std::shared_ptr<ShotIndex> index = ShotIndex::of(store->gameStore());
  ASSERT_NE(index, nullptr);
  (void)index->settled();
  StatsMenuScreen* menu = openFollowing(test::liveGameInputs(data, "g1"));
  // A yellow delivery this time, which takes g1 from 6 shots to 7 and adds a player without a
  // roster entry.
  store->deliveries().addShot(test::shot("g1", {.end = 3, .shot = 2, .team = "yellow", .name = "Yan Yu", .percent = 25}));
  test::settle();
  (void)index->settled();
  auto* page = window.tap<StatsTurnScreen>(menu, 2);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->inputs().shotTable, nullptr);
  EXPECT_EQ(page->inputs().shots.size(), 7u);
  EXPECT_TRUE(*page->inputs().shotTable == ShotTable(page->inputs().shots));
  // The rows were made with the table, off the window's thread, and are the module's own rows.
  ASSERT_NE(page->inputs().rows, nullptr);
  // Works on a copy, so the page keeps its rows and table. With both removed, moduleStatsRows()
  // has to compute from the records, which gives an independent result to compare with.
  StatsModuleInputs without = page->inputs();
  without.rows.reset();
  without.shotTable.reset();
  const QList<PlayerGameStatsRow> own = moduleStatsRows(without);
  // Must be fatal, as the loop reads the page's rows at the positions of the rows computed here.
  // The same holds for the shot lists inside the loop.
  ASSERT_EQ(page->inputs().rows->size(), own.size());
  for (qsizetype r = 0; r < own.size(); ++r) {
    const PlayerGameStatsRow& made = (*page->inputs().rows)[r];
    EXPECT_EQ(made.playerName, own[r].playerName);
    EXPECT_EQ(made.teamName, own[r].teamName);
    EXPECT_EQ(made.playerNumber, own[r].playerNumber);
    // The averages must match exactly and not within a tolerance, so both ways have to arrive at
    // the same numbers.
    EXPECT_EQ(made.overallAvg, own[r].overallAvg);
    EXPECT_EQ(made.drawAvg, own[r].drawAvg);
    ASSERT_EQ(made.shots.size(), own[r].shots.size());
    for (std::size_t k = 0; k < own[r].shots.size(); ++k) {
      // The shots in a row are pointers, and the two sets of rows need not point at the same
      // records. End and shot numbers are compared instead, which also checks the order.
      EXPECT_EQ(made.shots[k]->shotNumber, own[r].shots[k]->shotNumber);
      EXPECT_EQ(made.shots[k]->endNumber, own[r].shots[k]->endNumber);
    }
  }
}

// A name of two spaces counts as no tracked team when item 0 chooses its screen, so the single
// game opens. The coach screen receives the same name untrimmed and does not fall back to the red
// team.
TEST_F(StatsMenuTest, BlankTrackedNameOpensGameStatsYetCoachGetsIt) {
  StatsMenuInputs inputs = test::liveGameInputs(data, "g1");
  inputs.trackedTeamName = "  ";
  StatsMenuScreen* menu = window.openMenu(inputs);
  EXPECT_NE(window.tap<StatsScreen>(menu, 0), nullptr);
  window.back();
  auto* coach = window.tap<CoachAnalyticsScreen>(menu, 3);
  ASSERT_NE(coach, nullptr);
  EXPECT_EQ(coach->inputs().coachTeamName, "  ");
}

TEST_F(StatsMenuTest, TrackedTeamOpensTournamentStatsWithItsInputs) {
  // The red and yellow names are left out on purpose of the check further down: a tournament has
  // no single pair of sides, and the fields stay empty.
  const StatsMenuInputs inputs{.shots = data.shots,
                               .teams = data.teams,
                               .games = data.games,
                               .title = "Spring Cup",
                               .trackedTeamName = "Red Lions",
                               .blankTransfersHammer = true,
                               .trackedTeamOnly = true,
                               .tournamentShots = data.shots,
                               .gameScoresById = {{"g1", {.red = 3, .yellow = 2}}}};
  StatsMenuScreen* menu = window.openMenu(inputs);
  auto* tournament = window.tap<TournamentStatsScreen>(menu, 0);
  ASSERT_NE(tournament, nullptr);
  EXPECT_EQ(window.currentRouteName(), "stats/tournament");
  EXPECT_EQ(tournament->title(), "Game stats Spring Cup");
  EXPECT_EQ(tournament->inputs().trackedTeamName, "Red Lions");
  EXPECT_EQ(tournament->inputs().games.size(), 2u);
  ASSERT_TRUE(tournament->inputs().tournamentShots.has_value());
  // All the deliveries of both games, 6 + 2 = 8.
  EXPECT_EQ(tournament->inputs().tournamentShots->size(), 8u);
  EXPECT_EQ(tournament->inputs().gameScoresById.at("g1"), (GameScoreTotals{3, 2}));
  window.back();
  // Difficulty and turn statistics get the empty names as they are.
  auto* difficulty = window.tap<StatsDifficultyScreen>(menu, 1);
  ASSERT_NE(difficulty, nullptr);
  EXPECT_EQ(difficulty->inputs().redTeamName, "");
  EXPECT_EQ(difficulty->inputs().games.size(), 2u);
  window.back();
  auto* coach = window.tap<CoachAnalyticsScreen>(menu, 3);
  ASSERT_NE(coach, nullptr);
  EXPECT_TRUE(coach->inputs().blankTransfersHammer);
  EXPECT_TRUE(coach->inputs().trackedTeamOnly);
}

TEST_F(StatsMenuTest, PaceOfPlayShowsTheNoticeForTwoSecondsOnEveryTapAndStays) {
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(data, "g1"));
  SnackBarLayer& snacks = window.root().snackBars();
  EXPECT_EQ(menu->items()[4]->title(), "Pace of play");
  EXPECT_EQ(menu->items()[4]->subtitle(), "Coming soon");
  // The item opens no page, so the result of tap() is not used and the type argument has no
  // bearing on the test.
  window.tap<StatsPage>(menu, 4);
  EXPECT_EQ(window.currentPage(), menu);
  EXPECT_EQ(window.currentRouteName(), "stats");
  EXPECT_EQ(snacks.currentMessage(), "Module will be added later");
  // The window's clock is moved by hand, so the limit can be tested to the millisecond: the notice
  // is still up at 1999 and gone at 2000.
  window.clock().advance(std::chrono::milliseconds(1999));
  EXPECT_TRUE(snacks.isShowingSnackBar());
  window.clock().advance(std::chrono::milliseconds(1));
  test::settle();
  EXPECT_FALSE(snacks.isShowingSnackBar());

  // The first tap shows its notice at once and the second one waits behind it, which leaves one in
  // the queue.
  window.tap<StatsPage>(menu, 4);
  window.tap<StatsPage>(menu, 4);
  EXPECT_TRUE(snacks.isShowingSnackBar());
  EXPECT_EQ(snacks.queuedCount(), 1);
  EXPECT_EQ(window.currentPage(), menu);
}

TEST_F(StatsMenuTest, ReportsOpeningOnceAfterTheFirstFrame) {
  int opened = 0;
  // The lambda refers to a local variable, while the tutorial controller belongs to a window that
  // outlives the test body. The listener is therefore replaced with an empty one at the end.
  window.tutorial().setLessonListener([&opened](TutorialEvent e) {
    if (e == TutorialEvent::statsMenuOpened) ++opened;
  });
  StatsMenuInputs inputs = test::liveGameInputs(data, "g1");
  // Opens the menu directly so that the count can be read before events are processed. The report
  // must wait for the first frame.
  StatsMenuScreen::open(window.root().navigator(), std::move(inputs), window.root().snackBars());
  EXPECT_EQ(opened, 0);  // not before the frame
  test::settle();
  EXPECT_EQ(opened, 1);
  auto* menu = qobject_cast<StatsMenuScreen*>(window.currentPage());
  ASSERT_NE(menu, nullptr);
  // Going into a module and back shows the menu again, but this is not a new opening and the count
  // stays at 1.
  window.tap<StatsScreen>(menu, 0);
  window.back();
  test::settle();
  EXPECT_EQ(opened, 1);
  window.tutorial().setLessonListener({});
}

TEST_F(StatsMenuTest, RegistersTheFourModuleAnchors) {
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(data, "g1"));
  // The order matches the first four menu items. The fifth one, which opens no module, carries no
  // anchor.
  const TutorialAnchor anchors[] = {TutorialAnchor::statsModuleGame,
                                    TutorialAnchor::statsModuleDifficulty,
                                    TutorialAnchor::statsModuleTurn,
                                    TutorialAnchor::statsModuleCoach};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(menu->items()[i]->anchor(), anchors[i]);
    EXPECT_EQ(window.anchors().contextOf(anchors[i]), menu->items()[i]);
    EXPECT_TRUE(window.anchors().isPresent(anchors[i]));
  }
  EXPECT_FALSE(menu->items()[4]->anchor().has_value());
}

TEST_F(StatsMenuTest, EnterOpensTheFocusedModuleAndEscapeComesBack) {
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(data, "g1"));
  // The key goes to the item itself, so the test covers the keyboard path without a tap. Escape is
  // then sent to whichever page is on top.
  menu->items()[2]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(menu->items()[2], Qt::Key_Return);
  test::settle();
  EXPECT_EQ(window.currentRouteName(), "stats/turn");
  QTest::keyClick(window.currentPage(), Qt::Key_Escape);
  test::settle();
  EXPECT_EQ(window.currentPage(), menu);
}

TEST_F(StatsMenuTest, RetranslatesOnLanguageChange) {
  StatsMenuScreen* menu = window.openMenu(test::liveGameInputs(data, "g1"));
  EXPECT_FALSE(menu->helpButton()->isVisible());  // lessons are given in Russian only
  // The menu stays open during the change, and the same object must show the new texts.
  window.changeLanguage("ru");
  test::settle();
  EXPECT_EQ(menu->title(), QString::fromUtf8("Статистика"));
  EXPECT_EQ(menu->items()[0]->title(), QString::fromUtf8("Статистика игры"));
  // The item is read from the menu again after the change, so the anchor has to lead to the item
  // shown now and not to one from before.
  EXPECT_EQ(window.anchors().contextOf(TutorialAnchor::statsModuleGame),
            menu->items()[0]);
  EXPECT_TRUE(menu->helpButton()->isVisible());
  EXPECT_EQ(menu->helpButton()->lessonNumber(), 13);
}

}  // namespace
}  // namespace brumora
