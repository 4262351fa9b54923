#pragma once

#include "board/board_painter.h"

namespace brumora {

// The mixed-doubles sheet: the house first, then every line over it, with the placement line
// midway between the front of the house and the hog line.
class DmBoardPainter {
 public:
  explicit DmBoardPainter(const SheetPaintSpec& spec) : _steps(spec) {}

  void paint(QPainter& p, QSizeF size) const;
  [[nodiscard]] static double placementLineY(const SheetPaintSpec& spec);

 private:
  BoardPainter _steps;
};

}  // namespace brumora
