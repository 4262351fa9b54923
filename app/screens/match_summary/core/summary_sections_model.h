#pragma once

// What the summary's sections show, worked out without widgets.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace brumora {

class AppStrings;
struct EndScore;
struct MatchSummaryData;

// One red-versus-yellow bar: the red part's share in percent (the yellow part has the rest) and
// whether each part is drawn in its side's colour rather than the neutral track colour.
struct ComparisonSplit {
  int redShare = 50;
  bool redColored = false;
  bool yellowColored = false;
  [[nodiscard]] int yellowShare() const { return 100 - redShare; }
  friend bool operator==(const ComparisonSplit&, const ComparisonSplit&) = default;
};

// A missing value counts as 0. With a positive sum the red share is rounded (halves away from
// zero) and kept within 1 to 99, so a side at 0 still shows a sliver; otherwise 50/50.
[[nodiscard]] ComparisonSplit comparisonSplit(std::optional<double> redValue,
                                              std::optional<double> yellowValue);

// One row of the team comparison.
struct ComparisonRow {
  QString label;
  QString redText;
  QString yellowText;
  std::optional<double> redValue;
  std::optional<double> yellowValue;
  friend bool operator==(const ComparisonRow&, const ComparisonRow&) = default;
};

// Overall, draws, takeouts, hammer conversion and stolen ends, in that order.
[[nodiscard]] QList<ComparisonRow> comparisonRows(const MatchSummaryData& data,
                                                  const AppStrings& strings);

// The scoreboard's ends: the planned ends, the highest end with a score as the current end (even
// when every end number is negative; 0 only without any) and the ends played beyond the planned ones.
struct SummaryScoreboardEnds {
  int plannedEnds = 0;
  int currentEnd = 0;
  int extraEnds = 0;
  friend bool operator==(const SummaryScoreboardEnds&, const SummaryScoreboardEnds&) = default;
};
[[nodiscard]] SummaryScoreboardEnds summaryScoreboardEnds(std::int64_t plannedEnds,
                                                          std::span<const EndScore> endScores);

}  // namespace brumora
