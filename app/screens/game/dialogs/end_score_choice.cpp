/*
 * Converts a stored end score to the side and points being chosen, and a choice back to a score.
 */
#include "screens/game/dialogs/end_score_choice.h"

namespace brumora {

EndScoreChoice endScoreStartChoice(const std::optional<EndScore>& stored) {
  EndScoreChoice choice;
  if (!stored) return choice;
  if (stored->redScore >= 1) {
    choice = {EndScoreSide::red, stored->redScore};
  } else if (stored->yellowScore >= 1) {
    choice = {EndScoreSide::yellow, stored->yellowScore};
  }
  return choice;
}

EndScore endScoreFromChoice(const EndScoreChoice& choice, const QString& gameId,
                            std::int64_t endNumber) {
  // Both scores start at 0, so a blank end ignores the points kept in the choice: red with 3 gives
  // 3:0, blank with 3 gives 0:0.
  EndScore score{.gameId = gameId, .endNumber = endNumber, .redScore = 0, .yellowScore = 0};
  if (choice.side == EndScoreSide::red) score.redScore = choice.points;
  if (choice.side == EndScoreSide::yellow) score.yellowScore = choice.points;
  return score;
}

}  // namespace brumora
