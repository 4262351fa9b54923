/*
 * Checks how a team's games become numbered tournament entries and then the points of a chart.
 * Short row tables are turned by gamesOf() and shotsOf() into game and shot records, which go with
 * a tracked team name into buildTournamentGameEntries() or tournamentGamesChartPoints(). The chart
 * points then go on to gamesChartGeometry(), which places them in a plot of fixed size. The
 * expectations share a few rules: games run by creation time, a game counts when the tracked side
 * has a scored shot in it, and numbering has no gaps.
 */
#include "screens/stats/core/games_chart_geometry.h"
#include "screens/stats/core/tournament_figures.h"

#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::GameFixture;

// The id ties a game to its ShotRow entries and to its key in the score map. Rows with different
// days have different creation times, whatever their place in the list.
struct GameRow {
  const char* id;
  const char* red;
  const char* yellow;
  int day;  // of creation, in March 2026
};

// The team is the side, "red" or "yellow", and not a team name. An empty percent stands for an
// unscored shot, which differs from a scored 0.
struct ShotRow {
  const char* gameId;
  const char* team;
  std::optional<std::int64_t> percent;
};

// Both scores are seen from the tracked team's side, so they swap against red and yellow when
// isRed is false. They stay empty when the game has no totals.
struct ExpectedEntry {
  int index;
  const char* gameId;
  bool isRed;
  double avgPercent;
  std::optional<std::int64_t> teamScore;
  std::optional<std::int64_t> opponentScore;
};

struct EntriesCase {
  const char* name;
  std::vector<GameRow> games;
  std::vector<ShotRow> shots;
  std::map<QString, GameScoreTotals> scores;
  std::vector<ExpectedEntry> expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of a dump
// of the object's bytes.
void PrintTo(const EntriesCase& c, std::ostream* os) { *os << c.name; }

// Keeps the order of the rows, so any sorting seen in the results is done by the code under test.
std::vector<Game> gamesOf(const std::vector<GameRow>& specs) {
  std::vector<Game> games;
  for (const GameRow& g : specs) {
    GameFixture f(g.id, g.red, g.yellow);
    f.game.createdAt = DateTime::local(2026, 3, g.day, 10);
    games.push_back(f.game);
  }
  return games;
}

std::vector<ShotRecord> shotsOf(const std::vector<ShotRow>& specs) {
  std::vector<ShotRecord> shots;
  // The shot number runs on over all rows and does not restart for a new game, so no two shots of
  // one list share a number.
  std::int64_t n = 1;
  for (const ShotRow& s : specs) {
    shots.push_back(
        test::shot(s.gameId, {.end = 1, .shot = n++, .team = s.team, .percent = s.percent}));
  }
  return shots;
}

class TournamentGameEntriesTest : public ::testing::TestWithParam<EntriesCase> {};

TEST_P(TournamentGameEntriesTest, NumbersTheTrackedTeamsGamesWithData) {
  const EntriesCase& c = GetParam();
  const std::vector<Game> games = gamesOf(c.games);
  const std::vector<ShotRecord> shots = shotsOf(c.shots);
  const std::vector<TournamentGameEntry> entries =
      buildTournamentGameEntries(games, c.scores, shots, "Lions");
  // Has to stop the test on a mismatch, because the loop below indexes c.expected with positions
  // of entries.
  ASSERT_EQ(entries.size(), c.expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const ExpectedEntry& e = c.expected[i];
    EXPECT_EQ(entries[i].index, e.index);
    EXPECT_EQ(entries[i].game.id, e.gameId);
    EXPECT_EQ(entries[i].isRed, e.isRed);
    EXPECT_DOUBLE_EQ(entries[i].avgPercent, e.avgPercent);
    EXPECT_EQ(entries[i].teamScore, e.teamScore);
    EXPECT_EQ(entries[i].opponentScore, e.opponentScore);
  }
}

// In the second case g1 averages (50 + 75) / 2 = 62.5, g2 has no scored shot by Lions and takes no
// number, so g3 becomes 2. In the last case Lions play g1 as yellow, so totals of red 7 and yellow
// 4 read as 4 for the team and 7 for the opponent. The lambda turns the case names into test
// names, so they must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TournamentGameEntriesTest,
    ::testing::Values(
        EntriesCase{"sorted_by_creation_time_not_list_order",
                    {{"late", "Lions", "Bears", 9}, {"early", "Wolves", "Lions", 2},
                     {"mid", "Lions", "Owls", 5}},
                    {{"late", "red", 90}, {"early", "yellow", 40}, {"early", "red", 100},
                     {"mid", "red", 70}},
                    {},
                    {{1, "early", false, 40, {}, {}},
                     {2, "mid", true, 70, {}, {}},
                     {3, "late", true, 90, {}, {}}}},
        EntriesCase{"game_without_a_scored_tracked_shot_takes_no_number",
                    {{"g1", "Lions", "Bears", 1}, {"g2", "Bears", "Lions", 2},
                     {"g3", "Lions", "Owls", 3}, {"g4", "Owls", "Bears", 4}},
                    // g2: only an unscored shot of the tracked side, the opponent scored;
                    // g4: the tracked team did not play.
                    {{"g1", "red", 50}, {"g1", "red", 75}, {"g2", "yellow", {}},
                     {"g2", "red", 100}, {"g3", "red", 20}, {"g4", "red", 90}},
                    {},
                    {{1, "g1", true, 62.5, {}, {}}, {2, "g3", true, 20, {}, {}}}},
        EntriesCase{"both_teams_bearing_the_name_count_as_red",
                    {{"g1", "Lions", "Lions", 1}},
                    {{"g1", "red", 80}, {"g1", "yellow", 40}},
                    {{"g1", {.red = 5, .yellow = 3}}},
                    {{1, "g1", true, 80, 5, 3}}},
        EntriesCase{"scores_from_the_tracked_side_and_absent_without_totals",
                    {{"g1", "Bears", "Lions", 1}, {"g2", "Lions", "Owls", 2}},
                    {{"g1", "yellow", 60}, {"g2", "red", 70}},
                    {{"g1", {.red = 7, .yellow = 4}}, {"other", {.red = 1, .yellow = 1}}},
                    {{1, "g1", false, 60, 4, 7}, {2, "g2", true, 70, {}, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shot is scored, so the empty result comes from the name alone. "bears" differs from the red
// team's name by case, and a comparison that ignored case would yield an entry here.
TEST(TournamentGameEntries, AGameWithoutTheTrackedNameIsSkippedEvenWithShots) {
  const std::vector<Game> games = gamesOf({{"g1", "Bears", "Owls", 1}});
  const std::vector<ShotRecord> shots = shotsOf({{"g1", "red", 90}});
  EXPECT_TRUE(buildTournamentGameEntries(games, {}, shots, "Lions").empty());
  // Names compare exactly.
  EXPECT_TRUE(buildTournamentGameEntries(games, {}, shots, "bears").empty());
}

TEST(TournamentGameEntries, OpponentIsTheOtherSide) {
  const std::vector<Game> games =
      gamesOf({{"g1", "Bears", "Lions", 1}, {"g2", "Lions", "Owls", 2}});
  const std::vector<ShotRecord> shots = shotsOf({{"g1", "yellow", 60}, {"g2", "red", 70}});
  const auto entries = buildTournamentGameEntries(games, {}, shots, "Lions");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].opponentName(), "Bears");
  EXPECT_EQ(entries[1].opponentName(), "Owls");
}

// With a height of 100 one percent is one unit, and y grows downwards, so a point lies at y = 100
// - percent.
constexpr QSizeF kPlot(300, 100);

TEST(TournamentGamesChart, OnePointSitsAtTheCentreWithoutLineOrArea) {
  const std::vector<Game> games = gamesOf({{"g1", "Lions", "Bears", 1}});
  const std::vector<ShotRecord> shots = shotsOf({{"g1", "red", 50}, {"g1", "red", 75}});
  const std::vector<GameChartPoint> points = tournamentGamesChartPoints(games, shots, "Lions");
  // The value keeps its fraction while the label is rounded: 62.5 is shown as 63%. The point is
  // still placed by the value, at y = 100 - 62.5 = 37.5.
  ASSERT_EQ(points, (std::vector<GameChartPoint>{{"1", 62.5, "63%"}}));
  const GamesChartGeometry geometry = gamesChartGeometry(points, kPlot);
  EXPECT_EQ(geometry.points, (std::vector<QPointF>{{150, 37.5}}));
  EXPECT_FALSE(geometry.hasLine());
  EXPECT_TRUE(geometry.area.empty());
}

TEST(TournamentGamesChart, TwoOrMorePointsGetTheAreaDownToTheBottom) {
  const std::vector<Game> games = gamesOf(
      {{"g1", "Lions", "Bears", 1}, {"g2", "Owls", "Lions", 2}, {"g3", "Lions", "Wolves", 3}});
  const std::vector<ShotRecord> shots =
      shotsOf({{"g1", "red", 100}, {"g2", "yellow", 0}, {"g3", "red", 50}});
  const std::vector<GameChartPoint> points = tournamentGamesChartPoints(games, shots, "Lions");
  const GamesChartGeometry geometry = gamesChartGeometry(points, kPlot);
  EXPECT_TRUE(geometry.hasLine());
  // Three points over a width of 300 stand 300 / 2 = 150 apart. The 0 of g2 is a real value and
  // lands on the bottom edge at y = 100. The area repeats the line and closes it through the
  // bottom right and then the bottom left corner.
  EXPECT_EQ(geometry.points, (std::vector<QPointF>{{0, 0}, {150, 100}, {300, 50}}));
  EXPECT_EQ(geometry.area,
            (std::vector<QPointF>{{0, 0}, {150, 100}, {300, 50}, {300, 100}, {0, 100}}));
}

// The games are listed as 3, 1, 2, 4 by day. After sorting, g1 is labelled 1 and g3 is labelled 2,
// since g2 drops out before the labels are given.
TEST(TournamentGamesChart, LabelsRunWithoutGapsOverGamesWithoutData) {
  const std::vector<Game> games =
      gamesOf({{"g3", "Lions", "Bears", 3}, {"g1", "Lions", "Bears", 1},
               {"g2", "Lions", "Owls", 2}, {"g4", "Bears", "Owls", 4}});
  // g2 has no scored shot of the tracked side; g4 is not the tracked team's.
  const std::vector<ShotRecord> shots = shotsOf(
      {{"g1", "red", 100}, {"g2", "red", {}}, {"g2", "yellow", 90}, {"g3", "red", 40},
       {"g4", "red", 10}});
  const std::vector<GameChartPoint> points = tournamentGamesChartPoints(games, shots, "Lions");
  EXPECT_EQ(points, (std::vector<GameChartPoint>{{"1", 100, "100%"}, {"2", 40, "40%"}}));
}

// The opponent's scored shot must not stand in for the tracked side's missing one. An empty list
// of points is valid input for the geometry too.
TEST(TournamentGamesChart, NoPlottedGameNoPoints) {
  const std::vector<Game> games = gamesOf({{"g1", "Lions", "Bears", 1}});
  const std::vector<ShotRecord> shots = shotsOf({{"g1", "red", {}}, {"g1", "yellow", 80}});
  EXPECT_TRUE(tournamentGamesChartPoints(games, shots, "Lions").empty());
  EXPECT_TRUE(gamesChartGeometry({}, kPlot).points.empty());
}

}  // namespace
}  // namespace brumora
