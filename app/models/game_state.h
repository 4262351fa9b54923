#pragma once

#include "models/game.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace brumora {

// What a game state is built from; anything not given takes the defaults of GameState.
struct GameStateArgs {
  std::optional<std::int64_t> currentEnd = {};
  std::optional<std::int64_t> currentShotNumber = {};
  std::optional<QString> currentTeam = {};
  std::optional<QString> startingTeamForEnd = {};
};

// The position reached in a running game; held by the live game screen and never stored.
struct GameState {
  using Args = GameStateArgs;

  // End 1, shot 1; the side opposite the game's hammer colour throws first ("yellow" when the
  // hammer is "red", "red" for any other hammer colour); the side to throw is the side that
  // throws first.
  explicit GameState(Game game, const Args& args = {});

  Game game;
  std::int64_t currentEnd;
  std::int64_t currentShotNumber;
  QString currentTeam;         // "red" or "yellow"
  QString startingTeamForEnd;  // "red" or "yellow"; the other side has the hammer

  // A state of the same game with the given values replacing this state's.
  [[nodiscard]] GameState copyWith(const Args& args) const;

  // "yellow" when red throws first in this end, else "red".
  [[nodiscard]] QString hammerTeam() const;
};

}  // namespace brumora
