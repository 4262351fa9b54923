#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brumora {

struct EndScore;
struct Game;
struct GameState;
struct ShotRecord;

// The live position restored from the stored deliveries of a game.
struct RestoredGameState {
  std::int64_t endNumber = 1;
  std::int64_t shotNumber = 1;
  QString startingTeam;  // the side delivering first in that end; the other side has the hammer
  QString currentTeam;   // the side to deliver now
};

// Which side delivers which stone and who holds the hammer, on the side colours "red" and
// "yellow". The side that scores an end delivers first in the next one (and so loses the hammer).
class EndProgression {
 public:
  // A stored delivery as the rules see it; the team stored on it is never consulted.
  struct Delivery {
    std::int64_t endNumber = 1;
    std::int64_t shotNumber = 1;
  };
  using ScoreOfEnd = std::function<std::optional<EndScore>(std::int64_t endNumber)>;

  struct RestoreInput {
    bool blankTransfersHammer = false;
    QString firstTeamOfEnd1;
    ScoreOfEnd scoreForEnd;  // unset: no end has a score
    std::vector<Delivery> deliveries;
    std::int64_t shotsPerEnd = 16;
  };

  // "yellow" for "red", "red" for any other text.
  [[nodiscard]] static QString opposite(const QString& team);
  // The first side for an odd shot number, the opposite side for an even one.
  [[nodiscard]] static QString teamForShot(const QString& firstTeamOfEnd, std::int64_t shotNumber);
  // The side that scored (yellow on equal non-zero points); on a blank or unscored end the same
  // side again, or the other one when a blank passes the hammer.
  [[nodiscard]] static QString firstStoneTeamForNextEnd(const QString& firstTeamOfEnd,
                                                        const std::optional<EndScore>& score,
                                                        bool blankTransfersHammer = false);
  // Where play stands after the given deliveries. With the end's last delivery stored and its
  // score still owed, the position stays on that delivery.
  [[nodiscard]] static RestoredGameState restoreState(const RestoreInput& input);
};

// The deliveries of a list of shots, in the rules' form.
[[nodiscard]] std::vector<EndProgression::Delivery> deliveriesOf(
    const std::vector<ShotRecord>& shots);

// The first end score with that end number (`_scoreForEnd`).
[[nodiscard]] std::optional<EndScore> scoreForEnd(const std::vector<EndScore>& endScores,
                                                  std::int64_t endNumber);

// The live screen's `_restoreStateFromShots`: end 1 starts with the side without the game's
// hammer; the result is a state of `game`.
[[nodiscard]] GameState restoreStateFromShots(const Game& game, const std::vector<ShotRecord>& shots,
                                              const std::vector<EndScore>& endScores,
                                              std::int64_t shotsPerEnd, bool blankTransfersHammer);

// The state after a delivery that was not the end's last: the next shot of the same end.
[[nodiscard]] GameState advanceState(const GameState& state);

}  // namespace brumora
