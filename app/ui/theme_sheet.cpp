/*
 * Supplies the colours of the curling sheet and of the marks drawn over it, as const references to
 * shared tables. The two sheet tables are the base: sheetColorsFor returns one of them as it
 * stands, while buttonSizeColorsFor returns a copy with the rings, button, outline and centre line
 * replaced. Board inks and guard marks are separate tables, built on first use.
 */
#include "ui/theme_sheet.h"

namespace brumora {

namespace {

// Ignores the top byte, so the result is opaque; translucent colours below go through withAlpha,
// fromRgba or the four-argument constructor.
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// Alpha is a fraction from 0 to 1 here, not the 0 to 255 of the QColor constructor. The colour is
// taken by value, so the caller's own stays unchanged.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

// Built during static initialisation, whose order between source files is not fixed, so a global
// elsewhere must not read the sheet colours in its own initialiser.
const SheetColors kLightSheet{.background = rgb(0xEAF3FA),
                              .sheet = rgb(0xF8FCFF),
                              .topBand = rgb(0xD8E8F4),
                              .bandEdge = rgb(0xAAC4D8),
                              .texture = rgb(0xE3F0F8),
                              .sideLines = rgb(0xD6E7F3),
                              .centerLine = rgb(0x4C88BA),
                              .backLine = rgb(0x68A6D8),
                              .hogLine = rgb(0xCC4E58),
                              .twelveFoot = rgb(0x1A68C8),
                              .eightFoot = rgb(0xFFFFFF),
                              .fourFoot = rgb(0xCC2A3A),
                              .button = rgb(0xFFFFFF),
                              .ringOutline = rgb(0x82AFD2)};

const SheetColors kDarkSheet{.background = rgb(0x060D14),
                             .sheet = rgb(0x0A1520),
                             .topBand = rgb(0x080F18),
                             .bandEdge = rgb(0x1A2E44),
                             .texture = rgb(0x0E1C2A),
                             .sideLines = rgb(0x162438),
                             .centerLine = rgb(0x2880C8),
                             .backLine = rgb(0x2068B8),
                             .hogLine = rgb(0xC03848),
                             .twelveFoot = rgb(0x1848A8),
                             .eightFoot = rgb(0x0A1E30),
                             .fourFoot = rgb(0xAA2838),
                             .button = rgb(0x0E2840),
                             .ringOutline = rgb(0x4090D0)};

// Works on a copy of the base table, so the shared one stays intact and every field not assigned
// here keeps the sheet's colour.
SheetColors buttonSizeColors(SheetColors colors, QRgb twelveFoot, QRgb eightFoot, QRgb fourFoot,
                             QRgb outline) {
  colors.twelveFoot = rgb(twelveFoot);
  colors.eightFoot = rgb(eightFoot);
  colors.fourFoot = rgb(fourFoot);
  // The button repeats the eight-foot colour, so in the light table the red four-foot ring
  // (0xE1535E) lies between two areas of 0xF4F6F9.
  colors.button = rgb(eightFoot);
  colors.ringOutline = rgb(outline);
  // The cross shares the outline's colour at 70 percent, so the rings under it show through.
  colors.centerLine = withAlpha(rgb(outline), 0.7);
  return colors;
}

}  // namespace

const SheetColors& sheetColorsFor(Brightness brightness) {
  return brightness == Brightness::dark ? kDarkSheet : kLightSheet;
}

const SheetColors& buttonSizeColorsFor(Brightness brightness) {
  // Both variants are derived once, on the first call, whichever brightness is asked for.
  static const SheetColors light = buttonSizeColors(kLightSheet, 0x2D77B3, 0xF4F6F9, 0xE1535E, 0xCBD5E1);
  static const SheetColors dark = buttonSizeColors(kDarkSheet, 0x1E3A5F, 0x1E2638, 0x8B2020, 0x4A5568);
  return brightness == Brightness::dark ? dark : light;
}

const BoardInks& boardInks() {
  // fromRgba reads alpha from the top byte: 0x40000000 is black at 64 of 255, about a quarter
  // opaque, which rgb() would turn into solid black.
  static const BoardInks inks{.redRim = rgb(0x8F202B),
                              .yellowRim = rgb(0x9E7800),
                              .numberShadow = QColor::fromRgba(0x40000000),
                              .markerRim = QColor(255, 255, 255, 204),
                              .markerLetter = QColor(Qt::white),
                              .markerLetterShadow = QColor(0, 0, 0, 50),
                              .outGlow = rgb(0xFF5252),
                              .thumbnailStoneRim = QColor(0, 0, 0, 77),
                              .hammerStar = QColor::fromRgba(0xFFE5A000),
                              .iceBelowPanel = QColor(Qt::white),
                              .surroundBelowPanel = QColor(Qt::black),
                              .panelShadow = QColor(Qt::black)};
  return inks;
}

const GuardMarkColors& guardMarkColorsFor(Brightness brightness) {
  static const GuardMarkColors light{.dashes = withAlpha(rgb(0x90CAF9), 0.6),
                                     .endDots = rgb(0x0288D1),
                                     .mark = rgb(0x0288D1),
                                     .labels = rgb(0x455A64),
                                     .halo = rgb(0x1565C0),
                                     .ring = rgb(0x2196F3),
                                     .other = withAlpha(QColor(Qt::black), 0.38),
                                     .otherDot = withAlpha(QColor(Qt::black), 0.45)};
  static const GuardMarkColors dark{.dashes = withAlpha(rgb(0x64B5F6), 0.6),
                                    .endDots = rgb(0x4FC3F7),
                                    .mark = rgb(0x00E5FF),
                                    .labels = rgb(0xB0BEC5),
                                    .halo = rgb(0x00E5FF),
                                    .ring = rgb(0x18FFFF),
                                    .other = withAlpha(QColor(Qt::white), 0.38),
                                    .otherDot = withAlpha(QColor(Qt::white), 0.54)};
  return brightness == Brightness::dark ? dark : light;
}

}  // namespace brumora
