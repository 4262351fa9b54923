#pragma once

// Where the games chart puts things in its plot area (origin top left): the same 0 to 100 scale
// and even spacing as the end chart, one point per game, and the shaded area under the line.

#include "screens/stats/core/tournament_figures.h"

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace brumora {

struct GamesChartGeometry {
  std::vector<QPointF> points;  // in game order
  // The closed outline under the line: the points, then down to the bottom edge and back to
  // the first point's x. Empty below two points, where there is neither line nor area.
  std::vector<QPointF> area;
  [[nodiscard]] bool hasLine() const { return points.size() >= 2; }
};
[[nodiscard]] GamesChartGeometry gamesChartGeometry(const std::vector<GameChartPoint>& points,
                                                    QSizeF plot);

}  // namespace brumora
