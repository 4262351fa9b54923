/*
 * Places each game's mean with the end chart's own x and y functions, then closes the line into an
 * outline along the bottom edge when there are at least two points.
 */
#include "screens/stats/core/games_chart_geometry.h"

#include "screens/stats/core/end_chart_geometry.h"

namespace brumora {

GamesChartGeometry gamesChartGeometry(const std::vector<GameChartPoint>& points, QSizeF plot) {
  GamesChartGeometry geometry;
  const int n = int(points.size());
  geometry.points.reserve(points.size());
  for (int i = 0; i < n; ++i) {
    geometry.points.emplace_back(endChartX(i, n, plot.width()),
                                 endChartY(points[std::size_t(i)].percent, plot.height()));
  }
  if (n >= 2) {
    // Three points give five corners: the three, then (last x, height) and (first x, height). The
    // side back to the first point is not stored.
    geometry.area = geometry.points;
    geometry.area.emplace_back(geometry.points.back().x(), plot.height());
    geometry.area.emplace_back(geometry.points.front().x(), plot.height());
  }
  return geometry;
}

}  // namespace brumora
