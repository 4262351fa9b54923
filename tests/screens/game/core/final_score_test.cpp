/*
 * Checks how a game's result is worked out from its stored end scores. FinalScore::fromEnds and
 * finishedGame take a game and a list of ends and return a changed copy, the second one also
 * completed. The sample game already carries a result, so a test passes only when the sums replace
 * it. The last suite counts extra ends from end numbers alone.
 */
#include "screens/game/core/final_score.h"

#include "models/end_score.h"
#include "models/game.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

// The stored red total of 7 equals no sum expected below, so a total that was merely copied shows
// up.
Game gameWithWinner() {
  Game g;
  g.id = "g1";
  g.redTeamName = "Comets";
  g.yellowTeamName = "Polar";
  g.ends = 8;
  g.winnerTeamName = "Comets";
  g.finalRedScore = 7;
  g.finalYellowScore = 3;
  return g;
}

TEST(FinalScore, SumsOnlyThisGamesEndsAndKeepsTheStatus) {
  const Game game = gameWithWinner();
  // Red gets 0 + 1 + 0 = 1 and yellow 2 + 0 + 1 = 3. Counting the 9 points of "other" would give
  // red 10 and the wrong winner.
  const Game result = FinalScore::fromEnds(
      game, {{"g1", 1, 0, 2}, {"other", 1, 9, 0}, {"g1", 2, 1, 0}, {"g1", 3, 0, 1}});
  EXPECT_EQ(result.finalRedScore, 1);
  EXPECT_EQ(result.finalYellowScore, 3);
  EXPECT_EQ(result.winnerTeamName, "Polar");
  EXPECT_EQ(result.status, GameStatus::ongoing);
  EXPECT_EQ(result.id, "g1");
  EXPECT_EQ(result.ends, 8);
}

// A device may hold a second score of one end (an older version stored it, or a package brought
// it): the first one counts, in the running totals and in the final score.
TEST(FinalScore, ASecondScoreOfOneEndCountsNothing) {
  const std::vector<EndScore> ends{{"g1", 1, 2, 0}, {"g1", 2, 0, 1}, {"g1", 1, 3, 0}, {"other", 1, 0, 4}};
  const std::vector<EndScore> ofGame{ends[0], ends[1], ends[2]};
  const ScoreTotals totals = ScoreTotals::of(ofGame);
  EXPECT_EQ(totals.red, 2);
  EXPECT_EQ(totals.yellow, 1);
  // The whole list goes in here: the 4 points of "other" must not reach yellow, or Polar would win
  // 5 to 2.
  const Game result = FinalScore::fromEnds(gameWithWinner(), ends);
  EXPECT_EQ(result.finalRedScore, 2);
  EXPECT_EQ(result.finalYellowScore, 1);
  EXPECT_EQ(result.winnerTeamName, "Comets");
}

TEST(FinalScore, DrawClearsAStoredWinner) {
  const Game game = gameWithWinner();
  const Game draw = FinalScore::fromEnds(game, {{"g1", 1, 2, 0}, {"g1", 2, 0, 2}});
  EXPECT_EQ(draw.finalRedScore, 2);
  EXPECT_EQ(draw.finalYellowScore, 2);
  EXPECT_FALSE(draw.winnerTeamName.has_value());

  // No ends means 0:0, which is a draw, so the stored winner goes here too.
  const Game noEnds = FinalScore::fromEnds(game, {});
  EXPECT_EQ(noEnds.finalRedScore, 0);
  EXPECT_FALSE(noEnds.winnerTeamName.has_value());
}

TEST(FinishedGame, IsCompletedWithTotalsAndWinner) {
  const Game game = gameWithWinner();
  const Game won = finishedGame(game, {{"g1", 1, 3, 0}});
  EXPECT_EQ(won.status, GameStatus::completed);
  EXPECT_EQ(won.winnerTeamName, "Comets");
  EXPECT_EQ(won.finalRedScore, 3);
  EXPECT_EQ(won.finalYellowScore, 0);

  const Game draw = finishedGame(game, {{"g1", 1, 1, 0}, {"g1", 2, 0, 1}});
  EXPECT_EQ(draw.status, GameStatus::completed);
  EXPECT_EQ(draw.finalRedScore, 1);
  EXPECT_EQ(draw.finalYellowScore, 1);
  EXPECT_FALSE(draw.winnerTeamName.has_value());
}

struct ExtraEndCase {
  const char* name;
  std::vector<std::int64_t> storedEnds;
  std::int64_t currentEnd;
  std::int64_t expected;
};

class ExtraEndCountTest : public ::testing::TestWithParam<ExtraEndCase> {};

TEST_P(ExtraEndCountTest, CountsTheExtraEnds) {
  const ExtraEndCase& c = GetParam();
  Game game;
  game.ends = 8;
  std::vector<EndScore> scores;
  for (std::int64_t end : c.storedEnds) scores.push_back({"g", end, 0, 0});
  // The highest end number, stored or current, less the 8 regular ends and not below 0: ends 1 and
  // 10 with end 3 in play give 10 - 8 = 2.
  EXPECT_EQ(extraEndCount(game, scores, c.currentEnd), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtraEndCountTest,
    ::testing::Values(ExtraEndCase{"RegularPlay", {1, 2, 3}, 4, 0},
                      ExtraEndCase{"LastRegularEnd", {1, 2, 3, 4, 5, 6, 7}, 8, 0},
                      ExtraEndCase{"PlayingFirstExtraEnd", {1, 2, 3, 4, 5, 6, 7, 8}, 9, 1},
                      ExtraEndCase{"StoredExtraEndBeyondCurrent", {1, 10}, 3, 2},
                      ExtraEndCase{"NoScores", {}, 1, 0}),
    [](const ::testing::TestParamInfo<ExtraEndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brumora
