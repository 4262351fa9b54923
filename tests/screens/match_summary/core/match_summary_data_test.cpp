/*
 * Checks how end scores, a game and its deliveries become the figures of a match summary, and how
 * those figures are written as text to share. Most tests build a game with the fixture, call
 * MatchSummaryData::compute and compare single fields or the whole text, character by character.
 * The ends go into compute and again into buildShareText, which needs them for the scoreboard, so
 * both calls must get the same ones. The number formats and the hammer rules have tables of named
 * cases.
 */
#include "screens/match_summary/core/match_summary_data.h"

#include "l10n/app_strings.h"
#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::score;

const QString R = QStringLiteral("Red Lions");
const QString Y = QStringLiteral("Yellow Stars");

// The expected texts hold emoji, Cyrillic letters and dashes, so they are decoded explicitly as
// UTF-8.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// A classic win, yellow with the hammer in end 1: a blank, red 2, yellow 1. Red has three scored
// deliveries (draw 100, hit 50, guard 75) and an unscored one; yellow one draw of 50 and a hit.
struct WinFixture {
  test::GameFixture g{"g1", R, Y, "yellow"};
  std::vector<EndScore> ends{score("g1", 1, 0, 0), score("g1", 2, 2, 0), score("g1", 3, 0, 1)};
  WinFixture() {
    // Red averages (100 + 50 + 75) / 3 = 75 and yellow (50 + 75) / 2 = 62.5. The guard counts
    // towards the overall figure but towards neither draws nor takeouts. The two deliveries
    // without a percent must be left out, since counting them as 0 would lower both averages.
    g.add({.end = 1, .shot = 1, .team = "red", .percent = 100, .category = "draw"})
        .add({.end = 1, .shot = 2, .team = "yellow", .percent = 50, .category = "draw"})
        .add({.end = 1, .shot = 3, .team = "red", .percent = 50, .category = "hit"})
        .add({.end = 1, .shot = 4, .team = "yellow", .percent = 75, .category = "hit"})
        .add({.end = 1, .shot = 5, .team = "red", .percent = 75, .category = "guard"})
        .add({.end = 1, .shot = 6, .team = "yellow", .percent = {}, .category = "draw"})
        .add({.end = 1, .shot = 7, .team = "red", .percent = {}, .category = "hit"});
  }
  // Computes anew on each call from the current state of `g` and `ends`, so a test can change the
  // game first and then ask for the data.
  [[nodiscard]] MatchSummaryData data(bool mixed = false) const {
    const std::vector<ShotRecord> shots(g.shots.begin(), g.shots.end());
    return MatchSummaryData::compute(mixed, ends, g.game, shots);
  }
};

TEST(MatchSummaryShareText, Win) {
  const WinFixture f;
  const MatchSummaryData d = f.data();
  // Yellow's 0/3 follows from the hammer: the blank in end 1 leaves it with yellow, red's 2 in end
  // 2 is a steal and leaves it there again, and the single point in end 3 is no conversion. Red
  // never holds it and therefore gets a dash instead of 0%.
  EXPECT_EQ(d.buildShareText(f.ends, AppStrings::english()),
            text("🏆 Match Summary\n"
                 "🥌 Red Lions 2 : 1 Yellow Stars\n"
                 "🥇 Winner: Red Lions\n"
                 "\n"
                 "📋 Scoreboard:\n"
                 "Энды: 1 | 2 | 3 | Total\n"
                 "🔴 Red Lions: 0 | 2 | 0 | 2\n"
                 "🟡 Yellow Stars: 0 | 0 | 1 | 1\n"
                 "\n"
                 "📊 Team Statistics:\n"
                 "• Overall Accuracy: 🔴 75% vs 🟡 63%\n"
                 "• Draws: 🔴 100% vs 🟡 50%\n"
                 "• Takeouts: 🔴 50% vs 🟡 75%\n"
                 "• Hammer Conversion: 🔴 — vs 🟡 0% (0/3)\n"
                 "• Stolen Ends: 🔴 1 vs 🟡 0\n"));
  // The Russian text keeps the fixed end label.
  const QString ru = d.buildShareText(f.ends, AppStrings::russian());
  EXPECT_TRUE(ru.contains(text("\nЭнды: 1 | 2 | 3 | Итого\n")));
  EXPECT_TRUE(ru.startsWith(text("🏆 Итоги матча\n")));
}

TEST(MatchSummaryShareText, DrawWithoutEndOrFinalScores) {
  const test::GameFixture g("g1", R, Y);
  // With neither final scores nor ends the result is 0 : 0, which is a draw, so both winner fields
  // stay unset.
  const MatchSummaryData d = MatchSummaryData::compute(false, {}, g.game, {});
  EXPECT_EQ(d.redScore, 0);
  EXPECT_EQ(d.yellowScore, 0);
  EXPECT_FALSE(d.winnerColor);
  EXPECT_FALSE(d.winnerName);
  // The scoreboard disappears together with its heading when there are no ends. Stolen ends are a
  // plain count and read 0, while a percentage without anything to divide by reads as a dash.
  EXPECT_EQ(d.buildShareText({}, AppStrings::english()),
            text("🏆 Match Summary\n"
                 "🥌 Red Lions 0 : 0 Yellow Stars\n"
                 "🤝 Draw\n"
                 "\n"
                 "📊 Team Statistics:\n"
                 "• Overall Accuracy: 🔴 — vs 🟡 —\n"
                 "• Draws: 🔴 — vs 🟡 —\n"
                 "• Takeouts: 🔴 — vs 🟡 —\n"
                 "• Hammer Conversion: 🔴 — vs 🟡 —\n"
                 "• Stolen Ends: 🔴 0 vs 🟡 0\n"));
}

TEST(MatchSummaryShareText, FinalScoresOverrideTheSumsAlsoInTheTotalAndEndsKeepTheirNumbers) {
  test::GameFixture g("g1", R, Y);
  g.game.finalRedScore = 7;
  g.game.finalYellowScore = 9;
  // The ends sum to 1 : 5 and come in the order 4, 1, 2. The text must sort them and leave the
  // missing end 3 out instead of renumbering. The final scores 7 and 9 replace the sums in the
  // headline and in the Total column, so there the columns need not add up to the total.
  const std::vector<EndScore> ends{score("g1", 4, 0, 3), score("g1", 1, 1, 0),
                                   score("g1", 2, 0, 2)};
  const MatchSummaryData d = MatchSummaryData::compute(false, ends, g.game, {});
  EXPECT_EQ(d.winnerColor, QStringLiteral("yellow"));
  const QString shared = d.buildShareText(ends, AppStrings::english());
  EXPECT_TRUE(
      shared.contains(text("🥌 Red Lions 7 : 9 Yellow Stars\n🥇 Winner: Yellow Stars\n")));
  EXPECT_TRUE(shared.contains(text("\nЭнды: 1 | 2 | 4 | Total\n")));
  EXPECT_TRUE(shared.contains(text("\n🔴 Red Lions: 1 | 0 | 0 | 7\n")));
  EXPECT_TRUE(shared.contains(text("\n🟡 Yellow Stars: 0 | 2 | 3 | 9\n")));
  // Together these two lines ask for exactly one line break at the end.
  EXPECT_TRUE(shared.endsWith(QLatin1Char('\n')));
  EXPECT_FALSE(shared.endsWith(QStringLiteral("\n\n")));
}

struct FormatCase {
  // Becomes part of the test's name, so it must be unique within the table and hold just letters,
  // digits and underscores.
  const char* name;
  std::optional<double> percent;
  const char* expected;
};
class FormatPercentTest : public ::testing::TestWithParam<FormatCase> {};
TEST_P(FormatPercentTest, Writes) {
  EXPECT_EQ(MatchSummaryData::percentText(GetParam().percent), text(GetParam().expected));
}
// Rounding is to whole percents with halves going up: 62.5 gives 63 and 62.49 gives 62. A missing
// value is a dash, which keeps it apart from a real 0%.
INSTANTIATE_TEST_SUITE_P(Values, FormatPercentTest,
                         ::testing::Values(FormatCase{"none", std::nullopt, "—"},
                                         FormatCase{"half_up", 62.5, "63%"},
                                         FormatCase{"below_half", 62.49, "62%"},
                                         FormatCase{"zero", 0.0, "0%"},
                                         FormatCase{"full", 100.0, "100%"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchSummaryFormatHammer, Writes) {
  EXPECT_EQ(MatchSummaryData::hammerText(1, 2), text("50% (1/2)"));
  // No hammer ends means no ratio, so nothing is divided by zero. In contrast, 0 of 3 is a real
  // result and is written out as 0%.
  EXPECT_EQ(MatchSummaryData::hammerText(0, 0), text("—"));
  EXPECT_EQ(MatchSummaryData::hammerText(5, 8), text("63% (5/8)"));  // 62.5
  EXPECT_EQ(MatchSummaryData::hammerText(0, 3), text("0% (0/3)"));
}

TEST(MatchSummaryCompute, AccuraciesByCategoryAndColours) {
  WinFixture f;
  // Set before data() runs, because the colours are worked out there. The red and yellow in the
  // field names mean the sides, whose shown colour may be a different one.
  f.g.game.team1Color = "Blue";
  f.g.game.team2Color = "purple";
  const MatchSummaryData d = f.data();
  EXPECT_EQ(d.redAccuracy, 75.0);
  EXPECT_EQ(d.yellowAccuracy, 62.5);
  EXPECT_EQ(d.redDrawAccuracy, 100.0);
  EXPECT_EQ(d.redTakeoutAccuracy, 50.0);
  EXPECT_EQ(d.yellowDrawAccuracy, 50.0);  // the unscored draw takes no part
  EXPECT_EQ(d.redColor, 0xFF2D77B3u);
  EXPECT_EQ(d.yellowColor, 0xFFF2CB49u);  // unknown colour: the yellow fallback
  EXPECT_EQ(d.winnerName, R);
}

TEST(MatchSummaryCompute, SideWithScoredDeliveriesButNoDrawsHasOnlyItsDrawAccuracyEmpty) {
  test::GameFixture g("g1", R, Y);
  // Both deliveries count towards the overall figure, (75 + 25) / 2 = 50, but the second one fits
  // no category. The draw accuracy must then be empty and not 0, and yellow, which has no
  // deliveries, has no accuracy at all.
  g.add({.team = "red", .percent = 75, .category = "hit"})
      .add({.shot = 2, .team = "red", .percent = 25, .category = " draw"});  // not trimmed: no draw
  const std::vector<ShotRecord> shots(g.shots.begin(), g.shots.end());
  const MatchSummaryData d = MatchSummaryData::compute(false, {}, g.game, shots);
  EXPECT_EQ(d.redAccuracy, 50.0);
  EXPECT_EQ(d.redTakeoutAccuracy, 75.0);
  EXPECT_EQ(d.redDrawAccuracy, std::nullopt);
  EXPECT_EQ(d.yellowAccuracy, std::nullopt);
}

// Hammer figures: red converted, red hammer ends, red steals, the same for yellow.
struct HammerCase {
  const char* name;
  bool mixedDoubles;
  QString red;
  QString yellow;
  QString hammer;
  std::vector<EndScore> ends;
  std::array<std::int64_t, 6> expected;
};
class SummaryHammerTest : public ::testing::TestWithParam<HammerCase> {};
TEST_P(SummaryHammerTest, Counts) {
  const HammerCase& c = GetParam();
  // The sides are told apart by their position in the game and not by name, which the case with
  // two equal names depends on.
  const test::GameFixture g("g1", c.red, c.yellow, c.hammer);
  const MatchSummaryData d = MatchSummaryData::compute(c.mixedDoubles, c.ends, g.game, {});
  EXPECT_EQ((std::array<std::int64_t, 6>{d.redHammerConverted, d.redHammerEnds, d.redStolenEnds,
                                         d.yellowHammerConverted, d.yellowHammerEnds,
                                         d.yellowStolenEnds}),
            c.expected);
}
// A side that scores without the hammer steals the end, and the hammer then goes to, or stays
// with, the side that did not score. Scoring 2 or 3 with the hammer counts as a conversion here, a
// single point does not. In the last case yellow converts its one hammer end with 3, red gets the
// hammer for end 2 and scores just 1, which makes 0 of 1 for red.
INSTANTIATE_TEST_SUITE_P(
    Ends, SummaryHammerTest,
    ::testing::Values(
        // Blank in end 1 with yellow's hammer: mixed doubles hands it to red, who score 2.
        HammerCase{"mixed_doubles_blank_passes_the_hammer",
                   true,
                   R,
                   Y,
                   "yellow",
                   {score("g1", 1, 0, 0), score("g1", 2, 2, 0)},
                   {1, 1, 0, 0, 1, 0}},
        // Classic: yellow keeps it, so red's 2 is a steal.
        HammerCase{"classic_blank_keeps_the_hammer",
                   false,
                   R,
                   Y,
                   "yellow",
                   {score("g1", 1, 0, 0), score("g1", 2, 2, 0)},
                   {0, 0, 1, 0, 2, 0}},
        // Red never holds the hammer but steals twice.
        HammerCase{"side_without_hammer_ends_keeps_its_steals",
                   false,
                   R,
                   Y,
                   "yellow",
                   {score("g1", 1, 1, 0), score("g1", 2, 0, 0), score("g1", 3, 1, 0)},
                   {0, 0, 2, 0, 3, 0}},
        // Both sides called alike still get their own figures.
        HammerCase{"two_sides_of_one_name",
                   false,
                   R,
                   R,
                   "yellow",
                   {score("g1", 1, 0, 3), score("g1", 2, 1, 0)},
                   {0, 1, 0, 1, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatchSummaryCompute, SumsEveryEndScoreGiven) {
  const test::GameFixture g("g1", R, Y);
  // The second score carries another game's id and is still added, giving 1 : 4. The ids are not
  // filtered, so the caller has to pass just the ends of this game.
  const std::vector<EndScore> ends{score("g1", 1, 1, 0), score("other", 1, 0, 4)};
  const MatchSummaryData d = MatchSummaryData::compute(false, ends, g.game, {});
  EXPECT_EQ(d.redScore, 1);
  EXPECT_EQ(d.yellowScore, 4);
  EXPECT_EQ(d.winnerColor, QStringLiteral("yellow"));
}

}  // namespace
}  // namespace brumora
