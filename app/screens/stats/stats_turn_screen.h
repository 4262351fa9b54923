#pragma once

// For every player a card of scored shots and mean percent by shot type and turn.

#include "screens/stats/core/module_figures.h"
#include "screens/stats/core/stats_inputs.h"
#include "widgets/stats_page.h"
#include "screens/stats/stats_widgets.h"

#include <vector>

namespace brumora {

class StatsTable;

// One player's card: name in bold, team in small secondary text, and the type by turn table.
class PlayerTurnCard : public StatsCard {
  Q_OBJECT

 public:
  explicit PlayerTurnCard(const TurnCardFigures& figures, QWidget* parent = nullptr);
  [[nodiscard]] StatsTable* table() const { return _table; }

 private:
  StatsTable* _table;
};

class StatsTurnScreen : public StatsPage {
  Q_OBJECT

 public:
  explicit StatsTurnScreen(StatsModuleInputs inputs, QWidget* parent = nullptr);

  [[nodiscard]] const StatsModuleInputs& inputs() const { return _inputs; }
  [[nodiscard]] const std::vector<TurnCardFigures>& figures() const { return _figures; }
  [[nodiscard]] const QList<PlayerTurnCard*>& cards() const { return _cards; }

 private:
  void rebuild();

  const StatsModuleInputs _inputs;
  std::vector<TurnCardFigures> _figures;
  QList<PlayerTurnCard*> _cards;
};

}  // namespace brumora
