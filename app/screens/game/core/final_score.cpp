/*
 * Turns end scores into totals, a winner and the decision whether play goes on. Both summing
 * functions go through firstScoreOfEachEnd, so a duplicate score for an end is not added twice.
 * finishedGame builds on FinalScore::fromEnds and adds only the completed status.
 */
#include "screens/game/core/final_score.h"

#include "models/end_score.h"
#include "models/game.h"

#include <algorithm>

namespace brumora {

ScoreTotals ScoreTotals::of(const std::vector<EndScore>& endScores) {
  ScoreTotals totals;
  for (const EndScore* s : firstScoreOfEachEnd(endScores)) {
    totals.red += s->redScore;
    totals.yellow += s->yellowScore;
  }
  return totals;
}

Game FinalScore::fromEnds(const Game& game, const std::vector<EndScore>& endScores) {
  ScoreTotals totals;
  for (const EndScore* s : firstScoreOfEachEnd(endScores)) {
    if (s->gameId != game.id) continue;
    totals.red += s->redScore;
    totals.yellow += s->yellowScore;
  }
  Game result = game;
  result.finalRedScore = totals.red;
  result.finalYellowScore = totals.yellow;
  // Assigned directly: the record's copy keeps a field it is not given, so it cannot clear one.
  if (totals.red > totals.yellow) {
    result.winnerTeamName = game.redTeamName;
  } else if (totals.yellow > totals.red) {
    result.winnerTeamName = game.yellowTeamName;
  } else {
    result.winnerTeamName.reset();
  }
  return result;
}

Game finishedGame(const Game& game, const std::vector<EndScore>& endScores) {
  Game result = FinalScore::fromEnds(game, endScores);
  result.status = GameStatus::completed;
  return result;
}

std::int64_t extraEndCount(const Game& game, const std::vector<EndScore>& endScores,
                           std::int64_t currentEnd) {
  // Starting from 0 keeps the count from going negative during regular ends. With 8 regular ends,
  // current end 9 and a stored score for end 10, the result is 2.
  std::int64_t count = std::max<std::int64_t>(0, currentEnd - game.ends);
  for (const EndScore& s : endScores) count = std::max(count, s.endNumber - game.ends);
  return count;
}

AfterEndCheck afterEndCompleted(std::int64_t endNumber, std::int64_t regularEnds,
                                const ScoreTotals& totals) {
  // A tie matters only from the last regular end on. With 8 regular ends, 3:3 after end 7
  // continues, 5:5 after end 8 asks, and 6:5 after end 9 finishes.
  if (endNumber < regularEnds) return AfterEndCheck::continuePlay;
  return totals.tied() ? AfterEndCheck::askTie : AfterEndCheck::finish;
}

}  // namespace brumora
