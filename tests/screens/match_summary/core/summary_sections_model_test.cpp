/*
 * Checks the plain values behind the sections of the match summary: how a comparison bar is
 * divided, how many ends the scoreboard shows, and the texts and numbers of the comparison rows.
 * The first two are tables of named cases passed through one function each. The rows are built
 * from a MatchSummaryData filled by hand, so no game is needed.
 */
#include "screens/match_summary/core/summary_sections_model.h"

#include "l10n/app_strings.h"
#include "models/end_score.h"
#include "models/game_bounds.h"
#include "screens/match_summary/core/match_summary_data.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

struct SplitCase {
  const char* name;
  std::optional<double> red;
  std::optional<double> yellow;
  ComparisonSplit expected;
};
class ComparisonSplitTest : public ::testing::TestWithParam<SplitCase> {};
TEST_P(ComparisonSplitTest, Splits) {
  const SplitCase& c = GetParam();
  const ComparisonSplit split = comparisonSplit(c.red, c.yellow);
  EXPECT_EQ(split, c.expected);
  // Yellow's share has to be the rest of the bar, so that rounding can neither leave a gap nor
  // overlap.
  EXPECT_EQ(split.redShare + split.yellowShare(), 100);
}
// The share is red's part of the sum in percent: 1 of 8 is 12.5 and becomes 13. It stays between 1
// and 99, so 80 against none gives 99 and 0 against 2 gives 1. With nothing to divide it is 50.
// The two flags are true for a side whose value is above zero.
INSTANTIATE_TEST_SUITE_P(
    Bars, ComparisonSplitTest,
    ::testing::Values(SplitCase{"eighty_against_none", 80.0, std::nullopt, {99, true, false}},
                    SplitCase{"none_against_none", std::nullopt, std::nullopt, {50, false, false}},
                    SplitCase{"zero_against_zero", 0.0, 0.0, {50, false, false}},
                    SplitCase{"zero_against_two", 0.0, 2.0, {1, false, true}},
                    SplitCase{"halves_round_away_from_zero", 1.0, 7.0, {13, true, true}},  // 12.5
                    SplitCase{"even", 60.0, 60.0, {50, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr int kMostEnds = static_cast<int>(kMaxGameEnds);

struct EndsCase {
  const char* name;
  // Wider than int, because the records can hold numbers beyond its range.
  std::int64_t planned;
  std::vector<EndScore> ends;
  SummaryScoreboardEnds expected;
};
class ScoreboardEndsTest : public ::testing::TestWithParam<EndsCase> {};
TEST_P(ScoreboardEndsTest, Ends) {
  EXPECT_EQ(summaryScoreboardEnds(GetParam().planned, GetParam().ends), GetParam().expected);
}
// The expected values are the planned ends, the highest end number and the extra ends. Planned 10
// with end 11 gives 1 extra, while end 3 of 8 gives 0 and not a negative count. Planned numbers
// are held between 0 and the bound. An end number above the bound is skipped, so 2 wins over
// 5'000'000'000, but the bound itself still counts.
INSTANTIATE_TEST_SUITE_P(
    Scoreboard, ScoreboardEndsTest,
    ::testing::Values(
        EndsCase{"extra_end", 10, {{"g", 11, 1, 0}, {"g", 10, 0, 0}, {"g", 1, 0, 2}}, {10, 11, 1}},
        EndsCase{"no_end_scores", 8, {}, {8, 0, 0}},
        EndsCase{"unfinished", 8, {{"g", 3, 0, 1}}, {8, 3, 0}},
        EndsCase{"every_end_negative", 8, {{"g", -3, 1, 0}, {"g", -1, 0, 1}}, {8, -1, 0}},
        EndsCase{"one_negative_end", 6, {{"g", -7, 0, 2}}, {6, -7, 0}},
        // Numbers no game holds: kept by the records, never drawn as that many ends.
        EndsCase{"planned_20_million", 20'000'000, {{"g", 1, 1, 0}}, {kMostEnds, 1, 0}},
        EndsCase{"planned_beyond_int", 5'000'000'000, {}, {kMostEnds, 0, 0}},
        EndsCase{"planned_below_zero", -8, {{"g", 3, 0, 1}}, {0, 3, 3}},
        EndsCase{"end_5e9_not_drawn", 10, {{"g", 5'000'000'000, 1, 0}, {"g", 2, 0, 1}}, {10, 2, 0}},
        EndsCase{"end_int_max_alone", 8, {{"g", 2'147'483'647, 0, 1}}, {8, 0, 0}},
        EndsCase{"extra_ends_up_to_the_bound", 10, {{"g", kMaxGameEnds, 0, 1}}, {10, kMostEnds, kMostEnds - 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComparisonRows, TextsAndValuesOfTheFiveRows) {
  // Fields not set here keep their defaults, which stand for missing accuracies and zero counts.
  MatchSummaryData d;
  d.redAccuracy = 62.5;
  d.yellowDrawAccuracy = 80;
  d.redHammerConverted = 1;
  d.redHammerEnds = 2;
  d.yellowStolenEnds = 2;
  const QList<ComparisonRow> rows = comparisonRows(d, AppStrings::english());
  ASSERT_EQ(rows.size(), 5);
  const QString none = QString::fromUtf8("—");
  EXPECT_EQ(rows[0], (ComparisonRow{"Overall Accuracy", "63%", none, 62.5, std::nullopt}));
  EXPECT_EQ(rows[1], (ComparisonRow{"Draws", none, "80%", std::nullopt, 80.0}));
  EXPECT_EQ(rows[2].label, QStringLiteral("Takeouts"));
  // A row carries both the text and the number for its bar. Red's 1 of 2 gives 50.0, and yellow
  // without hammer ends gets a dash and no number. The steals below differ: 0 is a real value
  // there.
  EXPECT_EQ(rows[3], (ComparisonRow{"Hammer Conversion", "50% (1/2)", none, 50.0, std::nullopt}));
  EXPECT_EQ(rows[4], (ComparisonRow{"Stolen Ends", "0", "2", 0.0, 2.0}));
}

}  // namespace
}  // namespace brumora
