#pragma once

#include <QColor>

namespace brumora {

// The sheet's own palette; it follows the application's light or dark theme.
struct BoardColors {
  QColor background;  // beside the sheet
  QColor sheet;
  QColor texture;
  QColor sideLines;
  QColor centerLine;  // also the tee cross
  QColor backLine;    // also the tee line
  QColor hogLine;
  QColor twelveFoot;
  QColor eightFoot;
  QColor fourFoot;
  QColor button;
  QColor ringOutline;

  [[nodiscard]] static BoardColors forTheme(bool dark);
};

}  // namespace brumora
