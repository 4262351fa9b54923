/*
 * Drives the match summary page in a test window: how it gets its data, what its header,
 * scoreboard and statistics show, and where its buttons lead. Many tests take finishedGame(), put
 * it into the classic store with store() or hand its lists over directly, open the page and press
 * buttons through click(). SummaryWindow supplies the stores, a recording share target and an
 * environment whose live page and export a test can replace. Where a state in between matters,
 * start() shows the page before its load ends, and a Gate holds a share or the live page open.
 */
#include "screens/match_summary/match_summary_screen.h"

#include "match_summary_test_support.h"

#include "models/dm_team.h"
#include "models/dm_power_play.h"
#include "storage/game_store.h"
#include "board/curling_scoreboard.h"
#include "screens/match_summary/match_summary_sections.h"
#include "screens/review/review_screen.h"
#include "screens/stats/stats_menu_screen.h"
#include "tutorial/tutorial_anchors.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace brumora {
namespace {

using summary_test::Gate;
using summary_test::settle;
using summary_test::SummaryWindow;
using test::score;

// The space in each name matters: the share test expects underscores in its place in the export
// file's name.
const QString R = QStringLiteral("Red Lions");
const QString Y = QStringLiteral("Yellow Stars");

// A finished classic game: red 2 in end 2 after a blank, yellow 1 in end 3; red's two draws score
// 100 and 50, yellow's hit 75.
test::GameFixture finishedGame() {
  // Yellow starts with the hammer. No final score is set here, so the 2 : 1 that tests expect
  // comes from the end scores they add; without those the page shows 0 and no winner.
  test::GameFixture g("g1", R, Y, "yellow");
  g.game.ends = 8;
  g.game.status = GameStatus::completed;
  g.add({.end = 1, .shot = 1, .team = "red", .percent = 100, .category = "draw"})
      .add({.end = 1, .shot = 2, .team = "yellow", .percent = 75, .category = "hit"})
      .add({.end = 1, .shot = 3, .team = "red", .percent = 50, .category = "draw"});
  return g;
}
// The rows carry g1, the id that finishedGame() uses. Red adds up to 0 + 2 + 0 = 2 and yellow to 0
// + 0 + 1 = 1.
const std::vector<EndScore> kEnds{score("g1", 1, 0, 0), score("g1", 2, 2, 0), score("g1", 3, 0, 1)};

// Fills the classic store only; the mixed doubles test writes to w.dm itself. Both teams are
// stored under the exact names in the game record, since that is how the page finds them.
void store(SummaryWindow& w, const test::GameFixture& g,
           const std::vector<EndScore>& ends = kEnds) {
  w.classic->gameStore().addGame(g.game);
  for (const ShotRecord& s : g.shots) w.classic->deliveries().addShot(s);
  w.classic->endScores().save(ends);
  w.classic->teams().save({test::team(R, {test::player("Ann", "Lee", 4)}), test::team(Y, {})});
}

// The live page standing open until the gate opens (none: closed at once).
QCoro::Task<> waitForGate(Gate* gate) {
  // Waits for the next emission of opened, so the gate has to be opened after the page was asked
  // for. The pointer is a parameter and lives in the coroutine's frame; the lambdas that call this
  // are plain functions returning the task, so their captures are not needed once they have
  // returned.
  if (gate != nullptr) co_await qCoro(gate, &Gate::opened);
}

// The null check ends this helper but not the calling test, which goes on with a recorded failure.
// settle() runs the asynchronous work that the click started, so callers can check its outcome at
// once.
void click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  settle();
}

TEST(MatchSummaryScreen, OpenedWithEmptyListsShowsTheStoredFiguresAfterItsProgressIndicator) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();
  store(w, g);
  // start() returns while the load is still pending, so the progress indicator and the absence of
  // the buttons can be checked before settle() lets the load finish.
  auto future = w.start({.game = g.game}, w.env());
  auto* screen = qobject_cast<MatchSummaryScreen*>(w.currentPage());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->isLoading());
  EXPECT_NE(screen->progressIndicator(), nullptr);
  EXPECT_EQ(screen->bottomActions(), nullptr);
  settle();

  EXPECT_FALSE(screen->isLoading());
  EXPECT_EQ(screen->progressIndicator(), nullptr);
  EXPECT_EQ(screen->shots().size(), 3u);
  EXPECT_EQ(screen->endScores().size(), 3u);
  ASSERT_EQ(screen->teams().size(), 2u);
  EXPECT_EQ(screen->data().redScore, 2);
  EXPECT_EQ(screen->data().yellowScore, 1);
  // Red's two deliveries: (100 + 50) / 2.
  EXPECT_EQ(screen->data().redAccuracy, 75.0);
  ASSERT_NE(screen->victoryHeader(), nullptr);
  EXPECT_EQ(screen->victoryHeader()->scoreText(), QStringLiteral("2 : 1"));
  EXPECT_EQ(screen->victoryHeader()->chip()->text(), QStringLiteral("Winner: Red Lions"));
  // This is the planned length from the game record; only three ends have a score.
  EXPECT_EQ(screen->victoryHeader()->endsText(), QStringLiteral("8 ends"));
  EXPECT_EQ(screen->title(), QStringLiteral("Match Summary"));
  EXPECT_EQ(screen->editAction()->toolTip(), QStringLiteral("Edit game"));
  EXPECT_EQ(w.anchors().contextOf(TutorialAnchor::summaryButtons),
            screen->bottomActions());
}

TEST(MatchSummaryScreen, OpenedWithEverythingReadsNothing) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();
  MatchSummaryScreen* screen = w.open({.game = g.game,
                                       .shots = {g.shots.begin(), g.shots.end()},
                                       .teams = {test::team(R, {})},
                                       .endScores = kEnds});
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->isLoading());
  EXPECT_EQ(screen->data().redScore, 2);  // nothing is stored: the given lists were used
  // Only red's team is given. The single entry shows that a list that is not empty is taken as it
  // is, with no search for yellow's team.
  EXPECT_EQ(screen->teams().size(), 1u);
}

TEST(MatchSummaryScreen, DamagedEndScoresGiveTheNoticeAndNoSpinner) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();
  store(w, g);
  // The damage comes after store(), which saves end scores of its own. The JSON breaks off behind
  // the key, so the page's load fails when it reads it.
  w.preferences.setString(QStringLiteral("end_scores"), QStringLiteral("[{\"gameId\": "));
  // One end of 3 : 0 differs from the stored 2 : 1, so the 3 below shows that the given scores
  // survived. Shots and teams stay empty, which is what makes the page load at all.
  std::vector<EndScore> given{score("g1", 1, 3, 0)};
  MatchSummaryScreen* screen = w.open({.game = g.game, .endScores = given});
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->isLoading());
  EXPECT_EQ(screen->progressIndicator(), nullptr);
  ASSERT_NE(screen->bottomActions(), nullptr);
  EXPECT_EQ(screen->data().redScore, 3);  // what was held stays
  EXPECT_TRUE(w.snackMessage().startsWith(QStringLiteral("Could not read the game: ")))
      << w.snackMessage().toStdString();
}

TEST(MatchSummaryScreen, SandboxLoadsNothingAndRefusesEditAndShare) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();
  store(w, g);
  bool liveOpened = false;
  MatchSummaryEnv env = w.env();
  // Replaces the live page with one that notes the call and closes at once; the flag has to stay
  // false to the end of the test.
  env.openLive = [&liveOpened](SummaryEditRequest) -> QCoro::Task<> {
    liveOpened = true;
    return waitForGate(nullptr);
  };
  MatchSummaryScreen* screen = w.open({.isSandbox = true, .game = g.game}, env);
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->isLoading());
  EXPECT_TRUE(screen->shots().empty());
  // The store holds a 2 : 1 for this game, so 0 and no winner show that the sandbox did not look
  // there.
  EXPECT_EQ(screen->data().redScore, 0);
  EXPECT_FALSE(screen->data().winnerColor);

  click(screen->bottomActions()->editButton());
  EXPECT_EQ(w.snackMessages(), QStringList{QStringLiteral("Not available in the practice game")});
  click(screen->editAction());
  // Still a single entry after the second refusal, and after the third below: repeated notices do
  // not pile up.
  EXPECT_EQ(w.snackMessages(), QStringList{QStringLiteral("Not available in the practice game")});
  click(screen->bottomActions()->shareButton());
  EXPECT_EQ(w.snackMessages(), QStringList{QStringLiteral("Not available in the practice game")});
  EXPECT_FALSE(liveOpened);
  EXPECT_TRUE(w.share.files.isEmpty());
  EXPECT_TRUE(w.share.texts.isEmpty());
}

TEST(MatchSummaryScreen, ShareHandsOverAPrivateExportFileWithTheTextAndSubject) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();
  store(w, g);
  MatchSummaryScreen* screen = w.open({.game = g.game});
  ASSERT_NE(screen, nullptr);
  Gate gate;
  // Keeps the share pending after click() returns. Without the gate settle() would run it to its
  // end, and the busy state could not be checked.
  w.share.gate = &gate;
  click(screen->bottomActions()->shareButton());

  // While the share sheet is open the button rests; the others stay usable.
  EXPECT_TRUE(screen->isSharing());
  EXPECT_FALSE(screen->bottomActions()->shareButton()->isEnabled());
  EXPECT_TRUE(screen->bottomActions()->finishButton()->isEnabled());
  // Has to hold before first() is called, which needs a list that is not empty.
  ASSERT_EQ(w.share.files.size(), 1) << w.snackMessage().toStdString();
  const ShareFileRequest& request = w.share.files.first();
  EXPECT_EQ(request.mimeType, QStringLiteral("application/json"));
  EXPECT_EQ(request.subject, QString::fromUtf8("Match Summary — Red Lions vs Yellow Stars"));
  EXPECT_EQ(request.text,
            screen->data().buildShareText(screen->endScores(), AppStrings::english()));
  EXPECT_TRUE(request.text.contains(QString::fromUtf8("🥇 Winner: Red Lions")));
  const QFileInfo file(request.path);
  EXPECT_EQ(file.absolutePath(), QFileInfo(w.exportDir()).absoluteFilePath());
  EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("match_Red_Lions_vs_Yellow_Stars_")));
  // The mask leaves out the owner's bits and the rest must be none, so the check fails as soon as
  // the group or others can read, write or execute the file.
  EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                  QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
            QFile::Permissions());
  EXPECT_TRUE(w.share.texts.isEmpty());

  gate.open();
  settle();
  EXPECT_FALSE(screen->isSharing());
  EXPECT_TRUE(screen->bottomActions()->shareButton()->isEnabled());
}

TEST(MatchSummaryScreen, AnExportErrorIsShownAndTheTextIsSharedAlone) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();
  MatchSummaryEnv env = w.env();
  // Throws in place of exporting. The exception's message goes into the notice, and the share
  // still has to go ahead with the text alone.
  env.exportSingleGame = [](const QString&, bool) -> std::optional<QString> {
    throw std::runtime_error("disk full");
  };
  MatchSummaryScreen* screen = w.open({.game = g.game,
                                       .shots = {g.shots.begin(), g.shots.end()},
                                       .teams = {test::team(R, {})},
                                       .endScores = kEnds},
                                      env);
  ASSERT_NE(screen, nullptr);
  click(screen->bottomActions()->shareButton());
  EXPECT_EQ(w.snackMessages(), QStringList{QStringLiteral("Export error: disk full")});
  ASSERT_EQ(w.share.texts.size(), 1);
  EXPECT_TRUE(w.share.files.isEmpty());
  EXPECT_EQ(w.share.texts.first().subject,
            QString::fromUtf8("Match Summary — Red Lions vs Yellow Stars"));
  EXPECT_TRUE(w.share.texts.first().text.startsWith(QString::fromUtf8("🏆 Match Summary\n")));
  EXPECT_TRUE(screen->bottomActions()->shareButton()->isEnabled());
}

TEST(MatchSummaryScreen, AGameNotStoredIsSharedAsTextAndAFailingShareSheetIsShown) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();  // not stored: the export gives no file
  MatchSummaryScreen* screen = w.open({.game = g.game,
                                       .shots = {g.shots.begin(), g.shots.end()},
                                       .teams = {test::team(R, {})},
                                       .endScores = kEnds});
  ASSERT_NE(screen, nullptr);
  // The failing share target still records the request, hence one text and one notice. That single
  // notice also shows that an export without a file is not reported as an error.
  w.share.fail = true;
  click(screen->bottomActions()->shareButton());
  EXPECT_EQ(w.share.texts.size(), 1);
  EXPECT_EQ(w.snackMessages(),
            QStringList{QStringLiteral("Could not share the summary: no application took it")});
  EXPECT_FALSE(screen->isSharing());
  EXPECT_TRUE(screen->bottomActions()->shareButton()->isEnabled());
}

TEST(MatchSummaryScreen, FullStatisticsPushesTheMenuWithTheGameAlone) {
  SummaryWindow w;
  test::GameFixture g = finishedGame();
  MatchSummaryScreen* screen = w.open({.game = g.game,
                                       .shots = {g.shots.begin(), g.shots.end()},
                                       .teams = {test::team(R, {})},
                                       .endScores = kEnds,
                                       .discipline = Discipline::of(GameDiscipline::doubleMixed, nullptr)});
  ASSERT_NE(screen, nullptr);
  click(screen->bottomActions()->statsButton());
  auto* menu = qobject_cast<StatsMenuScreen*>(w.currentPage());
  ASSERT_NE(menu, nullptr);
  const StatsMenuInputs& in = menu->inputs();
  ASSERT_EQ(in.games.size(), 1u);
  EXPECT_EQ(in.games[0].id, QStringLiteral("g1"));
  EXPECT_EQ(in.shots.size(), 3u);
  EXPECT_EQ(in.teams.size(), 1u);
  EXPECT_EQ(in.title, QStringLiteral("Red Lions vs Yellow Stars"));
  EXPECT_EQ(in.redTeamName, R);
  EXPECT_EQ(in.yellowTeamName, Y);
  EXPECT_FALSE(in.endScores);  // a stored game: coach analytics reads the stored scores
  // Mixed doubles is chosen above to give this flag something to show: it is true here and false
  // in the sandbox test below, which keeps the default discipline.
  EXPECT_TRUE(in.blankTransfersHammer);
  EXPECT_FALSE(in.trackedTeamName);
}

TEST(MatchSummaryScreen, SandboxStatisticsGetTheGivenEndScores) {
  SummaryWindow w;
  test::GameFixture g = finishedGame();
  // The sandbox game is in no store, so its end scores have to travel with the inputs; the test
  // before this one expects none for an ordinary game.
  MatchSummaryScreen* screen = w.open({.isSandbox = true, .game = g.game, .endScores = kEnds});
  click(screen->bottomActions()->statsButton());
  auto* menu = qobject_cast<StatsMenuScreen*>(w.currentPage());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->inputs().endScores);
  EXPECT_EQ(menu->inputs().endScores->size(), 3u);
  EXPECT_FALSE(menu->inputs().blankTransfersHammer);
}

TEST(MatchSummaryScreen, FiguresFollowAnEditInTheReviewOnceItCloses) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();
  // The builder copies its arguments here, so the test can later edit the very shot list that the
  // review was given.
  SummaryReviewArgs seen;
  QWidget* review = nullptr;
  MatchSummaryInputs inputs{.game = g.game,
                            .shots = {g.shots.begin(), g.shots.end()},
                            .teams = {test::team(R, {})},
                            .endScores = kEnds,
                            .discipline = Discipline::of(GameDiscipline::doubleMixed, nullptr),
                            .reviewBuilder = [&](const SummaryReviewArgs& args) {
                              seen = args;
                              review = new QLabel(QStringLiteral("review"));
                              return review;
                            }};
  MatchSummaryScreen* screen = w.open(std::move(inputs));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->data().redAccuracy, 75.0);
  click(screen->bottomActions()->reviewButton());
  ASSERT_EQ(w.currentPage(), review);
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("gameReview"));
  ASSERT_TRUE(seen.shots);
  EXPECT_EQ(seen.shots->size(), 3u);
  EXPECT_EQ(seen.teams.size(), 1u);
  EXPECT_EQ(seen.targetBoardBottom, 0);
  ASSERT_NE(seen.storageFns, nullptr);
  EXPECT_EQ(seen.storageFns->discipline(), GameDiscipline::doubleMixed);

  // The review puts an edited shot into the shared list.
  (*seen.shots)[2].scorePercent = 0;
  // seen.shots points to the list the page itself uses, but the accuracy is worked out again only
  // when the review closes: still (100 + 50) / 2 = 75 here, then (100 + 0) / 2 = 50.
  EXPECT_EQ(screen->data().redAccuracy, 75.0);
  Route::of(review)->close();
  settle();
  EXPECT_EQ(screen->data().redAccuracy, 50.0);
  EXPECT_EQ(screen->shots()[2].scorePercent, 0);
}

// Without a builder the summary opens the discipline's own review of the game, on the summary's
// shots and store adapter.
TEST(MatchSummaryScreen, WithoutABuilderTheDisciplinesReviewOpensOnTheSummarysShots) {
  // The game is not stored, so the review has to work on the shots handed over. Each discipline
  // gets a new window, which keeps the two runs apart.
  for (const bool mixed : {false, true}) {
    SCOPED_TRACE(mixed ? "mixed doubles" : "classic");
    SummaryWindow w;
    const test::GameFixture g = finishedGame();
    MatchSummaryScreen* screen =
        w.open({.game = g.game,
                .shots = {g.shots.begin(), g.shots.end()},
                .teams = {test::team(R, {})},
                .endScores = kEnds,
                .discipline = Discipline::of(mixed ? GameDiscipline::doubleMixed : GameDiscipline::classic, nullptr)});
    click(screen->bottomActions()->reviewButton());
    EXPECT_EQ(w.currentRouteName(), QStringLiteral("gameReview"));
    auto* review = qobject_cast<GameReviewScreen*>(w.currentPage());
    ASSERT_NE(review, nullptr) << "not a stand-in page";
    // The review's discipline and its pairs rule both have to follow the summary's: true for mixed
    // doubles, false for classic.
    EXPECT_EQ(review->discipline() == GameDiscipline::doubleMixed, mixed);
    EXPECT_EQ(review->selection().rules().pairs, mixed);
    EXPECT_EQ(review->selection().game().id, g.game.id);
    EXPECT_EQ(review->selection().shots().size(), 3u);
    click(review->backButton());
    // Compares page pointers: the summary stayed open beneath the review and was not built anew.
    EXPECT_EQ(w.currentPage(), screen);
  }
}

TEST(MatchSummaryScreen, EditOpensTheGameLiveAndReadsEverythingAgainWhenItCloses) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();
  store(w, g);
  std::optional<SummaryEditRequest> asked;
  Gate live;
  MatchSummaryEnv env = w.env();
  env.openLive = [&](SummaryEditRequest request) -> QCoro::Task<> {
    asked = std::move(request);
    return waitForGate(&live);
  };
  // Only the game is given, so the score of 2 and both teams in the edit request come from the
  // store.
  MatchSummaryScreen* screen = w.open({.game = g.game}, env);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->data().redScore, 2);

  click(screen->bottomActions()->editButton());
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->fromSummary);
  EXPECT_FALSE(screen->discipline().isMixedDoubles());
  EXPECT_EQ(asked->game.id, QStringLiteral("g1"));
  EXPECT_EQ(asked->teams.size(), 2u);

  // The game goes on live: an extra end and a new final score.
  Game changed = g.game;
  // The new final score agrees with the ends: red stays at 2, while yellow has 1 from end 3 and 3
  // from end 9, together 4.
  changed.finalRedScore = 2;
  changed.finalYellowScore = 4;
  // Both writes happen while the live page is still open, so the summary can show them only by
  // reading the store again after live.open().
  w.classic->games().update(changed);
  w.classic->endScores().upsert(score("g1", 9, 0, 3));
  live.open();
  settle();
  EXPECT_FALSE(screen->isLoading());
  EXPECT_EQ(screen->endScores().size(), 4u);
  EXPECT_EQ(screen->data().yellowScore, 4);
  EXPECT_EQ(screen->data().winnerColor, QStringLiteral("yellow"));
  EXPECT_EQ(screen->victoryHeader()->scoreText(), QStringLiteral("2 : 4"));
  // The current end is the highest one with a score, not the number of rows, which is 4. With
  // eight ends planned, end 9 makes one extra end.
  EXPECT_EQ(screen->scoreboardSection()->scoreboard()->values().currentEnd, 9);
  EXPECT_EQ(screen->scoreboardSection()->scoreboard()->values().extraEnds, 1);
}

TEST(MatchSummaryScreen, FinishReturnsTheGameAndBackReturnsNothing) {
  {
    // Leaving the page completes its future, so each way out gets a window of its own.
    SummaryWindow w;
    const test::GameFixture g = finishedGame();
    MatchSummaryScreen* screen = w.open({.isSandbox = true, .game = g.game});
    click(screen->bottomActions()->finishButton());
    ASSERT_TRUE(w.future->isCompleted());
    ASSERT_TRUE(w.future->result());
    EXPECT_EQ(w.future->result()->id, QStringLiteral("g1"));
    EXPECT_EQ(w.currentRouteName(), QStringLiteral("below"));
  }
  {
    SummaryWindow w;
    MatchSummaryScreen* screen = w.open({.isSandbox = true, .game = finishedGame().game});
    click(screen->backButton());
    ASSERT_TRUE(w.future->isCompleted());
    // Completed but without a value: this is how the caller tells going back from finishing, which
    // returns the game.
    EXPECT_FALSE(w.future->result());
  }
}

TEST(MatchSummaryScreen, MixedDoublesReadsItsOwnStore) {
  SummaryWindow w;
  test::GameFixture g("d1", "Pair A", "Pair B", "red");
  g.game.ends = 8;
  g.add({.team = "red", .percent = 100});
  // The marker is kept among the shots like a delivery. It brings the list to two, marks end 2 as
  // yellow's power play and must stay out of red's accuracy.
  g.shots.append(dmPowerPlayMarker("d1", 2, "yellow"));
  w.dm->gameStore().addGame(g.game);
  for (const ShotRecord& s : g.shots) w.dm->deliveries().addShot(s);
  w.dm->endScores().save({score("d1", 1, 0, 0), score("d1", 2, 0, 2)});
  // Only the name is set, yet the team comes out with two players. Pair B is not stored, so the
  // page finds one team.
  DmTeam a;
  a.name = QStringLiteral("Pair A");
  w.dm->teams().save({a});
  MatchSummaryScreen* screen = w.open({.game = g.game, .discipline = Discipline::of(GameDiscipline::doubleMixed, nullptr)});
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->discipline().isMixedDoubles());
  EXPECT_EQ(screen->shots().size(), 2u);
  EXPECT_EQ(screen->scoreboardSection()->scoreboard()->values().powerPlayEnds,
            (std::map<int, QString>{{2, QStringLiteral("yellow")}}));
  EXPECT_EQ(screen->data().redAccuracy, 100.0);  // the marker is no delivery
  ASSERT_EQ(screen->teams().size(), 1u);
  EXPECT_EQ(screen->teams()[0].players.size(), 2);
  // The blank passes red's hammer to yellow, who convert.
  EXPECT_EQ(screen->data().yellowHammerConverted, 1);
  // End 2 is yellow's only end with the hammer, and yellow scores 2 in it. Under the classic rule
  // red would keep the hammer after the blank, and yellow would have no hammer end at all.
  EXPECT_EQ(screen->data().yellowHammerEnds, 1);
}

TEST(MatchSummaryScreen, ClosedBeforeItsLoadChangesNothingAfterwards) {
  SummaryWindow w;
  const test::GameFixture g = finishedGame();
  store(w, g);
  auto future = w.start({.game = g.game}, w.env());
  // Makes sure that the pop below really comes before the load has ended; otherwise the test would
  // show nothing about a late result.
  ASSERT_TRUE(qobject_cast<MatchSummaryScreen*>(w.currentPage())->isLoading());
  w.root().navigator().pop();
  // Gives the abandoned load time to finish. It must neither bring up a notice nor change which
  // page is on top.
  settle();
  EXPECT_EQ(w.currentRouteName(), QStringLiteral("below"));
  EXPECT_FALSE(w.root().snackBars().isShowingSnackBar());
}

TEST(MatchSummarySections, DrawAndExtraEnd) {
  SummaryWindow w;
  test::GameFixture g("g1", R, Y);
  g.game.ends = 10;
  std::vector<EndScore> ends;
  // Yellow scores 1 in end 5 and red 1 in end 11, with blanks in between and before: 1 : 1 after
  // one end more than the ten planned.
  for (int end = 1; end <= 11; ++end)
    ends.push_back(score("g1", end, end == 11 ? 1 : 0, end == 5 ? 1 : 0));
  MatchSummaryScreen* screen = w.open({.isSandbox = true, .game = g.game, .endScores = ends});
  ASSERT_NE(screen, nullptr);
  // The header names the planned length, while the scoreboard values below take in the extra end.
  EXPECT_EQ(screen->victoryHeader()->endsText(), QStringLiteral("10 ends"));
  EXPECT_TRUE(screen->victoryHeader()->chip()->isDraw());
  EXPECT_EQ(screen->victoryHeader()->chip()->text(), QStringLiteral("Draw"));
  EXPECT_FALSE(screen->victoryHeader()->redColumn()->isWinner());
  EXPECT_FALSE(screen->victoryHeader()->yellowColumn()->isWinner());
  const CurlingScoreboardValues& v = screen->scoreboardSection()->scoreboard()->values();
  EXPECT_EQ(v.totalEnds, 10);
  EXPECT_EQ(v.currentEnd, 11);
  EXPECT_EQ(v.extraEnds, 1);
  EXPECT_EQ(v.redTotal, 1);
  // Red was the last to score, in end 11, so the hammer goes to yellow.
  EXPECT_EQ(v.currentHammer, QStringLiteral("yellow"));
  ASSERT_TRUE(v.scoreForEnd(5));
  EXPECT_EQ(v.scoreForEnd(5)->yellowScore, 1);
  // Past the last end with a score there is no entry to return.
  EXPECT_FALSE(v.scoreForEnd(12));
  // Has to hold before the fifth row is read by index on the next line.
  ASSERT_EQ(screen->teamStatsSection()->items().size(), 5);
  EXPECT_EQ(screen->teamStatsSection()->items()[4]->row().yellowText, QStringLiteral("0"));
}

}  // namespace
}  // namespace brumora
