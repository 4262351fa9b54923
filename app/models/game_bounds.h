#pragma once

// What a game can hold, as far as any screen or the statistics go: ends 1 to kMaxGameEnds
// (planned and extra ends together), shots 0 to kMaxEndShots of an end and stones 1 to
// kMaxSideStones of a side. A record may hold
// any integer (stored by an older version, made by hand, received); such a record is kept,
// exported and synchronised as it stands, but no screen draws a cell for it, and no number it
// holds decides how much a screen builds.

#include <algorithm>
#include <cstdint>
#include <optional>

namespace brumora {

// Far beyond any game played: 8 or 10 ends and a few extra ends.
inline constexpr std::int64_t kMaxGameEnds = 99;
// Classic ends have 16 deliveries, mixed doubles 10; 0 marks a power play.
inline constexpr std::int64_t kMaxEndShots = 16;
// A classic side delivers 8 stones, a mixed-doubles side 5.
inline constexpr std::int64_t kMaxSideStones = 8;
// Cells of a grid of every (end, shot) pair a game can hold, ends and shots from 0.
inline constexpr std::int64_t kMaxGameCells = (kMaxGameEnds + 1) * (kMaxEndShots + 1);

// Whether a screen draws `end`.
[[nodiscard]] constexpr bool isDrawnEnd(std::int64_t end) { return end >= 1 && end <= kMaxGameEnds; }

// `end` when a screen draws it, else none.
[[nodiscard]] constexpr std::optional<int> drawnEnd(std::int64_t end) {
  if (!isDrawnEnd(end)) return std::nullopt;
  return static_cast<int>(end);
}

// A side's stone `number` when a board can hold it, else none.
[[nodiscard]] constexpr std::optional<int> drawnStoneNumber(std::int64_t number) {
  if (number < 1 || number > kMaxSideStones) return std::nullopt;
  return static_cast<int>(number);
}

// A count of ends ("ends", the ends played) as drawn: 0 to kMaxGameEnds.
[[nodiscard]] constexpr int drawnEndCount(std::int64_t ends) {
  return static_cast<int>(std::clamp<std::int64_t>(ends, 0, kMaxGameEnds));
}

}  // namespace brumora
