/*
 * Works out red and yellow totals per game in two passes: end scores are summed for the listed
 * games, then each game takes its final points or that sum.
 */
#include "stats/stats_menu_inputs.h"

#include "models/end_score.h"

#include <QSet>

namespace brumora {

std::map<QString, GameScoreTotals> gameScoreTotals(const std::vector<Game>& games,
                                                   const std::vector<EndScore>& endScores) {
  QSet<QString> wanted;
  for (const Game& game : games) wanted.insert(game.id);
  std::map<QString, GameScoreTotals> sums;
  for (const EndScore* end : firstScoreOfEachEnd(endScores)) {
    if (!wanted.contains(end->gameId)) continue;
    GameScoreTotals& sum = sums[end->gameId];
    sum.red += end->redScore;
    sum.yellow += end->yellowScore;
  }
  std::map<QString, GameScoreTotals> totals;
  for (const Game& game : games) {
    // One final score alone is not enough: final red 6 without a yellow one, with ends summing to
    // 5 and 3, gives 5 and 3.
    if (game.finalRedScore && game.finalYellowScore) {
      totals[game.id] = {*game.finalRedScore, *game.finalYellowScore};
    } else if (const auto it = sums.find(game.id); it != sums.end()) {
      totals[game.id] = it->second;
    }
  }
  return totals;
}

}  // namespace brumora
