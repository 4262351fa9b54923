#include "board/core/cubic_bezier_easing.h"

#include <cmath>

namespace brumora {

namespace {

// One coordinate of the curve at parameter s, with its end points at 0 and 1.
double bezier(double a, double b, double s) {
  const double r = 1 - s;
  return 3 * a * r * r * s + 3 * b * r * s * s + s * s * s;
}

double bezierSlope(double a, double b, double s) {
  const double r = 1 - s;
  return 3 * a * r * r + 6 * (b - a) * r * s + 3 * (1 - b) * s * s;
}

constexpr double kPrecision = 1e-9;

}  // namespace

double CubicBezierEasing::transform(double t) const {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  // x(s) rises monotonically for control x within 0..1: Newton from s = t, bisection when it
  // strays or stalls.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    const double err = bezier(_x1, _x2, s) - t;
    if (std::abs(err) < kPrecision) return bezier(_y1, _y2, s);
    const double slope = bezierSlope(_x1, _x2, s);
    if (std::abs(slope) < 1e-6) break;
    const double next = s - err / slope;
    if (next < 0 || next > 1) break;
    s = next;
  }
  double lo = 0;
  double hi = 1;
  s = t;
  for (int i = 0; i < 60 && hi - lo > kPrecision; ++i) {
    s = (lo + hi) / 2;
    if (bezier(_x1, _x2, s) < t) {
      lo = s;
    } else {
      hi = s;
    }
  }
  return bezier(_y1, _y2, (lo + hi) / 2);
}

}  // namespace brumora
