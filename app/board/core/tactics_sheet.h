#pragma once

#include "sheet/sheet_geometry.h"

#include <QPointF>
#include <QSizeF>

#include <array>

namespace brumora {

// The tactics sheet laid out in a box of w × h logical pixels: 4.75 m wide, the house near the
// top, the hog line near the bottom, a 90 px band across the top. A box too small for the band
// and one stone gets a scale that is not positive and is not laid out.
struct TacticsSheet {
  static constexpr double kTopBand = 90.0;
  static constexpr double kButtonRadiusM = sheet::kFixedButtonRadius;

  double w = 0.0;
  double h = 0.0;
  double m = 0.0;  // pixels per metre
  double left = 0.0;
  double right = 0.0;
  double centerX = 0.0;
  double r = 0.0;  // stone radius in pixels
  double hogY = 0.0;
  double teeY = 0.0;
  double backY = 0.0;

  [[nodiscard]] static TacticsSheet of(QSizeF size);
  [[nodiscard]] bool laidOut() const { return m > 0.0; }

  // Sheet units: metres right of the centre line and below the tee line. The one transform
  // between them and the box's pixels, for stones and drawings alike (laid-out sheets only).
  [[nodiscard]] QPointF toMetres(QPointF px) const { return {(px.x() - centerX) / m, (px.y() - teeY) / m}; }
  [[nodiscard]] QPointF toPixels(QPointF metres) const { return {centerX + metres.x() * m, teeY + metres.y() * m}; }
};

// Where the sixteen stones wait: red 1 to 8 in the left margin, then yellow 1 to 8 mirrored in
// the right margin.
[[nodiscard]] std::array<QPointF, 16> tacticsHomeSpots(const TacticsSheet& sheet);

}  // namespace brumora
