/*
 * Works out plain values for the summary's widgets: the split of a comparison bar, the rows of the
 * team comparison and the end counts of the scoreboard. Each row carries display text next to the
 * raw numbers, and the numbers have the form comparisonSplit takes, so a side without a value
 * still yields a bar.
 */
#include "screens/match_summary/core/summary_sections_model.h"

#include "l10n/app_strings.h"
#include "models/end_score.h"
#include "models/game_bounds.h"
#include "screens/match_summary/core/match_summary_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace brumora {

ComparisonSplit comparisonSplit(std::optional<double> redValue, std::optional<double> yellowValue) {
  ComparisonSplit split;
  const double r = redValue.value_or(0);
  const double t = r + yellowValue.value_or(0);
  // Red 3 and yellow 1 give 75; red 0 and yellow 5 give 0, raised to 1. An infinite sum is left at
  // 50, as infinity divided by infinity has no share to round.
  if (t > 0 && std::isfinite(t)) {
    split.redShare = std::clamp(int(std::lround(r / t * 100.0)), 1, 99);
  }
  // Colour follows a side's own value, not its share: at 0 against 5, red's 1 percent sliver stays
  // neutral.
  split.redColored = redValue && *redValue > 0;
  split.yellowColored = yellowValue && *yellowValue > 0;
  return split;
}

QList<ComparisonRow> comparisonRows(const MatchSummaryData& d, const AppStrings& s) {
  using D = MatchSummaryData;
  const auto pct = [](std::optional<double> v) { return D::percentText(v); };
  return {
      {s.overallAccuracy(), pct(d.redAccuracy), pct(d.yellowAccuracy), d.redAccuracy,
       d.yellowAccuracy},
      {s.drawAccuracy(), pct(d.redDrawAccuracy), pct(d.yellowDrawAccuracy), d.redDrawAccuracy,
       d.yellowDrawAccuracy},
      {s.takeoutAccuracy(), pct(d.redTakeoutAccuracy), pct(d.yellowTakeoutAccuracy),
       d.redTakeoutAccuracy, d.yellowTakeoutAccuracy},
      {s.hammerConversion(), D::hammerText(d.redHammerConverted, d.redHammerEnds),
       D::hammerText(d.yellowHammerConverted, d.yellowHammerEnds),
       D::hammerPercent(d.redHammerConverted, d.redHammerEnds),
       D::hammerPercent(d.yellowHammerConverted, d.yellowHammerEnds)},
      {s.stolenEnds(), QString::number(d.redStolenEnds), QString::number(d.yellowStolenEnds),
       double(d.redStolenEnds), double(d.yellowStolenEnds)},
  };
}

SummaryScoreboardEnds summaryScoreboardEnds(std::int64_t plannedEnds,
                                            std::span<const EndScore> endScores) {
  // The highest end number of the list that a game can hold, however low; 0 for an empty list
  // and for one whose ends all lie beyond what a game holds (they are kept, never drawn).
  std::optional<std::int64_t> highest;
  for (const EndScore& e : endScores) {
    if (e.endNumber > kMaxGameEnds) continue;
    // Seeding with the first number keeps ends -3 and -1 at -1, where starting from 0 would give
    // 0.
    highest = std::max(highest.value_or(e.endNumber), e.endNumber);
  }
  // The lower limit keeps the cast to int below from wrapping on a hugely negative end number.
  const std::int64_t current =
      std::max<std::int64_t>(highest.value_or(0), std::numeric_limits<int>::min());
  const int planned = drawnEndCount(plannedEnds);
  return {.plannedEnds = planned,
          .currentEnd = int(current),
          .extraEnds = drawnEndCount(current - planned)};
}

}  // namespace brumora
