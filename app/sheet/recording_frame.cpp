/*
 * Shows stones recorded as fractions of one board at the matching place on a board of another
 * shape. recordingAspectOf derives the old board's aspect from stones that have both fractions and
 * metres, and forShot keeps it beside the shown size. point and isOffRecordingScreen then convert
 * through metres in opposite directions; without an aspect both treat the shown board as the
 * recording board.
 */
#include "sheet/recording_frame.h"

#include "models/stone_position.h"
#include "sheet/sheet_geometry.h"

#include <cmath>

namespace brumora {

namespace {

constexpr double kEpsilon = 0.000000001;
// Metres from the tee to the board's bottom edge: tee to hog line plus 2.2 stone diameters.
constexpr double kTeeToBottomEdge = 7.045057519138367;
constexpr double kMinDistanceToBottom = 0.05;
// Below this the scale was limited by the board's width (s / H < 1 / 9).
constexpr double kWidthLimitedRatio = 0.111111;
constexpr double kMinAspect = 0.3;
constexpr double kMaxAspect = 2.4;
constexpr double kMinOffCentre = 0.05;
constexpr double kMinFractionOffCentre = 0.000001;

bool inAspectRange(double a) { return a >= kMinAspect && a <= kMaxAspect; }

}  // namespace

RecordingFrame RecordingFrame::forShot(QSizeF size, const std::vector<StonePosition>& positions,
                                       const std::vector<StonePosition>& previousPositions) {
  std::optional<double> aspect = recordingAspectOf(positions);
  if (!aspect) aspect = recordingAspectOf(previousPositions);
  return {size, aspect};
}

QPointF RecordingFrame::point(double x, double y) const {
  if (recordingAspect && std::isfinite(x) && std::isfinite(y)) {
    const double a = *recordingAspect;
    // Only the shape of the recording board matters, so it is taken as `a` wide and 1 high.
    const std::optional<QPointF> meters =
        SheetGeometry::fromSize(QSizeF(a, 1.0)).tryToMeters(QPointF(x * a, y));
    const SheetGeometry shown = SheetGeometry::fromSize(size);
    if (meters && shown.isValid()) return shown.toPixels(*meters);
  }
  return {x * size.width(), y * size.height()};
}

bool RecordingFrame::isOffRecordingScreen(QPointF p) const {
  if (recordingAspect) {
    const double a = *recordingAspect;
    if (const std::optional<QPointF> meters = SheetGeometry::fromSize(size).tryToMeters(p)) {
      const QPointF r = SheetGeometry::fromSize(QSizeF(a, 1.0)).toPixels(*meters);
      // Here r is in recording board heights; the tolerance keeps rounding from putting edge
      // points outside.
      return r.x() < -kEpsilon || r.x() > a + kEpsilon || r.y() < -kEpsilon || r.y() > 1 + kEpsilon;
    }
  }
  return p.x() < -kEpsilon || p.x() > size.width() + kEpsilon || p.y() < -kEpsilon ||
         p.y() > size.height() + kEpsilon;
}

std::optional<double> recordingAspectOf(const std::vector<StonePosition>& positions) {
  std::optional<double> best;
  double bestAbsXm = 0;
  for (const StonePosition& p : positions) {
    // Pre-placed stones carry no number and never count.
    if (!p.stoneNumber || !hasMeters(p) || !std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const double xm = *p.xm;
    const double d = kTeeToBottomEdge - *p.ym;
    // Near the bottom edge d approaches 0, and a small rounding error in p.y would swing the
    // ratio.
    if (d == 0 || std::abs(d) < kMinDistanceToBottom) continue;
    const double r = (1 - p.y) / d;  // pixels a metre over the board height
    if (!(r > 0)) continue;
    if (r < kWidthLimitedRatio) {
      // The width-limited scale is 0.92 * aspect / 4.75, so r = 0.1 gives about 0.516. The first
      // such stone decides, even when its aspect is out of range.
      const double aspect = r * sheet::kWidth / sheet::kWidthShare;
      if (inAspectRange(aspect)) return aspect;
      return std::nullopt;
    }
    // Height-limited: only a stone off the centre line tells the width.
    if (std::abs(xm) > bestAbsXm && std::abs(p.x - 0.5) > kMinFractionOffCentre) {
      // The scale is 1/9 here: xm = 0.9 at p.x = 0.625 gives 0.1 / 0.125 = 0.8. The stone farthest
      // from the centre line wins, as rounding in p.x matters least there.
      best = xm * (1.0 / 9.0) / (p.x - 0.5);
      bestAbsXm = std::abs(xm);
    }
  }
  if (best && bestAbsXm >= kMinOffCentre && inAspectRange(*best)) return best;
  return std::nullopt;
}

}  // namespace brumora
