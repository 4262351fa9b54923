#include "ui/theme_accents.h"

namespace brumora {

namespace {
QColor rgb(QRgb value) { return QColor::fromRgb(value); }
QColor white(int alpha) { return QColor(255, 255, 255, alpha); }
}  // namespace

const AccentColors& accentColors() {
  static const AccentColors colors{
      .telegram = rgb(0x2AABEE),
      .vk = rgb(0x0077FF),
      .appleOnLight = rgb(0x1C1C1E),
      .appleOnDark = rgb(0xFFFFFF),
      .onAccent = QColor(Qt::white),
      .onBrightAccent = rgb(0x181C20),
      .onAccentDimmed = white(178),
      .shadow = QColor(Qt::black),
      .win = rgb(0x43A047),
      .winText = rgb(0x2E7D32),
      .loss = rgb(0xE1535E),
      .lossText = rgb(0xC62828),
      .trophy = rgb(0xFFB300),
      .banner = {rgb(0x0D2E6E), rgb(0x1565C0), rgb(0x1E88E5)},
      .slides = {rgb(0x43A047), rgb(0xF9A825), rgb(0x8E24AA), rgb(0x1E88E5)},
      .playerRows = {rgb(0x1976D2), rgb(0x388E3C), rgb(0xF57C00), rgb(0x7B1FA2), rgb(0x00796B)},
  };
  return colors;
}

const TournamentCardColors& tournamentCardColorsFor(Brightness brightness) {
  static const TournamentCardColors light{.fill = rgb(0xE8F0FE), .border = rgb(0xBDD0F8)};
  static const TournamentCardColors dark{.fill = rgb(0x1A2340), .border = rgb(0x2D3F6E)};
  return brightness == Brightness::dark ? dark : light;
}

const TacticsInks& tacticsInks() {
  static const TacticsInks inks{
      .screenGround = QColor(Qt::black),
      .savedGround = rgb(0x0A131C),
      .cardGround = rgb(0x13202D),
      .text = QColor(Qt::white),
      .dimmedText = white(140),
      .emptyIcon = white(60),
      .emptyText = white(110),
      .loadingRing = rgb(0x4C9EFF),
      .barIcon = QColor(Qt::white),
      .barHover = white(28),
      .bandShade = QColor(0, 0, 0, 150),
      .toolbarGround = QColor(0, 0, 0, 190),
      .toolbarEdge = white(128),
      .toolbarHover = white(20),
      .dimmedIcon = white(178),
      .modeHighlight = rgb(0x81D4FA),
      .toolHighlight = QColor(Qt::white),
      .swatchRing = QColor(Qt::white),
      .divider = white(60),
  };
  return inks;
}

}  // namespace brumora
