/*
 * Reads the points stored with a shot and places them on the board through one recording frame.
 * The simple lookups go through point(), which turns a non-finite result into a missing one; the
 * resting point and the first contact build on them with a fixed order of fallbacks. A null record
 * is accepted throughout and gives the fallback or no point.
 */
#include "screens/review/core/review_shot_points.h"

#include "json/json.h"
#include "models/shot_record.h"
#include "board/core/shot_point_resolve.h"
#include "sheet/stone_shift.h"
#include "screens/review/core/review_documents.h"

#include <cmath>

namespace brumora {

bool isFinitePoint(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

std::optional<QPointF> ReviewShotPoints::point(std::optional<double> x, std::optional<double> xm,
                                               std::optional<double> y,
                                               std::optional<double> ym) const {
  const std::optional<QPointF> p = resolveShotPoint(_frame.size, _frame, x, xm, y, ym);
  if (p && !isFinitePoint(*p)) return std::nullopt;
  return p;
}

std::optional<QPointF> ReviewShotPoints::targetOf(const ShotRecord* record) const {
  if (record == nullptr) return std::nullopt;
  return point(record->targetX, record->targetXm, record->targetY, record->targetYm);
}

std::optional<QPointF> ReviewShotPoints::broomOf(const ShotRecord* record) const {
  if (record == nullptr) return std::nullopt;
  return point(record->broomX, record->broomXm, record->broomY, record->broomYm);
}

std::optional<QPointF> ReviewShotPoints::stoneEndOf(const ShotRecord* record) const {
  if (record == nullptr) return std::nullopt;
  return point(record->stoneEndX, record->stoneEndXm, record->stoneEndY, record->stoneEndYm);
}

std::optional<QPointF> ReviewShotPoints::throwerOutOf(const ShotRecord* record) const {
  if (record == nullptr) return std::nullopt;
  for (const ReviewStoneOut& out : readReviewStoneOuts(record->stoneOutsJson)) {
    // The element's stone number is deliberately not compared: the thrower's own number may be
    // unknown when it was dragged out.
    if (out.stored.team != record->team || out.stored.isStatic.value_or(false)) continue;
    // An element whose place is not finite is passed over, and the search goes on with the next
    // one.
    const QPointF p = _frame.point(out.stored.x, out.stored.y);
    if (isFinitePoint(p)) return p;
  }
  return std::nullopt;
}

std::optional<QPointF> ReviewShotPoints::restingPointOf(const ShotRecord* record,
                                                        std::optional<QPointF> fallback) const {
  if (record == nullptr) return fallback;
  // Being dragged out wins over a stored end point, so a record with both rests where the stone
  // left play.
  if (std::optional<QPointF> out = throwerOutOf(record)) return out;
  if (std::optional<QPointF> end = stoneEndOf(record)) return end;
  return fallback;
}

std::optional<QPointF> ReviewShotPoints::firstContactOf(const ShotRecord* record,
                                                        bool throwerFirst) const {
  if (record == nullptr) return std::nullopt;
  if (std::optional<QPointF> stored = point(record->firstContactX, record->firstContactXm,
                                            record->firstContactY, record->firstContactYm)) {
    return stored;
  }
  const std::vector<ReviewMovement> movements =
      readReviewMovements(record->contactShiftsJson, _frame);
  if (movements.empty()) return std::nullopt;
  // The first movement stays chosen when the shooting side has none, so throwerFirst is a
  // preference and not a filter.
  const ReviewMovement* chosen = &movements.front();
  if (throwerFirst) {
    for (const ReviewMovement& m : movements) {
      if (m.shift.team == record->team) {
        chosen = &m;
        break;
      }
    }
  }
  // Only the chosen movement is considered: if its start is missing or not finite, the result is
  // none, even if a later movement has a usable start.
  if (!chosen->hasFromPoint || !isFinitePoint(chosen->shift.from)) return std::nullopt;
  return chosen->shift.from;
}

StoneShift ReviewShotPoints::shiftOf(const json::Object& map) const {
  // The callback holds `this` and maps each stored coordinate pair to board pixels with the same
  // frame as the other points.
  return StoneShift::fromMap(map, [this](double x, double y) { return _frame.point(x, y); });
}

}  // namespace brumora
