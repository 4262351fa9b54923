#include "screens/review/core/dm_default_static_stones.h"

#include "models/game.h"
#include "models/shot_record.h"
#include "sheet/sheet_geometry.h"

#include <cmath>

namespace brumora {

namespace {

DmStaticStone onCentreLine(const SheetGeometry& g, QSizeF size, const QString& team, double ym) {
  const QPointF p = g.toPixels(0, ym);
  return {.team = team, .x = p.x() / size.width(), .y = p.y() / size.height(), .xm = 0.0, .ym = ym};
}

QString otherSide(const QString& team) {
  return team == QLatin1String("red") ? QStringLiteral("yellow") : QStringLiteral("red");
}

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
                                                    std::optional<QSizeF> boardConstraints) {
  const QSizeF size(
      knownOr(boardConstraints ? std::optional(boardConstraints->width()) : std::nullopt,
              kDmDefaultStonesBoard.width()),
      knownOr(boardConstraints ? std::optional(boardConstraints->height()) : std::nullopt,
              kDmDefaultStonesBoard.height()));
  return dmDefaultStaticStones(size, dmReviewHammerTeam(shots, endNumber, game),
                               game.dmGuardPlacement());
}

}  // namespace brumora
