#include "board/core/tactics_sheet.h"

#include <algorithm>

namespace brumora {

namespace {
constexpr double kNarrowWidth = 600.0;
constexpr double kSideMargins = 160.0;
constexpr double kNarrowShare = 0.88;
constexpr double kLengthM = 9.0;
constexpr double kHogFromBottomDiameters = 2.2;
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
  const double a =
      s.w > kNarrowWidth ? (s.w - kSideMargins) / kSheetWidthM : kNarrowShare * s.w / kSheetWidthM;
  const double b = (s.h - kTopBand) / kLengthM;
  s.m = std::min(a, b);
  s.left = (s.w - kSheetWidthM * s.m) / 2.0;
  s.right = s.left + kSheetWidthM * s.m;
  s.centerX = (s.left + s.right) / 2.0;
  const double diameter = kStoneDiameterM * s.m;
  s.r = diameter / 2.0;
  s.hogY = s.h - kHogFromBottomDiameters * diameter;
  s.teeY = s.hogY - kTeeToHogM * s.m;
  s.backY = s.teeY - kBackToTeeM * s.m;
  return s;
}

std::array<QPointF, 16> tacticsHomeSpots(const TacticsSheet& sheet) {
  const double r = sheet.r;
  const double low = kColumnEdgeGap + r;
  const double high = std::max(low, sheet.left - r - kColumnSheetGap);
  const double columnX = std::clamp(sheet.left / 2.0, low, high);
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
