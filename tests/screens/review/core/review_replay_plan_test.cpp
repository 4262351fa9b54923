/*
 * Checks how a stored shot becomes a replay: where the thrown stone's flight ends, which movements
 * belong to the thrower and in what order they play, and the finished plan. The chain test runs
 * three functions in sequence, passing the thrower indices to the ordering step and both results
 * to the wave step, so the index lists all refer to positions in one shift list. The last test
 * builds a shot record with a movement document and checks the plan made from it.
 */
#include "screens/review/core/review_replay_plan.h"

#include "review_fixtures.h"
#include "screens/review/core/review_stone_shifts.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using review_test::kBoard;

// The four points differ, so the returned point shows which source was used.
const QPointF kContact(10, 20);
const QPointF kResting(30, 40);
const QPointF kTarget(50, 60);
const QPointF kBroom(70, 80);

struct EndCase {
  const char* name;
  std::optional<QPointF> contact;
  std::optional<QPointF> resting;
  std::optional<QPointF> target;
  std::optional<QPointF> broom;
  QPointF expected;
};

class ReplayFlightEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ReplayFlightEndTest, TakesTheFirstKnownPointOfTheChain) {
  const EndCase& c = GetParam();
  EXPECT_EQ(replayFlightEnd(c.contact, c.resting, c.target, c.broom, QSizeF(400, 800)), c.expected);
}

// Each row leaves out one more leading point, which fixes the precedence: contact, resting,
// target, broom. With all four missing, the 400 by 800 board gives its centre, 400 / 2 and 800 /
// 2, hence (200, 400).
INSTANTIATE_TEST_SUITE_P(
    , ReplayFlightEndTest,
    ::testing::Values(EndCase{"contact", kContact, kResting, kTarget, kBroom, kContact},
                      EndCase{"resting", {}, kResting, kTarget, kBroom, kResting},
                      EndCase{"target", {}, {}, kTarget, kBroom, kTarget},
                      EndCase{"broom", {}, {}, {}, kBroom, kBroom},
                      EndCase{"board_centre", {}, {}, {}, {}, QPointF(200, 400)}),
    [](const auto& info) { return std::string(info.param.name); });

StoneShift move(const char* team, QPointF from, QPointF to, std::optional<std::int64_t> number,
                bool isStatic = false) {
  return {.from = from, .to = to, .team = team, .stoneNumber = number, .isStatic = isStatic};
}

struct Waved {
  std::size_t index;  // into the replay shifts
  int wave;
};

struct ChainCase {
  const char* name;
  std::vector<StoneShift> shifts;  // the thrower is red #3
  // Indices into shifts in playing order; empty when no movement belongs to the thrower.
  std::vector<std::size_t> order;
  std::vector<Waved> waves;  // in the order the waves were given
};

class ReplayChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ReplayChainTest, OrdersTheThrowerAndGivesWaves) {
  const ChainCase& c = GetParam();
  const std::vector<std::size_t> thrower = replayThrowerIndices(c.shifts, "red", 3, false);
  const std::vector<std::size_t> order = replayThrowerOrder(c.shifts, thrower);
  EXPECT_EQ(order, c.order);
  const std::vector<AnimatedStoneShift> animated = replayWaves(c.shifts, thrower, order);
  // A fatal check, because the loop below indexes animated with positions taken from the expected
  // list.
  ASSERT_EQ(animated.size(), c.waves.size());
  for (std::size_t i = 0; i < c.waves.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "animated " << i);
    const StoneShift& s = c.shifts[c.waves[i].index];
    EXPECT_EQ(animated[i].from, s.from);
    EXPECT_EQ(animated[i].to, s.to);
    EXPECT_EQ(animated[i].team, s.team);
    EXPECT_EQ(animated[i].wave, c.waves[i].wave);
  }
}

// A movement follows another when it starts less than 60 px from where that one ended. In the
// first case (95, 305) and (100, 300) are 5 px apart on each axis, about 7.1 px in a straight
// line, so index 1 plays before index 0. In the third case the result lists the thrower, then the
// stone sharing wave 0, then the far stones with waves 1 and 2; red #5 is on the shooting side but
// counts as a struck stone. Without a thrower movement, waves still start at 0.
INSTANTIATE_TEST_SUITE_P(
    , ReplayChainTest,
    ::testing::Values(
        // The stone's second movement is listed first; the first ends 5 px from its start.
        ChainCase{"two_thrower_moves_in_reverse_document_order",
                  {move("red", {100, 300}, {150, 200}, 3), move("red", {50, 500}, {95, 305}, 3)},
                  {1, 0},
                  {{1, 0}, {0, 1}}},
        // Exactly 60 px apart does not chain: both stay in document order.
        ChainCase{"sixty_pixels_do_not_chain",
                  {move("red", {100, 300}, {150, 200}, 3), move("red", {50, 500}, {100, 360}, 3)},
                  {0, 1},
                  {{0, 0}, {1, 1}}},
        // A struck stone starting 59 px from the thrower's start shares its wave; a stone farther
        // off and a stone exactly 60 px off get a wave each after it, in list order.
        ChainCase{"struck_stone_shares_a_wave_far_stones_one_each",
                  {move("yellow", {300, 100}, {320, 40}, 2), move("red", {100, 300}, {150, 200}, 3),
                   move("yellow", {159, 300}, {170, 250}, 1), move("red", {160, 300}, {200, 100}, 5)},
                  {1},
                  {{1, 0}, {2, 0}, {0, 1}, {3, 2}}},
        // Another side's stone with the thrower's number is no thrower movement.
        ChainCase{"other_side_same_number",
                  {move("yellow", {100, 300}, {150, 200}, 3)},
                  {},
                  {{0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two movements differ in the static flag alone, so the final argument decides whether index 0
// survives.
TEST(ReplayThrower, MixedDoublesLeavesOutPreplacedStonesClassicKeepsThem) {
  const std::vector<StoneShift> shifts = {move("red", {0, 0}, {10, 10}, 3, /*isStatic=*/true),
                                          move("red", {0, 0}, {10, 10}, 3)};
  EXPECT_EQ(replayThrowerIndices(shifts, "red", 3, true), (std::vector<std::size_t>{1}));
  EXPECT_EQ(replayThrowerIndices(shifts, "red", 3, false), (std::vector<std::size_t>{0, 1}));
}

TEST(ReviewReplayPlan, FliesFromTheBottomEdgeToTheContactIn121Points) {
  const std::vector<StonePosition> previous = {review_test::stoneAt("yellow", 200, 300, 1)};
  const std::vector<StonePosition> shown = {review_test::stoneAt("red", 210, 280, 3),
                                            review_test::stoneAt("yellow", 190, 120, 1)};
  const ReviewStoneShifts stones = ReviewStoneShifts::on(kBoard, shown, previous, false);
  ShotRecord record = review_test::shotBy("red", 3);
  record.shotCategory = QStringLiteral("hit");
  record.broomX = 0.4;
  record.broomY = 0.3;
  record.contactShiftsJson = review_test::document(
      {review_test::movement("red", {200, 700}, {200, 320}),
       review_test::movement("yellow", {200, 300}, {190, 120}, {{"number", 1}})});

  const ReviewReplayPlan plan = planReviewReplay(record, stones);
  ASSERT_EQ(plan.points.size(), 121);
  EXPECT_EQ(plan.points.front(), plan.start);
  // Pixel y grows downwards, so the bottom edge is y = height.
  EXPECT_EQ(plan.start.y(), kBoard.height());
  // No stored contact: the start of the shooting side's first movement.
  review_test::expectNear(plan.end, QPointF(200, 700));
  EXPECT_EQ(plan.throwerNumber, 3);
  // The unnumbered red movement is taken as the thrower's and leads with wave 0; the yellow stone
  // keeps its stored number 1.
  ASSERT_EQ(plan.shifts.size(), 2u);
  EXPECT_EQ(plan.shifts[0].team, "red");
  EXPECT_EQ(plan.shifts[0].wave, 0);
  EXPECT_EQ(plan.shifts[1].stoneNumber, 1);
}

}  // namespace
}  // namespace brumora
