#pragma once

#include <QPointF>

namespace brumora {

// An easing curve through (0, 0) and (1, 1) with two control points, as the standard cubic Bézier
// easings define it: the progress for a time t is the curve's y where its x equals t.
class CubicBezierEasing {
 public:
  constexpr CubicBezierEasing(double x1, double y1, double x2, double y2)
      : _x1(x1), _y1(y1), _x2(x2), _y2(y2) {}

  // t outside 0..1 is taken as the nearer end.
  [[nodiscard]] double transform(double t) const;

  [[nodiscard]] QPointF c1() const { return {_x1, _y1}; }
  [[nodiscard]] QPointF c2() const { return {_x2, _y2}; }
  bool operator==(const CubicBezierEasing&) const = default;

 private:
  double _x1, _y1, _x2, _y2;
};

namespace easing {
inline constexpr CubicBezierEasing kEaseOutQuad{0.25, 0.46, 0.45, 0.94};
inline constexpr CubicBezierEasing kEaseOutCubic{0.215, 0.61, 0.355, 1.0};
inline constexpr CubicBezierEasing kEaseOut{0.0, 0.0, 0.58, 1.0};
}  // namespace easing

}  // namespace brumora
