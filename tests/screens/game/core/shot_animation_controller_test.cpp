/*
 * Replays a shot with ShotAnimationController and checks the order and timing of what it reports:
 * phase 0 for the flight, phase 1 when the waves of struck stones begin, phase 2 at the end. A
 * test calls make(), which wires the callbacks to recording vectors, then play(), then advances a
 * hand-driven clock and reads the records. The next wave starts from a callback queued for after
 * the frame, which is why several tests stop, dispose or destroy the controller while that
 * callback is pending. The last test runs on the real animation clock instead.
 */
#include "board/core/shot_animation_controller.h"

#include "board/core/animation_frame_clock.h"
#include "board/core/frame_clock.h"
#include "sheet/trajectory_math.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <memory>

namespace brumora {
namespace {

struct Move {
  QString team;
  int number;
  QPointF point;
  // Empty means that the move says nothing about reviving the stone, which is different from
  // false.
  std::optional<bool> revive;
  qint64 at;
};

// Drives one controller with a clock advanced by hand and records what it reports.
class ShotAnimationTest : public ::testing::Test {
 protected:
  // Passes on the path as it is now, so a test that wants another path changes it before calling
  // this.
  void make(std::optional<QString> category, std::vector<AnimatedStoneShift> shifts,
            QString team = QStringLiteral("yellow"), int thrower = 3) {
    controller = std::make_unique<ShotAnimationController>(
        ShotAnimationController::Options{
            .points = path,
            .team = std::move(team),
            .throwerNumber = thrower,
            .shifts = std::move(shifts),
            .shotCategory = std::move(category),
            .onState = [this](const ShotAnimationState& s) {
              // The phase is recorded before the test's own hook runs, so a phase whose hook
              // disposes the controller is still in the list. The hook is looked up at call time
              // and may be set before or after make().
              states.push_back(s.phase);
              stateTimes.push_back(clock.nowMs());
              if (onState) onState(s);
            },
            .onMove = [this](const QString& t, int n, QPointF p, std::optional<bool> revive) {
              moves.push_back({t, n, p, revive, clock.nowMs()});
            },
            .onOut = [this](const QString& t, int n) {
              outs.push_back(t + QLatin1Char('#') + QString::number(n));
            }},
        clock);
  }

  // Advances one millisecond at a time until the phase is reported; the time it took.
  qint64 runUntilPhase(int phase, qint64 limit = 10000) {
    const qint64 start = clock.nowMs();
    while (clock.nowMs() - start < limit) {
      // Advancing comes before the check, so a successful result is at least 1. Just the latest
      // phase is compared: one that is followed by another within the same step is missed.
      clock.advance(1);
      if (!states.empty() && states.back() == phase) return clock.nowMs() - start;
    }
    // The limit ran out before the phase was reported.
    return -1;
  }

  [[nodiscard]] std::vector<Move> movesOf(const QString& team, int number) const {
    std::vector<Move> r;
    for (const Move& m : moves) {
      if (m.team == team && m.number == number) r.push_back(m);
    }
    return r;
  }

  QList<QPointF> path = TrajectoryMath::buildPoints(QPointF(260, 100), QPointF(200, 800));
  // Declared before the controller, which is built on it, so it is destroyed after it.
  ManualFrameClock clock;
  std::unique_ptr<ShotAnimationController> controller;
  std::vector<int> states;
  std::vector<qint64> stateTimes;
  std::vector<Move> moves;
  std::vector<QString> outs;
  std::function<void(const ShotAnimationState&)> onState;
};

AnimatedStoneShift shift(QString team, std::optional<int> number, QPointF from, QPointF to,
                         int wave = 1, bool out = false) {
  return {.from = from, .to = to, .team = std::move(team), .wave = wave, .stoneNumber = number,
          .isOut = out};
}

TEST_F(ShotAnimationTest, WithoutShiftsTheFlightEndsInPhaseTwoAtOnce) {
  make(QStringLiteral("hit"), {});
  controller->play();
  // play() reports phase 0 and places the stone at the start of the path before the clock has
  // moved.
  ASSERT_EQ(states, std::vector<int>{0});
  ASSERT_GE(moves.size(), 1u);
  EXPECT_EQ(moves.front().point, path.front());
  // The placement by play() carries true. The loop below looks for an empty optional, so a stored
  // false would fail there as well.
  EXPECT_EQ(moves.front().revive, std::optional<bool>(true));

  // There is no wave, so phase 1 is left out and the hit's flight of 1450 ms is the whole replay.
  EXPECT_EQ(runUntilPhase(2), 1450);
  EXPECT_EQ(states, (std::vector<int>{0, 2}));
  EXPECT_EQ(moves.back().point, path.back());
  // Flight ticks give no opinion on reviving the stone.
  for (std::size_t i = 1; i < moves.size(); ++i) EXPECT_FALSE(moves[i].revive);
  // A finished replay lets go of the clock.
  EXPECT_EQ(clock.subscriberCount(), 0);
}

TEST_F(ShotAnimationTest, TheFlightFollowsItsCategorysCurveAlongThePath) {
  make(QStringLiteral("draw"), {});
  controller->play();
  clock.advance(1375);  // half of 2750 ms
  // The expected point is built from the eased time, so a wrong curve or a wrong duration for a
  // draw would both show up as a different point.
  const double t = easing::kEaseOutCubic.transform(0.5);
  const QPointF expected = TrajectoryMath::interpolateAlongPoints(path, t);
  EXPECT_NEAR(moves.back().point.x(), expected.x(), 1e-9);
  EXPECT_NEAR(moves.back().point.y(), expected.y(), 1e-9);
  EXPECT_EQ(moves.back().team, "yellow");
  EXPECT_EQ(moves.back().number, 3);
}

struct WaveCase {
  const char* name;
  const char* category;
  double move;  // pixels
  int flightMs;
  int waveMs;
};

class ShotAnimationWaveTest : public ShotAnimationTest,
                              public ::testing::WithParamInterface<WaveCase> {};

TEST_P(ShotAnimationWaveTest, TheWaveLastsByCategoryAndLongestMove) {
  const WaveCase& c = GetParam();
  // The expected times fit a base per category times 0.7 + 0.0015 * move, with the factor at most
  // 1 and the result at least 900. For a hit moving 100 the base is 1250: 1250 * 0.85 = 1062.5,
  // rounded to 1063.
  EXPECT_EQ(ShotAnimationController::waveScatterDurationMs(QString::fromLatin1(c.category), c.move),
            c.waveMs);
  // The second stone moves half as far, so the time has to follow the longer move. Timed by the
  // second stone, the hit's wave would last 969 ms instead of 1063.
  make(QString::fromLatin1(c.category),
       {shift("red", 2, QPointF(100, 100), QPointF(100, 100 + c.move)),
        shift("red", 4, QPointF(150, 150), QPointF(150, 150 + c.move / 2))});
  controller->play();
  EXPECT_EQ(runUntilPhase(1), c.flightMs);
  // Counting starts again at phase 1, so this is the wave alone, without the flight.
  EXPECT_EQ(runUntilPhase(2), c.waveMs);
  EXPECT_EQ(movesOf("red", 2).back().point, QPointF(100, 100 + c.move));
}

// With no move at all the full base applies, 1350 for a draw, and not the shortest time. A tap
// moving 300 would reach a factor of 1.15; held at 1, it gives 1450.
INSTANTIATE_TEST_SUITE_P(
    , ShotAnimationWaveTest,
    ::testing::Values(WaveCase{"HitMovingAHundred", "hit", 100, 1450, 1063},
                      WaveCase{"DrawMovingTen", "draw", 10, 2750, 965},
                      WaveCase{"DrawStandingStill", "draw", 0, 2750, 1350},
                      WaveCase{"TapMovingFar", "tap", 300, 2100, 1450},
                      WaveCase{"GuardMovingFifty", "guard", 50, 3100, 1046},
                      WaveCase{"UnknownCategory", "freeze", 200, 2300, 1350}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShotAnimationCurves, FlightByCategory) {
  using C = ShotAnimationController;
  // A missing category gets the same 2300 ms as an unknown one.
  EXPECT_EQ(C::flightDurationMs(std::nullopt), 2300);
  EXPECT_EQ(C::flightCurve(std::nullopt), easing::kEaseOutQuad);
  EXPECT_EQ(C::flightDurationMs(QStringLiteral("peel")), 1450);
  EXPECT_EQ(C::flightCurve(QStringLiteral("takeout")), easing::kEaseOutQuad);
  EXPECT_EQ(C::flightCurve(QStringLiteral("tap")), easing::kEaseOut);
  EXPECT_EQ(C::flightCurve(QStringLiteral("draw_guard")), easing::kEaseOutCubic);
  EXPECT_EQ(C::flightDurationMs(QStringLiteral("draw_guard")), 2750);
  EXPECT_EQ(C::flightDurationMs(QStringLiteral("Hit")), 2300);  // compared exactly
  EXPECT_EQ(C::waveScatterDurationMs(std::nullopt, 1), 947);    // 1350 * 0.7015
  // 1250 * 0.7015 is about 877, so the lower bound of 900 applies.
  EXPECT_EQ(C::waveScatterDurationMs(QStringLiteral("hit"), 1), 900);
}

TEST_F(ShotAnimationTest, StopDuringTheFlightReportsPhaseTwoOnceAndStartsNoWave) {
  make(QStringLiteral("hit"), {shift("red", 2, QPointF(100, 100), QPointF(100, 200))});
  controller->play();
  // 500 ms is well inside the hit's flight of 1450 ms.
  clock.advanceBy(500);
  controller->stop();
  const std::size_t movesAtStop = moves.size();
  // Long enough for the rest of the flight and the wave, had either gone on.
  clock.advanceBy(5000);
  EXPECT_EQ(states, (std::vector<int>{0, 2}));
  EXPECT_EQ(moves.size(), movesAtStop);
  EXPECT_TRUE(movesOf("red", 2).empty());
  EXPECT_EQ(clock.subscriberCount(), 0);
}

TEST_F(ShotAnimationTest, StopBetweenWavesKeepsTheNextWaveFromStarting) {
  make(QStringLiteral("hit"), {shift("red", 2, QPointF(100, 100), QPointF(100, 300), 1),
                               shift("red", 5, QPointF(50, 100), QPointF(50, 300), 2)});
  controller->play();
  runUntilPhase(1);
  // A hit's wave moving 200 has a factor of 1 and lasts 1250 ms. tick() leaves the after-frame
  // callback queued, so the test can step in between the waves.
  clock.tick(1250);  // the first wave ends; the second waits for the end of the frame
  ASSERT_EQ(clock.pendingCallbackCount(), 1);
  controller->stop();
  // The queue is still run after stop(), and that must not start wave 2.
  clock.runAfterFrameCallbacks();
  clock.advanceBy(3000);
  EXPECT_EQ(states, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(movesOf("red", 5).empty());
}

TEST_F(ShotAnimationTest, DisposeBetweenWavesStopsEverything) {
  make(QStringLiteral("hit"), {shift("red", 2, QPointF(100, 100), QPointF(100, 300), 1),
                               shift("red", 5, QPointF(50, 100), QPointF(50, 300), 2)});
  controller->play();
  runUntilPhase(1);
  clock.tick(1250);
  ASSERT_EQ(clock.pendingCallbackCount(), 1);
  const std::size_t movesBefore = moves.size();
  // Unlike stop(), dispose() reports no phase 2.
  controller->dispose();
  clock.runAfterFrameCallbacks();
  clock.advanceBy(3000);
  EXPECT_EQ(states, (std::vector<int>{0, 1}));
  EXPECT_EQ(moves.size(), movesBefore);
  EXPECT_EQ(clock.subscriberCount(), 0);
  // Every entry point is dead after dispose.
  controller->play();
  controller->stop();
  EXPECT_EQ(states, (std::vector<int>{0, 1}));
}

TEST_F(ShotAnimationTest, DestroyingTheControllerBetweenWavesIsSafe) {
  make(QStringLiteral("hit"), {shift("red", 2, QPointF(100, 100), QPointF(100, 300), 1),
                               shift("red", 5, QPointF(50, 100), QPointF(50, 300), 2)});
  controller->play();
  runUntilPhase(1);
  clock.tick(1250);
  // The callback was queued before the controller went away, so running the queue afterwards must
  // not reach into the destroyed object.
  controller.reset();
  clock.runAfterFrameCallbacks();
  clock.advanceBy(3000);
  EXPECT_EQ(states, (std::vector<int>{0, 1}));
  EXPECT_EQ(clock.subscriberCount(), 0);
}

TEST_F(ShotAnimationTest, DisposeFromAStateCallbackEndsTheReplayThere) {
  // The controller is disposed from inside its own report of phase 1, so it must not go on to
  // start the wave once the callback returns.
  onState = [this](const ShotAnimationState& s) {
    if (s.phase == 1) controller->dispose();
  };
  make(QStringLiteral("hit"), {shift("red", 2, QPointF(100, 100), QPointF(100, 300))});
  controller->play();
  clock.advanceBy(6000);
  EXPECT_EQ(states, (std::vector<int>{0, 1}));
  EXPECT_TRUE(movesOf("red", 2).empty());
}

TEST_F(ShotAnimationTest, WavesPlayInOrderAndOutStonesLeaveAtTheEndOfTheirWave) {
  // The shifts are given out of order and skip wave 2: the keys must come out sorted, without
  // repeats and without a filled gap.
  make(QStringLiteral("hit"),
       {shift("red", 5, QPointF(50, 100), QPointF(60, 300), 3),
        shift("red", 2, QPointF(100, 100), QPointF(100, 400), 1, /*out=*/true),
        shift("yellow", std::nullopt, QPointF(10, 10), QPointF(200, 200), 1, true),
        shift("red", 2, QPointF(100, 400), QPointF(120, 150), 3)});
  EXPECT_EQ(controller->waveKeys(), (std::vector<int>{1, 3}));
  controller->play();
  runUntilPhase(1);
  EXPECT_TRUE(outs.empty());
  // Red 2 moves 300, so the first wave lasts the full 1250 ms; this stops one millisecond short of
  // its end.
  clock.advanceBy(1250 - 1);
  EXPECT_TRUE(outs.empty());
  // The out stone travelled toward its end point during the wave.
  EXPECT_GT(movesOf("red", 2).back().point.y(), 300);
  clock.advance(1);
  EXPECT_EQ(outs, std::vector<QString>{"red#2"});  // the numberless shift never goes out
  const std::size_t red2Moves = movesOf("red", 2).size();

  // Wave 3: red 2 is out, so it stands still while red 5 moves, and is placed at the end.
  clock.advanceBy(600);
  EXPECT_EQ(movesOf("red", 2).size(), red2Moves);
  EXPECT_FALSE(movesOf("red", 5).empty());
  runUntilPhase(2);
  // Exactly one more move: the placement at the end of the wave, with no ticks before it.
  ASSERT_EQ(movesOf("red", 2).size(), red2Moves + 1);
  EXPECT_EQ(movesOf("red", 2).back().point, QPointF(120, 150));
  EXPECT_EQ(movesOf("red", 5).back().point, QPointF(60, 300));
  // Phase 1 is reported once, not again for wave 3.
  EXPECT_EQ(states, (std::vector<int>{0, 1, 2}));
  // The numberless shift was never moved.
  for (const Move& m : moves) EXPECT_NE(m.number, 0);
}

TEST_F(ShotAnimationTest, TheThrownStoneMovesInItsWaveButIsNotPlacedAgainAtItsEnd) {
  // Yellow 3 is the stone make() throws by default, so here the thrown stone also has a shift in
  // the wave.
  make(QStringLiteral("hit"), {shift("yellow", 3, QPointF(260, 100), QPointF(240, 60)),
                               shift("red", 1, QPointF(250, 80), QPointF(250, 10))});
  controller->play();
  runUntilPhase(1);
  const std::size_t flightMoves = movesOf("yellow", 3).size();
  runUntilPhase(2);
  const std::vector<Move> thrown = movesOf("yellow", 3);
  EXPECT_GT(thrown.size(), flightMoves);
  // Its last move is the wave's final tick, not an extra placement after it.
  EXPECT_EQ(thrown.back().point, QPointF(240, 60));
  EXPECT_EQ(thrown.back().at, thrown[thrown.size() - 1].at);
  const std::vector<Move> struck = movesOf("red", 1);
  ASSERT_GE(struck.size(), 2u);
  EXPECT_EQ(struck[struck.size() - 2].point, QPointF(250, 10));  // last tick at 1
  EXPECT_EQ(struck.back().point, QPointF(250, 10));               // placed at the wave's end
  EXPECT_EQ(thrown.back().at, struck.back().at);
  // Counts the thrown stone's moves at the wave's last millisecond. The struck stone has its final
  // tick and its placement there; the thrown one may have just the tick.
  int placedAtEnd = 0;
  for (const Move& m : thrown) placedAtEnd += m.at == thrown.back().at ? 1 : 0;
  EXPECT_EQ(placedAtEnd, 1);
}

TEST_F(ShotAnimationTest, AnEmptyPathMovesNoStone) {
  path.clear();
  make(QStringLiteral("draw"), {});
  controller->play();
  // The flight still takes the draw's full time; there is just no point to report.
  EXPECT_EQ(runUntilPhase(2), 2750);
  EXPECT_TRUE(moves.empty());
}

TEST(AnimationFrameClockTest, DrivesAReplayToItsEndWithTheAnimationTimer) {
  // This replay runs in real time: 1450 ms of flight, then 969 ms for a hit's wave moving 50.
  AnimationFrameClock clock;
  std::vector<int> states;
  int moves = 0;
  // No shift here is marked as out, so onOut can stay empty.
  ShotAnimationController controller(
      {.points = TrajectoryMath::buildPoints(QPointF(100, 100), QPointF(100, 700)),
       .team = QStringLiteral("red"),
       .throwerNumber = 1,
       .shifts = {shift("yellow", 2, QPointF(100, 100), QPointF(100, 50))},
       .shotCategory = QStringLiteral("hit"),
       .onState = [&](const ShotAnimationState& s) { states.push_back(s.phase); },
       .onMove = [&](const QString&, int, QPointF, std::optional<bool>) { ++moves; },
       .onOut = {}},
      clock);
  controller.play();
  QDeadlineTimer deadline(20000);
  // back() needs an entry, and play() has already reported phase 0. The deadline keeps a replay
  // that does not finish from hanging the test; the comparison of phases then fails.
  while (states.back() != 2 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(states, (std::vector<int>{0, 1, 2}));
  EXPECT_GT(moves, 10);  // ticked frame by frame, not jumped
}

}  // namespace
}  // namespace brumora
