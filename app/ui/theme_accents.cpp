/*
 * Keeps fixed colours in function-local statics: each table is built on the first call to its
 * function and returned by const reference, so callers share one copy. The tournament cards choose
 * between two tables by brightness; the other two functions return the same colours in both.
 */
#include "ui/theme_accents.h"

namespace brumora {

namespace {
// Takes 0xRRGGBB and yields an opaque colour: fromRgb ignores the alpha byte, so a translucent
// colour has to be made another way.
QColor accentRgb(QRgb value) { return QColor::fromRgb(value); }
// Alpha runs from 0 to 255, so 178 is about 70 percent opaque and 28 about 11 percent.
QColor white(int alpha) { return QColor(255, 255, 255, alpha); }
}  // namespace

const AccentColors& accentColors() {
  // The initialisers must keep the order in which the struct declares its fields. A colour left
  // out would be a default QColor, which is invalid.
  static const AccentColors colors{
      .telegram = accentRgb(0x2AABEE),
      .vk = accentRgb(0x0077FF),
      .appleOnLight = accentRgb(0x1C1C1E),
      .appleOnDark = accentRgb(0xFFFFFF),
      .onAccent = QColor(Qt::white),
      .onBrightAccent = accentRgb(0x181C20),
      .onAccentDimmed = white(178),
      .shadow = QColor(Qt::black),
      .win = accentRgb(0x43A047),
      .winText = accentRgb(0x2E7D32),
      .loss = accentRgb(0xE1535E),
      .lossText = accentRgb(0xC62828),
      .trophy = accentRgb(0xFFB300),
      .banner = {accentRgb(0x0D2E6E), accentRgb(0x1565C0), accentRgb(0x1E88E5)},
      .slides = {accentRgb(0x43A047), accentRgb(0xF9A825), accentRgb(0x8E24AA), accentRgb(0x1E88E5)},
      .playerRows = {accentRgb(0x1976D2), accentRgb(0x388E3C), accentRgb(0xF57C00), accentRgb(0x7B1FA2),
                     accentRgb(0x00796B)},
  };
  return colors;
}

const TournamentCardColors& tournamentCardColorsFor(Brightness brightness) {
  static const TournamentCardColors light{.fill = accentRgb(0xE8F0FE), .border = accentRgb(0xBDD0F8)};
  static const TournamentCardColors dark{.fill = accentRgb(0x1A2340), .border = accentRgb(0x2D3F6E)};
  return brightness == Brightness::dark ? dark : light;
}

const TacticsInks& tacticsInks() {
  static const TacticsInks inks{
      .screenGround = QColor(Qt::black),
      .savedGround = accentRgb(0x0A131C),
      .cardGround = accentRgb(0x13202D),
      .text = QColor(Qt::white),
      .dimmedText = white(140),
      .emptyIcon = white(60),
      .emptyText = white(110),
      .loadingRing = accentRgb(0x4C9EFF),
      .barIcon = QColor(Qt::white),
      .barHover = white(28),
      .bandShade = QColor(0, 0, 0, 150),
      .toolbarGround = QColor(0, 0, 0, 190),
      .toolbarEdge = white(128),
      .toolbarHover = white(20),
      .dimmedIcon = white(178),
      .modeHighlight = accentRgb(0x81D4FA),
      .toolHighlight = QColor(Qt::white),
      .swatchRing = QColor(Qt::white),
      .divider = white(60),
  };
  return inks;
}

}  // namespace brumora
