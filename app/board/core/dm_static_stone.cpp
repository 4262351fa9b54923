#include "board/core/dm_static_stone.h"

#include "models/stone_position.h"
#include "sheet/sheet_geometry.h"

#include <cmath>

namespace brumora {
namespace {

constexpr double kTolerance = 0.0001;

bool close(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return !a && !b;
  return std::abs(*a - *b) < kTolerance;
}

QString otherSide(const QString& team) {
  return team == QLatin1String("red") ? QStringLiteral("yellow") : QStringLiteral("red");
}

DmStaticStone fraction(const QString& team, QPointF p, QSizeF size) {
  return {.team = team, .x = p.x() / size.width(), .y = p.y() / size.height()};
}

}  // namespace

double dmGuardYm(DmGuardPlacement placement) {
  const DmGuardPlacementInfo& info = dmGuardPlacementInfo(placement);
  const double r = sheet::kStoneRadius;
  return info.markMeters + sheet::kTwelveFootRadius + (info.above ? -r : r);
}

DmStaticStone DmStaticStone::fromPosition(const StonePosition& position) {
  return {.team = position.team, .x = position.x, .y = position.y, .xm = position.xm,
          .ym = position.ym};
}

bool DmStaticStone::operator==(const DmStaticStone& other) const {
  return team == other.team && std::abs(x - other.x) < kTolerance &&
         std::abs(y - other.y) < kTolerance && close(xm, other.xm) && close(ym, other.ym);
}

std::vector<DmStaticStone> buildStaticStones(QSizeF size, const QString& hammerTeam,
                                             DmGuardPlacement placement) {
  const SheetGeometry g = SheetGeometry::fromSize(size);
  // A board that is not laid out yet has no sheet to place on; without this the fractions would be
  // NaN, which never compares equal and would rebuild the board on every change.
  if (!g.isValid()) return {};
  const double s = g.pxPerMeter;
  // The house stone's back edge touches the back of the four-foot ring.
  const QPointF house(g.centerX, g.teeY - sheet::kFourFootRadius * s + g.stoneRadius());
  const QPointF guard(g.centerX, g.teeY + dmGuardYm(placement) * s);
  return {fraction(hammerTeam, house, size), fraction(otherSide(hammerTeam), guard, size)};
}

std::vector<DmStaticStone> buildPowerPlayStones(QSizeF size, const QString& hammerTeam,
                                                DmGuardPlacement placement, DmPowerPlaySide side) {
  const SheetGeometry g = SheetGeometry::fromSize(size);
  // A board that is not laid out yet has no sheet to place on; without this the fractions would be
  // NaN, which never compares equal and would rebuild the board on every change.
  if (!g.isValid()) return {};
  const double s = g.pxPerMeter;
  const double sign = side == DmPowerPlaySide::left ? -1.0 : 1.0;
  // The house stone stands on the edge of the eight-foot ring, its back edge on the tee line.
  const QPointF house(g.centerX + sign * sheet::kEightFootRadius * s, g.teeY + g.stoneRadius());
  const double offset = dmGuardPlacementInfo(placement).powerPlayOffsetMeters;
  const QPointF guard(g.centerX + sign * offset * s, g.teeY + dmGuardYm(placement) * s);
  return {fraction(hammerTeam, house, size), fraction(otherSide(hammerTeam), guard, size)};
}

std::optional<DmPowerPlaySide> dmPowerPlaySideOnItsSpots(const std::vector<StonePosition>& positions,
                                                         DmGuardPlacement placement) {
  // Far below any move a delivery or a drag makes, far above the rounding of a stored position.
  constexpr double kOnSpot = 0.03;
  const double guardOffset = dmGuardPlacementInfo(placement).powerPlayOffsetMeters;
  const double guardYm = dmGuardYm(placement);
  bool left = false;
  bool right = false;
  for (const StonePosition& p : positions) {
    if (p.stoneNumber || !p.xm || !p.ym || !std::isfinite(*p.xm) || !std::isfinite(*p.ym)) continue;
    const auto on = [&p](double xm, double ym) {
      return std::abs(*p.xm - xm) < kOnSpot && std::abs(*p.ym - ym) < kOnSpot;
    };
    for (const double sign : {-1.0, 1.0}) {
      if (on(sign * sheet::kEightFootRadius, sheet::kStoneRadius) || on(sign * guardOffset, guardYm)) {
        (sign < 0 ? left : right) = true;
      }
    }
  }
  if (left == right) return std::nullopt;
  return left ? DmPowerPlaySide::left : DmPowerPlaySide::right;
}

}  // namespace brumora
