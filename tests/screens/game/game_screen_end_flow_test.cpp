// The end of a game on the live screen (the check after the regular ends, the tie, the finish
// flag, the summary in the screen's place) and the classic substitutions.

#include "support/game_screen_fixture.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "screens/game/dialogs/substitution_sheet.h"
#include "screens/game/widgets/compact_top_bar.h"
#include "board/curling_scoreboard.h"
#include "screens/game/widgets/game_bar_button.h"
#include "screens/match_summary/match_summary_screen.h"
#include "ui/popup_route.h"
#include "ui/theme.h"
#include "support/event_loop.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineF>
#include <QPointer>

namespace brumora::testing {
namespace {

// Checks how the live screen ends a game and applies classic substitutions, using an in-memory
// store and scripted dialog answers. A typical test seeds shots and scores up to just before the
// moment of interest, opens the screen, queues answers in dialogs, then records a delivery or uses
// the scoreboard. The outcome is read from the stored records, the log of store calls, the current
// route, the snack bar and the tutorial events. Seeding has to come before opening, and a queued
// answer or failNext before the action that is to meet it.
ShotRecord storedShot(std::int64_t end, std::int64_t shot) {
  ShotRecord s;
  s.gameId = QStringLiteral("g1");
  s.endNumber = end;
  s.shotNumber = shot;
  return s;
}

Player reserve() { return Player{QStringLiteral("Ksenia"), QStringLiteral("Belova"), 5}; }

// Comets with a reserve (5 players), Falcons with four.
std::vector<Team> teamsWithRedReserve() {
  // teams[0] is red. The fifth player is what makes a change possible: with four on each side the
  // screen offers no substitution.
  std::vector<Team> teams = classicTeams();
  teams[0].players << reserve();
  return teams;
}

class GameScreenEndFlowTest : public GameScreenFixture {
 protected:
  // The listener keeps the tutorial events in the order they arrive, so tests can check the
  // sequence as well as the presence of an event.
  void SetUp() override {
    GameScreenFixture::SetUp();
    tutorial.setLessonListener(
        [this](TutorialEvent e) { events.push_back(e); });
  }

  // Every delivery of ends 1 to `lastEnd` - 1 with the given scores (red, yellow), and the
  // deliveries of end `lastEnd` up to `lastShot`.
  void seed(const std::vector<std::pair<int, int>>& scores, int lastEnd, int lastShot,
            Game game = classicGame()) {
    // Games are replaced but shots and scores are appended, so seed is meant to run once per test.
    // With lastEnd 8 and lastShot 15 it stores 7 * 16 + 15 = 127 shots, and the screen opens at
    // end 8, shot 16.
    storage.games = {std::move(game)};
    for (int end = 1; end < lastEnd; ++end) {
      for (int s = 1; s <= 16; ++s) storage.shots.push_back(storedShot(end, s));
    }
    // Scores are numbered from end 1 whatever lastEnd is. Pass lastEnd - 1 of them, or shots and
    // scores disagree about which ends are over.
    for (size_t i = 0; i < scores.size(); ++i) {
      storage.endScores.push_back(
          {"g1", static_cast<std::int64_t>(i + 1), scores[i].first, scores[i].second});
    }
    // With lastShot 0 nothing is added here, and the game opens at the first delivery of lastEnd.
    for (int s = 1; s <= lastShot; ++s) storage.shots.push_back(storedShot(lastEnd, s));
  }

  [[nodiscard]] PopupRoute* popup() const {
    return qobject_cast<PopupRoute*>(root->navigator().currentRoute());
  }
  [[nodiscard]] MatchSummaryScreen* summary() const {
    return qobject_cast<MatchSummaryScreen*>(root->navigator().currentRoute()->view());
  }
  // Refers into the store, so each call sees the game as it stands at that moment; at() throws
  // once the game has been removed.
  [[nodiscard]] const Game& storedGame() const { return storage.games.at(0); }
  [[nodiscard]] CompactTopBar* topBar() const {
    return qobject_cast<CompactTopBar*>(screen->topBar());
  }

  // The flag sits in the scoreboard popup, so that is opened first. The confirmation that follows
  // is answered by dialogs.finishAnswer, and the caller checks the store for the outcome.
  void pressFinishFlag() {
    click(screen->scoreboardButton());
    ASSERT_NE(popup(), nullptr);
    auto* flag = popup()->view()->findChild<QAbstractButton*>("scoreboardFinish");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->toolTip(), AppLocale::s().finishGame());
    click(flag);
  }

  // The snack bar shown now goes, so the next one is shown at once.
  void dismissSnack() {
    root->snackBars().clearSnackBars();
    settle();
  }

  // Counts entries in the store's log by operation name; 0 for updateGame shows that the screen
  // did not try to write the game record.
  [[nodiscard]] int count(const std::string& operation) const {
    return static_cast<int>(std::count(storage.calls.begin(), storage.calls.end(), operation));
  }

  std::vector<TutorialEvent> events;
};

// ---- After the regular ends ----

struct LastEndCase {
  // One way to close end 8. The totals and winner are those expected after lastEndScore is added
  // to earlierScores, and tieQuestions is how often the extra-end question must have been put.
  const char* name;
  std::vector<std::pair<int, int>> earlierScores;  // ends 1 to 7
  EndScore lastEndScore;
  std::optional<QString> winnerBefore;
  int red;
  int yellow;
  std::optional<QString> winner;
  int tieQuestions;
};

class LastRegularEndTest : public GameScreenEndFlowTest,
                           public ::testing::WithParamInterface<LastEndCase> {};

TEST_P(LastRegularEndTest, FinishesTheGameAndPutsTheSummaryInTheScreensPlace) {
  const LastEndCase& c = GetParam();
  Game game = classicGame();
  game.winnerTeamName = c.winnerBefore;
  // Fifteen deliveries of end 8 are stored, so the single one recorded below completes the regular
  // ends and sets off the score question, the tie check and the finish.
  seed(c.earlierScores, 8, 15, game);
  open(game);
  ASSERT_EQ(screen->state().currentShotNumber, 16);
  dialogs.endScoreAnswers.push_back(c.lastEndScore);
  recordDelivery();

  EXPECT_EQ(dialogs.tieQuestions, c.tieQuestions);
  EXPECT_EQ(storedGame().status, GameStatus::completed);
  EXPECT_EQ(storedGame().finalRedScore, c.red);
  EXPECT_EQ(storedGame().finalYellowScore, c.yellow);
  EXPECT_EQ(storedGame().winnerTeamName, c.winner);
  ASSERT_NE(summary(), nullptr);
  EXPECT_EQ(summary()->game().status, GameStatus::completed);
  EXPECT_EQ(summary()->game().winnerTeamName, c.winner);
  EXPECT_EQ(summary()->endScores().size(), 8u);
  EXPECT_EQ(summary()->shots().size(), 128u);
  EXPECT_FALSE(summary()->discipline().isMixedDoubles());
  // The game's page is gone: back from the summary is home.
  ASSERT_EQ(root->navigator().routes().size(), 2);
  EXPECT_EQ(root->navigator().routes()[0]->name(), QStringLiteral("home"));
  // The score has to be reported before the finish, so the last two events are compared by
  // position; the size check keeps the index from running below zero.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], TutorialEvent::endScoreSaved);
  EXPECT_EQ(events.back(), TutorialEvent::gameFinished);
}

// Through seven ends the first case stands at 4-4 and the other two at 4-5. Red's 1 in end 8 makes
// the first 5-4 with no tie question. A blank end leaves the second at 4-5 and yellow the winner.
// Red's 1 makes the third 5-5: the question is put once, and a draw clears the winner stored
// before.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastRegularEndTest,
    ::testing::Values(
        LastEndCase{"WonInEnd8", {{1, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 1}},
                    {"g1", 8, 1, 0}, std::nullopt, 5, 4, QStringLiteral("Comets"), 0},
        LastEndCase{"TiedAndFinishedAsADrawClearsTheStoredWinner",
                    {{1, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 2}},
                    {"g1", 8, 0, 0}, QStringLiteral("Falcons"), 4, 5, QStringLiteral("Falcons"), 0},
        LastEndCase{"TiedFiveAllAndFinishedAsADraw",
                    {{1, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 2}},
                    {"g1", 8, 1, 0}, QStringLiteral("Falcons"), 5, 5, std::nullopt, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameScreenEndFlowTest, ExtraEndIsPlayedAfterATieAndTheCheckRunsAgainAfterIt) {
  seed({{1, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 2}}, 8, 15);
  open();
  // Before end 8 red has 4 and yellow 5. No score is queued, so the scripted dialog gives its
  // default, red 1, which produces the tie that this answer resolves with an extra end.
  dialogs.extraEndAnswers.push_back(true);
  recordDelivery();  // end 8: red 1, 5-5
  EXPECT_EQ(dialogs.tieQuestions, 1);
  // Choosing an extra end must leave the game record untouched; the screen stays and moves on to
  // an empty end 9.
  EXPECT_EQ(count("updateGame"), 0);
  EXPECT_EQ(root->navigator().currentRoute()->view(), screen);
  EXPECT_EQ(screen->state().currentEnd, 9);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_TRUE(screen->positions().empty());

  // End 9 (extra end 1), taken by yellow.
  for (int shot = 1; shot < 16; ++shot) recordDelivery();
  dialogs.endScoreAnswers.push_back(EndScore{"g1", 9, 0, 2});
  recordDelivery();
  // Yellow's 2 make it 5-7, so the check after the extra end finishes the game without asking a
  // second time.
  EXPECT_EQ(dialogs.tieQuestions, 1);
  EXPECT_EQ(storedGame().status, GameStatus::completed);
  EXPECT_EQ(storedGame().finalRedScore, 5);
  EXPECT_EQ(storedGame().finalYellowScore, 7);
  EXPECT_EQ(storedGame().winnerTeamName, QStringLiteral("Falcons"));
  ASSERT_NE(summary(), nullptr);
}

TEST_F(GameScreenEndFlowTest, TieQuestionTakenAwayWithItsPageFinishesNothing) {
  seed({{1, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 2}}, 8, 15);
  GameScreenEnv e = env();
  // An empty function selects the screen's own dialog, while the other dialogs stay scripted.
  e.dialogs.playExtraEnd = {};  // the real, undismissable tie dialog
  screen = GameScreen::push(root->navigator(), paramsFor(classicGame()), std::move(e));
  settle();
  waitForBoard();
  recordDelivery();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() != nullptr); }));
  EXPECT_EQ(popup()->name(), QStringLiteral("tiedAfterEndsDialog"));
  // Escape must not close the tie question, so the popup has to be there still.
  QTest::keyClick(root.get(), Qt::Key_Escape);
  settle();
  ASSERT_NE(popup(), nullptr);
  // Removing the pages takes the question away without an answer. That must not be read as a draw,
  // or the game would be stored as completed.
  root->navigator().popUntilRoot();
  settle();
  // Gives work still queued by the closed dialog time to run, so a late write would show up in the
  // checks below.
  QTest::qWait(20);
  settle();
  EXPECT_EQ(count("updateGame"), 0);
  EXPECT_EQ(storedGame().status, GameStatus::ongoing);
  EXPECT_EQ(root->navigator().currentRoute()->name(), QStringLiteral("home"));
}

TEST_F(GameScreenEndFlowTest, BoardShowsTheFinishedEndWhileTheTieQuestionIsOpen) {
  seed({{1, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 2}}, 8, 15);
  // Both sides' first stones rest in the house: whichever side opens end 9, its stone is on the ice.
  storage.positions = {stoneAt(8, 15, "yellow", 1, 0.3, 0.2), stoneAt(8, 15, "red", 1, -0.4, 0.5),
                       stoneAt(8, 15, "yellow", 2, -0.2, 1.4)};
  GameScreenEnv e = env();
  e.dialogs.playExtraEnd = {};  // the real tie dialog, left open
  screen = GameScreen::push(root->navigator(), paramsFor(classicGame()), std::move(e));
  settle();
  waitForBoard();
  recordDelivery();  // end 8: red 1, 5-5
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() != nullptr); }));
  ASSERT_EQ(popup()->name(), QStringLiteral("tiedAfterEndsDialog"));
  settle();
  QTest::qWait(20);
  settle();

  // Every stone where delivery 16 left it, as stored.
  std::vector<StonePosition> last;
  for (const StonePosition& p : storage.positions) {
    if (p.endNumber == 8 && p.shotNumber == 16) last.push_back(p);
  }
  // The three seeded stones and the one just delivered make at least four.
  ASSERT_GE(last.size(), 4u);
  // Stored coordinates are fractions of the board's size, so they are scaled by it before being
  // compared with the stone positions, within one pixel.
  const BoardModel& m = board()->model();
  const QSizeF size = layout().size;
  int shown = 0;
  for (const BoardStone& stone : m.stones()) {
    if (stone.isStatic || stone.hidden) continue;
    const auto stored = std::find_if(last.begin(), last.end(), [&](const StonePosition& p) {
      return p.team == stone.team && p.stoneNumber == stone.number;
    });
    if (stored == last.end()) continue;  // still in its bank
    ++shown;
    EXPECT_NEAR(stone.position.x(), stored->x * size.width(), 1.0)
        << stone.team.toStdString() << ' ' << stone.number.value_or(0);
    EXPECT_NEAR(stone.position.y(), stored->y * size.height(), 1.0)
        << stone.team.toStdString() << ' ' << stone.number.value_or(0);
  }
  // Each stored stone must have been found on the board; without this count the loop would also
  // pass with no stone matched.
  EXPECT_EQ(shown, static_cast<int>(last.size()));
  // The state is already at end 9 while the board still shows end 8, which is the combination this
  // test is about.
  EXPECT_EQ(screen->state().currentEnd, 9);
}

TEST_F(GameScreenEndFlowTest, DismissedOrUnsavedScoreAtEnd8LeavesTheGameOngoing) {
  seed({{1, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 1}}, 8, 15);
  open();
  // An empty answer stands for a score dialog that was dismissed. The end must then stay open at
  // shot 16, and the screen must stop recording so that the delivery can be made again.
  dialogs.endScoreAnswers.push_back(std::nullopt);
  recordDelivery();
  EXPECT_EQ(screen->state().currentEnd, 8);
  EXPECT_EQ(screen->state().currentShotNumber, 16);
  EXPECT_FALSE(screen->isRecording());

  // The score's write fails: still no finish.
  storage.failNext("upsertEndScore");
  recordDelivery();
  EXPECT_TRUE(snack().contains(AppLocale::s().saveFailed()));
  EXPECT_EQ(screen->state().currentShotNumber, 16);

  EXPECT_EQ(dialogs.tieQuestions, 0);
  EXPECT_EQ(count("updateGame"), 0);
  EXPECT_EQ(storedGame().status, GameStatus::ongoing);
  EXPECT_EQ(root->navigator().currentRoute()->view(), screen);
}

TEST_F(GameScreenEndFlowTest, FailedFinishKeepsTheScreenAndTheGameOngoing) {
  seed({{1, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 1}}, 8, 15);
  open();
  // Red's default 1 in end 8 makes it 5-4, so the finish is attempted at once and it is this write
  // that fails. The score itself has been stored by then.
  storage.failNext("updateGame");
  recordDelivery();
  EXPECT_TRUE(snack().contains(AppLocale::s().saveFailed()));
  EXPECT_EQ(storedGame().status, GameStatus::ongoing);
  EXPECT_EQ(root->navigator().currentRoute()->view(), screen);
  EXPECT_FALSE(screen->isRecording());
  EXPECT_NE(events.back(), TutorialEvent::gameFinished);

  // The flag finishes it once the store takes the write.
  pressFinishFlag();
  EXPECT_EQ(storedGame().status, GameStatus::completed);
  ASSERT_NE(summary(), nullptr);
}

TEST_F(GameScreenEndFlowTest, FinishSetsTheResultOnTheGameAsStoredNow) {
  seed({{0, 2}, {1, 0}}, 3, 6);
  open();
  // Another device renamed a side while the game was open here; a run brought it in.
  storage.games[0].yellowTeamName = QStringLiteral("Falcons II");
  pressFinishFlag();
  EXPECT_EQ(storedGame().status, GameStatus::completed);
  EXPECT_EQ(storedGame().yellowTeamName, QStringLiteral("Falcons II")) << "the rename stays";
  EXPECT_EQ(storedGame().finalRedScore, 1);
  EXPECT_EQ(storedGame().finalYellowScore, 2);
  EXPECT_EQ(storedGame().winnerTeamName, QStringLiteral("Falcons II"));
}

// A run applies the game's deletion (made on another device) while the game is open here.
enum class AfterTheDeletion { nothing, nextShot, finish };

struct DeletedGameCase {
  const char* name;
  // The run's change notice has reached the screen before the coach acts.
  bool noticed;
  AfterTheDeletion then;
};

// Plays the same deletion with and without a change notice. In each case the screen must explain
// itself, go home and leave the store empty.
class DeletedGameTest : public GameScreenEndFlowTest, public ::testing::WithParamInterface<DeletedGameCase> {};

TEST_P(DeletedGameTest, TheScreenSaysSoClosesAndStoresNothingMore) {
  const DeletedGameCase& c = GetParam();
  seed({{0, 2}, {1, 0}}, 3, 6);
  open();
  recordDelivery();
  // Six seeded deliveries and one recorded make shot 8 the next, which shows that the screen was
  // working before the deletion.
  ASSERT_EQ(screen->state().currentShotNumber, 8);
  QPointer<GameScreen> live(screen);

  storage.games.clear();
  std::erase_if(storage.shots, [](const ShotRecord& s) { return s.gameId == QStringLiteral("g1"); });
  storage.endScores.clear();
  // The delivery above was a write as well; with the log cleared, writes() shows what happened
  // after the deletion.
  storage.clearCalls();
  // The notice alone should make the screen close, so it may be destroyed here. The live checks
  // below keep the test from acting on a screen that is gone.
  if (c.noticed) {
    storage.changes().announce(StoreList::games, {QStringLiteral("g1")});
    settle();
  }
  if (live && c.then == AfterTheDeletion::nextShot) {
    recordDelivery();
  } else if (live && c.then == AfterTheDeletion::finish) {
    pressFinishFlag();
  }
  settle();

  // Without a notice the screen learns of the deletion through the coach's next action, and that
  // action must not bring the shot or the game back.
  EXPECT_EQ(storage.writes(), std::vector<std::string>{}) << "nothing stored for the deleted game";
  EXPECT_TRUE(storage.shots.empty());
  EXPECT_TRUE(storage.games.empty());
  EXPECT_EQ(snack(), AppLocale::s().gameRemovedElsewhere());
  EXPECT_EQ(root->navigator().currentRoute()->name(), QStringLiteral("home"));
  EXPECT_EQ(root->navigator().routes().size(), 1);
  EXPECT_TRUE(live.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DeletedGameTest,
    ::testing::Values(DeletedGameCase{"NoticedWhileIdle", true, AfterTheDeletion::nothing},
                      DeletedGameCase{"NextShotBeforeTheNotice", false, AfterTheDeletion::nextShot},
                      DeletedGameCase{"FinishBeforeTheNotice", false, AfterTheDeletion::finish}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameScreenEndFlowTest, FinishFlagInEnd3StoresTheTotalsSoFar) {
  seed({{0, 2}, {1, 0}}, 3, 6);
  open();
  // Declining the question must write nothing and stay on the game screen.
  dialogs.finishAnswer = false;
  pressFinishFlag();
  EXPECT_EQ(dialogs.finishQuestions, 1);
  EXPECT_EQ(count("updateGame"), 0);
  EXPECT_EQ(root->navigator().currentRoute()->view(), screen);

  dialogs.finishAnswer = true;
  // The declined attempt has left events too, so they are cleared to compare the full sequence of
  // the second one.
  events.clear();
  pressFinishFlag();
  EXPECT_EQ(events, (std::vector<TutorialEvent>{TutorialEvent::scoreboardOpened,
                                                TutorialEvent::finishGameAsked,
                                                TutorialEvent::gameFinished}));
  EXPECT_EQ(storedGame().status, GameStatus::completed);
  EXPECT_EQ(storedGame().finalRedScore, 1);
  EXPECT_EQ(storedGame().finalYellowScore, 2);
  EXPECT_EQ(storedGame().winnerTeamName, QStringLiteral("Falcons"));
  ASSERT_NE(summary(), nullptr);
  // Two ends were scored and the third was under way, so two scores reach the summary.
  EXPECT_EQ(summary()->endScores().size(), 2u);
}

TEST_F(GameScreenEndFlowTest, ScreenOpenedFromTheSummaryClosesBackToIt) {
  seed({{0, 2}, {1, 0}}, 3, 6);
  (void)root->navigator().push(std::make_unique<PageRoute>(new QLabel("summary"), "summary"));
  settle();
  GameScreenParams params = paramsFor(classicGame());
  // With this set, finishing closes the screen and uncovers the page below instead of putting a
  // new summary in its place. A plain label stands in for that page, and the count of two routes
  // shows that no second one was pushed.
  params.fromSummary = true;
  open(std::move(params));
  pressFinishFlag();
  EXPECT_EQ(storedGame().status, GameStatus::completed);
  EXPECT_EQ(root->navigator().currentRoute()->name(), QStringLiteral("summary"));
  EXPECT_EQ(root->navigator().routes().size(), 2);
}

TEST_F(GameScreenEndFlowTest, ReopenedCompletedGameLeavesWithTotalsOfItsEditedScores) {
  // Stored as 3-2 for red, which matches the seeded ends: yellow 2, then red 3.
  Game game = classicGame();
  game.status = GameStatus::completed;
  game.finalRedScore = 3;
  game.finalYellowScore = 2;
  game.winnerTeamName = game.redTeamName;
  seed({{0, 2}, {3, 0}}, 3, 0, game);
  open(game);
  // End 2 was red 3; corrected to yellow 2 on the scoreboard: no finish check follows.
  dialogs.endScoreAnswers.push_back(EndScore{"g1", 2, 0, 2});
  tapScoreboardEnd(2);
  // The correction is stored as a score, but the game record is not rewritten until the screen is
  // left.
  EXPECT_EQ(count("updateGame"), 0);
  root->navigator().currentRoute()->close();
  settle();
  // Leaving writes the new totals, red 0 and yellow 2 + 2 = 4, and hands the win to yellow. No
  // exit question is asked for a completed game.
  click(screen->backButton());
  EXPECT_EQ(dialogs.exitQuestions, 0);
  EXPECT_EQ(storedGame().finalRedScore, 0);
  EXPECT_EQ(storedGame().finalYellowScore, 4);
  EXPECT_EQ(storedGame().winnerTeamName, QStringLiteral("Falcons"));
  EXPECT_EQ(root->navigator().currentRoute()->name(), QStringLiteral("home"));
}

TEST_F(GameScreenEndFlowTest, FailedRefreshOfACompletedGameIsShownAndLeavingGoesOn) {
  Game game = classicGame();
  game.status = GameStatus::completed;
  seed({{0, 2}}, 2, 0, game);
  open(game);
  // Leaving a completed game writes its totals again. A failure of that write is reported but must
  // not hold the coach on the screen.
  storage.failNext("updateGame");
  click(screen->backButton());
  EXPECT_TRUE(snack().contains(AppLocale::s().saveFailed()));
  EXPECT_EQ(root->navigator().currentRoute()->name(), QStringLiteral("home"));
}

// ---- Lineups ----

ClassicLineups lineups(QList<Player> red, QList<Player> yellow) {
  return {{QStringLiteral("red"), std::move(red)}, {QStringLiteral("yellow"), std::move(yellow)}};
}

TEST_F(GameScreenEndFlowTest, ChangeChosenAtShot5AppliesWhenTheNextEndBegins) {
  for (int s = 1; s <= 4; ++s) storage.shots.push_back(storedShot(1, s));
  GameScreenParams params = paramsFor(classicGame());
  params.teams = teamsWithRedReserve();
  // The lineup is the first four of the five players; index 0 is the lead, who throws the side's
  // first two stones.
  const QList<Player> starting = params.teams[0].startingPlayers();
  QList<Player> changed = starting;
  changed[0] = reserve();
  open(std::move(params));
  ASSERT_EQ(screen->state().currentShotNumber, 5);
  ASSERT_TRUE(screen->substitutionButton()->isVisible());

  // Four deliveries are stored, so the end is under way. The choice is held as pending: the bar
  // marks it, while the active lineup and the store stay as they were.
  dialogs.substitutionAnswers.push_back(lineups(changed, classicTeams()[1].players));
  click(screen->substitutionButton());
  ASSERT_EQ(dialogs.substitutionRequests.size(), 1u);
  EXPECT_TRUE(dialogs.substitutionRequests[0].isMidEnd);
  EXPECT_EQ(dialogs.substitutionRequests[0].sideToThrow, QStringLiteral("red"));
  EXPECT_EQ(snack(), AppLocale::s().substitutionMidEndHint());
  EXPECT_TRUE(topBar()->values().substitutionPending);
  EXPECT_EQ(screen->lineups().activeRed, starting);
  EXPECT_EQ(count("saveActiveLineups"), 0);

  dismissSnack();
  // Finishes end 1. The pending lineup takes effect when end 2 begins, which is when it is saved
  // and the done message appears.
  for (int shot = 5; shot <= 16; ++shot) recordDelivery();
  // Red's stones 3 to 8 of end 1 still thrown by the old lineup.
  EXPECT_EQ(dialogs.shotRequests.front().playerName, QStringLiteral("Smirnova O."));
  EXPECT_EQ(snack(), AppLocale::s().substitutionDone());
  EXPECT_EQ(screen->lineups().activeRed, changed);
  EXPECT_TRUE(screen->lineups().redSubstituted);
  EXPECT_FALSE(topBar()->values().substitutionPending);
  EXPECT_EQ(storage.lineups.at("g1").at("red"), changed);
  // Red has used its substitution and yellow has no reserve: no more action.
  EXPECT_FALSE(screen->substitutionButton()->isVisible());

  // End 2: red scored end 1 and delivers first, its lead now the reserve.
  recordDelivery();
  EXPECT_EQ(storage.shots.back().endNumber, 2);
  EXPECT_EQ(storage.shots.back().playerName, QStringLiteral("Belova K."));
}

TEST_F(GameScreenEndFlowTest, ChangeAtAnEndsFirstDeliveryAppliesAtOnceUnlessItsSaveFails) {
  // No shots are seeded, so the screen opens at end 1, shot 1, where a change need not wait for
  // the next end.
  GameScreenParams params = paramsFor(classicGame());
  params.teams = teamsWithRedReserve();
  const QList<Player> starting = params.teams[0].startingPlayers();
  QList<Player> changed = starting;
  changed[3] = reserve();
  open(std::move(params));

  // A failed save must leave both the active lineup and the substituted mark alone; otherwise red
  // would lose its one change without having made it.
  storage.failNext("saveActiveLineups");
  dialogs.substitutionAnswers.push_back(lineups(changed, classicTeams()[1].players));
  click(screen->substitutionButton());
  EXPECT_TRUE(snack().contains(AppLocale::s().saveFailed()));
  EXPECT_EQ(screen->lineups().activeRed, starting);
  EXPECT_FALSE(screen->lineups().redSubstituted);
  EXPECT_TRUE(screen->substitutionButton()->isVisible());

  dismissSnack();
  dialogs.substitutionAnswers.push_back(lineups(changed, classicTeams()[1].players));
  // The failure was used up by the first attempt, so the same choice is now saved and takes effect
  // at once, and the button goes away.
  click(screen->substitutionButton());
  EXPECT_FALSE(dialogs.substitutionRequests.back().isMidEnd);
  EXPECT_EQ(snack(), AppLocale::s().substitutionDone());
  EXPECT_EQ(screen->lineups().activeRed, changed);
  EXPECT_TRUE(screen->lineups().redSubstituted);
  EXPECT_EQ(storage.lineups.at("g1").at("red"), changed);
  EXPECT_FALSE(screen->substitutionButton()->isVisible());
}

TEST_F(GameScreenEndFlowTest, PendingChangeWhoseSaveFailsKeepsThePreviousLineups) {
  for (int s = 1; s <= 15; ++s) storage.shots.push_back(storedShot(1, s));
  GameScreenParams params = paramsFor(classicGame());
  params.teams = teamsWithRedReserve();
  const QList<Player> starting = params.teams[0].startingPlayers();
  QList<Player> changed = starting;
  changed[1] = reserve();
  open(std::move(params));
  // Chosen at shot 16 and therefore pending; the delivery below closes the end and triggers the
  // save.
  dialogs.substitutionAnswers.push_back(lineups(changed, classicTeams()[1].players));
  click(screen->substitutionButton());
  dismissSnack();
  storage.failNext("saveActiveLineups");
  recordDelivery();
  // The next end begins even though the lineup could not be saved, and it begins with the old
  // lineup.
  EXPECT_EQ(screen->state().currentEnd, 2);
  EXPECT_TRUE(snack().contains(AppLocale::s().saveFailed()));
  EXPECT_EQ(screen->lineups().activeRed, starting);
  EXPECT_FALSE(screen->lineups().redSubstituted);
  EXPECT_TRUE(storage.lineups.empty());
}

TEST_F(GameScreenEndFlowTest, ScoreEnteredOnTheScoreboardStartsTheEndWithPendingLineupsButNoFinish) {
  seed({{1, 0}, {0, 2}, {0, 0}, {2, 0}, {0, 1}, {1, 0}, {0, 1}}, 8, 15);
  GameScreenParams params = paramsFor(classicGame());
  params.teams = teamsWithRedReserve();
  QList<Player> changed = params.teams[0].startingPlayers();
  changed[2] = reserve();
  open(std::move(params));
  dialogs.substitutionAnswers.push_back(lineups(changed, classicTeams()[1].players));
  click(screen->substitutionButton());
  // Dismissing the score keeps end 8 open with the change still pending, which leaves the
  // scoreboard as the way to enter the score.
  dialogs.endScoreAnswers.push_back(std::nullopt);
  recordDelivery();
  ASSERT_EQ(screen->state().currentShotNumber, 16);

  dismissSnack();
  // The score entered here is the default red 1, which turns 4-4 into 5-4. Recording the last
  // delivery with that score would finish the game; entered on the scoreboard it opens end 9 and
  // runs no finish check.
  tapScoreboardEnd(8);
  EXPECT_EQ(screen->state().currentEnd, 9);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_TRUE(screen->positions().empty());
  EXPECT_EQ(screen->lineups().activeRed, changed);
  EXPECT_EQ(snack(), AppLocale::s().substitutionDone());
  EXPECT_EQ(dialogs.tieQuestions, 0);
  EXPECT_EQ(count("updateGame"), 0);
  EXPECT_EQ(storedGame().status, GameStatus::ongoing);
}

// ---- A correction of an earlier end in the middle of the next one ----

struct MidEndCorrectionCase {
  const char* name;
  int delivered;              // deliveries of end 2 recorded before the correction
  bool stoneMovedFirst;       // the stone to deliver was dragged before the scoreboard opened
  std::pair<int, int> end1;   // end 1 as corrected (stored first: red 1)
  const char* sideAfter;      // delivers next after the correction
};

class MidEndCorrectionTest : public GameScreenEndFlowTest,
                             public ::testing::WithParamInterface<MidEndCorrectionCase> {};

// Red scored end 1, so red delivers first in end 2; a correction that gives end 1 to yellow
// makes yellow deliver first there, and the board must follow: one stone waits on the hog spot,
// the side's that delivers next, and every other stone is where the stored deliveries left it.
TEST_P(MidEndCorrectionTest, BoardOffersTheStoneOfTheSideThatDeliversNow) {
  const MidEndCorrectionCase& c = GetParam();
  seed({{1, 0}}, 2, 0);
  open();
  // The deliveries are set 1.3 diameters apart, starting at -2.6, so neighbouring stones do not
  // touch.
  for (int k = 0; k < c.delivered; ++k) recordDelivery((k - 2) * 1.3 * diameter());
  ASSERT_EQ(screen->state().currentShotNumber, c.delivered + 1);
  // The stone is moved but not recorded, which is the state a correction could disturb.
  const QPointF dragged = tee() + QPointF(0, -2 * diameter());
  if (c.stoneMovedFirst) dragActiveStoneTo(dragged);

  dialogs.endScoreAnswers.push_back(EndScore{"g1", 1, c.end1.first, c.end1.second});
  tapScoreboardEnd(1);
  closeScoreboard();
  QTest::qWait(20);
  settle();

  const QString side = QString::fromLatin1(c.sideAfter);
  ASSERT_EQ(screen->state().currentEnd, 2);
  ASSERT_EQ(screen->state().currentShotNumber, c.delivered + 1);
  EXPECT_EQ(screen->state().currentTeam, side);
  const BoardModel& m = board()->model();
  ASSERT_TRUE(m.activeStoneIndex().has_value());
  const BoardStone& active = m.stones()[*m.activeStoneIndex()];
  EXPECT_EQ(active.team, side);
  // The number follows from the count of deliveries: 4 or 5 delivered give stone 3, none gives
  // stone 1.
  EXPECT_EQ(active.number, c.delivered / 2 + 1);
  // Red opened the end before the correction, so red was due after an even number of deliveries
  // and yellow after an odd one. With 4 delivered and red due now, the side is kept; with 5
  // delivered and red due now, it has changed.
  const bool sideKept = side == QStringLiteral("red") ? c.delivered % 2 == 0 : c.delivered % 2 == 1;
  if (sideKept && c.stoneMovedFirst) {
    // Nothing changed for the delivery under way: the dragged stone stays where it was put.
    EXPECT_TRUE(board()->hasActiveStoneMoved());
    EXPECT_NEAR(active.position.x(), dragged.x(), 1.0);
    EXPECT_NEAR(active.position.y(), dragged.y(), 1.0);
    return;
  }
  // When the side changes, the drag belonged to the other side's stone, so the stone now offered
  // must count as not moved.
  EXPECT_FALSE(board()->hasActiveStoneMoved());

  std::vector<StonePosition> before;
  for (const StonePosition& p : storage.positions) {
    // The positions after the latest delivery describe the board. With none delivered the list is
    // empty, and each waiting stone is expected on its start spot.
    if (p.endNumber == 2 && p.shotNumber == c.delivered) before.push_back(p);
  }
  const QSizeF size = layout().size;
  const QPointF hog = layout().hogSpot();
  int onHogSpot = 0;
  for (std::size_t i = 0; i < m.stones().size(); ++i) {
    const BoardStone& stone = m.stones()[i];
    ASSERT_FALSE(stone.hidden) << stone.team.toStdString() << ' ' << stone.number.value_or(0);
    // Counted before the active stone is skipped, so that stone is the one expected here. A second
    // hit would mean that the other side's stone was left on the spot.
    if (QLineF(stone.position, hog).length() < layout().r) ++onHogSpot;
    if (int(i) == *m.activeStoneIndex()) continue;
    const auto stored = std::find_if(before.begin(), before.end(), [&](const StonePosition& p) {
      return p.team == stone.team && p.stoneNumber == stone.number;
    });
    // A stone with no stored position has not been delivered and belongs on its start spot; the
    // others are scaled from stored fractions to pixels.
    const QPointF want = stored == before.end()
                             ? m.startSpots()[i]
                             : QPointF(stored->x * size.width(), stored->y * size.height());
    EXPECT_NEAR(stone.position.x(), want.x(), 1.0) << stone.team.toStdString() << ' ' << stone.number.value_or(0);
    EXPECT_NEAR(stone.position.y(), want.y(), 1.0) << stone.team.toStdString() << ' ' << stone.number.value_or(0);
  }
  EXPECT_EQ(onHogSpot, 1);
  // The stored deliveries keep their sides; the next one is recorded for the side named now.
  recordDelivery(2.6 * diameter());
  ASSERT_FALSE(dialogs.shotRequests.empty());
  EXPECT_EQ(dialogs.shotRequests.back().team, side);
  EXPECT_EQ(storage.shots.back().team, side);
  EXPECT_EQ(screen->state().currentShotNumber, c.delivered + 2);
}

// A 1 or 2 for yellow in end 1 makes yellow open end 2, so yellow is due at shots 1 and 5 and red
// at shot 6. The last case corrects red's 1 to 2, which changes the score but not the order, and
// so the dragged stone must stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidEndCorrectionTest,
    ::testing::Values(MidEndCorrectionCase{"shot5", 4, false, {0, 1}, "yellow"},
                      MidEndCorrectionCase{"shot6", 5, false, {0, 2}, "red"},
                      MidEndCorrectionCase{"shot1", 0, false, {0, 1}, "yellow"},
                      MidEndCorrectionCase{"stoneMovedThenSideChanges", 4, true, {0, 1}, "yellow"},
                      MidEndCorrectionCase{"stoneMovedSideKept", 4, true, {2, 0}, "red"}),
    [](const auto& info) { return std::string(info.param.name); });

// redOrder picks from red's five players, where index 4 is the reserve; substituted says whether
// that order counts as a change.
struct ReopenCase {
  const char* name;
  std::vector<int> redOrder;  // indices into the roster of 5
  bool substituted;
};

class ReopenedLineupTest : public GameScreenEndFlowTest,
                           public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenedLineupTest, MarksTheSideFromTheStoredLineup) {
  GameScreenParams params = paramsFor(classicGame());
  params.teams = teamsWithRedReserve();
  QList<Player> red;
  for (int i : GetParam().redOrder) red << params.teams[0].players[i];
  // Only red's lineup is filled. The empty list for yellow must not be taken for a change of that
  // side.
  storage.lineups["g1"] = lineups(red, {});
  open(std::move(params));
  // No flag is stored: the mark comes from comparing the stored lineup with the starting one. A
  // side marked this way has used its change, so the button is hidden after reopening too.
  EXPECT_EQ(screen->lineups().activeRed, red);
  EXPECT_EQ(screen->lineups().redSubstituted, GetParam().substituted);
  EXPECT_FALSE(screen->lineups().yellowSubstituted);
  EXPECT_EQ(screen->substitutionButton()->isVisible(), !GetParam().substituted);
  // Shot 1 (red first) is thrown by the stored lead.
  recordDelivery();
  EXPECT_EQ(storage.shots.back().playerName,
            red[0].lastName + QStringLiteral(" ") + red[0].firstName.left(1) + QStringLiteral("."));
}

// The last case brings in no reserve and still counts, because two players have exchanged
// positions.
INSTANTIATE_TEST_SUITE_P(Cases, ReopenedLineupTest,
                         ::testing::Values(ReopenCase{"Unchanged", {0, 1, 2, 3}, false},
                                           ReopenCase{"ReserveIn", {0, 4, 2, 3}, true},
                                           ReopenCase{"TwoPositionsExchanged", {1, 0, 2, 3}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameScreenEndFlowTest, TeamsOfFourOfferNoSubstitution) {
  open();
  EXPECT_FALSE(screen->substitutionButton()->isVisible());
  // The bar must have no action either, not merely a hidden button.
  EXPECT_FALSE(static_cast<bool>(topBar()->values().onSubstitution));
}

// ---- Screenshots: build/tests/screens/game/screens/end_{scoreboard,substitution}_<case>.png ----

struct EndShotCase {
  const char* name;
  QSize size;
  Brightness brightness;
  const char* language;
};

class GameScreenEndShotsTest : public GameScreenEndFlowTest,
                               public ::testing::WithParamInterface<EndShotCase> {
 protected:
  void SetUp() override {
    GameScreenEndFlowTest::SetUp();
    const EndShotCase& c = GetParam();
    const QString code = QString::fromLatin1(c.language);
    // Supplies the case's language without touching real settings, and saving does nothing.
    // Locale, theme and window size are set before the screen is pushed, so it is built with them.
    locale = std::make_unique<AppLocaleProvider>(LocaleStorageFns{
        .loadLocale = [code] { return code; }, .saveLocale = [](const QString&) {}});
    locale->loadLocale();
    theme.apply(c.brightness);
    root->resize(c.size);
    settle();
    // End 3 under way, both sides with a reserve.
    seed({{0, 2}, {1, 0}}, 3, 4);
    GameScreenParams params = paramsFor(classicGame());
    params.teams = teamsWithRedReserve();
    params.teams[1].players << Player{QStringLiteral("Alla"), QStringLiteral("Zaitseva"), 5};
    GameScreenEnv e = env();
    e.dialogs.substitution = {};  // the real sheet
    screen = GameScreen::push(root->navigator(), std::move(params), std::move(e));
    settle();
    waitForBoard();
  }
  void TearDown() override {
    // The base is torn down first, so the locale provider outlives whatever that step still
    // destroys.
    GameScreenEndFlowTest::TearDown();
    locale.reset();
  }
  void save(const char* what) {
    // Relative to the working directory, and created if missing. The case name is part of the file
    // name, so cases do not overwrite each other's pictures.
    const QString dir = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/end_%1_%2.png")
                                   .arg(QString::fromLatin1(what),
                                        QString::fromLatin1(GetParam().name));
    EXPECT_TRUE(root->grab().save(file));
  }

  std::unique_ptr<AppLocaleProvider> locale;
};

TEST_P(GameScreenEndShotsTest, ScoreboardWithTheFinishFlag) {
  click(screen->scoreboardButton());
  ASSERT_NE(popup(), nullptr);
  ASSERT_NE(popup()->view()->findChild<QAbstractButton*>("scoreboardFinish"), nullptr);
  settle();
  save("scoreboard");
}

TEST_P(GameScreenEndShotsTest, SubstitutionSheetOverTheLiveScreen) {
  ASSERT_TRUE(screen->substitutionButton()->isVisible());
  click(screen->substitutionButton());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() != nullptr && popup()->view()->findChild<SubstitutionSheet*>() != nullptr); }));
  auto* sheet = popup()->view()->findChild<SubstitutionSheet*>();
  // The notice is present because the change would wait for the next end.
  EXPECT_NE(sheet->midEndNotice(), nullptr);
  EXPECT_EQ(events.back(), TutorialEvent::substitutionOpened);
  // The reserve in for the second.
  QComboBox* second = sheet->lineups()->positionBox(1);
  ASSERT_NE(second, nullptr);
  // The list has to be shown before its rows have usable rectangles. The last entry is taken to be
  // the reserve, and the click goes to the viewport, whose coordinates visualRect uses.
  second->showPopup();
  QAbstractItemView* list = second->view();
  const QRect item = list->visualRect(list->model()->index(second->count() - 1, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
  settle();
  // The player who was replaced must now be the one named as the reserve.
  EXPECT_TRUE(sheet->lineups()->reserveChipText().contains(QStringLiteral("Smirnova")));
  save("substitution");
}

// Two window sizes, two brightness settings and two languages give eight cases, and each runs both
// tests above, which makes sixteen pictures.
INSTANTIATE_TEST_SUITE_P(
    Shots, GameScreenEndShotsTest,
    ::testing::Values(EndShotCase{"narrow_light_en", {390, 844}, Brightness::light, "en"},
                      EndShotCase{"narrow_dark_ru", {390, 844}, Brightness::dark, "ru"},
                      EndShotCase{"narrow_light_ru", {390, 844}, Brightness::light, "ru"},
                      EndShotCase{"narrow_dark_en", {390, 844}, Brightness::dark, "en"},
                      EndShotCase{"wide_light_en", {1440, 900}, Brightness::light, "en"},
                      EndShotCase{"wide_dark_ru", {1440, 900}, Brightness::dark, "ru"},
                      EndShotCase{"wide_light_ru", {1440, 900}, Brightness::light, "ru"},
                      EndShotCase{"wide_dark_en", {1440, 900}, Brightness::dark, "en"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
