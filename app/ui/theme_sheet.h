#pragma once

#include "ui/theme.h"

#include <QColor>

namespace brumora {

// The curling sheet's own palette beside the colour roles, in the theme's two brightnesses: every
// board (live, review, tactics, the guard placement) paints its ice, lines and house from it.
struct SheetColors {
  QColor background;  // beside the sheet
  QColor sheet;
  QColor topBand;   // a band across the top of the sheet, where a board keeps one
  QColor bandEdge;  // the band's lower edge
  QColor texture;
  QColor sideLines;
  QColor centerLine;  // also the tee cross
  QColor backLine;    // also the tee line and the placement line
  QColor hogLine;
  QColor twelveFoot;
  QColor eightFoot;
  QColor fourFoot;
  QColor button;
  QColor ringOutline;
};

[[nodiscard]] const SheetColors& sheetColorsFor(Brightness brightness);
[[nodiscard]] inline const SheetColors& sheetColorsFor(bool dark) {
  return sheetColorsFor(dark ? Brightness::dark : Brightness::light);
}
// The new-game sheet's small house showing the button size: its rings, the outline round each and
// the tee cross (`centerLine`); the ice and lines it does not show keep the sheet's colours.
[[nodiscard]] const SheetColors& buttonSizeColorsFor(Brightness brightness);

// The inks of the boards that do not come from a side's stone colour; one set for both
// brightnesses.
struct BoardInks {
  QColor redRim;        // the tactics stones' rims and numbers
  QColor yellowRim;
  QColor numberShadow;  // under a tactics stone's number
  QColor markerRim;     // the guard placement's lettered stones
  QColor markerLetter;
  QColor markerLetterShadow;
  QColor outGlow;       // the board's edge while a stone is pushed out (the bright red accent)
  QColor thumbnailStoneRim;  // the saved tactics' drawn thumbnails
  QColor hammerStar;         // the scoreboard's star beside the side with the hammer
  // What a side panel over the board may let through: the ice or the dark surround.
  QColor iceBelowPanel;
  QColor surroundBelowPanel;
  QColor panelShadow;  // at the panel style's opacity
};

[[nodiscard]] const BoardInks& boardInks();

// Fixed colours of the shot call.
struct ShotCallColors {
  QColor broomStick{0x7C, 0x4D, 0xFF};
  QColor broomHead{0xF2, 0xCB, 0x49};
  double haloOpacity = 0.25;
  QColor path{0x2D, 0x77, 0xB3};
  QColor deliveryLine{0x7E, 0x9B, 0xB7};
  double deliveryLineOpacity = 0.55;
  QColor liveTarget{0xE1, 0x53, 0x5E};
  QColor reviewTarget{0x00, 0xC3, 0xFF};
};

inline const ShotCallColors kShotCallColors{};

// The guard placement's marks over the sheet.
struct GuardMarkColors {
  QColor dashes;
  QColor endDots;
  QColor mark;
  QColor labels;
  QColor halo;
  QColor ring;
  QColor other;
  QColor otherDot;
};

[[nodiscard]] const GuardMarkColors& guardMarkColorsFor(Brightness brightness);

}  // namespace brumora
