/*
 * Maps end values to points in the plot area and finds a spot for each value's label. Labels are
 * placed one after another and never moved again, so earlier requests get the first pick.
 */
#include "screens/stats/core/end_chart_geometry.h"

#include <algorithm>

namespace brumora {

double endChartY(double percent, double height) {
  // y grows downward, hence the subtraction: at height 200, 75 percent lies at 50.
  return height - height * std::clamp(percent, 0.0, 100.0) / 100.0;
}

double endChartX(int index, int count, double width) {
  // Also keeps the divisor below from being 0.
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

std::vector<QRectF> placeEndChartLabels(const std::vector<EndChartLabelRequest>& labels,
                                        const EndChartLabelSpace& space) {
  const QRectF bounds = space.area.adjusted(0, -space.roomAbove, 0, 0);
  std::vector<QRectF> dots;
  dots.reserve(labels.size());
  // All points are gathered first, so a label also avoids those of labels not yet placed.
  for (const EndChartLabelRequest& l : labels) {
    const double r = space.pointRadius;
    dots.emplace_back(l.point.x() - r, l.point.y() - r, 2 * r, 2 * r);
  }
  // A rectangle moved (not shrunk) into the bounds.
  const auto keepInside = [&bounds](QRectF r) {
    // The inner max keeps clamp's limits in order when a label is wider than the bounds; it then
    // starts at the left edge.
    r.moveLeft(std::clamp(r.left(), bounds.left(), std::max(bounds.left(), bounds.right() - r.width())));
    r.moveTop(std::clamp(r.top(), bounds.top(), std::max(bounds.top(), bounds.bottom() - r.height())));
    return r;
  };
  std::vector<QRectF> placed;
  placed.reserve(labels.size());
  for (const EndChartLabelRequest& l : labels) {
    const double w = l.size.width();
    const double h = l.size.height();
    const double left = l.point.x() - w / 2;
    const double above = l.point.y() - space.gap - h;
    const double below = l.point.y() + space.gap;
    // Above, below, then stacked higher and lower by a label's height at a time.
    std::vector<QRectF> candidates = {QRectF(left, above, w, h), QRectF(left, below, w, h)};
    // With height 10, gap 4 and a point at y 50, the tops tried are 36, 54, 26, 64, 16, 74, 6 and
    // 84.
    for (int step = 1; step <= 3; ++step) {
      candidates.emplace_back(left, above - step * h, w, h);
      candidates.emplace_back(left, below + step * h, w, h);
    }
    const auto isFree = [&](const QRectF& r) {
      for (const QRectF& other : placed) {
        if (r.intersects(other)) return false;
      }
      for (const QRectF& dot : dots) {
        if (r.intersects(dot)) return false;
      }
      return true;
    };
    // Stands if no candidate is free.
    QRectF chosen = keepInside(candidates.front());
    for (const QRectF& c : candidates) {
      // Tested after the move, since pushing a label inside can bring it onto a neighbour.
      const QRectF inside = keepInside(c);
      if (isFree(inside)) {
        chosen = inside;
        break;
      }
    }
    placed.push_back(chosen);
  }
  return placed;
}

}  // namespace brumora
