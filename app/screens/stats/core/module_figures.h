#pragma once

// The figures behind the game, difficulty and turn modules, computed once when a screen is built
// (and again on a language change), never while painting. Rows point into the inputs' shots,
// which the screen keeps alive beside them.

#include "screens/stats/core/stats_inputs.h"
#include "stats/player_stats_rows.h"
#include "stats/stats_labels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace brumora {

// The player rows of a module: with exactly one game, that game's rows over all its shots;
// otherwise rows across games, also over all shots (the builder counts only scored ones, and
// needs the unscored deliveries for the throwing order).
[[nodiscard]] QList<PlayerGameStatsRow> moduleStatsRows(const StatsModuleInputs& inputs);
// The same rows of a menu's data over the table of its shots, made once for every module (on the
// thread that built the table); they point into `menu`'s shots, which the answer keeps alive.
[[nodiscard]] std::shared_ptr<const QList<PlayerGameStatsRow>> menuModuleRows(
    std::shared_ptr<const StatsMenuInputs> menu, const ShotTable& table);

// The display colours of the two sides: the first game's team-1 and team-2 stone colours, or
// #CC2A3A and #D4A800 without games.
struct SideColors {
  Argb red = 0xFFCC2A3A;
  Argb yellow = 0xFFD4A800;
  friend bool operator==(const SideColors&, const SideColors&) = default;
};
[[nodiscard]] SideColors statsSideColors(std::span<const Game> games);

// One side's mean for one end of the chart.
struct EndChartValue {
  int index = 0;  // position among the chart's ends
  double percent = 0;
  QString label;  // "63%"
};
// Both sides' means by end; no ends means no chart.
struct EndChartData {
  std::vector<std::int64_t> endNumbers;  // ascending, without repeats
  QStringList endLabels;
  std::vector<EndChartValue> red;  // in end order, only ends with a value
  std::vector<EndChartValue> yellow;
  [[nodiscard]] bool isEmpty() const { return endNumbers.empty(); }
};
// Unscored shots are left out.
[[nodiscard]] EndChartData endChartData(std::span<const ShotRecord> shots);

// What GameStatsBody shows.
struct GameStatsBodyFigures {
  std::optional<double> redPercent;
  std::optional<double> yellowPercent;
  QList<PlayerGameStatsRow> redRows;  // rows whose team name is the red name, exactly
  QList<PlayerGameStatsRow> yellowRows;
  EndChartData chart;
};
// `shots` may hold unscored shots: they count nowhere.
[[nodiscard]] GameStatsBodyFigures gameStatsBodyFigures(std::span<const ShotRecord> shots,
                                                        const QList<PlayerGameStatsRow>& rows,
                                                        const QString& redTeamName,
                                                        const QString& yellowTeamName);

struct StatsScreenFigures {
  QList<PlayerGameStatsRow> rows;
  SideColors colors;
  GameStatsBodyFigures body;  // only when there are rows
};
[[nodiscard]] StatsScreenFigures statsScreenFigures(const StatsModuleInputs& inputs);

// The difficulty table: a column per row, a row per difficulty 1 to 4.
struct DifficultyTableFigures {
  QStringList headers;
  std::array<QStringList, 4> cells;  // by difficulty, then column
};
[[nodiscard]] DifficultyTableFigures difficultyTableFigures(const QList<PlayerGameStatsRow>& rows);

// One turn card: cell texts by category (draw, guard, tap, hit), then turn (in, out).
struct TurnCardFigures {
  QString playerName;
  QString teamName;
  std::array<std::array<QString, 2>, 4> cells;
};
[[nodiscard]] std::vector<TurnCardFigures> turnCardFigures(const QList<PlayerGameStatsRow>& rows);

}  // namespace brumora
