#pragma once

// A tracked team's statistics across the menu's games. For now only the page with its inputs:
// the statistics themselves come with the tournament statistics.

#include "screens/stats/figures/stats_inputs.h"
#include "screens/stats/stats_page.h"

namespace brumora {

class TournamentStatsScreen : public StatsPage {
  Q_OBJECT

 public:
  explicit TournamentStatsScreen(TournamentStatsInputs inputs, QWidget* parent = nullptr);
  [[nodiscard]] const TournamentStatsInputs& inputs() const { return _inputs; }

 private:
  const TournamentStatsInputs _inputs;
};

}  // namespace brumora
