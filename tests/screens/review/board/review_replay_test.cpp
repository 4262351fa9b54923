/*
 * Checks the order in which a shot replay drives its board, using a board that only writes down
 * the calls it gets and a clock that the tests advance by hand. play() puts the stones before the
 * shot in place, the clock steps then bring flight, strike and stones out, and the end returns the
 * board to the shown stones. Two callbacks, one for the replaying flag and one for pre-placed
 * stones, are collected beside the calls. Further tests cover stopping, disposing, refused starts,
 * pre-placed stones, stone numbers beyond 32 bits and the debug lines written on each play.
 */
#include "screens/review/board/review_replay.h"

#include "board/core/frame_clock.h"
#include "screens/review/core/review_fixtures.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using namespace review_test;

// A board that writes down every operation it is asked for.
class RecordingBoard : public ReviewReplayBoard {
 public:
  // One shape for all operations; a field the operation does not use keeps its default. A reset,
  // for instance, has number 0, so tests look at op before they trust number.
  struct Call {
    QString op;
    QString team;
    int number = 0;  // or the pre-placed index
    QPointF point;
    bool revive = false;
    std::vector<StonePosition> positions;
  };
  std::vector<Call> calls;

  void resetToPositions(const std::vector<StonePosition>& positions) override {
    calls.push_back({.op = "reset", .positions = positions});
  }
  void setStonePosition(const QString& team, int number, QPointF point, bool revive) override {
    calls.push_back({.op = "move", .team = team, .number = number, .point = point, .revive = revive});
  }
  void setStaticStonePosition(const QString& team, int k, QPointF point) override {
    calls.push_back({.op = "moveStatic", .team = team, .number = k, .point = point});
  }
  void markStoneOut(const QString& team, int number) override {
    calls.push_back({.op = "out", .team = team, .number = number});
  }
  void markStaticStoneOut(const QString& team, int k) override {
    calls.push_back({.op = "outStatic", .team = team, .number = k});
  }
  void invalidatePositions() override { calls.push_back({.op = "invalidate"}); }

  [[nodiscard]] std::vector<QString> ops() const {
    std::vector<QString> list;
    for (const Call& c : calls) list.push_back(c.op);
    return list;
  }
  [[nodiscard]] std::size_t count(const QString& op) const {
    return std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.op == op; });
  }
};

class ReviewReplayTest : public ::testing::Test {
 protected:
  // Shot 2 of a classic end: red #2 strikes yellow #1, which goes out.
  [[nodiscard]] ReviewReplayInput classicTakeout() const {
    // The data fits together: red's movement ends at (200, 260), its shown place, and yellow's
    // runs from its previous place (200, 240) to (205, 30), where it is listed as out.
    ShotRecord record = shotBy("red", 2);
    record.shotCategory = QStringLiteral("takeout");
    record.broomX = 0.5;
    record.broomY = 0.2;
    record.targetX = 0.5;
    record.targetY = 0.3;
    record.contactShiftsJson = document({movement("red", {200, 640}, {200, 260}),
                                         movement("yellow", {200, 240}, {205, 30}, {{"number", 1}})});
    record.stoneOutsJson = document({outAt("yellow", {205, 30}, {{"number", 1}})});
    return {.record = record,
            .shown = {stoneAt("red", 200, 260, 2)},
            .previous = {stoneAt("yellow", 200, 240, 1)},
            .boardSize = kBoard,
            .discipline = Discipline::of(GameDiscipline::classic, nullptr)};
  }

  RecordingBoard board;
  ManualFrameClock clock;
  std::vector<bool> replaying;
  // A list means that these pre-placed stones are to be drawn during the replay; an empty optional
  // means the replay has let go of them.
  std::vector<std::optional<std::vector<DmStaticStone>>> statics;
  // Declared last, so it is destroyed first, while the board, the clock and the vectors its
  // callbacks fill still exist.
  ReviewReplay replay{board, clock,
                      {.onReplayingChanged = [this](bool r) { replaying.push_back(r); },
                       .onStaticStones =
                           [this](std::optional<std::vector<DmStaticStone>> s) {
                             statics.push_back(std::move(s));
                           }}};

};

TEST_F(ReviewReplayTest, ClassicShowsTheStonesBeforeFliesStrikesAndReturnsToTheShot) {
  const ReviewReplayInput input = classicTakeout();
  ASSERT_TRUE(replay.play(input));
  EXPECT_TRUE(replay.isReplaying());
  // Guards the indexed reads below, which need at least the reset and the first moves.
  ASSERT_GE(board.calls.size(), 3u);
  EXPECT_EQ(board.calls[0].op, "reset");
  EXPECT_EQ(board.calls[0].positions.size(), 1u);  // the previous positions
  EXPECT_EQ(board.calls[0].positions[0].team, "yellow");
  // The thrown stone on the bottom edge, brought back into play, then the flight's first point.
  EXPECT_EQ(board.calls[1].op, "move");
  EXPECT_EQ(board.calls[1].team, "red");
  EXPECT_EQ(board.calls[1].number, 2);
  EXPECT_EQ(board.calls[1].point.y(), kBoard.height());
  EXPECT_TRUE(board.calls[1].revive);

  clock.advanceBy(10000);
  EXPECT_FALSE(replay.isReplaying());
  EXPECT_EQ(replaying, (std::vector<bool>{true, false}));
  // Flight ticks end on the first contact (the red movement's start).
  const auto lastRed = std::find_if(board.calls.rbegin(), board.calls.rend(), [](const auto& c) {
    return c.op == "move" && c.team == "red";
  });
  ASSERT_NE(lastRed, board.calls.rend());
  EXPECT_EQ(board.count("out"), 1u);
  const auto out = std::find_if(board.calls.begin(), board.calls.end(),
                                [](const auto& c) { return c.op == "out"; });
  EXPECT_EQ(out->team, "yellow");
  EXPECT_EQ(out->number, 1);
  // The end leaves the shown positions.
  const std::vector<QString> ops = board.ops();
  // Also keeps ops.size() - 2 from wrapping round, since the size is unsigned.
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[ops.size() - 2], "invalidate");
  EXPECT_EQ(ops.back(), "reset");
  EXPECT_EQ(board.calls.back().positions.size(), 1u);
  EXPECT_EQ(board.calls.back().positions[0].team, "red");
}

TEST_F(ReviewReplayTest, ShotOneStartsFromTheShownPositions) {
  ReviewReplayInput input = classicTakeout();
  // With no stones known before the shot, the replay begins from the shown ones: the first reset
  // holds red, not yellow.
  input.previous.clear();
  ASSERT_TRUE(replay.play(input));
  EXPECT_EQ(board.calls[0].op, "reset");
  ASSERT_EQ(board.calls[0].positions.size(), 1u);
  EXPECT_EQ(board.calls[0].positions[0].team, "red");
}

TEST_F(ReviewReplayTest, StopDuringTheFlightLeavesTheShownPositionsAndNothingMoves) {
  ASSERT_TRUE(replay.play(classicTakeout()));
  // Far enough to be in flight but before the strike, which is why no stone out is expected even
  // at the end.
  clock.advanceBy(200);
  replay.stop();
  EXPECT_FALSE(replay.isReplaying());
  EXPECT_EQ(replaying, (std::vector<bool>{true, false}));
  // Stopping early leaves the same board as a finished replay: the last call is a reset to the
  // shown stones.
  EXPECT_EQ(board.calls.back().op, "reset");
  EXPECT_EQ(board.calls.back().positions[0].team, "red");
  // The count is taken after the stop, so any later growth would mean that the clock still drives
  // the replay.
  const std::size_t after = board.calls.size();
  clock.advanceBy(10000);
  EXPECT_EQ(board.calls.size(), after);
  EXPECT_EQ(board.count("out"), 0u);
}

// Unlike stop(), dispose() sends no closing false and does not reset the board. A stop()
// afterwards has no effect either, so the list keeps its single true.
TEST_F(ReviewReplayTest, AfterDisposeNothingIsReported) {
  ASSERT_TRUE(replay.play(classicTakeout()));
  clock.advanceBy(100);
  replay.dispose();
  const std::size_t after = board.calls.size();
  clock.advanceBy(10000);
  replay.stop();
  EXPECT_EQ(board.calls.size(), after);
  EXPECT_EQ(replaying, (std::vector<bool>{true}));
}

TEST_F(ReviewReplayTest, EachPlayDisposesTheEngineBefore) {
  ASSERT_TRUE(replay.play(classicTakeout()));
  clock.advanceBy(100);
  ASSERT_TRUE(replay.play(classicTakeout()));
  // One subscriber means the first engine has left the clock; two would move the stones twice per
  // step.
  EXPECT_EQ(clock.subscriberCount(), 1);
  clock.advanceBy(10000);
  // Pressing play during a replay does not report true again, and the abandoned run reports no
  // false: one true and one false cover both plays.
  EXPECT_EQ(replaying, (std::vector<bool>{true, false}));
  EXPECT_EQ(board.count("out"), 1u);
}

TEST_F(ReviewReplayTest, NothingStartsWithoutARecordOrABoardSize) {
  ReviewReplayInput input = classicTakeout();
  // Each half takes away one requirement from an otherwise good input, so it is clear which one
  // caused the refusal.
  input.boardSize.reset();
  EXPECT_FALSE(replay.play(input));
  input = classicTakeout();
  input.record.reset();
  EXPECT_FALSE(replay.play(input));
  // A refused start leaves no trace: no board call and no change of the replaying flag.
  EXPECT_TRUE(board.calls.empty());
  EXPECT_TRUE(replaying.empty());
}

// Inside the replay the pre-placed stones get numbers from 100, while the board expects an index
// from 0 for them. Red's guard must therefore reach the board as static stone 0 and never as
// delivered stone 100.
TEST_F(ReviewReplayTest, MixedDoublesSendsNumbersFrom100ToThePreplacedStones) {
  // Red's pre-placed stone (no number) is struck out by yellow #1.
  StonePosition guard = stoneAt("red", 200, 400);
  ShotRecord record = shotBy("yellow", 1);
  record.shotCategory = QStringLiteral("hit");
  record.targetX = 0.5;
  record.targetY = 0.5;
  record.contactShiftsJson =
      document({movement("yellow", {200, 700}, {200, 420}),
                movement("red", {200, 400}, {210, 60}, {{"isStatic", true}})});
  record.stoneOutsJson = document({outAt("red", {210, 60}, {{"isStatic", true}})});
  StonePosition yellowAfter = stoneAt("yellow", 200, 420, 1);
  ReviewReplayInput input{.record = record,
                          .shown = {stoneAt("red", 50, 700), yellowAfter},
                          .previous = {guard, stoneAt("yellow", 300, 200, 2)},
                          .boardSize = kBoard,
                          .discipline = Discipline::of(GameDiscipline::doubleMixed, nullptr)};
  ASSERT_TRUE(replay.play(input));
  // The pre-placed stones before the shot are drawn, then placed; the numbered ones follow.
  ASSERT_EQ(statics.size(), 1u);
  ASSERT_TRUE(statics[0].has_value());
  EXPECT_EQ(statics[0]->size(), 1u);
  EXPECT_EQ(board.calls[0].op, "moveStatic");
  EXPECT_EQ(board.calls[0].team, "red");
  EXPECT_EQ(board.calls[0].number, 0);
  EXPECT_EQ(board.calls[1].op, "reset");
  EXPECT_EQ(board.calls[2].op, "move");
  EXPECT_EQ(board.calls[2].team, "yellow");
  EXPECT_EQ(board.calls[2].number, 2);

  clock.advanceBy(10000);
  // The guard is the stone struck out, so the call has to be the static one; a plain "out" would
  // name a delivered stone.
  EXPECT_EQ(board.count("outStatic"), 1u);
  EXPECT_EQ(board.count("out"), 0u);
  for (const auto& c : board.calls) {
    if (c.op == "move") {
      EXPECT_LT(c.number, 100) << "a pre-placed number reached a delivered stone";
    }
  }
  // The first such call only places the guard, so more than one shows that the strike really moved
  // it.
  EXPECT_GT(board.count("moveStatic"), 1u);
  EXPECT_EQ(board.calls.back().op, "reset");
  // The closing reset gets both shown stones, the unnumbered red one included.
  EXPECT_EQ(board.calls.back().positions.size(), 2u);
  ASSERT_EQ(statics.size(), 2u);
  // The empty optional at the end hands the drawing of pre-placed stones back to the shown state.
  EXPECT_FALSE(statics[1].has_value());
}

// Stone numbers beyond what a side delivers are kept in the record and never drawn: none of them
// moves the stone whose number its lower 32 bits spell (4294967297 is 2^32 + 1, 4294967396 is
// 2^32 + 100).
class ReviewReplayFarNumberTest : public ReviewReplayTest,
                                  public ::testing::WithParamInterface<GameDiscipline> {};

TEST_P(ReviewReplayFarNumberTest, MovesNoStoneForAFarNumber) {
  // Cut to 32 bits, the numbers used here would become 1 for the thrown stone, 100 and 2 for the
  // two movements, and 1 for a previous yellow stone. Red #3 is the only stone with an ordinary
  // number.
  ShotRecord record = shotBy("red", 4294967297LL);
  record.shotCategory = QStringLiteral("hit");
  record.targetX = 0.5;
  record.targetY = 0.5;
  record.contactShiftsJson =
      document({movement("red", {200, 700}, {200, 420}),
                movement("yellow", {300, 400}, {310, 60}, {{"number", json::Value(4294967396LL)}}),
                movement("yellow", {100, 300}, {90, 40}, {{"number", json::Value(4294967298LL)}})});
  const ReviewReplayInput input{
      .record = record,
      .shown = {stoneAt("red", 200, 420, 3), stoneAt("yellow", 310, 60, 4294967396LL)},
      .previous = {stoneAt("red", 150, 150, 3), stoneAt("yellow", 300, 400, 4294967396LL),
                   stoneAt("yellow", 100, 300, 4294967297LL)},
      .boardSize = kBoard,
      .discipline = Discipline::of(GetParam(), nullptr)};
  ASSERT_TRUE(replay.play(input));
  clock.advanceBy(10000);
  // The replay must have run to its end, or the loop below would check only part of its calls.
  ASSERT_FALSE(replay.isReplaying());
  for (const auto& c : board.calls) {
    if (c.op == "reset" || c.op == "invalidate") continue;
    // Numbers 1, 2 and 100 would be the cut ones, and each of them fails here.
    EXPECT_TRUE(c.number == 0 || c.number == 3) << c.op.toStdString() << " " << c.team.toStdString() << " #" << c.number;
    // The number check alone would miss one case: a cut 100 could arrive as static stone 0, and 0
    // is accepted above.
    EXPECT_NE(c.op, "moveStatic");
    EXPECT_NE(c.op, "outStatic");
  }
}

INSTANTIATE_TEST_SUITE_P(Disciplines, ReviewReplayFarNumberTest,
                         ::testing::Values(GameDiscipline::classic, GameDiscipline::doubleMixed),
                         [](const ::testing::TestParamInfo<GameDiscipline>& info) {
                           return info.param == GameDiscipline::classic ? "Classic" : "DoubleMixed";
                         });

}  // namespace
}  // namespace brumora

namespace brumora {
namespace {

// A Qt message handler is a plain function and cannot capture the test's list, so it reaches the
// list through this pointer. Null means nothing is collected.
QStringList* gLines = nullptr;

// Keeps only the replay category's messages, so output from other parts cannot disturb the exact
// comparison. While installed it passes nothing on to the previous handler.
void captureLine(QtMsgType, const QMessageLogContext& context, const QString& message) {
  if (gLines && QByteArray(context.category) == "brumora.review.replay") gLines->append(message);
}

TEST_F(ReviewReplayTest, ClassicWritesItsTwoPlayLinesOnEveryPressMixedDoublesNone) {
  QStringList lines;
  gLines = &lines;
  // Remembered so that the test can leave the category as it found it; debug output is switched on
  // here whatever the current logging rules say.
  const bool wasEnabled = lcReviewReplay().isDebugEnabled();
  auto& category = const_cast<QLoggingCategory&>(lcReviewReplay());
  category.setEnabled(QtDebugMsg, true);
  const QtMessageHandler previous = qInstallMessageHandler(captureLine);

  ReviewReplayInput input = classicTakeout();
  // A second stone before the shot, without a number, to show how the line prints one: "red#null".
  input.previous.push_back(stoneAt("red", 100, 200));
  input.boardSize.reset();  // no replay starts, the lines are still written
  EXPECT_FALSE(replay.play(input));
  // The same input in mixed doubles must add nothing, so the list still holds just the two classic
  // lines at the end.
  input.discipline = Discipline::of(GameDiscipline::doubleMixed, nullptr);
  EXPECT_FALSE(replay.play(input));

  // Handler, category and pointer are restored before the comparison; the list is local, so the
  // pointer must not outlive this test.
  qInstallMessageHandler(previous);
  category.setEnabled(QtDebugMsg, wasEnabled);
  gLines = nullptr;
  // Two stones before the shot and one after it give the counts. Places are printed as fractions
  // of the board: yellow at (200, 240) reads 0.50 and 0.30, red at (100, 200) reads 0.25 and 0.25.
  EXPECT_EQ(lines, (QStringList{QStringLiteral("=== PLAY: beforeShot=2 final=1"),
                                QStringLiteral("=== beforeShot: yellow#1 x=0.50 y=0.30, "
                                               "red#null x=0.25 y=0.25")}));
}

}  // namespace
}  // namespace brumora
