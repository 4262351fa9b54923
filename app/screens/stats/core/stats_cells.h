#pragma once

// Texts of the statistics tables' cells, shared by the per-player, difficulty and turn tables.

#include "stats/player_stats_rows.h"
#include "stats/stats_primitives.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace brumora {

// "<count> / <mean rounded half up>%", or "-" for an empty cell: "3 / 67%".
[[nodiscard]] QString cellText(const ScoreCell& cell);

// A player's column title: the short name, with "#<number> " in front when the row has a number
// and the short name does not already begin with "#" ("#3 John S."), and " (<team>)" after it
// when the name is shared by players of several teams.
[[nodiscard]] QString headerLabel(const PlayerGameStatsRow& row, bool sharedName);

// The rows of the per-player table, in this order.
enum class PlayerMetric { overall, draw, guard, tap, hit };
inline constexpr std::array<PlayerMetric, 5> kPlayerMetrics = {
    PlayerMetric::overall, PlayerMetric::draw, PlayerMetric::guard, PlayerMetric::tap,
    PlayerMetric::hit};

[[nodiscard]] std::optional<double> metricValue(const PlayerGameStatsRow& row, PlayerMetric metric);

// One team's per-player table: a column per row, five metric rows of means and their texts.
struct PlayerTableFigures {
  QStringList headers;
  std::array<QList<std::optional<double>>, 5> values;  // by metric, then column
  std::array<QStringList, 5> texts;                    // formatPercent of each value
};
[[nodiscard]] PlayerTableFigures playerTableFigures(const QList<PlayerGameStatsRow>& rows);

}  // namespace brumora
