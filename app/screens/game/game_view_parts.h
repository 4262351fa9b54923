#pragma once

#include <QFlags>

namespace brumora {

// The parts of the live screen's view, each updated on its own when what it shows changes.
enum class GameViewPart : unsigned {
  topBar = 1U << 0,
  infoBar = 1U << 1,
  board = 1U << 2,
  shotCall = 1U << 3,  // the shot call and the stone-shift arrows over the board
  notePanels = 1U << 4,
  openState = 1U << 5,  // the board, or the error in its place
  bottomBar = 1U << 6,
  scoreboard = 1U << 7,  // the scoreboard dialog, while open
};
Q_DECLARE_FLAGS(GameViewParts, GameViewPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(GameViewParts)

}  // namespace brumora
