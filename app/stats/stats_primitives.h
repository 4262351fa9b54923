#pragma once

// The pure operations every statistics screen, coach analytics and the match summary share.
// Every mean is taken over the shots whose scorePercent is set: a shot without one is a delivery
// but never counts as 0 %. None of these fails.

#include "stats/player_attribution.h"
#include "stats/shot_categories.h"

#include <QList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace brumora {

struct Game;
class ShotTable;
struct PlayerGameStatsRow;
struct ShotRecord;
struct Team;

// Counts scored shots and sums their percents.
struct ScoreCell {
  std::int64_t count = 0;
  std::int64_t sum = 0;

  void add(std::int64_t scorePercent) {
    ++count;
    sum += scorePercent;
  }
  [[nodiscard]] std::optional<double> mean() const {
    if (count == 0) return std::nullopt;
    return double(sum) / double(count);
  }
};

// One cell per category, in the order draw, guard, tap, hit.
struct ShotTypeCells {
  std::array<ScoreCell, 4> cells;
  [[nodiscard]] ScoreCell& operator[](ShotCategory c) { return cells[indexOf(c)]; }
  [[nodiscard]] const ScoreCell& operator[](ShotCategory c) const { return cells[indexOf(c)]; }
};

// One cell per difficulty 1 to 4.
struct DifficultyCells {
  std::array<ScoreCell, 4> cells;
  // Difficulty 1 to 4; nullptr for any other.
  [[nodiscard]] const ScoreCell* at(std::int64_t difficulty) const {
    return difficulty >= 1 && difficulty <= 4 ? &cells[std::size_t(difficulty - 1)] : nullptr;
  }
  [[nodiscard]] ScoreCell* at(std::int64_t difficulty) {
    return difficulty >= 1 && difficulty <= 4 ? &cells[std::size_t(difficulty - 1)] : nullptr;
  }
};

// Per turn ("in", then "out"), one cell per category.
struct TurnCells {
  std::array<ShotTypeCells, 2> turns;
  [[nodiscard]] ShotTypeCells& operator[](Turn t) { return turns[indexOf(t)]; }
  [[nodiscard]] const ShotTypeCells& operator[](Turn t) const { return turns[indexOf(t)]; }
};

// Mean percent of the scored shots: their whole-number sum over their number, not rounded.
[[nodiscard]] std::optional<double> averageScore(std::span<const ShotRecord> shots);
[[nodiscard]] std::optional<double> averageScore(std::span<const ShotRecord* const> shots);

struct EndPercent {
  std::int64_t endNumber = 0;
  double percent = 0;
};
// Scored shots whose team is exactly `teamColor`, grouped by end in order of first appearance.
[[nodiscard]] QList<EndPercent> averagePercentByEndForTeam(std::span<const ShotRecord> shots,
                                                           const QString& teamColor);

struct PlayerShotTypeScores {
  PlayerKey key;
  ShotTypeCells cells;
};
// Every player who threw a delivery (markers and shots of unknown games left out), in order of
// first appearance, with the scored shots of the four categories (trimmed, lower-cased) counted.
[[nodiscard]] QList<PlayerShotTypeScores> playerShotTypeScores(std::span<const Game> games,
                                                               std::span<const ShotRecord> shots,
                                                               std::span<const Team> teams);
// The same over the table built from `shots`.
[[nodiscard]] QList<PlayerShotTypeScores> playerShotTypeScores(std::span<const Game> games,
                                                               const ShotTable& table,
                                                               std::span<const ShotRecord> shots,
                                                               std::span<const Team> teams);

// The row's scored shots by difficulty; other difficulties are ignored.
[[nodiscard]] DifficultyCells difficultyBreakdown(const PlayerGameStatsRow& row);
// The row's scored shots by turn and category, both trimmed and lower-cased.
[[nodiscard]] TurnCells turnBreakdown(const PlayerGameStatsRow& row);

}  // namespace brumora
