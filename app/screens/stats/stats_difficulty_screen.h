#pragma once

// Each player's scored shots and mean percent by difficulty (1 to 4 stars), one column a player.

#include "screens/stats/core/module_figures.h"
#include "screens/stats/core/stats_inputs.h"
#include "widgets/stats_page.h"

namespace brumora {

class StatsTable;

class StatsDifficultyScreen : public StatsPage {
  Q_OBJECT

 public:
  explicit StatsDifficultyScreen(StatsModuleInputs inputs, QWidget* parent = nullptr);

  [[nodiscard]] const StatsModuleInputs& inputs() const { return _inputs; }
  [[nodiscard]] const DifficultyTableFigures& figures() const { return _figures; }
  // None while there are no rows.
  [[nodiscard]] StatsTable* table() const { return _table; }

 private:
  void rebuild();

  const StatsModuleInputs _inputs;
  DifficultyTableFigures _figures;
  StatsTable* _table = nullptr;
};

}  // namespace brumora
