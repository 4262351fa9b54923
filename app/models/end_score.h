#pragma once

#include "json/json_fwd.h"

#include <QString>

#include <cstdint>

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

}  // namespace brumora
