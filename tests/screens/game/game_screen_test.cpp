/*
 * Runs the game screen over an in-memory storage and checks what the user's actions store, what
 * the screen shows next and what a failed read or write leaves behind. A test seeds the storage
 * before open(), which derives the end, shot number and side to deliver from the stored shots and
 * scores. Many tests then clear the call log, so that the expected list holds just the calls of
 * the action under test. Dialog answers and storage failures must be queued before the press that
 * meets them.
 */
#include "support/game_screen_fixture.h"

#include "json/json.h"
#include "l10n/app_locale.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>
#include <chrono>

namespace brumora::testing {
namespace {

// The side follows from the shot number alone: odd shots are red's, even ones yellow's, so shot 5
// is red's and shot 16 yellow's. This fits an end in which red delivers first. The player name,
// call and coordinates stay unset.
ShotRecord storedShot(const QString& gameId, std::int64_t end, std::int64_t shot) {
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = shot;
  s.team = shot % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
  return s;
}

// One stone of the layout left by the given delivery. x and y are fractions of the board's size,
// not pixels: 0.5 across is the middle of the board.
StonePosition storedStone(const QString& gameId, std::int64_t end, std::int64_t shot,
                          const QString& team, int number, double x, double y) {
  StonePosition p;
  p.gameId = gameId;
  p.endNumber = end;
  p.shotNumber = shot;
  p.team = team;
  p.stoneNumber = number;
  p.x = x;
  p.y = y;
  return p;
}

// Stores whole ends 1..ends (16 shots each, red scoring 1 in each) of game "g1".
void storeWholeEnds(MemoryGameStorage& storage, int ends) {
  // Leaves the game ready for shot 1 of the end after the last one stored. No stone positions are
  // written, so a test that needs a layout adds its own.
  for (int e = 1; e <= ends; ++e) {
    for (int s = 1; s <= 16; ++s) storage.shots.push_back(storedShot("g1", e, s));
    // Red 1, yellow 0. The side that scored delivers first in the next end, which keeps the odd
    // shots red's from end to end.
    storage.endScores.push_back({"g1", e, 1, 0});
  }
}

using GameScreenTest = GameScreenFixture;

// ---- Opening ----

TEST_F(GameScreenTest, NewGameOpensAtEnd1Shot1WithTheSideWithoutTheHammerAndLeavesWithoutAsking) {
  Game game = classicGame();
  // The side without the hammer delivers first, so yellow is expected at shot 1.
  game.hammerTeamColor = QStringLiteral("red");
  open(game);
  EXPECT_TRUE(screen->isOpened());
  EXPECT_EQ(screen->state().currentEnd, 1);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_EQ(screen->state().currentTeam, QStringLiteral("yellow"));
  EXPECT_TRUE(screen->positions().empty());
  EXPECT_FALSE(screen->undoButton()->isEnabled());
  // The whole call log is compared: opening reads these four in this order, and an extra read or a
  // write of any kind would fail here.
  EXPECT_EQ(storage.calls, (std::vector<std::string>{"loadEndScores", "loadShots",
                                                     "loadStonePositions", "loadActiveLineups"}));

  click(screen->backButton());
  EXPECT_EQ(dialogs.exitQuestions, 0);
  EXPECT_EQ(root->navigator().currentRoute()->name(), QStringLiteral("home"));
}

TEST_F(GameScreenTest, GameInTheMiddleOfAnEndOpensOnTheNextDeliveryWithItsSnapshot) {
  storeWholeEnds(storage, 2);
  // Two whole ends and five deliveries of the third put the next delivery at end 3, shot 6.
  for (int s = 1; s <= 5; ++s) storage.shots.push_back(storedShot("g1", 3, s));
  // The first stone belongs to the layout after shot 4. Three of the four must reach the screen,
  // which shows that just the newest layout is taken and that layouts are not added together.
  storage.positions = {storedStone("g1", 3, 4, "red", 1, 0.4, 0.3),
                       storedStone("g1", 3, 5, "yellow", 1, 0.55, 0.25),
                       storedStone("g1", 3, 5, "red", 1, 0.45, 0.3),
                       storedStone("g1", 3, 5, "red", 2, 0.5, 0.35)};
  open();
  EXPECT_EQ(screen->state().currentEnd, 3);
  EXPECT_EQ(screen->state().currentShotNumber, 6);
  // Red scored end 2, so red delivers first in end 3: shot 6 is yellow's.
  EXPECT_EQ(screen->state().currentTeam, QStringLiteral("yellow"));
  ASSERT_EQ(screen->positions().size(), 3u);
  // The yellow stone is stored ahead of the two red ones of shot 5, yet the screen lists red
  // first.
  EXPECT_EQ(screen->positions()[0].team, QStringLiteral("red"));
  EXPECT_EQ(screen->positions()[2].team, QStringLiteral("yellow"));
  // The board counts a side's stones from 0, so index 1 is the stone stored as number 2, at 0.5.
  // Stone number 1, at 0.45, would miss the tolerance of 0.01.
  const auto red2 = board()->getStonePosition("red", 1);
  ASSERT_TRUE(red2.has_value());
  EXPECT_NEAR(red2->x() / board()->width(), 0.5, 0.01);
  EXPECT_TRUE(screen->undoButton()->isEnabled());
}

TEST_F(GameScreenTest, GameWithItsLastEndScoredOpensAtShot1OfTheNextEndWithTheStartLayout) {
  storeWholeEnds(storage, 1);
  // A stone left by end 1's last delivery. It must not be carried into end 2, which starts from an
  // empty list of positions.
  storage.positions = {storedStone("g1", 1, 16, "red", 1, 0.5, 0.3)};
  open();
  EXPECT_EQ(screen->state().currentEnd, 2);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_EQ(screen->state().currentTeam, QStringLiteral("red"));
  EXPECT_TRUE(screen->positions().empty());
}

// Recording over an unread game would overwrite its stored deliveries.
TEST_F(GameScreenTest, FailedOpeningShowsTheErrorWithRetryAndRecordsNothingUntilARetrySucceeds) {
  storeWholeEnds(storage, 1);
  // The failure is used up by the first attempt, so the later press on retry reads the same
  // storage with success.
  storage.failNext("loadShots");
  open();
  ASSERT_TRUE(screen->openError().has_value());
  EXPECT_FALSE(screen->isOpened());
  EXPECT_FALSE(board()->isVisible());
  ASSERT_TRUE(screen->retryButton()->isVisible());
  EXPECT_FALSE(screen->undoButton()->isEnabled());

  // Cleared after the failed opening, so that writes() below can hold nothing but what the presses
  // caused.
  storage.clearCalls();
  QTest::mouseClick(screen->nextShotButton(), Qt::LeftButton);
  settle();
  // The scoreboard is the second way to a write: a tap on a played end can ask for its score,
  // which must not happen while the game is unread.
  tapScoreboardEnd(1);
  closeScoreboard();
  EXPECT_TRUE(storage.writes().empty());
  EXPECT_TRUE(dialogs.shotRequests.empty());
  EXPECT_TRUE(dialogs.endScoreRequests.empty());

  click(screen->retryButton());
  // The board was hidden while the error was shown, so it has to be waited for again.
  waitForBoard();
  EXPECT_TRUE(screen->isOpened());
  EXPECT_FALSE(screen->openError().has_value());
  EXPECT_TRUE(board()->isVisible());
  EXPECT_EQ(screen->state().currentEnd, 2);
  EXPECT_TRUE(screen->undoButton()->isEnabled());
}

// ---- Recording ----

TEST_F(GameScreenTest, DeliveryStoresTheShotThenOneSnapshotAndMovesOn) {
  open();
  storage.clearCalls();
  recordDelivery();
  // The shot goes in before the layout that refers to it, and a delivery reads nothing back from
  // the storage.
  EXPECT_EQ(storage.calls, (std::vector<std::string>{"addShot", "replaceStonePositions"}));
  ASSERT_EQ(storage.shots.size(), 1u);
  const ShotRecord& shot = storage.shots[0];
  EXPECT_EQ(shot.gameId, QStringLiteral("g1"));
  EXPECT_EQ(shot.endNumber, 1);
  EXPECT_EQ(shot.shotNumber, 1);
  EXPECT_EQ(shot.team, QStringLiteral("red"));
  EXPECT_EQ(shot.throwingStoneNumber, 1);
  EXPECT_FALSE(shot.playerName.isEmpty());
  // The stored name is the one already put to the dialog, not one worked out afterwards.
  EXPECT_EQ(shot.playerName, dialogs.shotRequests.at(0).playerName);
  // Nothing was tapped and nothing was hit, so these stay unset. A zero would be read as a real
  // place on the board.
  EXPECT_FALSE(shot.targetX.has_value());
  EXPECT_FALSE(shot.broomX.has_value());
  EXPECT_FALSE(shot.contactShiftsJson.has_value());
  EXPECT_FALSE(shot.stoneOutsJson.has_value());
  ASSERT_TRUE(shot.stoneEndX.has_value());
  // The same resting place is kept in two measures: as a fraction of the board's width, where the
  // middle is 0.5, and as an offset from the middle, where it is 0.
  EXPECT_NEAR(*shot.stoneEndX, 0.5, 0.01);
  ASSERT_TRUE(shot.stoneEndXm.has_value());
  EXPECT_NEAR(*shot.stoneEndXm, 0.0, 0.05);

  const auto snapshot = storage.snapshotOf("g1", 1, 1);
  // Equal sizes mean that every stored stone belongs to this one delivery and none was written
  // under another shot.
  EXPECT_EQ(snapshot.size(), storage.positions.size());
  EXPECT_FALSE(snapshot.empty());
  EXPECT_EQ(screen->shots().size(), 1u);
  EXPECT_EQ(screen->state().currentShotNumber, 2);
  EXPECT_EQ(screen->state().currentTeam, QStringLiteral("yellow"));
  EXPECT_EQ(screen->positions().size(), snapshot.size());
}

TEST_F(GameScreenTest, ShotCallIsStoredAsBoardFractionsAndClearedAfterTheSave) {
  open();
  const QSizeF size(board()->size());
  // The order of the taps decides their meaning: the first sets the broom, the second the target.
  tap(tee() + QPointF(0, 3 * diameter()));   // broom
  tap(tee() + QPointF(diameter(), 0));       // target
  ASSERT_TRUE(screen->delivery().broom().has_value());
  ASSERT_TRUE(screen->delivery().target().has_value());
  // Copied before the delivery is recorded, because the save clears the call.
  const QPointF target = *screen->delivery().target();
  recordDelivery();
  ASSERT_EQ(storage.shots.size(), 1u);
  ASSERT_TRUE(storage.shots[0].targetX.has_value());
  // The storage gets the target divided by the board's size, so it does not depend on the size of
  // the window. The dialog, checked below, gets the same point in pixels.
  EXPECT_NEAR(*storage.shots[0].targetX, target.x() / size.width(), 1e-9);
  EXPECT_NEAR(*storage.shots[0].targetY, target.y() / size.height(), 1e-9);
  EXPECT_TRUE(storage.shots[0].broomX.has_value());
  ASSERT_EQ(dialogs.shotRequests.size(), 1u);
  EXPECT_EQ(dialogs.shotRequests[0].targetX, target.x());
  EXPECT_FALSE(screen->delivery().broom().has_value());
  EXPECT_FALSE(screen->delivery().target().has_value());
}

TEST_F(GameScreenTest, StoneNotMovedOnlyShowsTheHint) {
  open();
  click(screen->nextShotButton());
  EXPECT_EQ(snack(), AppLocale::s().activeStoneNotMovedHint());
  EXPECT_TRUE(dialogs.shotRequests.empty());
  EXPECT_TRUE(storage.writes().empty());
}

TEST_F(GameScreenTest, CancelledDialogStoresNothingAndKeepsTheShotCall) {
  open();
  // An empty answer stands for a dialog closed without saving.
  dialogs.shotAnswers.push_back(std::nullopt);
  tap(tee() + QPointF(0, 3 * diameter()));
  storage.clearCalls();
  recordDelivery();
  EXPECT_TRUE(storage.calls.empty());
  EXPECT_TRUE(screen->delivery().broom().has_value());
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  // No second drag is needed: the stone still lies where it was put, and the one queued refusal is
  // used up, so this press records the delivery.
  click(screen->nextShotButton());
  EXPECT_EQ(storage.shots.size(), 1u);
}

TEST_F(GameScreenTest, PressesWhileADeliveryIsBeingRecordedAreIgnored) {
  open();
  // Keeps the first recording waiting in its dialog while the second press arrives. With an
  // immediate answer the two presses might not overlap.
  dialogs.shotDialogDelay = std::chrono::milliseconds(80);
  dragActiveStoneTo(tee());
  QTest::mouseClick(screen->nextShotButton(), Qt::LeftButton);
  QTest::mouseClick(screen->nextShotButton(), Qt::LeftButton);
  EXPECT_TRUE(screen->isRecording());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!screen->isRecording()); }));
  EXPECT_EQ(dialogs.shotRequests.size(), 1u);
  EXPECT_EQ(storage.shots.size(), 1u);
  EXPECT_EQ(screen->state().currentShotNumber, 2);
}

// A delivery counts only when its shot and its snapshot are both stored; until then it stays on
// screen and "Next shot" records it again.
struct WriteFailureCase {
  const char* name;
  const char* operation;
  // The shot is written before the layout, so a failed addShot leaves no shot, while a failed
  // replaceStonePositions leaves one shot without stones.
  bool shotStoredAfterFailure;
};

// GoogleTest finds this by its signature and prints the case by name in its messages instead of as
// raw bytes.
void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class DeliveryWriteFailureTest : public GameScreenFixture,
                                 public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(DeliveryWriteFailureTest, KeepsTheDeliveryOnScreenAndRecordsItAgain) {
  open();
  tap(tee() + QPointF(0, 3 * diameter()));
  dragActiveStoneTo(tee() + QPointF(diameter(), 0));
  // Noted before the failing press, to prove afterwards that the stone did not jump back to its
  // start.
  const QPointF stoneAt = activeStone();
  storage.failNext(GetParam().operation);
  click(screen->nextShotButton());

  EXPECT_TRUE(snack().contains(AppLocale::s().shotLabel() + " 1"));
  EXPECT_EQ(storage.shots.size(), GetParam().shotStoredAfterFailure ? 1u : 0u);
  // The screen's own list must agree with the storage in both cases, with one shot or with none.
  EXPECT_EQ(screen->shots().size(), storage.shots.size());
  EXPECT_TRUE(storage.positions.empty());
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_TRUE(screen->delivery().broom().has_value());
  EXPECT_EQ(activeStone(), stoneAt);

  click(screen->nextShotButton());
  // In the snapshot case the shot was already stored by the first press. Recording it again must
  // replace it, so the count is still 1 and not 2.
  EXPECT_EQ(storage.shots.size(), 1u);
  EXPECT_EQ(storage.snapshotOf("g1", 1, 1).size(), storage.positions.size());
  EXPECT_FALSE(storage.positions.empty());
  EXPECT_EQ(screen->state().currentShotNumber, 2);
  EXPECT_FALSE(screen->delivery().broom().has_value());
}

// One case for each of the two writes that make up a delivery.
INSTANTIATE_TEST_SUITE_P(
    Writes, DeliveryWriteFailureTest,
    ::testing::Values(WriteFailureCase{"shot", "addShot", false},
                      WriteFailureCase{"snapshot", "replaceStonePositions", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- End of an end ----

TEST_F(GameScreenTest, LastDeliveryOfAnEndAsksTheScoreAndStartsTheNextEndOnAnEmptyBoard) {
  // Fifteen stored deliveries leave the last of the sixteen, so a single press closes the end.
  for (int s = 1; s <= 15; ++s) storage.shots.push_back(storedShot("g1", 1, s));
  storage.positions = {storedStone("g1", 1, 15, "red", 8, 0.5, 0.3)};
  open();
  ASSERT_EQ(screen->state().currentShotNumber, 16);
  // Yellow takes the end 0:2, so yellow delivers first in end 2, although red began end 1.
  dialogs.endScoreAnswers.push_back(EndScore{"g1", 1, 0, 2});
  storage.clearCalls();
  recordDelivery(diameter());
  // The score is written last, once the delivery it closes is completely stored.
  EXPECT_EQ(storage.writes(),
            (std::vector<std::string>{"addShot", "replaceStonePositions", "upsertEndScore"}));
  ASSERT_EQ(dialogs.endScoreRequests.size(), 1u);
  EXPECT_EQ(dialogs.endScoreRequests[0].endNumber, 1);
  EXPECT_EQ(screen->state().currentEnd, 2);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_EQ(screen->state().currentTeam, QStringLiteral("yellow"));
  EXPECT_TRUE(screen->positions().empty());
  waitForBoard();
  EXPECT_EQ(screen->endScores().size(), 1u);
}

TEST_F(GameScreenTest, LastDeliveryRecordedTwiceAfterADismissedScoreLeavesOneSnapshot) {
  for (int s = 1; s <= 15; ++s) storage.shots.push_back(storedShot("g1", 1, s));
  open();
  // Closing the score dialog does not take the delivery back: shot 16 and its layout are stored,
  // but without a score the end is not over and the screen stays at 16.
  dialogs.endScoreAnswers.push_back(std::nullopt);
  recordDelivery();
  EXPECT_EQ(screen->state().currentEnd, 1);
  EXPECT_EQ(screen->state().currentShotNumber, 16);
  const std::size_t snapshotSize = storage.snapshotOf("g1", 1, 16).size();
  ASSERT_GT(snapshotSize, 0u);

  // Records shot 16 a second time. Its layout must replace the first one, the shot must not be
  // doubled, and the score is asked for again.
  click(screen->nextShotButton());
  EXPECT_EQ(storage.snapshotOf("g1", 1, 16).size(), snapshotSize);
  EXPECT_EQ(std::count_if(storage.shots.begin(), storage.shots.end(),
                          [](const ShotRecord& s) { return s.shotNumber == 16; }),
            1);
  EXPECT_EQ(dialogs.endScoreRequests.size(), 2u);
  EXPECT_EQ(screen->state().currentEnd, 2);
}

TEST_F(GameScreenTest, FailedEndScoreWriteIsShownAndTheStoredStateReloaded) {
  for (int s = 1; s <= 15; ++s) storage.shots.push_back(storedShot("g1", 1, s));
  open();
  // The delivery itself succeeds and just the score fails, so the state read back has 16 shots and
  // no score, which means end 1, shot 16.
  storage.failNext("upsertEndScore");
  recordDelivery();
  EXPECT_TRUE(snack().contains(AppLocale::s().endScore()));
  EXPECT_TRUE(storage.endScores.empty());
  EXPECT_EQ(screen->state().currentEnd, 1);
  EXPECT_EQ(screen->state().currentShotNumber, 16);
  EXPECT_EQ(storage.shots.size(), 16u);
}

// ---- Undo ----

TEST_F(GameScreenTest, UndoDeletesTheLastDeliveryAndPutsTheScreenInFrontOfIt) {
  open();
  recordDelivery();
  recordDelivery(diameter());
  const auto afterFirst = storage.snapshotOf("g1", 1, 1);
  storage.clearCalls();
  click(screen->undoButton());
  // After the deletion the screen reads the stored state again rather than adjusting its own.
  // There is no separate call for the stones: deleteShot has removed the layout of shot 2 as well,
  // as the last check shows.
  EXPECT_EQ(storage.calls, (std::vector<std::string>{"deleteShot", "loadEndScores", "loadShots",
                                                     "loadStonePositions"}));
  ASSERT_EQ(dialogs.undoRequests.size(), 1u);
  EXPECT_EQ(dialogs.undoRequests[0].shotNumber, 2);
  EXPECT_FALSE(dialogs.undoRequests[0].withEndScore);
  EXPECT_EQ(screen->state().currentShotNumber, 2);
  EXPECT_EQ(screen->positions().size(), afterFirst.size());
  EXPECT_TRUE(storage.snapshotOf("g1", 1, 2).empty());
}

TEST_F(GameScreenTest, UndoAcrossAnEndRemovesItsScoreAndShowsTheSnapshotBeforeTheLastDelivery) {
  storeWholeEnds(storage, 3);
  // The two layouts differ just in x, 0.5 after shot 15 and 0.52 after shot 16, so the position
  // shown tells which of them was used.
  storage.positions = {storedStone("g1", 3, 15, "red", 8, 0.5, 0.3),
                       storedStone("g1", 3, 16, "red", 8, 0.52, 0.3)};
  open();
  ASSERT_EQ(screen->state().currentEnd, 4);
  storage.clearCalls();
  click(screen->undoButton());
  ASSERT_EQ(dialogs.undoRequests.size(), 1u);
  EXPECT_TRUE(dialogs.undoRequests[0].withEndScore);
  // The score first: a step cut short leaves the end's last delivery with its score owed.
  EXPECT_EQ(storage.writes(), (std::vector<std::string>{"deleteEndScore", "deleteShot"}));
  EXPECT_EQ(screen->state().currentEnd, 3);
  EXPECT_EQ(screen->state().currentShotNumber, 16);
  ASSERT_EQ(screen->positions().size(), 1u);
  EXPECT_DOUBLE_EQ(screen->positions()[0].x, 0.5);
  // Three ends were scored and just the score of end 3 is gone.
  EXPECT_EQ(storage.endScores.size(), 2u);
}

TEST_F(GameScreenTest, UndoOfShot1ReturnsToShot1WithAnEmptyBoard) {
  storeWholeEnds(storage, 1);
  storage.shots.push_back(storedShot("g1", 2, 1));
  storage.positions = {storedStone("g1", 2, 1, "red", 1, 0.5, 0.3)};
  open();
  // Makes sure there is a stone to lose; otherwise the empty list after the undo would prove
  // nothing.
  ASSERT_EQ(screen->positions().size(), 1u);
  click(screen->undoButton());
  EXPECT_EQ(screen->state().currentEnd, 2);
  EXPECT_EQ(screen->state().currentShotNumber, 1);
  EXPECT_TRUE(screen->positions().empty());
  waitForBoard();
}

TEST_F(GameScreenTest, FailedUndoIsShownAndTheStoredDeliveriesStay) {
  open();
  recordDelivery();
  // The one deletion of this undo fails, so shot 1 stays stored and the screen still waits for
  // shot 2.
  storage.failNext("deleteShot");
  click(screen->undoButton());
  EXPECT_TRUE(snack().startsWith(AppLocale::s().deleteFailed()));
  EXPECT_EQ(storage.shots.size(), 1u);
  EXPECT_EQ(screen->shots().size(), 1u);
  EXPECT_EQ(screen->state().currentShotNumber, 2);
}

// ---- Contacts ----

TEST_F(GameScreenTest, PushedGuardIsStoredAsContactWithoutAStoneEnd) {
  open();
  // Shot 1 (red) rests as a guard in front of the house.
  const QPointF guard = tee() + QPointF(0, 4 * diameter());
  dragActiveStoneTo(guard);
  click(screen->nextShotButton());
  ASSERT_EQ(screen->state().currentShotNumber, 2);
  waitForBoard();

  // Shot 2 (yellow) runs into the guard, then a stone of red is dragged, which reports the push.
  const QPointF hog = activeStone();
  // The centres end up 8 pixels less than one diameter apart. Two stones cannot lie that close, so
  // the drag is bound to touch the guard.
  dragActiveStoneTo(guard + QPointF(0, diameter() - 8));
  drag(*board()->getStonePosition("red", 1), tee() + QPointF(-3 * diameter(), 0));
  ASSERT_TRUE(screen->delivery().contactMade());
  click(screen->nextShotButton());

  ASSERT_EQ(storage.shots.size(), 2u);
  const ShotRecord& shot = storage.shots[1];
  EXPECT_FALSE(shot.stoneEndX.has_value());
  ASSERT_TRUE(shot.firstContactX.has_value());
  // Multiplied by the board's height, the stored fraction is a pixel position again. It is
  // compared with where yellow's stone stood before the drag, which is why that point was noted
  // first.
  EXPECT_NEAR(*shot.firstContactY * board()->height(), hog.y(), 1.0);
  ASSERT_TRUE(shot.contactShiftsJson.has_value());
  const json::Value shifts = json::parse(shot.contactShiftsJson->toStdString());
  ASSERT_TRUE(shifts.is_array());
  EXPECT_GE(shifts.as_array().size(), 2u);
}

// ---- Export and events ----

TEST_F(GameScreenTest, PracticeGameRefusesExport) {
  GameScreenParams p = paramsFor(classicGame());
  // The refusal has to come before any work: neither the export function nor the sharing of a file
  // may be reached.
  p.isSandbox = true;
  open(std::move(p));
  pressScoreboardButton(QStringLiteral("scoreboardExport"));
  EXPECT_EQ(snack(), AppLocale::s().sandboxUnavailable());
  EXPECT_TRUE(exportCalls.empty());
  EXPECT_TRUE(share.files.empty());
}

QCoro::Task<std::optional<QString>> failingExport(QString, bool) {
  // The co_return below is not reached, but it makes this function a coroutine. The exception is
  // therefore kept in the task and raised where the task is awaited, not at the call.
  throw std::runtime_error("disk full");
  co_return std::nullopt;
}

// An empty result without an exception means that the game was not found, and it has a message of
// its own.
QCoro::Task<std::optional<QString>> missingGameExport(QString, bool) { co_return std::nullopt; }

TEST_F(GameScreenTest, FailedOrMissingExportShowsWhy) {
  GameScreenEnv e = env();
  e.exportSingleGame = &failingExport;
  screen = GameScreen::push(root->navigator(), paramsFor(classicGame()), std::move(e));
  settle();
  pressScoreboardButton(QStringLiteral("scoreboardExport"));
  // The progress message is shown first and has to go before the one with the outcome becomes
  // current.
  root->snackBars().hideCurrentSnackBar();  // "Preparing export..."
  settle();
  EXPECT_EQ(snack(), AppLocale::s().exportError() + ": disk full");
  // Removes the first failure's message, so that the check below cannot meet it in place of the
  // second.
  root->snackBars().clearSnackBars();
  closeScoreboard();

  // The first environment was moved into its screen, so a new one is built for the second.
  e = env();
  e.exportSingleGame = &missingGameExport;
  screen = GameScreen::push(root->navigator(), paramsFor(classicGame()), std::move(e));
  settle();
  pressScoreboardButton(QStringLiteral("scoreboardExport"));
  root->snackBars().hideCurrentSnackBar();
  settle();
  EXPECT_EQ(snack(), AppLocale::s().exportGameNotFound());
  EXPECT_TRUE(share.files.empty());
}

TEST_F(GameScreenTest, TutorialEventsFollowTheUsersActions) {
  std::vector<TutorialEvent> events;
  // Set before the game is opened, so an event sent by the opening itself would also land in the
  // list and fail the comparison.
  tutorial.setLessonListener(
      [&events](TutorialEvent e) { events.push_back(e); });
  open();
  tap(tee() + QPointF(0, 3 * diameter()));
  tap(tee());
  click(screen->previewButton());
  click(screen->resetShotCallButton());
  click(screen->rotateButton());
  click(screen->rotateButton());
  // A note that has text between its spaces counts as a comment, so the save reports
  // shotSavedWithComment after the plain shotSaved.
  dialogs.shotAnswers.push_back([] {
    ShotRecord r;
    r.note = QStringLiteral("  nice  ");
    return r;
  }());
  recordDelivery();
  click(screen->undoButton());
  // The exact order is compared, with one entry for each press: rotating twice gives two events.
  // The undo comes last and leaves no shot stored.
  EXPECT_EQ(events, (std::vector<TutorialEvent>{
                        TutorialEvent::broomSet, TutorialEvent::targetSet,
                        TutorialEvent::previewPressed, TutorialEvent::shotCallReset,
                        TutorialEvent::boardRotated, TutorialEvent::boardRotated,
                        TutorialEvent::activeStoneMoved, TutorialEvent::shotDialogOpened,
                        TutorialEvent::shotSaved, TutorialEvent::shotSavedWithComment,
                        TutorialEvent::shotUndone}));
  EXPECT_EQ(storage.shots.size(), 0u);
}

TEST_F(GameScreenTest, TapsWithin450MsOfADoubleTapAndBesideTheSheetAreIgnored) {
  open();
  QTest::mouseDClick(board(), Qt::LeftButton, {}, board()->toWidget(tee()).toPoint());
  settle();
  // The test clock has not moved since the double tap, so this tap falls within the 450 ms and
  // must not set the broom.
  tap(tee() + QPointF(0, 3 * diameter()));
  EXPECT_FALSE(screen->delivery().broom().has_value());
  clock.advance(std::chrono::milliseconds(460));
  // At 460 ms the waiting time is over, so this tap can be refused just for its place: 2 pixels
  // from the board's edge, beside the sheet.
  tap(QPointF(2, tee().y()));
  EXPECT_FALSE(screen->delivery().broom().has_value());
  // The same point that was refused at first now sets the broom, which shows that the time and not
  // the place was the reason.
  tap(tee() + QPointF(0, 3 * diameter()));
  EXPECT_TRUE(screen->delivery().broom().has_value());
}

}  // namespace
}  // namespace brumora::testing
