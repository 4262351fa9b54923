#pragma once

#include "discipline/discipline.h"

#include <QPointF>
#include <QSizeF>

namespace brumora {

// What the review's board area works out from the size it is given, in its own pixels.
struct ReviewBoardGeometry {
  QSizeF size;
  double pxPerMeter = 0;     // the sheet's scale: min(0.92 W / 4.75, H / 9)
  double panelWidth = 0;     // the note panels: the margin beside the sheet less 16, 110 to 220
  double stoneDiameter = 0;  // at the sheet's scale on the board with pre-placed stones, else at
                             // the width's scale even when the height limits the sheet
  QPointF deliveryPoint;     // (W / 2, H − 2.2 d + 25 d), below the board

  [[nodiscard]] static ReviewBoardGeometry of(QSizeF size, const DisciplineLooks& looks);
};

}  // namespace brumora
