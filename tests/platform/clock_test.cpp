/*
 * Covers delayed callbacks from two clocks. The system clock's handles are only inspected as Qt
 * timers, so no test waits for a real delay. The fake clock's time moves when a test calls
 * advance(), which runs the callbacks that fall due on the way. Its callbacks last only as long as
 * the handle callAfter() returned, so tests keep those handles in variables.
 */
#include "platform/clock.h"
#include "platform/fake_clock.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using namespace std::chrono_literals;

// The system clock keeps the delays asked for (the scheduler's 2 s and 15 s, telemetry's 300 s):
// its handles are precise timers, where a coarse one may fire up to 5 % early.
TEST(SystemClock, TimersArePreciseAndSingleShot) {
  for (const std::chrono::milliseconds delay : {2000ms, 15000ms, 300000ms}) {
    const std::unique_ptr<ClockTimer> handle = Clock::system().callAfter(delay, [] {});
    const auto* timer = dynamic_cast<const QTimer*>(handle.get());
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->intervalAsDuration(), delay);
  }
}

TEST(FakeClock, RunsDueCallbacksInOrderAndMovesTime) {
  FakeClock clock;
  const QDateTime start = clock.now();
  QStringList ran;
  auto late = clock.callAfter(300ms, [&] { ran << "late@" + QString::number(start.msecsTo(clock.now())); });
  auto early = clock.callAfter(100ms, [&] { ran << "early@" + QString::number(start.msecsTo(clock.now())); });
  clock.advance(99ms);
  EXPECT_TRUE(ran.isEmpty());
  // From 99 ms this goes to 249 ms, past the 100 ms deadline. The callback still reads 100, so
  // now() stands at the deadline while it runs.
  clock.advance(150ms);
  EXPECT_EQ(ran, (QStringList{"early@100"}));
  EXPECT_EQ(start.msecsTo(clock.now()), 249);
  clock.advance(51ms);
  EXPECT_EQ(ran, (QStringList{"early@100", "late@300"}));
}

TEST(FakeClock, DestroyedHandleCancelsAndCallbacksMayScheduleMore) {
  FakeClock clock;
  int cancelled = 0, chained = 0;
  std::unique_ptr<ClockTimer> next;
  {
    auto handle = clock.callAfter(10ms, [&] { ++cancelled; });
  }
  auto first = clock.callAfter(10ms, [&] { next = clock.callAfter(10ms, [&] { ++chained; }); });
  // The first callback runs at 10 ms and schedules the second for 20 ms, which this same advance
  // to 25 ms still reaches.
  clock.advance(25ms);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(chained, 1);
  EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(FakeClock, HandleOutlivingTheClockIsHarmless) {
  std::unique_ptr<ClockTimer> handle;
  {
    FakeClock clock;
    handle = clock.callAfter(10ms, [] {});
  }
  handle.reset();
  SUCCEED();
}

}  // namespace
}  // namespace brumora
