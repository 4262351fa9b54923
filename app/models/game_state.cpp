/*
 * Builds the position in a running game from optional values and the game's hammer colour, and
 * derives changed copies through the same constructor.
 */
#include "models/game_state.h"

namespace brumora {

namespace {

QString firstThrowerOf(const Game& game) {
  return game.hammerTeamColor == u"red" ? QStringLiteral("yellow") : QStringLiteral("red");
}

}  // namespace

// Members are initialised in declaration order, so `game` is already filled when firstThrowerOf
// reads it; `g` has been moved from by then.
GameState::GameState(Game g, const Args& args)
    : game(std::move(g)),
      currentEnd(args.currentEnd.value_or(1)),
      currentShotNumber(args.currentShotNumber.value_or(1)),
      startingTeamForEnd(args.startingTeamForEnd ? *args.startingTeamForEnd
                                                 : firstThrowerOf(game)) {
  // Set in the body because currentTeam is declared before startingTeamForEnd, which it falls back
  // on.
  currentTeam = args.currentTeam ? *args.currentTeam : startingTeamForEnd;
}

GameState GameState::copyWith(const Args& args) const {
  // All four values are passed, so no constructor default applies; changing startingTeamForEnd
  // alone leaves currentTeam as it was.
  return GameState(game,
                   {
                       .currentEnd = args.currentEnd.value_or(currentEnd),
                       .currentShotNumber = args.currentShotNumber.value_or(currentShotNumber),
                       .currentTeam = args.currentTeam.value_or(currentTeam),
                       .startingTeamForEnd = args.startingTeamForEnd.value_or(startingTeamForEnd),
                   });
}

QString GameState::hammerTeam() const {
  return startingTeamForEnd == u"red" ? QStringLiteral("yellow") : QStringLiteral("red");
}

}  // namespace brumora
