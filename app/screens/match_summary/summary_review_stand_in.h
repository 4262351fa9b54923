#pragma once

#include "screens/match_summary/match_summary_screen.h"

namespace brumora {

// The classic review the summary opens without a review builder, until the review screens
// exist: a page titled "Review: <red> vs <yellow>" whose back button closes it.
[[nodiscard]] QWidget* summaryReviewStandIn(const Game& game, const SummaryReviewArgs& args);

}  // namespace brumora
