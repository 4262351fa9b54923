/*
 * Formats score cells, column titles and the per-player table. The table is built column by
 * column: each row adds one title and, for each metric, one value with its text, so equal
 * positions in all the lists belong to the same player.
 */
#include "screens/stats/core/stats_cells.h"

#include "stats/stats_labels.h"

namespace brumora {

QString cellText(const ScoreCell& cell) {
  if (cell.count <= 0) return QStringLiteral("-");
  return QString::number(cell.count) + QStringLiteral(" / ") + formatPercent(cell.mean());
}

QString headerLabel(const PlayerGameStatsRow& row, bool sharedName) {
  QString label = shortPlayerName(row.playerName);
  // A short name "#7" with number 7 stays "#7" instead of becoming "#7 #7".
  if (row.playerNumber && !label.startsWith(QLatin1Char('#'))) {
    label = QLatin1Char('#') + QString::number(*row.playerNumber) + QLatin1Char(' ') + label;
  }
  if (sharedName) label += QStringLiteral(" (") + row.teamName + QLatin1Char(')');
  return label;
}

std::optional<double> metricValue(const PlayerGameStatsRow& row, PlayerMetric metric) {
  switch (metric) {
    case PlayerMetric::overall: return row.overallAvg;
    case PlayerMetric::draw: return row.drawAvg;
    case PlayerMetric::guard: return row.guardAvg;
    case PlayerMetric::tap: return row.tapAvg;
    case PlayerMetric::hit: return row.hitAvg;
  }
  // Reached only by a value outside the enumerators. With no default label, the compiler can warn
  // when a new metric is not handled above.
  return std::nullopt;
}

PlayerTableFigures playerTableFigures(const QList<PlayerGameStatsRow>& rows) {
  PlayerTableFigures figures;
  for (const PlayerGameStatsRow& row : rows) {
    figures.headers.append(headerLabel(row, false));
    for (std::size_t m = 0; m < kPlayerMetrics.size(); ++m) {
      const std::optional<double> value = metricValue(row, kPlayerMetrics[m]);
      // A missing mean is appended too; skipping it would shift the later players' values into the
      // wrong columns.
      figures.values[m].append(value);
      figures.texts[m].append(formatPercent(value));
    }
  }
  return figures;
}

}  // namespace brumora
