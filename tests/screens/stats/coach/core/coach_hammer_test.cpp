/*
 * Tests the calculations behind the hammer cards without building any widget: ratio texts, the
 * choice and order of teams, stone colours, card values and the limiting of end scores to given
 * games. Each case makes a few tiny games and scores and compares the results with values worked
 * out by hand. In these games yellow starts with the hammer, and the expected steals and rates
 * follow from that.
 */
#include "screens/stats/coach/core/coach_hammer.h"

#include "l10n/app_strings.h"
#include "models/curling_stone_colors.h"
#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brumora {
namespace {

using test::score;

// Fills just the fields the hammer functions need. The default colours suit tests that do not look
// at stones.
Game game(const char* id, const char* red, const char* yellow, const char* c1 = "red", const char* c2 = "yellow") {
  Game g;
  g.id = QString::fromUtf8(id);
  g.redTeamName = QString::fromUtf8(red);
  g.yellowTeamName = QString::fromUtf8(yellow);
  g.team1Color = QString::fromUtf8(c1);
  g.team2Color = QString::fromUtf8(c2);
  g.hammerTeamColor = QStringLiteral("yellow");
  return g;
}

// One fraction with both of its texts, so percentage and average are held to the same rounding.
struct RatioCase {
  const char* name;
  std::int64_t num, den;
  const char* percent;
  const char* average;
};

class CoachRatioTest : public ::testing::TestWithParam<RatioCase> {};

// One eighth is exactly 12.5% and 0.125, so rounding half to even would give 12% and 0.12 in place
// of 13% and 0.13.
TEST_P(CoachRatioTest, RoundsHalfUp) {
  EXPECT_EQ(ratioPercentText(GetParam().num, GetParam().den), QString::fromUtf8(GetParam().percent));
  EXPECT_EQ(ratioAverageText(GetParam().num, GetParam().den), QString::fromUtf8(GetParam().average));
}

// A numerator of 0 is a real result and prints 0%, while a denominator of 0 or less has no ratio
// and prints a dash. Values above one are not capped: 6 over 3 is 200%.
INSTANTIATE_TEST_SUITE_P(
    Ratios, CoachRatioTest,
    ::testing::Values(RatioCase{"oneEighth", 1, 8, "13%", "0.13"}, RatioCase{"fiveEighths", 5, 8, "63%", "0.63"},
                      RatioCase{"twoThirds", 2, 3, "67%", "0.67"}, RatioCase{"whole", 6, 3, "200%", "2.00"},
                      RatioCase{"zero", 0, 4, "0%", "0.00"}, RatioCase{"undefined", 3, 0, "—", "—"},
                      RatioCase{"negativeDenominator", 1, -1, "—", "—"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoachHammer, TeamListPutsTheCoachTeamFirstThenCodeUnits) {
  const std::vector<Game> games = {game("1", "beta", "Zeta"), game("2", "Alpha", "beta"), game("3", "Zeta", "Émo")};
  // Zeta and beta occur twice in the games but once in the list. Code unit order puts capital Z
  // before small b and the accented É after both, unlike alphabetical order.
  EXPECT_EQ(hammerTeamNames(games, QStringLiteral("Zeta"), false), (QStringList{"Zeta", "Alpha", "beta", "Émo"}));
  // A coach team outside the scope puts none first; names are compared exactly.
  EXPECT_EQ(hammerTeamNames(games, QStringLiteral("zeta"), false), (QStringList{"Alpha", "Zeta", "beta", "Émo"}));
  // Tracked alone, untrimmed; a blank tracked name lists all.
  EXPECT_EQ(hammerTeamNames(games, QStringLiteral(" beta "), true), QStringList{" beta "});
  EXPECT_EQ(hammerTeamNames(games, QStringLiteral("  "), true), (QStringList{"Alpha", "Zeta", "beta", "Émo"}));
  // The scope of one selected game.
  const auto scope = scopedGames(games, QStringLiteral("2"));
  ASSERT_EQ(scope.size(), 1u);
  EXPECT_EQ(hammerTeamNames(scope, QStringLiteral("beta"), false), (QStringList{"beta", "Alpha"}));
  // No id means all games, but an unknown id gives an empty scope and does not fall back to all.
  EXPECT_EQ(scopedGames(games, std::nullopt).size(), 3u);
  EXPECT_TRUE(scopedGames(games, QStringLiteral("none")).empty());
}

TEST(CoachHammer, ColourComesFromTheFirstGameNamingTheTeam) {
  // B is yellow with green stones in the first game and red in the second; the first one counts.
  // The capitals in GREEN show that colour names ignore case, whereas the team name "a" finds
  // nothing.
  const std::vector<Game> games = {game("1", "A", "B", "blue", "GREEN"), game("2", "B", "A", "red", "yellow")};
  EXPECT_EQ(teamStoneColor(games, QStringLiteral("A")), CurlingStoneColors::kBlue);
  EXPECT_EQ(teamStoneColor(games, QStringLiteral("B")), CurlingStoneColors::kGreen);
  EXPECT_EQ(teamStoneColor(games, QStringLiteral("a")), std::nullopt);
}

TEST(CoachHammer, TrackedTeamNoGameNamesGetsAZeroCardWithoutColour) {
  const std::vector<Game> games = {game("1", "A", "B")};
  const std::vector<EndScore> scores = {score("1", 1, 1, 0)};
  // The last argument asks for the tracked team alone, so A and B get no card although they have a
  // score.
  const auto cards = hammerCards(games, scores, QStringLiteral("Ghost"), false, true);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].result, HammerAnalyticsResult{.teamName = QStringLiteral("Ghost")});
  EXPECT_EQ(cards[0].color, std::nullopt);
  const auto rows = hammerCardRows(cards[0].result, AppStrings::english());
  for (const CoachKv& kv : rows.hammer) {
    // The two labels left out are plain counts, which show a number. The rest are ratios with a
    // denominator of 0, hence the dash.
    if (kv.label != u"Hammer ends" && kv.label != u"Hammer points") {
      EXPECT_EQ(kv.value, QStringLiteral("—")) << kv.label.toStdString();
    }
  }
  EXPECT_EQ(rows.steal[2].value, QStringLiteral("—"));
}

TEST(CoachHammer, CardValuesWithoutHammerEndsAndWithoutEndsWithoutIt) {
  const std::vector<Game> games = {game("1", "A", "B")};
  // Yellow (B) holds the hammer in end 1; red steals 1 and keeps giving it up... A steals twice.
  const std::vector<EndScore> scores = {score("1", 1, 1, 0), score("1", 2, 2, 0)};
  const auto cards = hammerCards(games, scores, QStringLiteral("A"), false, false);
  ASSERT_EQ(cards.size(), 2u);
  const auto a = hammerCardRows(cards[0].result, AppStrings::english());
  EXPECT_EQ(cards[0].result.teamName, QStringLiteral("A"));
  EXPECT_EQ(a.hammer[0], (CoachKv{QStringLiteral("Hammer ends"), QStringLiteral("0")}));
  EXPECT_EQ(a.hammer[2].value, QStringLiteral("—"));
  EXPECT_EQ(a.hammer[3].value, QStringLiteral("—"));
  // A had two ends without the hammer and forced none, so 0 of 2 prints 0% and not a dash.
  EXPECT_EQ(a.hammer[4], (CoachKv{QStringLiteral("Force rate (no hammer)"), QStringLiteral("0%")}));
  EXPECT_EQ(a.steal[0].value, QStringLiteral("2"));
  EXPECT_EQ(a.steal[1].value, QStringLiteral("3"));
  // Two steals in two ends without the hammer give 100%; the 3 above is the sum of the stolen
  // points.
  EXPECT_EQ(a.steal[2], (CoachKv{QStringLiteral("Steal rate (no hammer)"), QStringLiteral("100%")}));

  // B had the hammer in every end: no end without it.
  const auto b = hammerCardRows(cards[1].result, AppStrings::russian());
  EXPECT_EQ(b.hammer[0].value, QStringLiteral("2"));
  // B had 2 ends with the hammer and scored nothing, so its average is a real 0.00. Rates without
  // the hammer have nothing to divide by.
  EXPECT_EQ(b.hammer[2].value, QStringLiteral("0.00"));
  EXPECT_EQ(b.hammer[4].value, QStringLiteral("—"));
  EXPECT_EQ(b.steal[2].value, QStringLiteral("—"));
  EXPECT_EQ(cards[1].color, CurlingStoneColors::kYellow);
}

TEST(CoachHammer, RussianCardLabelsHoldNoEnglishWords) {
  // An empty result is enough, because the labels are examined and not the values.
  const auto rows = hammerCardRows(HammerAnalyticsResult{}, AppStrings::russian());
  std::vector<CoachKv> all(rows.hammer.begin(), rows.hammer.end());
  all.insert(all.end(), rows.steal.begin(), rows.steal.end());
  for (const CoachKv& kv : all) {
    // Letters below 0x80 are the basic Latin ones; digits, spaces and brackets do not count.
    const bool latin = std::any_of(kv.label.begin(), kv.label.end(),
                                   [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
    EXPECT_FALSE(latin) << kv.label.toStdString();
  }
}

TEST(CoachHammer, EndScoresAreLimitedToTheGames) {
  const std::vector<Game> games = {game("1", "A", "B")};
  // The score of game 2 goes, and the rest keep their order. The blank end with no points on
  // either side stays, as it is still an end that was played.
  const auto kept = endScoresOfGames({score("1", 1, 1, 0), score("2", 1, 0, 1), score("1", 2, 0, 0)}, games);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].endNumber, 2);
}

}  // namespace
}  // namespace brumora
