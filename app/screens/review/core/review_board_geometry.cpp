/*
 * Turns the size of the review's board area into the pixel measures drawn from it. The order of
 * the steps matters: panel width and stone diameter need the scale, and the delivery point needs
 * the stone diameter.
 */
#include "screens/review/core/review_board_geometry.h"

#include "board/core/shot_call_geometry.h"
#include "board/core/tablet_panel_metrics.h"
#include "sheet/sheet_geometry.h"

namespace brumora {

namespace {

// Stone diameters between the hog line and the point the delivery line starts from.
constexpr double kDeliveryBelowHog = 25;

}  // namespace

ReviewBoardGeometry ReviewBoardGeometry::of(QSizeF size, const DisciplineLooks& looks) {
  ReviewBoardGeometry g;
  g.size = size;
  g.pxPerMeter = shotCallPxPerMeter(size);
  g.panelWidth = tabletCoachPanelWidth(size.width(), g.pxPerMeter);
  const double widthScale = sheet::kWidthShare * size.width() / sheet::kWidth;
  g.stoneDiameter = sheet::kStoneDiameter * (looks.prePlacedStones ? g.pxPerMeter : widthScale);
  // y grows downwards: a 20 px stone on a 600 px high board gives 600 − 44 + 500 = 1056.
  g.deliveryPoint = QPointF(size.width() / 2,
                            size.height() - sheet::kHogToBottomInDiameters * g.stoneDiameter +
                                kDeliveryBelowHog * g.stoneDiameter);
  return g;
}

}  // namespace brumora
