#pragma once

// The statistics of one game (or of several games without a tracked team): both teams' overall
// percent, the end chart and each team's player table.

#include "screens/stats/core/module_figures.h"
#include "screens/stats/core/stats_inputs.h"
#include "widgets/stats_page.h"

#include <QColor>

#include <span>

namespace brumora {

class EndChart;
class PlayerStatsTable;
class TeamOverallRow;

// The body of one game's statistics; also shown per game in the tournament games list. The rows
// in `figures` point into shots that its owner keeps alive.
class GameStatsBody : public QWidget {
  Q_OBJECT

 public:
  struct Sides {
    QString redTeamName;
    QString yellowTeamName;
    QColor redColor;
    QColor yellowColor;
    bool yellowFirst = false;  // the yellow side on the left and first
  };
  GameStatsBody(const GameStatsBodyFigures& figures, Sides sides, QWidget* parent = nullptr);
  // Computes the figures from a game's scored shots and rows.
  GameStatsBody(std::span<const ShotRecord> scoredShots, const QList<PlayerGameStatsRow>& rows,
                Sides sides, QWidget* parent = nullptr);

  [[nodiscard]] TeamOverallRow* overallRow() const { return _overall; }
  [[nodiscard]] EndChart* endChart() const { return _chart; }
  // First side's table, then second side's.
  [[nodiscard]] PlayerStatsTable* firstTable() const { return _first; }
  [[nodiscard]] PlayerStatsTable* secondTable() const { return _second; }

 private:
  TeamOverallRow* _overall;
  EndChart* _chart;
  PlayerStatsTable* _first;
  PlayerStatsTable* _second;
};

class StatsScreen : public StatsPage {
  Q_OBJECT

 public:
  explicit StatsScreen(StatsModuleInputs inputs, QWidget* parent = nullptr);

  [[nodiscard]] const StatsModuleInputs& inputs() const { return _inputs; }
  [[nodiscard]] const StatsScreenFigures& figures() const { return _figures; }
  // None while there are no rows ("No recorded shots yet").
  [[nodiscard]] GameStatsBody* gameBody() const { return _gameBody; }

 private:
  void rebuild();

  // Never changed: the rows point into its shots.
  const StatsModuleInputs _inputs;
  StatsScreenFigures _figures;
  GameStatsBody* _gameBody = nullptr;
};

}  // namespace brumora
