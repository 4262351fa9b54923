#pragma once

#include <chrono>

namespace brumora {

// The tactics stones: lit from above, the number over a shadow (shares of the radius or diameter).
struct TacticsStoneStyle {
  double lightAbove = 0.45;   // of the radius
  double lightRadius = 1.3;   // of the radius
  int highlightLighter = 125; // the upper part of the disc, in QColor::lighter terms
  double numberShadowDrop = 0.03;
};

// The guard placement's lettered stones, in stone radii.
struct MarkerStoneStyle {
  double shadeCenterAbove = 0.4;
  double shadeRadius = 1.8;
  double shadeOuterOpacity = 0.88;
  double rimWidth = 0.16;
  double letterSize = 1.1;
};

// Sizes, opacities and timings of the boards' look.
struct BoardStyle {
  // Sheet lines.
  double textureStep = 26;
  double textureWidth = 0.8;
  double sideLineWidth = 1.2;
  double centerLineWidth = 1.5;
  double backLineWidth = 2;
  double hogLineWidth = 4;
  double ringOutlineWidth = 1.5;
  double bandEdgeWidth = 1.5;
  // Frame.
  double frameCornerRadius = 20;
  double frameBorderWidth = 1;
  // Stones, in stone diameters unless said.
  double shadeCenterAbove = 0.4;  // of the radius
  double shadeRadius = 0.9;
  double shadeOuterOpacity = 0.92;
  double rimWidth = 0.08;
  double rimOpacity = 0.75;
  double numberSize = 0.55;
  double numberOpacity = 0.95;
  double edgeLightnessDrop = 0.28;
  double flatRimWidth = 1.5;  // px, the saved boards' small pictures
  TacticsStoneStyle tacticsStone;
  MarkerStoneStyle markerStone;
  // Edge glow.
  double glowStrip = 22;
  double glowOpacityLow = 0.1;
  double glowOpacityHigh = 0.6;
  std::chrono::milliseconds glowHalfPeriod{750};
  // Input: pointer travel, in pixels, before a press on a stone becomes a drag.
  double panSlop = 2;
};

inline const BoardStyle kBoardStyle{};

}  // namespace brumora
