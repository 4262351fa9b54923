#pragma once

#include <QList>
#include <QPointF>

#include <optional>

namespace brumora {

// The curled path of a called shot, as drawn by the shot-call overlay and followed by the replay.
// All points are board pixels.
class TrajectoryMath {
 public:
  // Points from `start` to `end` (121 of them, or 115 stopping at 114/120 of the way when
  // `shortenTail`): straight for the first 18 %, then curling onto the end's x.
  [[nodiscard]] static QList<QPointF> buildPoints(QPointF end, QPointF start,
                                                  bool shortenTail = false);
  // Where the drawn path begins on the board's bottom edge.
  [[nodiscard]] static QPointF calculateTrajectoryStart(std::optional<QPointF> broom, QPointF end,
                                                        std::optional<QPointF> target,
                                                        double height);
  // `a` moved 12 toward `b`, not past it.
  [[nodiscard]] static double shiftToward(double a, double b);
  [[nodiscard]] static QPointF interpolateAlongPoints(const QList<QPointF>& points, double t);
};

}  // namespace brumora
