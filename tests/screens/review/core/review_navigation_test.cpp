/*
 * Checks how the review screen moves between recorded deliveries, which one it opens on, and how
 * its row of ends is counted and labelled. Records with shot number 0 are markers, not deliveries:
 * stepping and the difficulty marks pass over them, and opening falls back on one when there is
 * nothing else. The shot lists are deliberately out of order, so the results must follow end and
 * shot number, not list position.
 */
#include "screens/review/core/review_navigation.h"

#include "models/game_bounds.h"
#include "models/shot_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brumora {

// gtest finds this by argument-dependent lookup in the key's own namespace; inside the unnamed
// namespace below it would not be found and failures would print the key less readably.
void PrintTo(const ReviewShotKey& k, std::ostream* os) { *os << "(" << k.end << "," << k.shot << ")"; }

namespace {

ShotRecord shot(std::int64_t end, std::int64_t number, std::int64_t difficulty = 1) {
  ShotRecord r;
  r.gameId = QStringLiteral("g");
  r.endNumber = end;
  r.shotNumber = number;
  r.difficulty = difficulty;
  return r;
}

std::vector<ShotRecord> shotsOf(std::initializer_list<std::pair<int, int>> keys) {
  std::vector<ShotRecord> list;
  for (auto [e, s] : keys) list.push_back(shot(e, s));
  return list;
}

struct StepCase {
  std::string name;
  std::vector<std::pair<int, int>> keys;
  int delta;
  // The current position; end and shot are separately optional, so a case can name an end with no
  // shot chosen.
  std::optional<std::int64_t> end;
  std::optional<std::int64_t> shot;
  std::optional<ReviewShotKey> expected;
};

class StepReviewShot : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepReviewShot, GivesTheNeighbouringDelivery) {
  const StepCase& c = GetParam();
  std::vector<ShotRecord> shots;
  for (auto [e, s] : c.keys) shots.push_back(shot(e, s));
  EXPECT_EQ(stepReviewShot(shots, c.delta, c.end, c.shot), c.expected);
}

// Out of order, and with a gap at shot 5 of end 3, which several cases use as the current
// position.
const std::vector<std::pair<int, int>> kKeys = {{4, 1}, {3, 6}, {3, 4}};

// The current position need not be in the list: from (3, 5) the steps reach (3, 6) and (3, 4), and
// from (3, 16) the next is (4, 1). Any positive delta goes one delivery forward; zero and negative
// ones go one back. If the end or the shot is missing, forward gives the first delivery and
// backward the last, even when an end is named.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepReviewShot,
    ::testing::Values(
        StepCase{"ForwardFromAGap", kKeys, 1, 3, 5, ReviewShotKey{3, 6}},
        StepCase{"BackwardFromAGap", kKeys, -1, 3, 5, ReviewShotKey{3, 4}},
        StepCase{"ForwardAcrossTheEnd", kKeys, 1, 3, 16, ReviewShotKey{4, 1}},
        StepCase{"OnlySignCounts", kKeys, 7, 3, 4, ReviewShotKey{3, 6}},
        StepCase{"ZeroGoesBack", kKeys, 0, 3, 6, ReviewShotKey{3, 4}},
        StepCase{"PastTheLast", kKeys, 1, 4, 1, std::nullopt},
        StepCase{"BeforeTheFirst", kKeys, -1, 3, 4, std::nullopt},
        StepCase{"OnlyMarkers", {{2, 0}, {5, 0}}, 1, std::nullopt, std::nullopt, std::nullopt},
        StepCase{"MarkerIsNoTarget", {{2, 0}, {2, 1}, {1, 16}}, 1, 1, 16, ReviewShotKey{2, 1}},
        StepCase{"NoPositionForward", kKeys, 1, std::nullopt, std::nullopt, ReviewShotKey{3, 4}},
        StepCase{"NoPositionBackward", kKeys, -1, std::nullopt, std::nullopt, ReviewShotKey{4, 1}},
        StepCase{"EndWithoutShotForward", kKeys, 1, 4, std::nullopt, ReviewShotKey{3, 4}},
        StepCase{"EndWithoutShotBackward", kKeys, -1, 3, std::nullopt, ReviewShotKey{4, 1}},
        StepCase{"NoShots", {}, 1, 1, 1, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(ReviewInitialShot, OpensOnTheFirstOrTheLastDelivery) {
  std::vector<ShotRecord> shots = shotsOf({{3, 2}, {1, 5}, {2, 3}, {1, 2}, {3, 7}, {3, 0}});
  // Its end is the highest in the list, so if markers counted, the last delivery would be (4, 0)
  // instead of (3, 7).
  shots.push_back(shot(4, 0));  // a power play called in an end not played yet
  const auto first = reviewInitialShot(shots, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->endNumber, 1);
  EXPECT_EQ(first->shotNumber, 2);
  const auto last = reviewInitialShot(shots, true);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->endNumber, 3);
  EXPECT_EQ(last->shotNumber, 7);

  EXPECT_FALSE(reviewInitialShot({}, true));
  // With nothing but markers one of them is still returned, chosen by end: (2, 0) is the last
  // although it stands first in the list.
  const auto markers = reviewInitialShot(shotsOf({{2, 0}, {1, 0}}), true);
  ASSERT_TRUE(markers);
  EXPECT_EQ(markers->endNumber, 2);
  EXPECT_EQ(markers->shotNumber, 0);
}

// A difficulty of 4 is the maximum, and 3 is not enough. The marker of end 2 has 4 as well, yet
// neither it nor its end is marked, since the end's one delivery has 2. Asking for a shot that is
// not recorded, such as (2, 3), gives false.
TEST(ReviewMarks, MaximumDifficultyIgnoresMarkers) {
  ShotRecord marker = shot(2, 0, 4);
  const std::vector<ShotRecord> shots = {shot(1, 3, 4), shot(1, 4, 3), marker, shot(2, 1, 2)};
  EXPECT_TRUE(shotIsMaxDifficulty(shots, 1, 3));
  EXPECT_FALSE(shotIsMaxDifficulty(shots, 1, 4));
  EXPECT_FALSE(shotIsMaxDifficulty(shots, 2, 0));
  EXPECT_FALSE(shotIsMaxDifficulty(shots, 2, 3));
  EXPECT_TRUE(endHasMaxDifficultyShot(shots, 1));
  EXPECT_FALSE(endHasMaxDifficultyShot(shots, 2));
}

struct EndLabelCase {
  std::string name;
  std::int64_t gameEnds;
  // The highest end with a record; it can lengthen the row beyond gameEnds but not shorten it.
  std::optional<std::int64_t> highest;
  std::vector<QString> labels;
};

class ReviewEndLabels : public ::testing::TestWithParam<EndLabelCase> {};

// The label needs the total count as well as the end: with 8 regular ends, end 9 is plain "EE"
// when the row has 9 cells, but "EE1" when it has 10.
TEST_P(ReviewEndLabels, NameExtraEnds) {
  const EndLabelCase& c = GetParam();
  const std::int64_t count = reviewEndCellCount(c.gameEnds, c.highest);
  std::vector<QString> labels;
  for (std::int64_t end = 1; end <= count; ++end) {
    labels.push_back(reviewEndLabel(end, c.gameEnds, count, QStringLiteral("EE")));
  }
  EXPECT_EQ(labels, c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReviewEndLabels,
    ::testing::Values(
        EndLabelCase{"OneExtraEnd", 8, 9, {"1", "2", "3", "4", "5", "6", "7", "8", "EE"}},
        EndLabelCase{"TwoExtraEnds", 8, 10, {"1", "2", "3", "4", "5", "6", "7", "8", "EE1", "EE2"}},
        EndLabelCase{"FewerRecordedEnds", 4, 2, {"1", "2", "3", "4"}},
        EndLabelCase{"NothingRecorded", 3, std::nullopt, {"1", "2", "3"}}),
    [](const auto& info) { return info.param.name; });


// However many ends a game names or a record holds, the row has no more cells than a game holds.
TEST(ReviewEndCellCount, NoMoreCellsThanAGameHolds) {
  // The larger of the two numbers is taken and then held between 0 and kMaxGameEnds: -8 with 3
  // gives 3, and 10 with -3 gives 10. The fields are 64 bits wide because 5'000'000'000 does not
  // fit in 32.
  const struct {
    std::int64_t gameEnds;
    std::optional<std::int64_t> highest;
    std::int64_t cells;
  } cases[] = {{20'000'000, std::nullopt, kMaxGameEnds}, {2'147'483'647, 1, kMaxGameEnds},
               {5'000'000'000, 3, kMaxGameEnds},         {10, 2'000'000'000, kMaxGameEnds},
               {0, std::nullopt, 0},                     {-8, std::nullopt, 0},
               {-8, 3, 3},                               {10, -3, 10}};
  for (const auto& c : cases) {
    // The trace shows gameEnds alone, and -8 and 10 each occur twice, so tell those rows apart by
    // the expected count in the failure.
    SCOPED_TRACE(c.gameEnds);
    EXPECT_EQ(reviewEndCellCount(c.gameEnds, c.highest), c.cells);
  }
}

}  // namespace
}  // namespace brumora
