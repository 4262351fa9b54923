// The launcher over real stores in a temporary data folder: which page each game opens on, with
// which inputs, and when its task completes.

#include "launcher_fixture.h"

#include "models/discipline_teams.h"
#include "screens/game/widgets/game_info_bar.h"
#include "screens/match_summary/match_summary_screen.h"
#include "screens/match_summary/match_summary_sections.h"
#include "screens/review/review_screen.h"
#include "screens/stats/stats_menu_screen.h"
#include "storage/memory_game_store.h"
#include "support/event_loop.h"

#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotimer.h>

#include <stdexcept>
#include <chrono>

namespace brumora::testing {
namespace {

// Opens games through GameLauncher::open and checks the page that lands on top of the navigator. A
// test puts a game in a store, starts the launch, finds the live screen or the summary, acts on it
// and then leaves. The Launch record returned by start() carries the outcome: done turns true when
// the task ends, and error holds an exception if it failed. The fixture's screen and dmScreen are
// read after openedLive() has found the page. Recording, loading and closing finish on the event
// loop, so their results are awaited with waitUntil before they are checked.
class GameLauncherTest : public LauncherFixture {
 protected:
  // The page is left empty because these launches have no calling page whose closing matters; the
  // test that closes its caller builds its own context with a real one.
  [[nodiscard]] GameLaunchContext context(bool isDm) { return {.page = {}, .env = launcherEnv(isDm)}; }

  // The teams default to the classic ones even for a mixed-doubles game, so a mixed-doubles test
  // that finds the right pairs also shows that they did not come from this argument.
  std::shared_ptr<Launch> open(Game game, bool isDm, std::vector<Team> teams = classicTeams()) {
    return start(GameLauncher::open(context(isDm), std::move(game), {.teams = std::move(teams)}));
  }

  GameScreen* liveScreen() { return openedLive(); }
};

TEST_F(GameLauncherTest, OngoingClassicGameOpensLiveAndCompletesWhenThePageCloses) {
  classic->gameStore().addGame(classicGame());
  const auto launch = open(classicGame(), false);
  GameScreen* live = liveScreen();
  ASSERT_NE(live, nullptr);
  // Four players a side with two stones each make 4 x 2 x 2 = 16 deliveries in a classic end.
  EXPECT_EQ(live->params().discipline.rules().shotsPerEnd, 16);
  // In classic curling the side with the hammer keeps it after a blank end; mixed doubles passes
  // it to the other side, so this flag tells the two rule sets apart.
  EXPECT_FALSE(live->params().discipline.rules().blankTransfersHammer);
  EXPECT_FALSE(live->params().fromSummary);
  EXPECT_FALSE(live->params().isSandbox);
  ASSERT_EQ(live->params().teams.size(), 2u);
  EXPECT_EQ(live->params().teams[0].players.size(), 4);
  // The task spans the whole life of the page, so it must still be pending while the live screen
  // is up.
  EXPECT_FALSE(launch->done);

  // Recorded through the launcher's store.
  recordDelivery();
  // Saving runs on after the gesture has ended, so the store is read once isRecording() has
  // dropped back to false.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !live->isRecording(); }));
  EXPECT_EQ(classic->deliveries().loadShots().size(), 1u);

  leaveLive();
  // Leaving the page does not finish the task on the spot: the coroutine needs the event loop to
  // turn, and waitUntil keeps it turning.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return launch->done; }));
  EXPECT_FALSE(launch->error);
  // Back on the home route, so the launch left no page of its own behind.
  EXPECT_EQ(top()->name(), QStringLiteral("home"));
}

TEST_F(GameLauncherTest, CompletedClassicGameOpensItsSummary) {
  Game game = classicGame();
  // The status alone selects the page: the same classic game without this line opens live in the
  // test above.
  game.status = GameStatus::completed;
  classic->gameStore().addGame(game);
  const auto launch = open(game, false);
  auto* summary = topAs<MatchSummaryScreen>();
  ASSERT_NE(summary, nullptr);
  EXPECT_FALSE(summary->discipline().isMixedDoubles());
  ASSERT_EQ(summary->teams().size(), 2u);
  EXPECT_EQ(summary->teams()[0].name, QStringLiteral("Comets"));
  EXPECT_FALSE(launch->done);
  // Popping the summary is what ends this launch, just as leaving the live screen ends the other
  // kind.
  root->navigator().pop();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return launch->done; }));
}

TEST_F(GameLauncherTest, MixedDoublesGameOpensWithThePairsFoundByExactNameAndIgnoresTeams) {
  // The decoy differs from the wanted name only in letter case and is stored first. A lookup that
  // ignored case and took the first hit would return Wrong Pair, and the Rossi check below would
  // fail.
  dm->teams().save({pair(QStringLiteral("ice pair"), QStringLiteral("Wrong Pair"), QStringLiteral("Not Us")),
                 pair(QStringLiteral("Ice Pair"), QStringLiteral("Anna Rossi"), QStringLiteral("Marco Bianchi")),
                 pair(QStringLiteral("Snow"), QStringLiteral("Olga Berg"), QStringLiteral("Ivan Lund"))});
  const Game game = dmGame(QStringLiteral("d1"), QStringLiteral("Ice Pair"), QStringLiteral("Snow"));
  dm->gameStore().addGame(game);
  // The default classic teams go in here as well and must have no effect on the pairs.
  const auto launch = open(game, true);
  GameScreen* live = liveScreen();
  ASSERT_NE(live, nullptr);
  ASSERT_NE(dmScreen, nullptr);
  // Mixed doubles has five stones a side, so 5 x 2 = 10 deliveries in an end.
  EXPECT_EQ(live->params().discipline.rules().shotsPerEnd, 10);
  EXPECT_TRUE(live->params().discipline.rules().blankTransfersHammer);
  EXPECT_FALSE(live->params().fromSummary);
  // The stored id shows that the pair was read from the store and is not a placeholder, which has
  // no id.
  EXPECT_EQ(dmScreen->pairs()->red().storedId, QStringLiteral("p-Ice Pair"));
  EXPECT_EQ(dmScreen->pairs()->red().lead.lastName, QStringLiteral("Rossi"));
  EXPECT_EQ(dmScreen->pairs()->yellow().second.lastName, QStringLiteral("Lund"));
  // Red (without the hammer) delivers first: its lead.
  auto* info = dynamic_cast<InfoBarBox*>(live->infoBar());
  // The live screen hands out its info bar under a more general type, so the cast must succeed
  // before the content can be read.
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->content().sideName, QStringLiteral("Ice Pair"));
  // The short name is the last name followed by the first letter of the first name: Anna Rossi
  // becomes "Rossi A.".
  EXPECT_EQ(info->content().playerName, QStringLiteral("Rossi A."));

  recordAnyDelivery();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !live->isRecording(); }));
  // One delivery in the mixed-doubles store and none in the classic one: the launcher's store
  // decides where a recording goes.
  EXPECT_EQ(dm->deliveries().loadShots().size(), 1u);
  EXPECT_TRUE(classic->deliveries().loadShots().empty());
  leaveLive();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return launch->done; }));
}

TEST_F(GameLauncherTest, MissingPairGivesAPlaceholderThatIsNeverStored) {
  dm->teams().save({pair(QStringLiteral("Snow"), QStringLiteral("Olga Berg"), QStringLiteral("Ivan Lund"))});
  // Only Snow is stored, so red finds no pair while yellow does.
  const Game game = dmGame(QStringLiteral("d1"), QStringLiteral("Gone Pair"), QStringLiteral("Snow"));
  dm->gameStore().addGame(game);
  (void)open(game, true);
  GameScreen* live = liveScreen();
  ASSERT_NE(live, nullptr);
  auto* info = dynamic_cast<InfoBarBox*>(live->infoBar());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->content().sideName, QStringLiteral("Gone Pair"));
  // The placeholder keeps the missing pair's name as the lead's last name and "?" as the initial,
  // which the short-name rule turns into "Gone Pair ?.".
  EXPECT_EQ(info->content().playerName, QStringLiteral("Gone Pair ?."));
  ASSERT_NE(dmScreen, nullptr);
  // The absent id is how later code can tell a placeholder from a stored pair.
  EXPECT_FALSE(dmScreen->pairs()->red().storedId.has_value());
  EXPECT_EQ(dmScreen->pairs()->red().second.lastName, QString());
  // Still one pair, Snow; had the launch saved the placeholder, there would be two.
  EXPECT_EQ(dm->teams().loadDm().size(), 1u);

  // The same placeholder built directly, without a page. Its second player has an empty last name,
  // so the short name shrinks to "?." with no leading space.
  const DmTeam placeholder = GameLauncher::placeholderPair(QStringLiteral("Gone Pair"));
  EXPECT_FALSE(placeholder.storedId.has_value());
  EXPECT_EQ(placeholder.lead.shortName(), QStringLiteral("Gone Pair ?."));
  EXPECT_EQ(placeholder.second.shortName(), QStringLiteral("?."));
}

TEST_F(GameLauncherTest, BothNamesMayFindTheSamePair) {
  // pairsOf() works on a game and a list of pairs alone, so no store or page is needed here.
  const DmTeam snow = pair(QStringLiteral("Snow"), QStringLiteral("Olga Berg"), QStringLiteral("Ivan Lund"));
  const auto [red, yellow] =
      GameLauncher::pairsOf(dmGame(QStringLiteral("d"), QStringLiteral("Snow"), QStringLiteral("Snow")), {snow});
  // Each side is looked up on its own; a pair already found for red is still available to yellow.
  EXPECT_EQ(red.storedId, snow.storedId);
  EXPECT_EQ(yellow.storedId, snow.storedId);
  // Names are compared without trimming: "Snow " with its trailing space does not match "Snow",
  // and red falls back to a pair without an id. The yellow result is not needed.
  const auto [spaced, _] =
      GameLauncher::pairsOf(dmGame(QStringLiteral("d"), QStringLiteral("Snow "), QStringLiteral("Snow")), {snow});
  EXPECT_FALSE(spaced.storedId.has_value());
}

TEST_F(GameLauncherTest, MixedDoublesSummaryGetsTwoClassicTeamsRedFirst) {
  // Snow is saved before Ice Pair although Ice Pair plays red, so the order expected below can
  // come from the game's sides but not from the order in the store.
  dm->teams().save({pair(QStringLiteral("Snow"), QStringLiteral("Olga Berg"), QStringLiteral("Ivan Lund")),
                 pair(QStringLiteral("Ice Pair"), QStringLiteral("Anna Rossi"), QStringLiteral("Marco Bianchi"))});
  Game game = dmGame(QStringLiteral("d1"), QStringLiteral("Ice Pair"), QStringLiteral("Snow"));
  game.status = GameStatus::completed;
  dm->gameStore().addGame(game);
  // Classic teams are passed on purpose; the summary must show the two pairs in their place.
  const auto launch = open(game, true, classicTeams());
  auto* summary = topAs<MatchSummaryScreen>();
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(summary->discipline().isMixedDoubles());
  ASSERT_EQ(summary->teams().size(), 2u);
  EXPECT_EQ(summary->teams()[0].name, QStringLiteral("Ice Pair"));
  EXPECT_EQ(summary->teams()[1].name, QStringLiteral("Snow"));
  // Each pair is turned into a classic team of two players, numbered from 1 in playing order.
  for (const Team& team : summary->teams()) {
    ASSERT_EQ(team.players.size(), 2);
    EXPECT_EQ(team.players[0].positionNumber, 1);
    EXPECT_EQ(team.players[1].positionNumber, 2);
  }
  EXPECT_FALSE(launch->done);
}

// A pair loader that answers after a while, so the caller can go meanwhile.
QCoro::Task<std::vector<DmTeam>> slowPairs() {
  // The test pops the caller straight after open() returns, so an answer due 80 ms later finds it
  // already gone.
  co_await QCoro::sleepFor(std::chrono::milliseconds(80));
  co_return std::vector<DmTeam>{};
}

QCoro::Task<std::vector<DmTeam>> failingPairs() {
  // Suspending before the throw makes the failure arrive on a later turn of the event loop, when
  // open() has already returned its task, and not during the call itself.
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  throw std::runtime_error("pairs unreadable");
}

TEST_F(GameLauncherTest, CallerClosedWhileThePairsLoadGetsACompletedTaskAndNoPage) {
  auto* caller = new QLabel(QStringLiteral("caller"));
  (void)root->navigator().push(std::make_unique<PageRoute>(caller, QStringLiteral("caller")));
  settle();
  GameLauncherEnv env = launcherEnv(true);
  // Only the pair loader is replaced; the rest of the environment stays the ordinary mixed-doubles
  // one.
  env.loadDmTeams = slowPairs;
  // Naming the caller as the page ties the launch to it: once it has closed, the launch must not
  // push anything.
  const auto launch = start(GameLauncher::open({.page = caller, .env = env},
                                               dmGame(QStringLiteral("d1"), QStringLiteral("A"), QStringLiteral("B")),
                                               {}));
  root->navigator().pop();
  settle();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return launch->done; }));
  // A caller that goes away is a normal end of the launch, not a failure, so the task completes
  // without an exception.
  EXPECT_FALSE(launch->error);
  EXPECT_EQ(top()->name(), QStringLiteral("home"));
  // One route means home alone: neither the caller nor a late live page is on the stack.
  EXPECT_EQ(routeCount(), 1);
}

TEST_F(GameLauncherTest, FailingPairLoadFailsTheTaskAndPushesNothing) {
  GameLauncherEnv env = launcherEnv(true);
  env.loadDmTeams = failingPairs;
  // Ongoing and completed games lead to different pages, but both need the pairs first, so both
  // must fail in the same way.
  for (GameStatus status : {GameStatus::ongoing, GameStatus::completed}) {
    Game game = dmGame(QStringLiteral("d1"), QStringLiteral("A"), QStringLiteral("B"));
    game.status = status;
    const auto launch = start(GameLauncher::open({.page = {}, .env = env}, game, {}));
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return launch->done; }));
    // The loader's exception reaches whoever awaits the task; it is not swallowed and replaced by
    // placeholders, which stand for a pair that is missing from a list that was read.
    EXPECT_TRUE(launch->error);
    EXPECT_EQ(routeCount(), 1);
  }
}

// The discipline is the store's: a mixed-doubles game opened over the classic store opens the
// classic live screen, and without a store (or, for mixed doubles, a pair loader) nothing opens.
// The launcher reads the pairs and writes the deliveries through the store it was given, whatever
// store that is: here one in memory, beside untouched device stores.
TEST_F(GameLauncherTest, AnyStoreGivenServesThePairsAndKeepsTheDeliveries) {
  // The store carries its own discipline, and that is what makes this launch a mixed-doubles one.
  MemoryGameStore memory(GameDiscipline::doubleMixed);
  memory.saveDisciplineTeams(DisciplineTeams(std::vector<DmTeam>{
      pair(QStringLiteral("Ice Pair"), QStringLiteral("Anna Rossi"), QStringLiteral("Marco Bianchi")),
      pair(QStringLiteral("Snow"), QStringLiteral("Olga Berg"), QStringLiteral("Ivan Lund"))}));
  // The device store holds a pair of the same name with other players, so finding Rossi below
  // proves that the pairs were read from the memory store.
  dm->teams().save({pair(QStringLiteral("Ice Pair"), QStringLiteral("Wrong Pair"), QStringLiteral("Not Us"))});
  const Game game = dmGame(QStringLiteral("d1"), QStringLiteral("Ice Pair"), QStringLiteral("Snow"));
  memory.addGame(game);
  const auto launch =
      start(GameLauncher::open({.page = {}, .env = launcherOver(launcherServices(), memory)}, game, {}));
  GameScreen* live = openedLive();
  ASSERT_NE(live, nullptr);
  ASSERT_NE(dmScreen, nullptr);
  EXPECT_EQ(dmScreen->pairs()->red().lead.lastName, QStringLiteral("Rossi"));
  EXPECT_EQ(dmScreen->pairs()->yellow().second.lastName, QStringLiteral("Lund"));

  recordAnyDelivery();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !live->isRecording(); }));
  // The delivery is in the memory store and in neither device store, so writing follows the given
  // store just as reading does.
  EXPECT_EQ(memory.loadShots().size(), 1u);
  EXPECT_TRUE(dm->deliveries().loadShots().empty());
  EXPECT_TRUE(classic->deliveries().loadShots().empty());
  // The memory store is local to this test while the live page writes to it, so the page is closed
  // and the task awaited before the store goes out of scope.
  leaveLive();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return launch->done; }));
}

TEST_F(GameLauncherTest, TheStoreChosenByTheOpenerDecidesThePage) {
  const Game game = dmGame(QStringLiteral("d1"), QStringLiteral("A"), QStringLiteral("B"));
  // A game made with the mixed-doubles helper goes into the classic store, setting the game's
  // origin against the store's discipline.
  classic->gameStore().addGame(game);
  const auto launch = start(GameLauncher::open(context(false), game, {.teams = classicTeams()}));
  ASSERT_NE(openedLive(), nullptr);
  EXPECT_EQ(dmScreen, nullptr);
  // 16 deliveries and no mixed-doubles screen: the store's discipline won.
  EXPECT_EQ(screen->params().discipline.rules().shotsPerEnd, 16);
  leaveLive();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return launch->done; }));

  // Two incomplete environments: launcherServices() as it comes has no store, and noPairs has the
  // mixed-doubles store but no loader for the pairs.
  GameLauncherEnv noPairs = launcherServices();
  noPairs.store = &dm->gameStore();
  // Two environments with two statuses each give four launches, none of which may push a page.
  for (const GameLauncherEnv& env : {launcherServices(), noPairs}) {
    for (GameStatus status : {GameStatus::ongoing, GameStatus::completed}) {
      Game g = game;
      g.status = status;
      const auto failed = start(GameLauncher::open({.page = {}, .env = env}, g, {}));
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return failed->done; }));
      // This has to be an ASSERT: rethrowing a null exception_ptr is undefined behaviour, so the
      // next line may run only when there is an error.
      ASSERT_TRUE(failed->error);
      EXPECT_THROW(std::rethrow_exception(failed->error), std::logic_error);
      EXPECT_EQ(routeCount(), 1);
    }
  }
}

TEST_F(GameLauncherTest, SummaryEditReopensTheGameLiveFromTheSummaryAndReturnsThere) {
  Game game = classicGame();
  game.status = GameStatus::completed;
  game.finalRedScore = 1;
  game.finalYellowScore = 0;
  classic->gameStore().addGame(game);
  // The single end, 1 to 0, adds up to the final score set on the game, so the summary has
  // consistent data to show.
  classic->endScores().upsert({game.id, 1, 1, 0});
  const auto launch = open(game, false);
  auto* summary = topAs<MatchSummaryScreen>();
  ASSERT_NE(summary, nullptr);
  // The summary is already on top while its data is still loading; editing waits for the load to
  // finish.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !summary->isLoading(); }));
  QTest::mouseClick(summary->editAction(), Qt::LeftButton);
  settle();
  GameScreen* live = liveScreen();
  ASSERT_NE(live, nullptr);
  // fromSummary tells the live screen that it was opened for an edit; a game launched directly has
  // it false.
  EXPECT_TRUE(live->params().fromSummary);
  EXPECT_EQ(live->params().discipline.rules().shotsPerEnd, 16);
  EXPECT_EQ(live->params().game.id, game.id);

  leaveLive();
  // The pointers are compared, so it must be the same summary page that comes back, not a new one.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return topAs<MatchSummaryScreen>() == summary; }));
  // The launch belongs to the summary. The live page opened by the edit comes and goes without
  // completing it; popping the summary does.
  EXPECT_FALSE(launch->done);
  root->navigator().pop();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return launch->done; }));
}

// A game finished on the live screen turns into its summary, whose edit reopens it live through
// the launcher and returns there.
TEST_F(GameLauncherTest, SummaryOfAGameFinishedLiveEditsItThroughTheLauncher) {
  classic->gameStore().addGame(classicGame());
  const auto launch = open(classicGame(), false);
  GameScreen* live = liveScreen();
  ASSERT_NE(live, nullptr);
  pressScoreboardButton(QStringLiteral("scoreboardFinish"));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return topAs<MatchSummaryScreen>() != nullptr; }));
  auto* summary = topAs<MatchSummaryScreen>();
  // The summary appears after the finished status has been stored, so the game can be read back at
  // once.
  EXPECT_EQ(classic->games().load()[0].status, GameStatus::completed);
  // The live page was replaced: its launch has completed.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return launch->done; }));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !summary->isLoading(); }));
  QTest::mouseClick(summary->editAction(), Qt::LeftButton);
  settle();
  // The first live page has been replaced, so the old pointer must not be used again; this one is
  // the page opened by the edit.
  live = liveScreen();
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->params().fromSummary);
  leaveLive();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return topAs<MatchSummaryScreen>() == summary; }));
}

// However a summary is reached (from the launcher, or by finishing the game live), its "Review
// shots" opens the real review of the game, classic and mixed doubles alike.
TEST_F(GameLauncherTest, EverySummaryOpensTheRealReview) {
  // Two disciplines and two ways to reach the summary give four rounds in one fixture.
  for (const bool isDm : {false, true}) {
    for (const bool finishedLive : {false, true}) {
      SCOPED_TRACE(std::string(isDm ? "mixed doubles" : "classic") + (finishedLive ? ", finished live" : ", launched"));
      // The stores are kept from round to round, so each game needs its own id: g-0-0, g-0-1,
      // g-1-0 and g-1-1.
      const QString id = QStringLiteral("g-%1-%2").arg(int(isDm)).arg(int(finishedLive));
      Game game = isDm ? dmGame(id, QStringLiteral("Ice Pair"), QStringLiteral("Snow")) : classicGame();
      game.id = id;
      // A game to be finished live stays ongoing here, or it would open on its summary straight
      // away.
      if (!finishedLive) game.status = GameStatus::completed;
      if (isDm) {
        dm->gameStore().addGame(game);
      } else {
        classic->gameStore().addGame(game);
      }
      const auto launch = open(game, isDm);
      if (finishedLive) {
        ASSERT_NE(liveScreen(), nullptr);
        pressScoreboardButton(QStringLiteral("scoreboardFinish"));
        ASSERT_TRUE(::brumora::test::waitUntil([&] { return topAs<MatchSummaryScreen>() != nullptr; }));
      }
      auto* summary = topAs<MatchSummaryScreen>();
      ASSERT_NE(summary, nullptr);
      ASSERT_TRUE(::brumora::test::waitUntil([&] { return !summary->isLoading(); }));
      QTest::mouseClick(summary->bottomActions()->reviewButton(), Qt::LeftButton);
      settle();
      auto* review = topAs<GameReviewScreen>();
      ASSERT_NE(review, nullptr) << "the review, not a stand-in page";
      // The review has to follow the discipline of the game as well as show the right game.
      EXPECT_EQ(review->selection().rules().pairs, isDm);
      EXPECT_EQ(review->selection().game().id, id);
      // Removes the review and the summary, so that the next round starts from home and cannot
      // find a page of this one.
      root->navigator().popUntilRoot();
      settle();
    }
  }
}

}  // namespace
}  // namespace brumora::testing

namespace brumora::testing {
namespace {

// A summary reached by finishing the game live is read again after "Edit game" with the stored
// teams, whichever way it was opened: its review names a delivery stored without a thrower after
// the roster, its statistics get both teams, and a second edit opens the live screen with them.
TEST_F(GameLauncherTest, SummaryAfterAnEditFindsTheStoredTeams) {
  classic->teams().save(classicTeams());
  classic->gameStore().addGame(classicGame());
  ShotRecord shot;
  shot.gameId = classicGame().id;
  shot.endNumber = 1;
  shot.shotNumber = 1;
  shot.team = QStringLiteral("red");
  // The empty thrower name forces the review to work out the player from the roster.
  shot.playerName = QString();
  classic->gameStore().addShot(shot);
  classic->endScores().upsert({classicGame().id, 1, 1, 0});
  const auto launch = open(classicGame(), false);
  ASSERT_NE(liveScreen(), nullptr);
  pressScoreboardButton(QStringLiteral("scoreboardFinish"));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return topAs<MatchSummaryScreen>() != nullptr; }));
  auto* summary = topAs<MatchSummaryScreen>();

  // Asks the summary afresh on each call, because its teams may change when it is read again after
  // an edit.
  auto teamNames = [&] {
    QStringList names;
    for (const Team& t : summary->teams()) names << t.name;
    return names;
  };
  // The second round starts from a summary that has been read again, so it shows that the teams
  // survive the reload and reach the live screen once more.
  for (int edit = 1; edit <= 2; ++edit) {
    SCOPED_TRACE(edit);
    QTest::mouseClick(summary->editAction(), Qt::LeftButton);
    settle();
    GameScreen* live = liveScreen();
    ASSERT_NE(live, nullptr);
    QStringList liveTeams;
    for (const Team& t : live->params().teams) liveTeams << t.name;
    EXPECT_EQ(liveTeams, (QStringList{QStringLiteral("Comets"), QStringLiteral("Falcons")}));
    leaveLive();
    ASSERT_TRUE(::brumora::test::waitUntil([&] { return topAs<MatchSummaryScreen>() == summary; }));
    // Coming back makes the summary read its data again; settling lets that happen before the
    // names are compared.
    settle();
    EXPECT_EQ(teamNames(), (QStringList{QStringLiteral("Comets"), QStringLiteral("Falcons")}));
  }

  QTest::mouseClick(summary->bottomActions()->reviewButton(), Qt::LeftButton);
  settle();
  auto* review = topAs<GameReviewScreen>();
  ASSERT_NE(review, nullptr);
  // The first delivery of red resolves to a player of the Comets, Petrova, and a numbered team
  // label must not stand in for her.
  EXPECT_TRUE(review->title().contains(QStringLiteral("Petrova"))) << review->title().toStdString();
  EXPECT_FALSE(review->title().contains(QStringLiteral("Comets #1"))) << review->title().toStdString();
  // The statistics button is on the summary, so the review has to go first.
  root->navigator().pop();
  settle();

  QTest::mouseClick(summary->bottomActions()->statsButton(), Qt::LeftButton);
  settle();
  auto* stats = topAs<StatsMenuScreen>();
  ASSERT_NE(stats, nullptr);
  QStringList statsTeams;
  for (const Team& t : stats->inputs().teams) statsTeams << t.name;
  EXPECT_EQ(statsTeams, (QStringList{QStringLiteral("Comets"), QStringLiteral("Falcons")}));
}

// The same for a mixed-doubles game: its summary holds the stored pairs, as classic teams, from
// the moment the game is finished live and after an edit.
TEST_F(GameLauncherTest, MixedDoublesSummaryOfAGameFinishedLiveKeepsItsPairs) {
  dm->teams().save({pair(QStringLiteral("Snow"), QStringLiteral("Olga Berg"), QStringLiteral("Ivan Lund")),
                    pair(QStringLiteral("Ice Pair"), QStringLiteral("Anna Rossi"), QStringLiteral("Marco Bianchi"))});
  const Game game = dmGame(QStringLiteral("d2"), QStringLiteral("Ice Pair"), QStringLiteral("Snow"));
  dm->gameStore().addGame(game);
  const auto launch = open(game, true);
  ASSERT_NE(liveScreen(), nullptr);
  pressScoreboardButton(QStringLiteral("scoreboardFinish"));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return topAs<MatchSummaryScreen>() != nullptr; }));
  auto* summary = topAs<MatchSummaryScreen>();
  auto pairNames = [&] {
    QStringList names;
    for (const Team& t : summary->teams()) names << t.name;
    // Sorted, so this test asks which pairs are there and not which comes first; the order of the
    // sides is checked for a launched summary further up.
    names.sort();
    return names;
  };
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !summary->isLoading(); }));
  // Checked before any edit too: the pairs must be there from the moment the live page turns into
  // the summary, not only after a reload.
  EXPECT_EQ(pairNames(), (QStringList{QStringLiteral("Ice Pair"), QStringLiteral("Snow")}));
  QTest::mouseClick(summary->editAction(), Qt::LeftButton);
  settle();
  ASSERT_NE(liveScreen(), nullptr);
  leaveLive();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return topAs<MatchSummaryScreen>() == summary; }));
  settle();
  EXPECT_EQ(pairNames(), (QStringList{QStringLiteral("Ice Pair"), QStringLiteral("Snow")}));
}

}  // namespace
}  // namespace brumora::testing
