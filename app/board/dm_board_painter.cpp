/*
 * Draws the mixed-doubles sheet by passing one spec through the shared painter's steps, each
 * painting over the ones before.
 */
#include "board/dm_board_painter.h"

#include "sheet/sheet_geometry.h"

namespace brumora {

double DmBoardPainter::placementLineY(const SheetPaintSpec& spec) {
  const double houseFront = spec.teeY + sheet::kTwelveFootRadius * spec.pxPerMeter;
  // With the house front at 300 and hogY at 500, the line falls at 400.
  return (houseFront + spec.hogY) / 2;
}

void DmBoardPainter::paint(QPainter& p, QSizeF size) const {
  _steps.paintIce(p, size);
  _steps.paintHouse(p);
  _steps.paintRingOutlines(p, /*withButton=*/true);
  _steps.paintCenterLine(p, size);
  _steps.paintTeeCross(p);
  _steps.paintBackAndTeeLines(p);
  _steps.paintCrossLine(p, placementLineY(_steps.spec()));
  _steps.paintHogLine(p);
}

}  // namespace brumora
