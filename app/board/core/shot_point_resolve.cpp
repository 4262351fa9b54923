/*
 * Finds where a stored shot belongs on a board of a given pixel size. resolveShotPoint tries
 * metres first, then fractions placed by the recording frame, and passes what is left to
 * resolveBoardOffset, which scales fractions by the bare board instead and otherwise treats the
 * pair as pixels.
 */
#include "board/core/shot_point_resolve.h"

#include "sheet/recording_frame.h"
#include "sheet/sheet_geometry.h"

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

constexpr double kFractionLimit = 2.0;
constexpr double kLegacyPullIn = 0.85;

}  // namespace

std::optional<QPointF> resolveShotPoint(QSizeF size, const RecordingFrame& frame,
                                        std::optional<double> x, std::optional<double> xm,
                                        std::optional<double> y, std::optional<double> ym) {
  if (xm && ym && std::isfinite(*xm) && std::isfinite(*ym)) {
    const SheetGeometry geometry = SheetGeometry::fromSize(size);
    if (geometry.isValid()) return geometry.toPixels(*xm, *ym);
  }
  if (!x || !y) return std::nullopt;
  // Both values must be at most 2 to count as fractions: (0.5, 300) is taken as pixels.
  if (*x <= kFractionLimit && *y <= kFractionLimit && size.width() > 0 && size.height() > 0) {
    return frame.point(*x, *y);
  }
  return resolveBoardOffset(size, *x, *y);
}

QPointF resolveBoardOffset(QSizeF size, double x, double y) {
  const double w = size.width();
  const double h = size.height();
  if (!(w > 0) || !(h > 0)) return {x, y};
  if (x <= kFractionLimit && y <= kFractionLimit) return {x * w, y * h};
  if (x > w || y > h) {
    const double fx = x > w ? x / (kLegacyPullIn * w) : 1.0;
    const double fy = y > h ? y / (kLegacyPullIn * h) : 1.0;
    // One factor for both axes keeps the direction from the top left corner. On a 100 × 200 board
    // (170, 40) gives fx = 170 / 85 = 2 and lands at (85, 20).
    const double f = std::max(fx, fy);
    if (f > 1) {
      x /= f;
      y /= f;
    }
  }
  return {std::clamp(x, 0.0, w), std::clamp(y, 0.0, h)};
}

}  // namespace brumora
