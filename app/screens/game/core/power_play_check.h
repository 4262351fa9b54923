#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace brumora {

struct EndScore;
struct Game;
struct ShotRecord;

// A stored power-play call that end scores leave with the side that does not hold its end's
// hammer.
struct PowerPlayConflict {
  std::int64_t end = 0;
  QString calledBy;
  QString hammerNow;

  friend bool operator==(const PowerPlayConflict&, const PowerPlayConflict&) = default;
};

// The side holding the hammer in `end` under `scores`, end 1's hammer being the game's.
[[nodiscard]] QString hammerTeamOfEnd(const Game& game, const std::vector<EndScore>& scores,
                                      std::int64_t end, bool blankTransfersHammer);

// The calls among `shots` (their power-play markers) whose side would not hold their end's
// hammer under `scores`, in end order.
[[nodiscard]] std::vector<PowerPlayConflict> powerPlayConflicts(
    const Game& game, const std::vector<ShotRecord>& shots, const std::vector<EndScore>& scores,
    bool blankTransfersHammer);

// Whether every conflicting call can pass to the side now holding its end's hammer with each side
// still calling once at most in the game.
[[nodiscard]] bool powerPlayCallsCanMove(const std::vector<ShotRecord>& shots,
                                         const std::vector<PowerPlayConflict>& conflicts);

// `scores` with `corrected` in place of the stored score of its game and end (or added).
[[nodiscard]] std::vector<EndScore> withCorrectedScore(std::vector<EndScore> scores,
                                                       const EndScore& corrected);

}  // namespace brumora
