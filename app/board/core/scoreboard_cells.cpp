/*
 * Decides what the scoreboard shows without drawing it: its form and width, the end labels, one
 * cell's content and the first scroll position. The functions keep no state. A cell is filled in
 * one pass, the power play box first, then either the hammer or the points with their emphasis.
 */
#include "board/core/scoreboard_cells.h"

#include "models/end_score.h"

namespace brumora {

namespace {
constexpr int kUnboundedMargin = 48;
constexpr int kUnboundedFallback = 320;
constexpr int kNarrowScrollLead = 40;
}  // namespace

ScoreboardForm scoreboardForm(int width) {
  return width >= kScoreboardWideFrom ? ScoreboardForm::wide : ScoreboardForm::narrow;
}

int scoreboardWidth(bool unboundedParent, int parentWidth, int windowWidth) {
  if (!unboundedParent) return parentWidth;
  // A 400 pixel window gives 352; one of 48 or less would leave nothing, so 320 is used.
  return windowWidth > kUnboundedMargin ? windowWidth - kUnboundedMargin : kUnboundedFallback;
}

bool isExtraEnd(int end, int totalEnds) { return end > totalEnds; }

QString narrowEndLabel(int end, int totalEnds) {
  return isExtraEnd(end, totalEnds) ? QStringLiteral("E%1").arg(end) : QString::number(end);
}

QString wideEndLabel(int end, int totalEnds) {
  return isExtraEnd(end, totalEnds) ? QStringLiteral("EX%1").arg(end - totalEnds)
                                    : QString::number(end);
}

ScoreCellContent scoreCellContent(const ScoreCellInputs& in) {
  ScoreCellContent cell;
  if (in.powerPlayEnds != nullptr) {
    const auto it = in.powerPlayEnds->find(in.end);
    // Set before the score is looked at, so the box shows on ends with and without one.
    cell.powerPlayBox = it != in.powerPlayEnds->end() && isTeamKeyOf(it->second, in.side);
  }
  // A null pointer and an empty optional both mean no score.
  const bool scored = in.score != nullptr && in.score->has_value();
  if (!scored) {
    cell.showsHammer = in.end == in.currentEnd && isTeamKeyOf(in.currentHammer, in.side);
    return cell;
  }
  const EndScore& score = **in.score;
  const std::int64_t own = in.side == GameSide::red ? score.redScore : score.yellowScore;
  const std::int64_t other = in.side == GameSide::red ? score.yellowScore : score.redScore;
  cell.points = own;
  if (own > other) {
    cell.emphasis = ScoreEmphasis::strong;
  } else if (own == 0 && other == 0) {
    cell.emphasis = ScoreEmphasis::medium;
  } else {
    cell.emphasis = ScoreEmphasis::weak;
  }
  return cell;
}

std::optional<int> narrowInitialScroll(int currentEnd) {
  // End 2 gives 38 - 40 = -2, so no scroll; end 3 gives 36.
  const int offset = (currentEnd - 1) * kNarrowEndColumnWidth - kNarrowScrollLead;
  if (offset > 0) return offset;
  return std::nullopt;
}

}  // namespace brumora
