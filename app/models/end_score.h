#pragma once

#include "json/json_fwd.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace brumora {

// The points of one end of a game. Every field is required when read.
struct EndScore {
  QString gameId;
  std::int64_t endNumber = 1;
  std::int64_t redScore = 0;
  std::int64_t yellowScore = 0;

  [[nodiscard]] static EndScore fromJson(const json::Object& map);
  [[nodiscard]] json::Object toJson() const;
};

// The scores that no earlier score of the same game and end comes before, in their order. A
// device may hold a second score of one end (from an older version, or received so): the first
// one counts, in every total and on every scoreboard, as an import keeps the first.
[[nodiscard]] std::vector<const EndScore*> firstScoreOfEachEnd(std::span<const EndScore> scores);
// The same, as records.
[[nodiscard]] std::vector<EndScore> withFirstScoreOfEachEnd(std::vector<EndScore> scores);

}  // namespace brumora
