/*
 * Maps between sheet metres and board pixels and places the waiting stones.
 * SheetGeometry::fromSize derives one scale and the main lines from the board size, and the
 * conversions, bank spots and stone placement build on them. An unusable size still yields a
 * geometry, so callers test isValid or use tryToMeters before relying on the numbers.
 */
#include "sheet/sheet_geometry.h"

#include "models/stone_position.h"

#include <cmath>

namespace brumora {

namespace {

bool isFinite(std::optional<double> v) { return v && std::isfinite(*v); }

// Bank rows below the hog line and the spacing of stones, in stone radii.
constexpr double kFirstRowBelowHog = 0.35 + 0.75;
constexpr double kRowStep = 2.1;
constexpr double kSpotStep = 2.05;
constexpr double kInsideSideLine = 1.15;

}  // namespace

// The second row takes the rest: 4 + 4 stones in classic, 3 + 2 otherwise.
int firstRowCount(BankLayout layout) { return layout == BankLayout::classic ? 4 : 3; }

int stonesPerTeam(BankLayout layout) { return layout == BankLayout::classic ? 8 : 5; }

QDate currentGeometrySince(BankLayout layout) {
  return layout == BankLayout::classic ? QDate(2026, 8, 28) : QDate(2026, 10, 27);
}

QString toString(BankLayout layout) {
  return layout == BankLayout::classic ? QStringLiteral("BankLayout.classic")
                                       : QStringLiteral("BankLayout.doubleMixed");
}

SheetGeometry SheetGeometry::fromSize(QSizeF size) {
  const double w = size.width();
  const double h = size.height();
  // The smaller scale wins so that both directions fit. On an 800 x 900 board the width allows
  // about 154.9 and the height 100, so pxPerMeter is 100, hogY about 836 and teeY about 195.5.
  const double byWidth = sheet::kWidthShare * w / sheet::kWidth;
  const double byHeight = h / sheet::kIceLengthShown;
  SheetGeometry g;
  // NaN is tested explicitly because std::min(byWidth, NaN) would return byWidth and hide a bad
  // height.
  g.pxPerMeter = (std::isnan(byWidth) || std::isnan(byHeight)) ? std::nan("")
                                                               : std::min(byWidth, byHeight);
  g.centerX = w / 2.0;
  g.stoneDiameter = sheet::kStoneDiameter * g.pxPerMeter;
  g.hogY = h - sheet::kHogToBottomInDiameters * g.stoneDiameter;
  g.teeY = g.hogY - sheet::kHogToTee * g.pxPerMeter;
  return g;
}

bool SheetGeometry::isValid() const {
  // A scale of 0, from an empty board, must fail here because toMeters divides by it.
  return std::isfinite(pxPerMeter) && pxPerMeter > 0 && std::isfinite(centerX) &&
         std::isfinite(teeY);
}

QPointF SheetGeometry::toMeters(QPointF point) const {
  return {(point.x() - centerX) / pxPerMeter, (point.y() - teeY) / pxPerMeter};
}

std::optional<QPointF> SheetGeometry::tryToMeters(QPointF point) const {
  if (!isValid()) return std::nullopt;
  return toMeters(point);
}

QPointF SheetGeometry::toPixels(double xm, double ym) const {
  return {centerX + xm * pxPerMeter, teeY + ym * pxPerMeter};
}

std::optional<QPointF> SheetGeometry::bankSpot(BankLayout layout, const QString& team,
                                               int number) const {
  const bool red = team == QLatin1String("red");
  if (!red && team != QLatin1String("yellow")) return std::nullopt;
  if (number < 1 || number > stonesPerTeam(layout)) return std::nullopt;
  const double r = stoneRadius();
  const int rowCount = firstRowCount(layout);
  const bool firstRow = number <= rowCount;
  // Position within the row, from 0: classic stone 6 gives 6 - 4 - 1 = 1, the second spot of the
  // second row.
  const int k = firstRow ? number - 1 : number - rowCount - 1;
  // Row centres lie 1.1 and 3.2 radii below the hog line; the board ends at 4.4 radii, so the
  // second row still fits.
  const double y = hogY + kFirstRowBelowHog * r + (firstRow ? 0.0 : kRowStep * r);
  // Same expression as (W - sheet width) / 2 with W = 2 * centerX.
  const double left = (2.0 * centerX - sheetWidth()) / 2.0;
  const double right = left + sheetWidth();
  // Both sides number from left to right. Yellow's block is shifted so that the last stone of its
  // full first row sits 1.15 radii inside the right side line; a shorter second row starts under
  // stone 1.
  const double blockStart = red ? left + kInsideSideLine * r
                                : right - kInsideSideLine * r - (rowCount - 1) * kSpotStep * r;
  return QPointF(blockStart + k * kSpotStep * r, y);
}

std::map<std::pair<QString, int>, QPointF> SheetGeometry::bankSpots(BankLayout layout) const {
  std::map<std::pair<QString, int>, QPointF> spots;
  for (const QString& team : {QStringLiteral("red"), QStringLiteral("yellow")}) {
    for (int n = 1; n <= stonesPerTeam(layout); ++n) {
      // The dereference relies on both loops staying within the sides and numbers that bankSpot
      // accepts.
      spots.emplace(std::pair(team, n), *bankSpot(layout, team, n));
    }
  }
  return spots;
}

QPointF sheetPointOn(QSizeF size, std::optional<double> xm, std::optional<double> ym, double x,
                     double y) {
  if (isFinite(xm) && isFinite(ym)) {
    const SheetGeometry g = SheetGeometry::fromSize(size);
    if (g.isValid()) return g.toPixels(*xm, *ym);
  }
  return {x * size.width(), y * size.height()};
}

bool hasMeters(const StonePosition& position) {
  return isFinite(position.xm) && isFinite(position.ym);
}

std::optional<QPointF> metersOn(const StonePosition& position, QSizeF size) {
  if (!hasMeters(position)) return std::nullopt;
  const SheetGeometry g = SheetGeometry::fromSize(size);
  if (!g.isValid()) return std::nullopt;
  // The result is in board pixels, worked out from the stored metres. Unlike pixelsOn, this gives
  // none instead of falling back to the fractions.
  return g.toPixels(*position.xm, *position.ym);
}

QPointF pixelsOn(const StonePosition& position, QSizeF size) {
  return sheetPointOn(size, position.xm, position.ym, position.x, position.y);
}

}  // namespace brumora
