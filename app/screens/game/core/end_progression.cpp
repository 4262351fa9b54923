/*
 * Works out whose stone is next by replaying the scores, since the side starting an end depends on
 * each end before it. restoreState finds the latest stored delivery, carries the first side
 * forward from end 1 to that end, then steps to the next shot or the next end.
 * restoreStateFromShots feeds it the game's records and turns the result into a GameState. During
 * play, advanceState makes the small step within an end without a replay.
 */
#include "screens/game/core/end_progression.h"

#include "models/end_score.h"
#include "models/game.h"
#include "models/game_bounds.h"
#include "models/game_state.h"
#include "models/shot_record.h"

#include <algorithm>
#include <optional>

namespace brumora {

namespace {

bool isBlank(const EndScore& score) { return score.redScore == 0 && score.yellowScore == 0; }

// Equal points fall to yellow, so a 0:0 end has to be ruled out with isBlank before this is asked.
QString scoringTeam(const EndScore& score) {
  return score.redScore > score.yellowScore ? QStringLiteral("red") : QStringLiteral("yellow");
}

}  // namespace

QString EndProgression::opposite(const QString& team) {
  return team == u"red" ? QStringLiteral("yellow") : QStringLiteral("red");
}

QString EndProgression::teamForShot(const QString& firstTeamOfEnd, std::int64_t shotNumber) {
  return shotNumber % 2 != 0 ? firstTeamOfEnd : opposite(firstTeamOfEnd);
}

QString EndProgression::firstStoneTeamForNextEnd(const QString& firstTeamOfEnd,
                                                 const std::optional<EndScore>& score,
                                                 bool blankTransfersHammer) {
  if (score && !isBlank(*score)) return scoringTeam(*score);
  // A missing score is treated like a blank. If red started and blanks pass the hammer, yellow
  // starts the next end; otherwise red starts again.
  return blankTransfersHammer ? opposite(firstTeamOfEnd) : firstTeamOfEnd;
}

RestoredGameState EndProgression::restoreState(const RestoreInput& input) {
  const auto scoreOf = [&input](std::int64_t end) -> std::optional<EndScore> {
    return input.scoreForEnd ? input.scoreForEnd(end) : std::nullopt;
  };
  // The play goes on after the last delivery of an end a game can hold: one stored beyond
  // them (by hand, by an older version) is kept but never followed there end by end.
  std::optional<Delivery> latest;
  // The list may come in any order: the highest end wins, then the highest shot within it.
  for (const Delivery& d : input.deliveries) {
    if (d.endNumber > kMaxGameEnds) continue;
    if (!latest || d.endNumber > latest->endNumber ||
        (d.endNumber == latest->endNumber && d.shotNumber > latest->shotNumber)) {
      latest = d;
    }
  }
  if (!latest) {
    return {.endNumber = 1,
            .shotNumber = 1,
            .startingTeam = input.firstTeamOfEnd1,
            .currentTeam = input.firstTeamOfEnd1};
  }
  const Delivery last = *latest;

  QString first = input.firstTeamOfEnd1;
  // Stops before the last delivery's end, leaving in `first` the side that starts that end. For
  // example, red starts end 1 and yellow scores there, so yellow starts end 2; a blank end 2
  // without transfer leaves yellow starting end 3.
  for (std::int64_t end = 1; end < last.endNumber; ++end) {
    first = firstStoneTeamForNextEnd(first, scoreOf(end), input.blankTransfersHammer);
  }

  const std::optional<EndScore> lastScore = scoreOf(last.endNumber);
  // The end is left only when its last delivery and its score are both stored. With 16 shots per
  // end, shot 5 leads to shot 6 even if a score exists, while shot 16 without a score stays at 16.
  if (last.shotNumber < input.shotsPerEnd || !lastScore) {
    // A stored shot number above the limit is also held at shotsPerEnd, so the position never
    // points past the end's last delivery.
    const std::int64_t shot = last.shotNumber < input.shotsPerEnd ? last.shotNumber + 1 : input.shotsPerEnd;
    return {.endNumber = last.endNumber,
            .shotNumber = shot,
            .startingTeam = first,
            .currentTeam = teamForShot(first, shot)};
  }
  const QString next = firstStoneTeamForNextEnd(first, lastScore, input.blankTransfersHammer);
  return {.endNumber = last.endNumber + 1, .shotNumber = 1, .startingTeam = next, .currentTeam = next};
}

std::vector<EndProgression::Delivery> deliveriesOf(const std::vector<ShotRecord>& shots) {
  std::vector<EndProgression::Delivery> deliveries;
  deliveries.reserve(shots.size());
  for (const ShotRecord& s : shots) deliveries.push_back({s.endNumber, s.shotNumber});
  return deliveries;
}

std::optional<EndScore> scoreForEnd(const std::vector<EndScore>& endScores,
                                    std::int64_t endNumber) {
  const auto it = std::find_if(endScores.begin(), endScores.end(),
                               [endNumber](const EndScore& s) { return s.endNumber == endNumber; });
  if (it == endScores.end()) return std::nullopt;
  return *it;
}

GameState restoreStateFromShots(const Game& game, const std::vector<ShotRecord>& shots,
                                const std::vector<EndScore>& endScores, std::int64_t shotsPerEnd,
                                bool blankTransfersHammer) {
  // The side starting end 1 is taken from a fresh GameState of the game. The score lookup holds
  // endScores by reference, which is sound because restoreState calls it only before returning.
  const RestoredGameState restored = EndProgression::restoreState({
      .blankTransfersHammer = blankTransfersHammer,
      .firstTeamOfEnd1 = GameState(game).startingTeamForEnd,
      .scoreForEnd = [&endScores](std::int64_t end) { return scoreForEnd(endScores, end); },
      .deliveries = deliveriesOf(shots),
      .shotsPerEnd = shotsPerEnd,
  });
  return GameState(game, {.currentEnd = restored.endNumber,
                          .currentShotNumber = restored.shotNumber,
                          .currentTeam = restored.currentTeam,
                          .startingTeamForEnd = restored.startingTeam});
}

GameState advanceState(const GameState& state) {
  // The shot number is not checked against the length of the end, so the caller must not advance
  // after the last delivery.
  const std::int64_t shot = state.currentShotNumber + 1;
  return state.copyWith({.currentShotNumber = shot,
                         .currentTeam = EndProgression::teamForShot(state.startingTeamForEnd, shot)});
}

}  // namespace brumora
