#pragma once

// Hammer figures and player-by-shot analytics over the menu's games. For now only the page with
// its inputs: the analytics come with the coach analytics.

#include "screens/stats/figures/stats_inputs.h"
#include "screens/stats/stats_page.h"

namespace brumora {

class CoachAnalyticsScreen : public StatsPage {
  Q_OBJECT

 public:
  explicit CoachAnalyticsScreen(CoachAnalyticsInputs inputs, QWidget* parent = nullptr);
  [[nodiscard]] const CoachAnalyticsInputs& inputs() const { return _inputs; }

 private:
  const CoachAnalyticsInputs _inputs;
};

}  // namespace brumora
