/*
 * Fills in a delivery's shot points on a copy of its record, both as fractions of the board and as
 * metres on the sheet. withLiveShotPoints sets the fractions first and passes that copy to
 * withPointMeters, which adds the metres from the same pixel points. Both write through setPoint,
 * so a point that is absent or cannot be converted leaves the earlier values alone.
 */
#include "sheet/shot_point_meters.h"

#include "models/shot_record.h"
#include "sheet/sheet_geometry.h"
#include "sheet/stone_shift.h"

#include <cmath>

namespace brumora {

namespace {

// A side of zero or less skips the division and keeps the pixel value. On a board 400 wide, x =
// 100 becomes 0.25.
std::optional<QPointF> fractionOf(std::optional<QPointF> p, QSizeF size) {
  if (!p) return std::nullopt;
  return QPointF(size.width() > 0 ? p->x() / size.width() : p->x(),
                 size.height() > 0 ? p->y() / size.height() : p->y());
}

// Infinite and NaN coordinates are dropped before they reach the geometry.
std::optional<QPointF> metersOf(std::optional<QPointF> p, const SheetGeometry& g) {
  if (!p || !std::isfinite(p->x()) || !std::isfinite(p->y())) return std::nullopt;
  return g.tryToMeters(*p);
}

// Sets but never clears, as the record's copy does.
void setPoint(std::optional<double>& x, std::optional<double>& y, std::optional<QPointF> p) {
  if (!p) return;
  x = p->x();
  y = p->y();
}

}  // namespace

ShotRecord withLiveShotPoints(const ShotRecord& shot, QSizeF boardSize,
                              const LiveShotPoints& points) {
  // A delivery that moved other stones stores its first contact and no stone end.
  const std::optional<QPointF> stoneEnd = points.hadContact ? std::nullopt : points.stoneEnd;
  ShotRecord result = shot;
  setPoint(result.targetX, result.targetY, fractionOf(points.target, boardSize));
  setPoint(result.broomX, result.broomY, fractionOf(points.broom, boardSize));
  setPoint(result.firstContactX, result.firstContactY, fractionOf(points.firstContact, boardSize));
  setPoint(result.stoneEndX, result.stoneEndY, fractionOf(stoneEnd, boardSize));
  // The filtered stoneEnd goes on, not points.stoneEnd, so a delivery with contact sets no metres
  // for it either.
  return withPointMeters(result, boardSize, points.broom, points.firstContact, stoneEnd,
                         points.target);
}

ShotRecord withPointMeters(const ShotRecord& shot, QSizeF boardSize, std::optional<QPointF> broom,
                           std::optional<QPointF> firstContact, std::optional<QPointF> stoneEnd,
                           std::optional<QPointF> target) {
  const SheetGeometry g = SheetGeometry::fromSize(boardSize);
  ShotRecord result = shot;
  setPoint(result.targetXm, result.targetYm, metersOf(target, g));
  setPoint(result.broomXm, result.broomYm, metersOf(broom, g));
  setPoint(result.firstContactXm, result.firstContactYm, metersOf(firstContact, g));
  setPoint(result.stoneEndXm, result.stoneEndYm, metersOf(stoneEnd, g));
  return result;
}

// A StoneOut holds fractions, so they are scaled back to pixels: x = 0.5 on a board 400 wide gives
// 200.
QPointF liveStoneEnd(QSizeF boardSize, const StoneOut* stoneOut, QPointF fallback) {
  if (!stoneOut) return fallback;
  return {stoneOut->x * boardSize.width(), stoneOut->y * boardSize.height()};
}

}  // namespace brumora
