/*
 * Works out where an end's two pre-placed stones stand by default, on the standard spots or on
 * those of a power play. buildDefaultStaticStones ties the rest together: it makes the board size
 * usable, finds the hammer side, then asks dmReviewPowerPlaySide whether the stored stones point
 * to the left or the right. That answer comes from comparing stored positions with candidate spots
 * in metres, so it does not depend on the size of the board on screen. No state is kept between
 * calls.
 */
#include "screens/review/core/dm_default_static_stones.h"

#include "models/game.h"
#include "models/shot_record.h"
#include "models/dm_power_play.h"
#include "models/stone_position.h"
#include "sheet/sheet_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brumora {

namespace {

// The metres pass through unchanged and only the fractions depend on `size`, so the same spot has
// equal metres on every board.
DmStaticStone at(const SheetGeometry& g, QSizeF size, const QString& team, double xm, double ym) {
  const QPointF p = g.toPixels(xm, ym);
  return {.team = team, .x = p.x() / size.width(), .y = p.y() / size.height(), .xm = xm, .ym = ym};
}

DmStaticStone onCentreLine(const SheetGeometry& g, QSizeF size, const QString& team, double ym) {
  return at(g, size, team, 0.0, ym);
}

// Whatever is not "red" is answered with "red", an unknown or empty team included.
QString otherSide(const QString& team) {
  return team == QLatin1String("red") ? QStringLiteral("yellow") : QStringLiteral("red");
}

// The finite check is there for infinity, which `> 0` alone would let through; NaN fails both.
double knownOr(std::optional<double> value, double fallback) {
  return value && std::isfinite(*value) && *value > 0 ? *value : fallback;
}

}  // namespace

std::vector<DmStaticStone> dmDefaultStaticStones(QSizeF size, const QString& hammerTeam,
                                                 DmGuardPlacement placement) {
  const SheetGeometry g = SheetGeometry::fromSize(size);
  return {onCentreLine(g, size, hammerTeam, kDmHouseStoneYm),
          onCentreLine(g, size, otherSide(hammerTeam), dmGuardYm(placement))};
}

std::vector<DmStaticStone> dmPowerPlayDefaultStaticStones(QSizeF size, const QString& hammerTeam,
                                                          DmGuardPlacement placement, DmPowerPlaySide side) {
  const SheetGeometry g = SheetGeometry::fromSize(size);
  // x is 0 on the centre line and negative to the left. The one sign moves both stones, so house
  // stone and guard go to the same side by different distances.
  const double sign = side == DmPowerPlaySide::left ? -1.0 : 1.0;
  const double offset = dmGuardPlacementInfo(placement).powerPlayOffsetMeters;
  return {at(g, size, hammerTeam, sign * sheet::kEightFootRadius, sheet::kStoneRadius),
          at(g, size, otherSide(hammerTeam), sign * offset, dmGuardYm(placement))};
}

std::optional<DmPowerPlaySide> dmReviewPowerPlaySide(const std::vector<ShotRecord>& shots,
                                                     const std::vector<StonePosition>& positions,
                                                     std::int64_t endNumber, const Game& game) {
  if (!dmPowerPlayEnds(shots).contains(endNumber)) return std::nullopt;
  // A stored position counts as a pre-placed stone when it belongs to this end, has no stone
  // number and has finite metres; the finite check dereferences both values, so it must follow the
  // tests for presence.
  const auto placed = [endNumber](const StonePosition& p) {
    return p.endNumber == endNumber && !p.stoneNumber && p.xm && p.ym && std::isfinite(*p.xm) &&
           std::isfinite(*p.ym);
  };
  // The lowest shot number with such stones marks the end's first snapshot; the positions need not
  // be sorted.
  std::optional<std::int64_t> first;
  for (const StonePosition& p : positions) {
    if (placed(p) && (!first || p.shotNumber < *first)) first = p.shotNumber;
  }
  if (!first) return std::nullopt;
  const QString hammer = dmReviewHammerTeam(shots, endNumber, game);
  const DmGuardPlacement placement = game.dmGuardPlacement();
  // A stone still where the call put it tells the side; one the first delivery moved does not.
  std::vector<StonePosition> snapshot;
  for (const StonePosition& p : positions) {
    if (placed(p) && p.shotNumber == *first) snapshot.push_back(p);
  }
  // Stones found on their spots settle the side before distances are summed, so a stone the
  // delivery pushed far away cannot tip the result.
  if (const std::optional<DmPowerPlaySide> side = dmPowerPlaySideOnItsSpots(snapshot, placement)) {
    return side;
  }
  // How far the stored stones lie from a set of spots, each from the nearest spot of its side.
  const auto distanceTo = [&](const std::vector<DmStaticStone>& spots) {
    double distance = 0;
    for (const StonePosition& p : positions) {
      if (!placed(p) || p.shotNumber != *first) continue;
      double own = std::numeric_limits<double>::infinity();
      for (const DmStaticStone& spot : spots) {
        if (spot.team == p.team) own = std::min(own, std::hypot(*p.xm - *spot.xm, *p.ym - *spot.ym));
      }
      // A stone whose team has no spot in the set leaves `own` at infinity. Adding it would make
      // every sum infinite, and then no side could ever come out nearer.
      if (std::isfinite(own)) distance += own;
    }
    return distance;
  };
  // Stones stored on the standard spots (older data, or an answer taken back) keep them.
  double best = distanceTo(dmDefaultStaticStones(kDmDefaultStonesBoard, hammer, placement));
  std::optional<DmPowerPlaySide> nearest;
  // `best` starts at the distance to the standard spots, and a side must be strictly nearer to
  // replace it. With 2.4 m for standard, 0.3 for left and 4.1 for right, left wins; on a tie the
  // earlier candidate stays, so equal distances to all three give none.
  for (const DmPowerPlaySide side : {DmPowerPlaySide::left, DmPowerPlaySide::right}) {
    const double distance =
        distanceTo(dmPowerPlayDefaultStaticStones(kDmDefaultStonesBoard, hammer, placement, side));
    if (distance < best) {
      best = distance;
      nearest = side;
    }
  }
  return nearest;
}

QString dmReviewHammerTeam(const std::vector<ShotRecord>& shots, std::int64_t endNumber,
                           const Game& game) {
  for (const ShotRecord& shot : shots) {
    // The side that threw first has no hammer.
    if (shot.endNumber == endNumber && shot.shotNumber == 1) return otherSide(shot.team);
  }
  return game.hammerTeamColor;
}

std::vector<DmStaticStone> buildDefaultStaticStones(const std::vector<ShotRecord>& shots,
                                                    std::int64_t endNumber, const Game& game,
                                                    std::optional<QSizeF> boardConstraints,
                                                    const std::vector<StonePosition>& positions) {
  // Width and height fall back separately: a board of 800 by 0 is treated as 800 by 600.
  const QSizeF size(
      knownOr(boardConstraints ? std::optional(boardConstraints->width()) : std::nullopt,
              kDmDefaultStonesBoard.width()),
      knownOr(boardConstraints ? std::optional(boardConstraints->height()) : std::nullopt,
              kDmDefaultStonesBoard.height()));
  const QString hammer = dmReviewHammerTeam(shots, endNumber, game);
  if (const auto side = dmReviewPowerPlaySide(shots, positions, endNumber, game)) {
    return dmPowerPlayDefaultStaticStones(size, hammer, game.dmGuardPlacement(), *side);
  }
  return dmDefaultStaticStones(size, hammer, game.dmGuardPlacement());
}

}  // namespace brumora
