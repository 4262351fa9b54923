/*
 * Computes a shot's path in board pixels and reads positions off it. calculateTrajectoryStart
 * gives a start for buildPoints, and interpolateAlongPoints turns a progress from 0 to 1 into a
 * point on a list. Nothing is kept between calls.
 */
#include "sheet/trajectory_math.h"

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

constexpr int kSteps = 120;
constexpr int kShortenedSteps = 114;
constexpr double kStraightShare = 0.18;
constexpr double kBroomShift = 12.0;

}  // namespace

QList<QPointF> TrajectoryMath::buildPoints(QPointF end, QPointF start, bool shortenTail) {
  const int n = shortenTail ? kShortenedSteps : kSteps;
  QList<QPointF> points;
  points.reserve(n + 1);
  for (int i = 0; i <= n; ++i) {
    // Divided by kSteps even for the short path, which is therefore the same curve cut off at
    // 0.95.
    const double t = static_cast<double>(i) / kSteps;
    const double y = start.y() + (end.y() - start.y()) * t;
    double x = start.x();
    if (t > kStraightShare) {
      // Squaring curl lets the bend begin without a kink: at t = 0.59 curl is 0.5 and a quarter of
      // the sideways distance is covered.
      const double curl = (t - kStraightShare) / (1 - kStraightShare);
      x = start.x() + curl * curl * (end.x() - start.x());
    }
    points.append(QPointF(x, y));
  }
  return points;
}

QPointF TrajectoryMath::calculateTrajectoryStart(std::optional<QPointF> broom, QPointF end,
                                                 std::optional<QPointF> target, double height) {
  const QPointF t = target.value_or(end);
  const QPointF b = broom.value_or(t);
  // The lower the broom, the closer the start is to the target's x. With height 800, broom (100,
  // 200) and target x 160, w is 0.25, sx is 112 and the start x is 124.
  const double w = std::clamp(b.y() / height, 0.0, 1.0);
  const double sx = shiftToward(b.x(), t.x());
  return {sx * (1 - w) + t.x() * w, height};
}

double TrajectoryMath::shiftToward(double a, double b) {
  if (a == b) return a;
  return b > a ? std::min(a + kBroomShift, b) : std::max(a - kBroomShift, b);
}

QPointF TrajectoryMath::interpolateAlongPoints(const QList<QPointF>& points, double t) {
  if (points.isEmpty()) return {0, 0};
  if (points.size() == 1) return points.front();
  const auto count = points.size();
  const double u = std::clamp(t, 0.0, 1.0) * static_cast<double>(count - 1);
  // Capped at count - 2 so that points[i + 1] exists; at t = 1 f is then 1, which gives the last
  // point.
  const auto i = std::clamp<qsizetype>(static_cast<qsizetype>(std::floor(u)), 0, count - 2);
  const double f = u - static_cast<double>(i);
  return points[i] + (points[i + 1] - points[i]) * f;
}

}  // namespace brumora
