#pragma once

#include "ui/theme.h"

#include <QColor>

#include <array>

namespace brumora {

// Colours of our own beside the Material roles: the marks of other brands, the fixed accents of
// single screens, and what is drawn over a coloured fill. One set for both brightnesses unless a
// field says otherwise.
struct AccentColors {
  // Marks of the sign-in providers and account kinds.
  QColor telegram;
  QColor vk;
  QColor appleOnLight;
  QColor appleOnDark;
  // Text, checks and rings over a coloured fill (a brand mark, a stone swatch, the chosen tile).
  QColor onAccent;
  QColor onBrightAccent;  // text over a bright fill that white does not read on (a yellow stone)
  QColor onAccentDimmed;  // a stone glyph over the home banner
  QColor shadow;          // a floating card's drop shadow, at the alpha the card gives it
  // Results.
  QColor win;       // a won record's tint, a slide's accent
  QColor winText;   // a won game's score, the synced tick
  QColor loss;      // a lost record's tint
  QColor lossText;  // a lost game's score
  QColor trophy;    // the tournaments' section mark
  // The home banner's gradient, dark to light.
  std::array<QColor, 3> banner;
  // The onboarding slides' accents after the first (which takes the primary role).
  std::array<QColor, 4> slides;
  // A player's row by position: blue, green, orange, purple, teal (shade 700 of the standard
  // Material palette).
  std::array<QColor, 5> playerRows;
};

[[nodiscard]] const AccentColors& accentColors();

// The home screen's tournament cards, in the theme's two brightnesses.
struct TournamentCardColors {
  QColor fill;
  QColor border;
};

[[nodiscard]] const TournamentCardColors& tournamentCardColorsFor(Brightness brightness);

// The tactics screen and the saved situations keep a dark look in both brightnesses (the sheet
// is dark); the administrator's tactic viewer shows the same board.
struct TacticsInks {
  QColor screenGround;  // behind the board
  QColor savedGround;   // the saved situations' screen
  QColor cardGround;
  QColor text;
  QColor dimmedText;
  QColor emptyIcon;
  QColor emptyText;
  QColor loadingRing;
  QColor barIcon;  // the top bar's icons and title
  QColor barHover;
  QColor bandShade;  // the top band's shade at its top edge
  QColor toolbarGround;
  QColor toolbarEdge;  // stands out 4.5:1 from the dark theme's sheet around the strip
  QColor toolbarHover;
  QColor dimmedIcon;
  QColor modeHighlight;
  QColor toolHighlight;
  QColor swatchRing;
  QColor divider;
};

[[nodiscard]] const TacticsInks& tacticsInks();

}  // namespace brumora
