/*
 * Feeds sequences of end and shot positions to DmEndTracking and checks which steps it asks for.
 * Shot 0 or 1 of an end that is not tracked asks for endChange, and the tracked end moves once
 * beginEnd has run; a later shot of such an end takes over at once. The table cases replay a
 * history through see(), which runs the deferred steps, then examine one last position whose steps
 * are left unrun.
 */
#include "screens/game/core/dm_end_tracking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brumora {
namespace {

struct Position {
  std::int64_t end;
  std::int64_t shot;
};

struct TrackingCase {
  const char* name;
  std::vector<Position> before;  // positions seen (deferred steps run) before the last one
  Position last;
  bool tookOver;
  bool endChange;
  bool markStarted;
  // Read before the last position's deferred steps run, so a case with endChange still expects the
  // old end: NextEndBegins moves to end 2 and gives 1.
  std::int64_t trackedAfter;
};

void PrintTo(const TrackingCase& c, std::ostream* os) { *os << c.name; }

class DmEndTrackingTest : public ::testing::TestWithParam<TrackingCase> {};

// Runs each step's deferred part at once, as the screen does after the frame.
void see(DmEndTracking& t, Position p) {
  const DmEndSteps steps = t.onPosition(p.end, p.shot);
  if (steps.endChange) (void)t.beginEnd(p.end);
  if (steps.markStarted) t.markStarted();
}

TEST_P(DmEndTrackingTest, Steps) {
  const TrackingCase& c = GetParam();
  DmEndTracking t;
  for (Position p : c.before) see(t, p);
  const DmEndSteps steps = t.onPosition(c.last.end, c.last.shot);
  EXPECT_EQ(steps.tookOver, c.tookOver);
  EXPECT_EQ(steps.endChange, c.endChange);
  EXPECT_EQ(steps.markStarted, c.markStarted);
  EXPECT_EQ(t.trackedEnd(), c.trackedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DmEndTrackingTest,
    ::testing::Values(
        TrackingCase{"NewGameBeginsNothing", {}, {1, 1}, false, false, false, 1},
        TrackingCase{"FirstDeliveryOfEndOneStartsIt", {{1, 1}}, {1, 2}, false, false, true, 1},
        TrackingCase{"StartedOnlyOnce", {{1, 2}}, {1, 3}, false, false, false, 1},
        TrackingCase{"NextEndBegins", {{1, 2}, {1, 10}}, {2, 1}, false, true, false, 1},
        TrackingCase{"ReopenedMidEndTakesOver", {}, {4, 6}, true, false, true, 4},
        TrackingCase{"ReopenedAtShotOneBegins", {}, {4, 1}, false, true, false, 1},
        TrackingCase{"UndoIntoThePreviousEndTakesOver", {{1, 5}, {2, 1}}, {1, 10}, true, false,
                     true, 1},
        TrackingCase{"AgainAfterAnUndoBeginsAgain", {{2, 1}, {1, 10}}, {2, 1}, false, true, false,
                     1},
        TrackingCase{"UndoToShotOneOfTheSameEndBeginsNothing", {{2, 1}, {2, 2}}, {2, 1}, false,
                     false, false, 2},
        TrackingCase{"ShotZeroOfAnotherEndBegins", {}, {3, 0}, false, true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Until beginEnd runs, the tracked end stays 1, so the same position reports endChange twice. The
// second beginEnd(2) returns false because end 2 is tracked by then.
TEST(DmEndTracking, TwoChangesBeforeTheStepBeginTheEndOnce) {
  DmEndTracking t;
  EXPECT_TRUE(t.onPosition(2, 1).endChange);
  EXPECT_TRUE(t.onPosition(2, 1).endChange);
  EXPECT_TRUE(t.beginEnd(2));
  EXPECT_FALSE(t.beginEnd(2));
  EXPECT_EQ(t.trackedEnd(), 2);
  EXPECT_FALSE(t.endStarted());
}

TEST(DmEndTracking, ANewEndClearsStarted) {
  DmEndTracking t;
  see(t, {1, 2});
  ASSERT_TRUE(t.endStarted());
  // The started flag belongs to the tracked end: {1, 2} set it, and beginning end 2 has to reset
  // it, or the next delivery of end 2 would not ask for markStarted.
  see(t, {2, 1});
  EXPECT_FALSE(t.endStarted());
  EXPECT_EQ(t.trackedEnd(), 2);
}

}  // namespace
}  // namespace brumora
