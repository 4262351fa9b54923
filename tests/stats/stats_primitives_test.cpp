/*
 * Checks the scoring arithmetic and the text matching behind the player statistics. Shots are
 * built with GameFixture and handed to the functions as a plain list, as games with shots and team
 * rosters, or as a row of pointers made by rowOf. Expected values are worked out by hand, and the
 * inputs mix scored shots with ones that must not count: no percentage, an unknown category, turn
 * or difficulty, or a game that is not in the list. Each test builds its own data, so none depends
 * on the order they run in.
 */
#include "stats/stats_primitives.h"

#include "l10n/app_strings.h"
#include "stats/player_stats_rows.h"
#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::GameFixture;
using test::player;
using test::team;

TEST(AverageScore, MeanOfScoredShotsOnly) {
  GameFixture g("g1");
  // Shot 2 has no percentage and must stay out of the divisor too: (50 + 75) / 2 = 62.5, whereas
  // counting it as zero would give 125 / 3.
  g.add({.shot = 1, .percent = 50}).add({.shot = 2}).add({.shot = 3, .percent = 75});
  EXPECT_EQ(averageScore(g.shots), 62.5);
  GameFixture none("g2");
  // Shots without a single score give no average at all, the same as an empty list, so callers can
  // tell "no data" from an average of 0.
  none.add({.shot = 1}).add({.shot = 2});
  EXPECT_EQ(averageScore(none.shots), std::nullopt);
  EXPECT_EQ(averageScore(QList<ShotRecord>{}), std::nullopt);
}

TEST(AverageScore, ByEndForOneExactColourInOrderOfFirstAppearance) {
  GameFixture g("g1");
  g.add({.end = 3, .shot = 1, .team = "red", .percent = 100});
  g.add({.end = 1, .shot = 1, .team = "red", .percent = 50});
  g.add({.end = 3, .shot = 3, .team = "red", .percent = 25});
  g.add({.end = 2, .shot = 1, .team = "red"});  // unscored: no entry
  g.add({.end = 4, .shot = 1, .team = "Red", .percent = 0});  // not exactly "red"
  g.add({.end = 1, .shot = 2, .team = "yellow", .percent = 0});
  // End 3 comes first because its first scored red shot stands before that of end 1, and its mean
  // is (100 + 25) / 2 = 62.5. Were the yellow 0 in end 1 matched too, that end would fall from 50
  // to 25.
  const auto byEnd = averagePercentByEndForTeam(g.shots, "red");
  ASSERT_EQ(byEnd.size(), 2);
  EXPECT_EQ(byEnd[0].endNumber, 3);
  EXPECT_EQ(byEnd[0].percent, 62.5);
  EXPECT_EQ(byEnd[1].endNumber, 1);
  EXPECT_EQ(byEnd[1].percent, 50.0);
}

TEST(Categories, HitAndDrawTestsLowerCaseWithoutTrimming) {
  EXPECT_TRUE(isDrawCategory(u"DRAW"));
  EXPECT_TRUE(isHitCategory(u"Hit"));
  EXPECT_FALSE(isDrawCategory(u"Draw "));
  EXPECT_FALSE(isHitCategory(u"hit_guard"));
  // Unlike the two tests above, this lookup trims as well as lowers, so the padded text is
  // accepted here while isDrawCategory refuses "Draw ".
  EXPECT_EQ(shotCategoryTrimmedLowered(u" Draw "), ShotCategory::draw);
  EXPECT_EQ(shotCategoryTrimmedLowered(u"draw_guard"), std::nullopt);
  EXPECT_EQ(turnTrimmedLowered(u" OUT"), Turn::out);
  EXPECT_EQ(turnTrimmedLowered(u"inn"), std::nullopt);

  const AppStrings& en = AppStrings::english();
  EXPECT_EQ(shotTypeLabel(en, u"GUARD"), "Guard");
  EXPECT_EQ(shotTypeLabel(en, u"tap"), "Tap");
  EXPECT_EQ(shotTypeLabel(en, u" tap"), "");
  EXPECT_EQ(shotTypeLabel(en, u"draw_guard"), "");
}

class ShotTypeScoresTest : public ::testing::Test {
 protected:
  // The shots of the first test carry no name, so the throwers expected there, Anna and Kai, can
  // come just from these rosters.
  QList<Team> teams = {team("Red Lions", {player("Anna", "Ash", 1), player("Bea", "Berg", 2)}),
                       team("Yellow Stars", {player("Kai", "King", 1), player("Lia", "Lund", 2),
                                             player("Mo", "Moss", 3)})};
};

TEST_F(ShotTypeScoresTest, CountsTrimmedCategoriesAndKeepsEveryThrower) {
  GameFixture g("g1");
  g.add({.shot = 1, .team = "red", .percent = 100, .category = "Draw "});
  g.add({.shot = 2, .team = "yellow", .percent = 50, .category = "draw_guard"});
  g.add({.shot = 3, .team = "red", .percent = 50, .category = "hit"});
  g.add({.shot = 4, .team = "yellow", .category = "hit"});  // unscored
  g.add({.shot = 0, .team = "red", .category = "power_play"});  // marker: skipped
  GameFixture unknown("gone");
  unknown.add({.shot = 1, .team = "red", .name = "Ghost", .percent = 100});

  // The shot of game "gone" is passed in without its game, so Ghost must get no entry and two
  // throwers remain.
  const auto scores = playerShotTypeScores(QList<Game>{g.game}, g.shots + unknown.shots, teams);
  ASSERT_EQ(scores.size(), 2);
  EXPECT_EQ(scores[0].key, (PlayerKey{"Anna Ash", "Red Lions"}));
  EXPECT_EQ(scores[0].cells[ShotCategory::draw].count, 1);
  EXPECT_EQ(scores[0].cells[ShotCategory::draw].sum, 100);
  EXPECT_EQ(scores[0].cells[ShotCategory::hit].mean(), 50.0);
  // Kai threw only a "draw_guard" and an unscored hit: an entry with empty cells.
  EXPECT_EQ(scores[1].key, (PlayerKey{"Kai King", "Yellow Stars"}));
  for (ShotCategory c : kShotCategories) EXPECT_EQ(scores[1].cells[c].count, 0);
}

TEST_F(ShotTypeScoresTest, LaterGameWithSameIdReplacesEarlier) {
  GameFixture g("g1");
  g.add({.shot = 1, .team = "red", .name = "Anna Ash", .percent = 100});
  Game renamed = g.game;
  renamed.redTeamName = "Renamed";
  // Both games have the id "g1", and the team name of the later one must win. The shot names its
  // thrower itself, since no roster in teams is called "Renamed".
  const auto scores = playerShotTypeScores(QList<Game>{g.game, renamed}, g.shots, teams);
  ASSERT_EQ(scores.size(), 1);
  EXPECT_EQ(scores[0].key.team, "Renamed");
}

// The row holds pointers into g.shots, so it is valid while the fixture lives and its list is not
// changed.
PlayerGameStatsRow rowOf(const GameFixture& g) {
  PlayerGameStatsRow row;
  for (const ShotRecord& s : g.shots) row.shots.push_back(&s);
  return row;
}

TEST(Breakdowns, DifficultyCellsIgnoreUnknownDifficultiesAndUnscoredShots) {
  GameFixture g("g1");
  g.add({.shot = 1, .percent = 100, .difficulty = 1});
  g.add({.shot = 2, .percent = 50, .difficulty = 4});
  g.add({.shot = 3, .percent = 0, .difficulty = 4});
  g.add({.shot = 4, .percent = 100, .difficulty = 0});
  g.add({.shot = 5, .percent = 100, .difficulty = 5});
  g.add({.shot = 6, .difficulty = 2});
  const DifficultyCells cells = difficultyBreakdown(rowOf(g));
  EXPECT_EQ(cells.at(1)->count, 1);
  EXPECT_EQ(cells.at(2)->count, 0);
  EXPECT_EQ(cells.at(3)->count, 0);
  EXPECT_EQ(cells.at(4)->count, 2);
  // A score of 0 is still a score: (50 + 0) / 2 = 25. Difficulty 2 keeps a cell with count 0, as
  // its one shot is unscored, while 0 has no cell at all.
  EXPECT_EQ(cells.at(4)->mean(), 25.0);
  EXPECT_EQ(cells.at(0), nullptr);
}

TEST(Breakdowns, TurnCellsTrimAndLowerCaseTurnAndCategory) {
  GameFixture g("g1");
  g.add({.shot = 1, .percent = 100, .category = "Draw ", .turn = " IN"});
  g.add({.shot = 2, .percent = 50, .category = "hit", .turn = "out"});
  g.add({.shot = 3, .percent = 50, .category = "hit", .turn = "sideways"});
  g.add({.shot = 4, .percent = 50, .category = "draw_guard", .turn = "in"});
  g.add({.shot = 5, .category = "hit", .turn = "out"});
  const TurnCells cells = turnBreakdown(rowOf(g));
  EXPECT_EQ(cells[Turn::in][ShotCategory::draw].count, 1);
  EXPECT_EQ(cells[Turn::out][ShotCategory::hit].count, 1);
  // Summing over every cell shows that a refused shot did not land in some other cell: of five
  // shots, the third has an unknown turn, the fourth an unknown category and the fifth no score,
  // which leaves 2.
  int total = 0;
  for (Turn t : kTurns) {
    for (ShotCategory c : kShotCategories) total += int(cells[t][c].count);
  }
  EXPECT_EQ(total, 2);
}

}  // namespace
}  // namespace brumora
