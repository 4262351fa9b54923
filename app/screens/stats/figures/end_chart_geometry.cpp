/*
 * Maps percents and end positions to points measured from the plot's top left corner.
 */
#include "screens/stats/figures/end_chart_geometry.h"

#include <algorithm>

namespace brumora {

// The y axis points down: at height 120, 75 percent gives 30. Values outside 0 to 100 land on the
// edge.
double endChartY(double percent, double height) {
  return height - height * std::clamp(percent, 0.0, 100.0) / 100.0;
}

double endChartX(int index, int count, double width) {
  // A single end is centred, which also avoids dividing by zero.
  if (count <= 1) return width / 2;
  return width * index / (count - 1);
}

std::vector<QPointF> endChartPoints(const std::vector<EndChartValue>& values, int endCount,
                                    QSizeF area) {
  std::vector<QPointF> points;
  points.reserve(values.size());
  for (const EndChartValue& v : values) {
    points.emplace_back(endChartX(v.index, endCount, area.width()),
                        endChartY(v.percent, area.height()));
  }
  return points;
}

}  // namespace brumora
