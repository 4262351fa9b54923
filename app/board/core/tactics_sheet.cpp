/*
 * Fits the tactics sheet into a pixel box and finds the waiting places beside it. TacticsSheet::of
 * settles one scale first, then works upwards from the bottom edge to the hog, tee and back lines;
 * tacticsHomeSpots builds on that result.
 */
#include "board/core/tactics_sheet.h"

#include "sheet/sheet_geometry.h"

#include <algorithm>

namespace brumora {

namespace {
constexpr double kNarrowWidth = 600.0;
constexpr double kSideMargins = 160.0;
constexpr double kNarrowShare = 0.88;
// Home columns.
constexpr double kColumnEdgeGap = 12.0;
constexpr double kColumnSheetGap = 8.0;
constexpr double kSpacingDiameters = 1.15;
constexpr double kColumnsTop = 102.0;
constexpr double kColumnsReserve = 114.0;
}  // namespace

TacticsSheet TacticsSheet::of(QSizeF size) {
  TacticsSheet s;
  s.w = size.width();
  s.h = size.height();
  // A box 1000 wide gives the sheet 840 pixels, one 600 wide gives it 528.
  const double a =
      s.w > kNarrowWidth ? (s.w - kSideMargins) / sheet::kWidth : kNarrowShare * s.w / sheet::kWidth;
  const double b = (s.h - kTopBand) / sheet::kIceLengthShown;
  // The smaller scale fits both directions. A height of 90 or less makes b, and so the scale, zero
  // or negative.
  s.m = std::min(a, b);
  s.left = (s.w - sheet::kWidth * s.m) / 2.0;
  s.right = s.left + sheet::kWidth * s.m;
  s.centerX = (s.left + s.right) / 2.0;
  const double diameter = sheet::kStoneDiameter * s.m;
  s.r = diameter / 2.0;
  s.hogY = s.h - sheet::kHogToBottomInDiameters * diameter;
  s.teeY = s.hogY - sheet::kHogToTee * s.m;
  s.backY = s.teeY - sheet::kTeeToBackLine * s.m;
  return s;
}

std::array<QPointF, 16> tacticsHomeSpots(const TacticsSheet& sheet) {
  const double r = sheet.r;
  const double low = kColumnEdgeGap + r;
  // Keeps high from falling below low in a slim margin, which std::clamp requires.
  const double high = std::max(low, sheet.left - r - kColumnSheetGap);
  const double columnX = std::clamp(sheet.left / 2.0, low, high);
  // Eight stones have seven gaps. With r = 10 the spacing is 23, but a height of 204 allows only
  // (204 − 114 − 20) / 7 = 10.
  const double spacing = std::min(kSpacingDiameters * 2.0 * r, (sheet.h - kColumnsReserve - 2.0 * r) / 7.0);
  const double top = (sheet.h - kColumnsReserve - 7.0 * spacing) / 2.0 + kColumnsTop + r;
  std::array<QPointF, 16> spots;
  for (int i = 0; i < 8; ++i) {
    const double y = top + i * spacing;
    spots[i] = QPointF(columnX, y);
    spots[i + 8] = QPointF(sheet.w - columnX, y);
  }
  return spots;
}

}  // namespace brumora
