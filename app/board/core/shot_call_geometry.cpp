/*
 * Works out the strokes and shapes of the shot-call overlay from the call's points and the board
 * size. ShotCallGeometry::of takes the size factor first, clamps the points into the board, then
 * builds the dashes, the path with its arrow head, the broom and the target, each only if its
 * inputs allow it. No state is kept between calls; the sizes come from the constant style.
 */
#include "board/core/shot_call_geometry.h"

#include "sheet/sheet_geometry.h"
#include "sheet/trajectory_math.h"

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

constexpr double kDeliveryStonesBelow = 25.0;

QPointF clampInto(QPointF p, QSizeF size) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  return {std::clamp(p.x(), 0.0, std::max(0.0, size.width())),
          std::clamp(p.y(), 0.0, std::max(0.0, size.height()))};
}

std::optional<QPointF> clampInto(const std::optional<QPointF>& p, QSizeF size) {
  if (!p) return std::nullopt;
  return clampInto(*p, size);
}

QRectF centred(QPointF c, double w, double h) { return {c.x() - w / 2, c.y() - h / 2, w, h}; }

}  // namespace

double shotCallSizeFactor(double pxPerMeter) {
  const ShotCallStyle& st = kShotCallStyle;
  const double k = pxPerMeter / st.referencePxPerMeter;
  // NaN would pass through the clamp and spoil the sizes scaled by it.
  if (std::isnan(k)) return st.minFactor;
  return std::clamp(k, st.minFactor, st.maxFactor);
}

std::vector<QLineF> deliveryDashes(QPointF from, QPointF to) {
  const ShotCallStyle& st = kShotCallStyle;
  std::vector<QLineF> dashes;
  const QLineF line(from, to);
  const double length = line.length();
  // Written as a negation so that a NaN length is refused too; it also keeps a length of 0 from
  // the division below.
  if (!(length >= st.minLineLength)) return dashes;
  const QPointF u = (to - from) / length;
  for (double at = 0; at < length; at += st.dash + st.dashGap) {
    const double end = std::min(at + st.dash, length);
    // A length of 14 gives dashes from 0 to 6 and 11 to 14; the cut one ends on `to` itself, free
    // of rounding.
    dashes.emplace_back(from + u * at, end < length ? from + u * end : to);
  }
  return dashes;
}

std::optional<std::pair<QLineF, QLineF>> shotCallArrowHead(QPointF from, QPointF tip, double k) {
  const ShotCallStyle& st = kShotCallStyle;
  const double length = QLineF(from, tip).length();
  if (!(length >= st.minLineLength)) return std::nullopt;
  const QPointF u = (tip - from) / length;
  const QPointF n(-u.y(), u.x());
  // From (0, 0) to a tip at (10, 0) with k = 1, the strokes start at (2, 4) and (2, -4).
  const QPointF back = tip - st.arrowLength * k * u;
  return std::pair{QLineF(back + st.arrowHalfWidth * k * n, tip),
                   QLineF(back - st.arrowHalfWidth * k * n, tip)};
}

ShotCallGeometry ShotCallGeometry::of(const ShotCallPoints& in, QSizeF size) {
  const ShotCallStyle& st = kShotCallStyle;
  ShotCallGeometry g;
  g.k = shotCallSizeFactor(in.pxPerMeter);
  const double k = g.k;
  g.clip = QRectF(QPointF(0, 0), size);
  g.deliveryLineWidth = st.deliveryLineWidth * k;
  g.pathWidth = st.pathWidth * k;
  g.arrowWidth = st.arrowWidth * k;
  // Nothing to clip to: nothing is drawn (the path would divide by the height).
  if (!(size.width() > 0) || !(size.height() > 0)) return g;

  const std::optional<QPointF> broom = clampInto(in.broom, size);
  const std::optional<QPointF> target = clampInto(in.target, size);
  const std::optional<QPointF> contact = clampInto(in.contactPoint, size);
  const std::optional<QPointF> rest = clampInto(in.restPoint, size);
  // After the contact and rest points the path falls back to the target, then to the broom.
  const std::optional<QPointF> end = contact ? contact : rest ? rest : target ? target : broom;

  // Qualified because the member `deliveryDashes` hides the function of that name here.
  if (in.showDeliveryLine && broom) g.deliveryDashes = brumora::deliveryDashes(in.deliveryPoint, *broom);

  if (in.showTrajectory && end) {
    const QPointF start =
        TrajectoryMath::calculateTrajectoryStart(broom, *end, target, size.height());
    const QList<QPointF> points =
        TrajectoryMath::buildPoints(*end, start, contact.has_value() || rest.has_value());
    // The head follows the last segment; if that is under 1 pixel, the path stays and the head is
    // left out.
    if (points.size() >= 2) {
      g.path = points;
      g.arrowHead = shotCallArrowHead(points[points.size() - 2], points.back(), k);
    }
  }

  if (broom) {
    const QPointF b = *broom;
    // At k = 1 the head reaches from 1 pixel above the broom point to 17 below it, so it covers
    // the stick's lower end.
    const QPointF headCentre(b.x(), b.y() + st.headBelow * k);
    g.broom = BroomShape{.stick = QLineF(b.x(), b.y() - st.stickLength * k, b.x(), b.y()),
                         .stickWidth = st.stickWidth * k,
                         .head = centred(headCentre, st.headWidth * k, st.headHeight * k),
                         .headRadius = st.headRadius * k,
                         .halo = centred(headCentre, st.haloWidth * k, st.haloHeight * k),
                         .haloRadius = st.haloRadius * k};
  }

  if (in.showTarget && target) {
    g.target = TargetShape{.center = *target,
                           .ringRadius = st.targetRingRadius * k,
                           .ringWidth = st.targetRingWidth * k,
                           .dotRadius = st.targetDotRadius * k};
  }
  return g;
}

double shotCallPxPerMeter(QSizeF size) { return SheetGeometry::fromSize(size).pxPerMeter; }

QPointF shotCallDeliveryPoint(QSizeF size, std::optional<double> deliveryY) {
  if (deliveryY) return {size.width() / 2, *deliveryY};
  const double d = sheet::kWidthShare * size.width() / sheet::kWidth * sheet::kStoneDiameter;
  // With d = 10 and the header's 2.2, y lies 250 - 22 = 228 pixels below the bottom edge.
  return {size.width() / 2,
          size.height() - sheet::kHogToBottomInDiameters * d + kDeliveryStonesBelow * d};
}

}  // namespace brumora
