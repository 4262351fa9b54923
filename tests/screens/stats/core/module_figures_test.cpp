/*
 * Computes the texts and numbers behind the statistics screens and checks them without any widget.
 * oneGame packs a test game into StatsModuleInputs, moduleStatsRows makes one row per player from
 * such inputs, and the difficulty table and turn cards are derived from those rows.
 * statsScreenFigures takes the inputs directly and gives both sides' means, rows, chart and
 * colours. Small helpers for cell texts, column labels and titles are tested alone.
 */
#include "screens/stats/core/module_figures.h"
#include "screens/stats/core/stats_cells.h"
#include "screens/stats/core/stats_inputs.h"

#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::GameFixture;
using test::player;
using test::team;

std::vector<ShotRecord> toVector(const QList<ShotRecord>& shots) {
  return {shots.begin(), shots.end()};
}

// Copies the game as it is at the call, so a case can change g.game afterwards and call this again
// to see the effect.
StatsModuleInputs oneGame(const GameFixture& g, std::vector<Team> teams = {}) {
  return {.shots = toVector(g.shots),
          .teams = std::move(teams),
          .games = {g.game},
          .redTeamName = g.game.redTeamName,
          .yellowTeamName = g.game.yellowTeamName};
}

TEST(ScoreCellText, CountThenHalfUpMean) {
  EXPECT_EQ(cellText({.count = 3, .sum = 200}), "3 / 67%");
  EXPECT_EQ(cellText({.count = 2, .sum = 125}), "2 / 63%");
  // A shot worth 0 is still a counted shot, unlike the dash for no shots at all.
  EXPECT_EQ(cellText({.count = 1, .sum = 0}), "1 / 0%");
  EXPECT_EQ(cellText({}), "-");
}

TEST(PlayerColumnLabel, NumberInFrontOnceAndTeamForSharedNames) {
  PlayerGameStatsRow numbered{.teamName = "Red Lions", .playerName = "John Smith",
                              .playerNumber = 3};
  // The name already carries its number, so the label must not become "#5 #5 John S.".
  PlayerGameStatsRow hashed{.teamName = "Red Lions", .playerName = "#5 John Smith",
                            .playerNumber = 5};
  PlayerGameStatsRow plain{.teamName = "Red Lions", .playerName = "Ann Peter Lee"};
  EXPECT_EQ(headerLabel(numbered, false), "#3 John S.");
  EXPECT_EQ(headerLabel(hashed, false), "#5 John S.");
  // Only the first word and the initial of the last one are kept; the middle name drops out.
  EXPECT_EQ(headerLabel(plain, false), "Ann L.");
  EXPECT_EQ(headerLabel(numbered, true), "#3 John S. (Red Lions)");
}

TEST(StatsMenuInputs, TrackedFlagAndCoachTeam) {
  StatsMenuInputs menu{.redTeamName = "Red Lions", .title = "Red Lions vs Comets"};
  EXPECT_FALSE(isTracked(menu));
  // Without a tracked team the red side's name is used.
  EXPECT_EQ(coachTeamName(menu), "Red Lions");
  // Blanks do not count as a tracked team, yet they are a set value, so the two functions answer
  // differently.
  menu.trackedTeamName = "   ";
  EXPECT_FALSE(isTracked(menu));
  EXPECT_EQ(coachTeamName(menu), "   ");  // a blank tracked name still wins
  menu.trackedTeamName = "Comets";
  EXPECT_TRUE(isTracked(menu));
  EXPECT_EQ(moduleTitle("Turn stats", menu.title), "Turn stats Red Lions vs Comets");
  const CoachAnalyticsInputs coach = coachAnalyticsInputs(menu, "Coach analytics");
  EXPECT_EQ(coach.coachTeamName, "Comets");
  // This title is taken as given, while moduleTitle above appends the menu's title.
  EXPECT_EQ(coach.title, "Coach analytics");
}

// The builder must see every delivery: an unscored one still takes its place in the order.
TEST(ModuleStatsRows, SeveralGamesAttributeWithAllShots) {
  GameFixture g1("g1");
  // The three deliveries have no name, and only the last is scored. By throwing order the first
  // two are the first player's and the third is the second player's. If unscored shots were
  // dropped beforehand, the third would become the first and go to Ann.
  g1.add({.end = 1, .shot = 1, .team = "red"})
      .add({.end = 1, .shot = 3, .team = "red"})
      .add({.end = 1, .shot = 5, .team = "red", .percent = 80});
  GameFixture g2("g2");
  g2.add({.end = 1, .shot = 1, .team = "red", .name = "Ann Lee", .percent = 50});
  const std::vector<Team> teams = {team("Red Lions", {player("Ann", "Lee", 1),
                                                      player("Bob", "Kent", 2)})};
  std::vector<ShotRecord> shots = toVector(g1.shots);
  for (const ShotRecord& s : g2.shots) shots.push_back(s);
  const QList<PlayerGameStatsRow> rows =
      moduleStatsRows({.shots = shots, .teams = teams, .games = {g1.game, g2.game}});
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].playerName, "Ann Lee");
  // Only the named shot of the second game counts here; the two unscored ones attributed to Ann
  // add nothing to her row.
  EXPECT_EQ(rows[0].shots.size(), 1u);
  EXPECT_EQ(rows[1].playerName, "Bob Kent");  // third delivery of the end: the second player
  EXPECT_EQ(rows[1].overallAvg, 80.0);
}

TEST(GameStatsBodyFigures, SidesAndRowsByExactTeamName) {
  GameFixture g("g1", "Red Lions", "Comets");
  g.add({.end = 1, .shot = 1, .team = "red", .name = "Ann", .percent = 50})
      .add({.end = 1, .shot = 3, .team = "red", .name = "Ann", .percent = 75})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "Zed"});
  const StatsScreenFigures figures = statsScreenFigures(oneGame(g));
  // The mean of 50 and 75, kept unrounded.
  EXPECT_EQ(figures.body.redPercent, 62.5);
  // Yellow has a delivery but no scored one, so there is no mean instead of a mean of 0, and no
  // row or chart value either.
  EXPECT_EQ(figures.body.yellowPercent, std::nullopt);
  ASSERT_EQ(figures.body.redRows.size(), 1);
  EXPECT_TRUE(figures.body.yellowRows.isEmpty());
  EXPECT_TRUE(figures.body.chart.yellow.empty());
  EXPECT_EQ(figures.colors, (SideColors{0xFFE1535E, 0xFFF2CB49}));

  // team1Color sets the colour of the red side; the figures are computed again from the changed
  // game.
  g.game.team1Color = "blue";
  EXPECT_EQ(statsScreenFigures(oneGame(g)).colors.red, 0xFF2D77B3u);
  // Inputs without a game fall back to a colour pair that differs from the game's own.
  EXPECT_EQ(statsScreenFigures({.shots = toVector(g.shots)}).colors,
            (SideColors{0xFFCC2A3A, 0xFFD4A800}));
}

TEST(DifficultyTableFigures, CountsOneToFourAndMarksSharedNames) {
  GameFixture g("g1", "Red Lions", "Comets");
  g.add({.end = 1, .shot = 1, .team = "red", .name = "John Smith", .percent = 50, .difficulty = 3})
      .add({.end = 1, .shot = 3, .team = "red", .name = "John Smith", .percent = 75,
            .difficulty = 3})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "John Smith", .percent = 90,
            .difficulty = 5})
      .add({.end = 1, .shot = 4, .team = "yellow", .name = "Ann Lee", .percent = 40,
            .difficulty = 1});
  const DifficultyTableFigures figures = difficultyTableFigures(moduleStatsRows(oneGame(g)));
  // Rows sort by team name: Comets before Red Lions.
  EXPECT_EQ(figures.headers,
            QStringList({"Ann L.", "John S. (Comets)", "John S. (Red Lions)"}));
  // The first index is the difficulty less one, the position within the list is the player's
  // column in the order of the headers.
  EXPECT_EQ(figures.cells[0], QStringList({"1 / 40%", "-", "-"}));
  EXPECT_EQ(figures.cells[1], QStringList({"-", "-", "-"}));
  // John Smith of Red Lions has two shots of difficulty 3: (50 + 75) / 2 = 62.5, shown as 63. His
  // namesake's column stays apart.
  EXPECT_EQ(figures.cells[2], QStringList({"-", "-", "2 / 63%"}));
  // Difficulty 5 counts nowhere, yet its player has a column.
  EXPECT_EQ(figures.cells[3], QStringList({"-", "-", "-"}));
}

TEST(TurnCardFigures, TrimmedLowerCasedTurnsAndCategories) {
  GameFixture g("g1", "Red Lions", "Comets");
  // Turn and category are both trimmed and lower-cased, so " IN " with "hit" and "in" with "Hit "
  // land in the same cell. A turn that is neither in nor out counts in no cell.
  g.add({.end = 1, .shot = 1, .name = "Ann", .percent = 50, .category = "hit", .turn = " IN "})
      .add({.end = 1, .shot = 3, .name = "Ann", .percent = 75, .category = "Hit ", .turn = "in"})
      .add({.end = 2, .shot = 1, .name = "Ann", .percent = 75, .category = "hit", .turn = "in"})
      .add({.end = 2, .shot = 3, .name = "Ann", .percent = 20, .category = "draw", .turn = "out"})
      .add({.end = 2, .shot = 5, .name = "Ann", .percent = 99, .category = "draw",
            .turn = "sideways"});
  const std::vector<TurnCardFigures> cards = turnCardFigures(moduleStatsRows(oneGame(g)));
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].playerName, "Ann");
  EXPECT_EQ(cards[0].teamName, "Red Lions");
  // Cells are indexed by category first and then by turn.
  const auto hit = cards[0].cells[indexOf(ShotCategory::hit)];
  const auto draw = cards[0].cells[indexOf(ShotCategory::draw)];
  // (50 + 75 + 75) / 3 = 66.7, over shots of both ends.
  EXPECT_EQ(hit[indexOf(Turn::in)], "3 / 67%");
  EXPECT_EQ(hit[indexOf(Turn::out)], "-");
  EXPECT_EQ(draw[indexOf(Turn::in)], "-");
  // The draw with turn "sideways" and 99 percent must not show here; with it the cell would read
  // "2 / 60%".
  EXPECT_EQ(draw[indexOf(Turn::out)], "1 / 20%");
  EXPECT_EQ(cards[0].cells[indexOf(ShotCategory::tap)][0], "-");
}

}  // namespace
}  // namespace brumora
