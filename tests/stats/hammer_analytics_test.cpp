#include "stats/hammer_analytics.h"

#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

namespace brumora {

// Found by argument-dependent lookup, so it lives beside the type's namespace, not in the
// anonymous one.
void PrintTo(const HammerAnalyticsResult& r, std::ostream* os) {
  *os << r.teamName.toStdString() << " hammerEnds=" << r.hammerEnds
      << " hammerPoints=" << r.hammerPoints << " twoPlus=" << r.twoPlusEnds
      << " forces=" << r.forces << " threePlus=" << r.threePlusEnds
      << " blanks=" << r.hammerBlanks << " steals=" << r.steals << " stolen=" << r.stolenPoints
      << " total=" << r.totalEnds;
}

namespace {

using test::score;

Game game(const QString& id, const QString& red, const QString& yellow,
          const QString& hammer = QStringLiteral("yellow")) {
  return test::GameFixture(id, red, yellow, hammer).game;
}

// Counts in declaration order: hammerEnds, hammerPoints, twoPlusEnds, forces, threePlusEnds,
// hammerBlanks, steals, stolenPoints, totalEnds.
HammerAnalyticsResult counts(const QString& team, std::array<std::int64_t, 9> c) {
  return {team, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]};
}


struct HammerCase {
  const char* name;
  bool blankTransfersHammer;
  QList<Game> games;
  QList<EndScore> scores;
  HammerAnalyticsResult expected;
};
void PrintTo(const HammerCase& c, std::ostream* os) { *os << c.name; }

class HammerAnalyticsTest : public ::testing::TestWithParam<HammerCase> {};

TEST_P(HammerAnalyticsTest, Counts) {
  const HammerCase& c = GetParam();
  EXPECT_EQ(computeHammerAnalyticsForTeamColor(c.blankTransfersHammer, c.scores, c.games,
                                               c.expected.teamName),
            c.expected);
}

const QString R = QStringLiteral("Red Lions");
const QString Y = QStringLiteral("Yellow Stars");

INSTANTIATE_TEST_SUITE_P(
    Ends, HammerAnalyticsTest,
    ::testing::Values(
        HammerCase{"team_without_games", false, {game("g", R, Y)}, {score("g", 1, 2, 0)},
                   counts("Green", {0, 0, 0, 0, 0, 0, 0, 0, 0})},
        HammerCase{"game_without_scores", false, {game("g", R, Y)}, {score("other", 1, 2, 0)},
                   counts(R, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
        HammerCase{"team_names_compared_exactly", false, {game("g", R, Y)}, {score("g", 1, 0, 2)},
                   counts("yellow stars", {0, 0, 0, 0, 0, 0, 0, 0, 0})},
        // Classic: the blank keeps yellow's hammer.
        HammerCase{"classic_blank_then_two_hammer_side", false, {game("g", R, Y)},
                   {score("g", 1, 0, 0), score("g", 2, 0, 2)},
                   counts(Y, {2, 2, 1, 0, 0, 1, 0, 0, 2})},
        HammerCase{"classic_blank_then_two_other_side", false, {game("g", R, Y)},
                   {score("g", 2, 0, 2), score("g", 1, 0, 0)},
                   counts(R, {0, 0, 0, 0, 0, 0, 0, 0, 2})},
        // Mixed doubles: the blank passes the hammer, so yellow's two in end 2 is a steal.
        HammerCase{"blank_transfers_then_steal", true, {game("g", R, Y)},
                   {score("g", 1, 0, 0), score("g", 2, 0, 2)},
                   counts(Y, {1, 0, 0, 0, 0, 1, 1, 2, 2})},
        HammerCase{"blank_transfers_red_holds_second_end", true, {game("g", R, Y)},
                   {score("g", 1, 0, 0), score("g", 2, 0, 2)},
                   counts(R, {1, 0, 0, 0, 0, 0, 0, 0, 2})},
        // Yellow takes one with the hammer: a force for red.
        HammerCase{"single_with_hammer_is_a_force_against", false, {game("g", R, Y)},
                   {score("g", 1, 0, 1)}, counts(R, {0, 0, 0, 1, 0, 0, 0, 0, 1})},
        HammerCase{"single_with_hammer_counts_only_as_hammer_end", false, {game("g", R, Y)},
                   {score("g", 1, 0, 1)}, counts(Y, {1, 1, 0, 0, 0, 0, 0, 0, 1})},
        HammerCase{"three_counts_as_two_plus_and_three_plus", false, {game("g", R, Y, "red")},
                   {score("g", 1, 3, 0)}, counts(R, {1, 3, 1, 0, 1, 0, 0, 0, 1})},
        // End 2 has no score: it is not counted and does not move the hammer, also where blanks
        // transfer it. Red steals 1 in end 1, so yellow keeps the hammer for end 3.
        HammerCase{"missing_end_neither_counts_nor_moves_the_hammer", true, {game("g", R, Y)},
                   {score("g", 1, 1, 0), score("g", 3, 0, 2)},
                   counts(Y, {2, 2, 1, 0, 0, 0, 0, 0, 2})},
        // 1:1 counts yellow as the scorer: red (without hammer) is forced and steals one;
        // red then holds the hammer in end 2.
        HammerCase{"equal_points_red_side", false, {game("g", R, Y)},
                   {score("g", 1, 1, 1), score("g", 2, 2, 0)},
                   counts(R, {1, 2, 1, 1, 0, 0, 1, 1, 2})},
        HammerCase{"equal_points_yellow_side", false, {game("g", R, Y)},
                   {score("g", 1, 1, 1), score("g", 2, 2, 0)},
                   counts(Y, {1, 1, 0, 0, 0, 0, 0, 0, 2})},
        // A device may hold two scores of one end: the first stored counts, as everywhere.
        HammerCase{"first_score_of_one_end_wins", false, {game("g", R, Y)},
                   {score("g", 1, 0, 3), score("g", 1, 0, 1)},
                   counts(Y, {1, 3, 1, 0, 1, 0, 0, 0, 1})},
        HammerCase{"both_sides_named_alike_read_as_yellow", false, {game("g", R, R, "red")},
                   {score("g", 1, 0, 2)}, counts(R, {0, 0, 0, 0, 0, 0, 1, 2, 1})},
        // A mixed-doubles game over several ends and a second game with the team on red.
        HammerCase{"mixed_doubles_games_add_up", true,
                   {game("a", R, Y), game("b", Y, R, "red"), game("c", "X", "Z")},
                   {score("a", 1, 0, 2),   // yellow converts with the hammer
                    score("a", 2, 1, 0),   // Red Lions take 1 with the hammer
                    score("a", 3, 0, 0),   // blank without the hammer passes it to them
                    score("a", 4, 0, 3),   // they hold it, yellow steals 3
                    score("b", 1, 0, 1),   // b: they play yellow without the hammer, steal 1
                    score("b", 2, 1, 0),   // forced to give up 1
                    score("b", 3, 0, 0),   // blank with the hammer
                    score("c", 1, 5, 0)},
                   counts(R, {3, 1, 0, 1, 0, 1, 1, 1, 7})}),
    [](const auto& info) { return std::string(info.param.name); });

// The side form follows the side, not the name: two sides of one name keep their own counts, and
// with distinct names it agrees with the name form.
TEST(HammerAnalyticsForSide, CountsEachSideWhateverItsName) {
  const QList<EndScore> scores = {score("g", 1, 0, 2), score("g", 2, 1, 0), score("g", 3, 0, 0)};
  const QList<Game> alike = {game("g", R, R)};
  EXPECT_EQ(computeHammerAnalyticsForSide(false, scores, alike, HammerSide::red),
            counts("", {1, 1, 0, 0, 0, 0, 0, 0, 3}));
  EXPECT_EQ(computeHammerAnalyticsForSide(false, scores, alike, HammerSide::yellow),
            counts("", {2, 2, 1, 1, 0, 1, 0, 0, 3}));

  const QList<Game> apart = {game("g", R, Y)};
  for (const bool transfers : {false, true}) {
    HammerAnalyticsResult red =
        computeHammerAnalyticsForSide(transfers, scores, apart, HammerSide::red);
    red.teamName = R;
    EXPECT_EQ(red, computeHammerAnalyticsForTeamColor(transfers, scores, apart, R));
    HammerAnalyticsResult yellow =
        computeHammerAnalyticsForSide(transfers, scores, apart, HammerSide::yellow);
    yellow.teamName = Y;
    EXPECT_EQ(yellow, computeHammerAnalyticsForTeamColor(transfers, scores, apart, Y));
  }
}

}  // namespace
}  // namespace brumora
