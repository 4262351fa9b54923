#pragma once

// What a team does with and without the last stone of an end, over any set of games, from the
// end scores alone. The hammer of each end is found by replaying the ends with the live game's
// rule: the scorer gives up the hammer; a blank keeps it, or passes it where blanks transfer it.

#include <QString>

#include <cstdint>
#include <span>

namespace brumora {

struct EndScore;
struct Game;

struct HammerAnalyticsResult {
  QString teamName;
  std::int64_t hammerEnds = 0;     // counted ends with the hammer
  std::int64_t hammerPoints = 0;   // points scored in them
  std::int64_t twoPlusEnds = 0;    // hammer ends, not blank, with 2 or more points
  std::int64_t forces = 0;         // ends without the hammer, not blank, opponent scored exactly 1
  std::int64_t threePlusEnds = 0;  // hammer ends with 3 or more points
  std::int64_t hammerBlanks = 0;   // blank ends with the hammer
  std::int64_t steals = 0;         // ends without the hammer in which the team scored
  std::int64_t stolenPoints = 0;   // points scored in them
  std::int64_t totalEnds = 0;      // ends of the team's games that have an end score

  friend bool operator==(const HammerAnalyticsResult&, const HammerAnalyticsResult&) = default;
};

// Team names are compared exactly; a game where both sides bear the name is read from yellow.
// An end without a score is not counted and does not move the hammer.
[[nodiscard]] HammerAnalyticsResult computeHammerAnalyticsForTeamColor(
    bool blankTransfersHammer, std::span<const EndScore> endScores, std::span<const Game> games,
    const QString& teamName);

enum class HammerSide { red, yellow };

// The same counts for one side of every game, whatever its team is called: the form for a
// single game, where both sides may bear one name. `teamName` of the result stays empty.
[[nodiscard]] HammerAnalyticsResult computeHammerAnalyticsForSide(
    bool blankTransfersHammer, std::span<const EndScore> endScores, std::span<const Game> games,
    HammerSide side);

}  // namespace brumora
