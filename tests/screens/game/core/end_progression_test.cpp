/*
 * Checks how the position in a game, meaning end, next shot, starting side and side to throw,
 * follows from the stored deliveries and end scores. restoreState finds the last delivery and
 * works out the starting side end by end from the scores, and restoreStateFromShots does the same
 * from model records. advanceState then goes one shot further, and afterEndCompleted decides
 * whether play goes on, a tie is put to the user or the game finishes. One worked example of eight
 * ends, level at 5, runs through several of the tests.
 */
#include "screens/game/core/end_progression.h"

#include "models/end_score.h"
#include "models/game.h"
#include "models/game_state.h"
#include "models/shot_record.h"
#include "screens/game/core/final_score.h"

#include <gtest/gtest.h>

#include <map>

namespace brumora {
namespace {

using Delivery = EndProgression::Delivery;

// Every delivery of ends 1..lastEnd, then the given ones.
std::vector<Delivery> fullEnds(std::int64_t lastEnd, std::int64_t shotsPerEnd,
                               std::vector<Delivery> more = {}) {
  // fullEnds(2, 16) gives 32 deliveries, from {1, 1} to {2, 16}. The extra ones are appended as
  // given, so they can form an unfinished end or a lone shot 0.
  std::vector<Delivery> list;
  for (std::int64_t end = 1; end <= lastEnd; ++end) {
    for (std::int64_t shot = 1; shot <= shotsPerEnd; ++shot) list.push_back({end, shot});
  }
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

struct RestoreCase {
  const char* name;
  std::vector<Delivery> deliveries;
  std::map<std::int64_t, std::pair<int, int>> scores;  // end -> (red, yellow)
  // The defaults describe a classic game with red throwing first; mixed doubles cases set 10 shots
  // and the passing hammer themselves. Designated initialisers have to keep this member order.
  std::int64_t shotsPerEnd = 16;
  bool blankTransfersHammer = false;
  const char* firstTeamOfEnd1 = "red";
  RestoredGameState expected;
};

class RestoreStateTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreStateTest, GivesThePositionAfterTheStoredDeliveries) {
  const RestoreCase& c = GetParam();
  // The score callback holds the case by reference, which is enough because the result is used up
  // within this test.
  const RestoredGameState r = EndProgression::restoreState({
      .blankTransfersHammer = c.blankTransfersHammer,
      .firstTeamOfEnd1 = QString::fromLatin1(c.firstTeamOfEnd1),
      .scoreForEnd = [&c](std::int64_t end) -> std::optional<EndScore> {
        const auto it = c.scores.find(end);
        // No entry means the end has not been scored, which differs from a stored 0:0: after the
        // last shot, a missing score holds the game in that end, while a blank lets it move on.
        if (it == c.scores.end()) return std::nullopt;
        return EndScore{.gameId = "g", .endNumber = end, .redScore = it->second.first,
                        .yellowScore = it->second.second};
      },
      .deliveries = c.deliveries,
      .shotsPerEnd = c.shotsPerEnd,
  });
  EXPECT_EQ(r.endNumber, c.expected.endNumber);
  EXPECT_EQ(r.shotNumber, c.expected.shotNumber);
  EXPECT_EQ(r.startingTeam, c.expected.startingTeam);
  EXPECT_EQ(r.currentTeam, c.expected.currentTeam);
}

// Worked example: yellow holds the hammer in end 1; 8 ends, level at 5 after end 8.
const std::map<std::int64_t, std::pair<int, int>> kWorkedScores = {
    {1, {0, 2}}, {2, {0, 0}}, {3, {1, 0}}, {4, {0, 1}},
    {5, {2, 0}}, {6, {0, 1}}, {7, {2, 0}}, {8, {0, 1}}};

// The side that scored throws first in the next end, and odd shots belong to the first side. In
// MidEndNextShot red's 3 in end 2 makes red first in end 3; five deliveries lead to shot 6, which
// is even, so yellow throws. An end is left only when its last shot and its score are both there:
// without the score the position stays on shot 16, and with a score but two deliveries it is shot
// 3 of the same end. Shot 0 leads to shot 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreStateTest,
    ::testing::Values(
        RestoreCase{.name = "NoDeliveries", .expected = {1, 1, "red", "red"}},
        RestoreCase{.name = "NoDeliveriesYellowFirst",
                    .firstTeamOfEnd1 = "yellow",
                    .expected = {1, 1, "yellow", "yellow"}},
        RestoreCase{.name = "MidEndNextShot",
                    .deliveries = fullEnds(2, 16, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}),
                    .scores = {{1, {0, 2}}, {2, {3, 0}}},
                    .expected = {3, 6, "red", "yellow"}},
        RestoreCase{.name = "UnsortedDeliveries",
                    .deliveries = {{1, 3}, {1, 1}, {1, 2}},
                    .expected = {1, 4, "red", "yellow"}},
        RestoreCase{.name = "LastShotUnscoredStaysOnIt",
                    .deliveries = fullEnds(2, 16),
                    .scores = {{1, {0, 2}}},
                    .expected = {2, 16, "yellow", "red"}},
        RestoreCase{.name = "LastShotScoredRedOne",
                    .deliveries = fullEnds(2, 16),
                    .scores = {{1, {0, 2}}, {2, {1, 0}}},
                    .expected = {3, 1, "red", "red"}},
        RestoreCase{.name = "ScoreStoredBeforeLastShot",
                    .deliveries = fullEnds(1, 16, {{2, 1}, {2, 2}}),
                    .scores = {{1, {0, 2}}, {2, {1, 0}}},
                    .expected = {2, 3, "yellow", "yellow"}},
        RestoreCase{.name = "ClassicBlankKeepsFirstSide",
                    .deliveries = fullEnds(1, 16),
                    .scores = {{1, {0, 0}}},
                    .expected = {2, 1, "red", "red"}},
        RestoreCase{.name = "MixedDoublesBlankPassesFirstSide",
                    .deliveries = fullEnds(1, 10),
                    .scores = {{1, {0, 0}}},
                    .shotsPerEnd = 10,
                    .blankTransfersHammer = true,
                    .firstTeamOfEnd1 = "yellow",
                    .expected = {2, 1, "red", "red"}},
        RestoreCase{.name = "UnscoredEarlierEndCountsAsBlank",
                    .deliveries = fullEnds(1, 10, {{2, 1}}),
                    .shotsPerEnd = 10,
                    .blankTransfersHammer = true,
                    .expected = {2, 2, "yellow", "red"}},
        RestoreCase{.name = "EqualNonZeroScoresGiveYellow",
                    .deliveries = fullEnds(1, 16),
                    .scores = {{1, {2, 2}}},
                    .expected = {2, 1, "yellow", "yellow"}},
        RestoreCase{.name = "LonePowerPlayMarkerAfterScoredEnd",
                    .deliveries = fullEnds(1, 10, {{2, 0}}),
                    .scores = {{1, {0, 1}}},
                    .shotsPerEnd = 10,
                    .blankTransfersHammer = true,
                    .expected = {2, 1, "yellow", "yellow"}},
        RestoreCase{.name = "WorkedExampleEnd3KeepsYellowFirst",
                    .deliveries = fullEnds(2, 16, {{3, 1}}),
                    .scores = kWorkedScores,
                    .expected = {3, 2, "yellow", "red"}},
        RestoreCase{.name = "WorkedExampleIntoExtraEnd",
                    .deliveries = fullEnds(8, 16),
                    .scores = kWorkedScores,
                    .expected = {9, 1, "yellow", "yellow"}},
        RestoreCase{.name = "WorkedExampleAfterExtraEnd",
                    .deliveries = fullEnds(9, 16),
                    .scores = [] {
                      // Works on a copy, because the shared example is const and other cases
                      // expect it to stop at end 8.
                      auto s = kWorkedScores;
                      s[9] = {0, 1};
                      return s;
                    }(),
                    .expected = {10, 1, "yellow", "yellow"}}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return info.param.name; });

TEST(EndProgression, TeamRules) {
  EXPECT_EQ(EndProgression::opposite("red"), "yellow");
  EXPECT_EQ(EndProgression::opposite("yellow"), "red");
  // Anything unknown falls to red, so opposite() is its own inverse only for the two real sides.
  EXPECT_EQ(EndProgression::opposite("blue"), "red");
  EXPECT_EQ(EndProgression::teamForShot("yellow", 1), "yellow");
  // Shot 16 is even and goes to the side that did not start, which is the one with the hammer.
  EXPECT_EQ(EndProgression::teamForShot("yellow", 16), "red");
  const EndScore redTwo{.gameId = "g", .endNumber = 1, .redScore = 2, .yellowScore = 0};
  EXPECT_EQ(EndProgression::firstStoneTeamForNextEnd("yellow", redTwo), "red");
  // A missing score is treated as a blank end: the starting side stays, or passes to the other
  // side when blankTransfersHammer is set, since the side that starts is the one without the
  // hammer.
  EXPECT_EQ(EndProgression::firstStoneTeamForNextEnd("yellow", std::nullopt), "yellow");
  EXPECT_EQ(EndProgression::firstStoneTeamForNextEnd("yellow", std::nullopt,
                                                     /*blankTransfersHammer=*/true),
            "red");
}

TEST(EndProgression, WorkedExampleLevelAfterRegularEndsAsksForTie) {
  std::vector<EndScore> scores;
  // Red scores 1 + 2 + 2 and yellow 2 + 1 + 1 + 1, which makes 5 each.
  for (const auto& [end, s] : kWorkedScores) scores.push_back({"g", end, s.first, s.second});
  const ScoreTotals totals = ScoreTotals::of(scores);
  EXPECT_EQ(totals.red, 5);
  EXPECT_EQ(totals.yellow, 5);
  // The arguments are the completed end, the number of regular ends and the totals. A level score
  // matters only from the last regular end on, so 4:4 after end 7 of 8 plays on. Extra ends follow
  // the same rule: 5:5 after end 9 asks again and 5:6 finishes.
  EXPECT_EQ(afterEndCompleted(7, 8, {4, 4}), AfterEndCheck::continuePlay);
  EXPECT_EQ(afterEndCompleted(8, 8, totals), AfterEndCheck::askTie);
  EXPECT_EQ(afterEndCompleted(8, 8, {5, 4}), AfterEndCheck::finish);
  EXPECT_EQ(afterEndCompleted(9, 8, {5, 5}), AfterEndCheck::askTie);
  EXPECT_EQ(afterEndCompleted(9, 8, {5, 6}), AfterEndCheck::finish);
}

// The hammer is with red, so yellow starts. Three deliveries lead to shot 4, an even one, which is
// red's. The stored team of a shot has no part in this, so a wrongly recorded side cannot shift
// the turn order.
TEST(RestoreStateFromShots, StartsWithTheSideWithoutTheHammerAndIgnoresStoredTeams) {
  Game game;
  game.id = "g";
  game.hammerTeamColor = "red";
  std::vector<ShotRecord> shots;
  for (int shot = 1; shot <= 3; ++shot) {
    ShotRecord s;
    s.gameId = "g";
    s.endNumber = 1;
    s.shotNumber = shot;
    s.team = "red";  // wrong on purpose: the rules do not read it
    shots.push_back(s);
  }
  const GameState state = restoreStateFromShots(game, shots, {}, 16, false);
  EXPECT_EQ(state.currentEnd, 1);
  EXPECT_EQ(state.currentShotNumber, 4);
  EXPECT_EQ(state.startingTeamForEnd, "yellow");
  EXPECT_EQ(state.currentTeam, "red");
  EXPECT_EQ(state.hammerTeam(), "red");

  // Within an end only the shot number and the side to throw change. The starting side has to
  // stay, because the turn of each later shot is derived from it.
  const GameState next = advanceState(state);
  EXPECT_EQ(next.currentShotNumber, 5);
  EXPECT_EQ(next.currentTeam, "yellow");
  EXPECT_EQ(next.startingTeamForEnd, "yellow");
}

TEST(ScoreForEnd, TakesTheFirstScoreOfThatEnd) {
  // Two scores for the same end: the first in the list wins, so red's 1 is returned and yellow's 3
  // is passed over. An end without an entry gives nullopt, not a 0:0 score.
  const std::vector<EndScore> scores = {{"g", 2, 1, 0}, {"g", 2, 0, 3}};
  EXPECT_EQ(scoreForEnd(scores, 2)->redScore, 1);
  EXPECT_FALSE(scoreForEnd(scores, 1).has_value());
}

}  // namespace
}  // namespace brumora
