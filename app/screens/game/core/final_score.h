#pragma once

#include <cstdint>
#include <vector>

namespace brumora {

struct EndScore;
struct Game;

// Sums of the red and yellow points over a list of end scores, the first score of each end.
struct ScoreTotals {
  std::int64_t red = 0;
  std::int64_t yellow = 0;

  [[nodiscard]] static ScoreTotals of(const std::vector<EndScore>& endScores);
  [[nodiscard]] bool tied() const { return red == yellow; }
};

class FinalScore {
 public:
  // `game` with the final scores summed over its own end scores (others are ignored) and the
  // winner set from them; a draw clears any stored winner. The status is kept.
  [[nodiscard]] static Game fromEnds(const Game& game, const std::vector<EndScore>& endScores);
};

// The game as finishing stores it: completed, with final scores and winner (none on a draw).
[[nodiscard]] Game finishedGame(const Game& game, const std::vector<EndScore>& endScores);

// Extra ends the scoreboard shows: the largest of 0, every stored end's number beyond the regular
// ends, and the current end's.
[[nodiscard]] std::int64_t extraEndCount(const Game& game, const std::vector<EndScore>& endScores,
                                         std::int64_t currentEnd);

// What follows the scoring of an end's last delivery.
enum class AfterEndCheck {
  continuePlay,  // a regular end before the last one
  askTie,        // level after the regular ends: ask between an extra end and a draw
  finish,        // not level after the last regular end or an extra end
};
[[nodiscard]] AfterEndCheck afterEndCompleted(std::int64_t endNumber, std::int64_t regularEnds,
                                              const ScoreTotals& totals);

}  // namespace brumora
