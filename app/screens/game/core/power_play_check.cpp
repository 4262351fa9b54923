/*
 * Replays the hammer from end 1 through the scores and compares it with the side that made each
 * stored power-play call. The calls that no longer match come out as a conflict list, which can
 * then be checked against the same shots to see whether all of them may change sides. A corrected
 * score is worked into a copy of the list, so its effect can be computed without altering the
 * caller's scores.
 */
#include "screens/game/core/power_play_check.h"

#include "models/dm_power_play.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "screens/game/core/end_progression.h"

#include <algorithm>
#include <map>

namespace brumora {

QString hammerTeamOfEnd(const Game& game, const std::vector<EndScore>& scores, std::int64_t end,
                        bool blankTransfersHammer) {
  // The walk follows the side throwing first, which is the opposite of the hammer. Any stored
  // colour other than "red" counts as yellow.
  QString first = EndProgression::opposite(game.hammerTeamColor == QLatin1String("red")
                                                ? QStringLiteral("red")
                                                : QStringLiteral("yellow"));
  // Only ends before the asked one count, so end 1 keeps the game's own hammer.
  for (std::int64_t e = 1; e < end; ++e) {
    first = EndProgression::firstStoneTeamForNextEnd(first, scoreForEnd(scores, e),
                                                     blankTransfersHammer);
  }
  return EndProgression::opposite(first);
}

std::vector<PowerPlayConflict> powerPlayConflicts(const Game& game,
                                                  const std::vector<ShotRecord>& shots,
                                                  const std::vector<EndScore>& scores,
                                                  bool blankTransfersHammer) {
  std::vector<PowerPlayConflict> conflicts;
  for (const auto& [end, calledBy] : dmPowerPlayEnds(shots)) {
    const QString hammer = hammerTeamOfEnd(game, scores, end, blankTransfersHammer);
    if (hammer != calledBy) conflicts.push_back({end, calledBy, hammer});
  }
  return conflicts;
}

bool powerPlayCallsCanMove(const std::vector<ShotRecord>& shots,
                           const std::vector<PowerPlayConflict>& conflicts) {
  std::map<std::int64_t, QString> calls = dmPowerPlayEnds(shots);
  // All moves are applied before counting, so two calls may trade sides: red in end 2 and yellow
  // in end 5 become yellow and red, still one each.
  for (const PowerPlayConflict& c : conflicts) calls[c.end] = c.hammerNow;
  std::map<QString, int> perSide;
  for (const auto& [end, side] : calls) {
    if (++perSide[side] > 1) return false;
  }
  return true;
}

std::vector<EndScore> withCorrectedScore(std::vector<EndScore> scores, const EndScore& corrected) {
  const auto same = std::find_if(scores.begin(), scores.end(), [&](const EndScore& e) {
    return e.gameId == corrected.gameId && e.endNumber == corrected.endNumber;
  });
  if (same != scores.end()) {
    *same = corrected;
  } else {
    scores.push_back(corrected);
  }
  return scores;
}

}  // namespace brumora
