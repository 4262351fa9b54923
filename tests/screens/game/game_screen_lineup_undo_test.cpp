// A classic lineup change and an undo back into the end before it, through the real screen over
// the real classic store, also with the game closed and read again by a fresh store in between.

#include "support/game_screen_fixture.h"

#include "storage/data_paths.h"
#include "storage/game_store.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/event_loop.h"

#include <QTemporaryDir>

namespace brumora::testing {
namespace {

Player undoReserve() { return Player{QStringLiteral("Ksenia"), QStringLiteral("Belova"), 5}; }

enum class ChangeMade { midEndOne, atShotOneOfEndTwo };

struct LineupUndoCase {
  const char* name;
  ChangeMade change;
  bool reopenBeforeUndo;
};

class LineupUndoFixture : public GameScreenFixture {
 protected:
  void SetUp() override {
    GameScreenFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    // Yellow delivers first: red's skip throws end 1's last delivery.
    game.hammerTeamColor = QStringLiteral("red");
    teams = classicTeams();
    teams[0].players << undoReserve();
    changed = teams[0].startingPlayers();
    changed[3] = undoReserve();
    store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    store->gameStore().addGame(game);
  }
  void TearDown() override {
    GameScreenFixture::TearDown();
    store.reset();
  }

  void openOver(LocalStorage& s) {
    GameScreenParams params;
    params.game = game;
    params.teams = teams;
    params.discipline = Discipline::over(borrowedStore(s.gameStore()));
    screen = GameScreen::push(root->navigator(), std::move(params), env());
    settle();
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(screen->isOpened()); }));
    waitForBoard();
  }
  void substitute() {
    dialogs.substitutionAnswers.push_back(ClassicLineups{
        {QStringLiteral("red"), changed}, {QStringLiteral("yellow"), teams[1].startingPlayers()}});
    click(screen->substitutionButton());
    settle();
  }
  [[nodiscard]] std::optional<ShotRecord> storedShot(LocalStorage& s, std::int64_t end,
                                                     std::int64_t shot) const {
    for (const ShotRecord& r : s.gameStore().loadShotsOfGames({game.id})) {
      if (r.endNumber == end && r.shotNumber == shot) return r;
    }
    return std::nullopt;
  }

  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  Game game = classicGame();
  std::vector<Team> teams;
  QList<Player> changed;
  std::unique_ptr<LocalStorage> store;
};

class LineupUndoTest : public LineupUndoFixture,
                       public ::testing::WithParamInterface<LineupUndoCase> {};

TEST_P(LineupUndoTest, TheDeliveryRecordedAgainIsNamedAfterItsEndsLineup) {
  const LineupUndoCase& c = GetParam();
  openOver(*store);
  for (int shot = 1; shot <= 16; ++shot) {
    if (shot == 5 && c.change == ChangeMade::midEndOne) substitute();
    waitForBoard();
    recordDelivery();
    settle();
  }
  ASSERT_EQ(screen->state().currentEnd, 2);
  ASSERT_EQ(storedShot(*store, 1, 16)->playerName, QStringLiteral("Orlova M."));
  if (c.change == ChangeMade::atShotOneOfEndTwo) substitute();
  ASSERT_EQ(screen->lineups().activeRed, changed);

  LocalStorage* reading = store.get();
  std::unique_ptr<LocalStorage> fresh;
  if (c.reopenBeforeUndo) {
    click(screen->backButton());
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return (root->navigator().currentRoute()->name()) == (QStringLiteral("home")); })) << "root->navigator().currentRoute()->name() == QStringLiteral(\"home\")";
    store.reset();
    fresh = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    reading = fresh.get();
    openOver(*fresh);
    ASSERT_EQ(screen->lineups().activeRed, changed);
  }

  click(screen->undoButton());
  settle();
  ASSERT_EQ(screen->state().currentEnd, 1);
  ASSERT_EQ(screen->state().currentShotNumber, 16);
  // End 1 was played by the first four.
  EXPECT_EQ(screen->lineups().activeRed, teams[0].startingPlayers());
  EXPECT_EQ(reading->gameStore().loadActiveLineups(game.id)->at(QStringLiteral("red")),
            teams[0].startingPlayers());
  waitForBoard();
  recordDelivery();
  settle();
  EXPECT_EQ(dialogs.shotRequests.back().playerName, QStringLiteral("Orlova M."));
  EXPECT_EQ(storedShot(*reading, 1, 16)->playerName, QStringLiteral("Orlova M."));

  // A change scheduled before the undone delivery waits for end 2 again and begins it, as before
  // the undo; one made after it on this screen went with it. Of a change made before the game
  // was opened here only the deliveries tell, and it waits for end 2 again.
  const bool madeAfterUndoneHere = c.change == ChangeMade::atShotOneOfEndTwo && !c.reopenBeforeUndo;
  const QList<Player> endTwo = madeAfterUndoneHere ? teams[0].startingPlayers() : changed;
  ASSERT_EQ(screen->state().currentEnd, 2);
  EXPECT_EQ(screen->lineups().activeRed, endTwo);
  EXPECT_EQ(reading->gameStore().loadActiveLineups(game.id)->at(QStringLiteral("red")), endTwo);
  EXPECT_EQ(screen->lineups().redSubstituted, !madeAfterUndoneHere);
}

// An undo gives back the lineups as they were before the undone delivery: a change scheduled
// after it goes with it, within its end and back across an end's start.
enum class UndoneAfter { scheduledMidEnd, appliedAtEndsStartThenScheduled };

struct ChangeGoesCase {
  const char* name;
  UndoneAfter what;
};

class ChangeGoesWithItsDeliveryTest : public LineupUndoFixture,
                                      public ::testing::WithParamInterface<ChangeGoesCase> {};

TEST_P(ChangeGoesWithItsDeliveryTest, TheNextEndBeginsWithTheLineupsBeforeIt) {
  const UndoneAfter what = GetParam().what;
  teams[1].players << Player{QStringLiteral("Alla"), QStringLiteral("Popova"), 5};
  openOver(*store);
  const auto play = [&](int shots) {
    for (int k = 0; k < shots; ++k) {
      waitForBoard();
      recordDelivery();
      settle();
    }
  };
  QList<Player> yellowChanged = teams[1].startingPlayers();
  std::swap(yellowChanged[0], yellowChanged[1]);
  if (what == UndoneAfter::scheduledMidEnd) {
    // Scheduled after end 1's fourth delivery, which is then undone.
    play(4);
    substitute();
    ASSERT_TRUE(screen->lineups().pendingRed.has_value());
    click(screen->undoButton());
    settle();
    ASSERT_EQ(screen->state().currentShotNumber, 4);
    EXPECT_FALSE(screen->lineups().hasPending());
    play(13);
  } else {
    // Red's change at end 2's start and yellow's scheduled in end 2: undone back into end 1.
    play(16);
    ASSERT_EQ(screen->state().currentEnd, 2);
    substitute();
    ASSERT_EQ(screen->lineups().activeRed, changed);
    play(3);
    dialogs.substitutionAnswers.push_back(ClassicLineups{{QStringLiteral("red"), changed},
                                                         {QStringLiteral("yellow"), yellowChanged}});
    click(screen->substitutionButton());
    settle();
    ASSERT_TRUE(screen->lineups().pendingYellow.has_value());
    for (int k = 0; k < 4; ++k) {
      click(screen->undoButton());
      settle();
    }
    ASSERT_EQ(screen->state().currentEnd, 1);
    ASSERT_EQ(screen->state().currentShotNumber, 16);
    EXPECT_FALSE(screen->lineups().hasPending());
    EXPECT_EQ(store->gameStore().loadActiveLineups(game.id)->at(QStringLiteral("red")),
              teams[0].startingPlayers());
    play(1);
  }
  ASSERT_EQ(screen->state().currentEnd, 2);
  EXPECT_EQ(screen->lineups().activeRed, teams[0].startingPlayers());
  EXPECT_EQ(screen->lineups().activeYellow, teams[1].startingPlayers());
  EXPECT_FALSE(screen->lineups().hasPending());
  EXPECT_FALSE(screen->lineups().redSubstituted);
  const std::optional<ClassicLineups> stored = store->gameStore().loadActiveLineups(game.id);
  if (stored) {
    EXPECT_EQ(stored->at(QStringLiteral("red")), teams[0].startingPlayers());
    EXPECT_EQ(stored->at(QStringLiteral("yellow")), teams[1].startingPlayers());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Undos, ChangeGoesWithItsDeliveryTest,
    ::testing::Values(ChangeGoesCase{"scheduledMidEnd", UndoneAfter::scheduledMidEnd},
                      ChangeGoesCase{"appliedAtEndsStartThenScheduled",
                                     UndoneAfter::appliedAtEndsStartThenScheduled}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Changes, LineupUndoTest,
    ::testing::Values(LineupUndoCase{"scheduledMidEndOne", ChangeMade::midEndOne, false},
                      LineupUndoCase{"madeAtShotOneOfEndTwo", ChangeMade::atShotOneOfEndTwo, false},
                      LineupUndoCase{"scheduledMidEndOneThenReopened", ChangeMade::midEndOne, true},
                      LineupUndoCase{"madeAtShotOneOfEndTwoThenReopened",
                                     ChangeMade::atShotOneOfEndTwo, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
