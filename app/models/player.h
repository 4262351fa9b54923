#pragma once

#include "json/json_fwd.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace brumora {

// A classic player. Unlike the other records, players compare by value.
struct Player {
  QString firstName;
  QString lastName;
  std::int64_t positionNumber = 1;

  [[nodiscard]] static Player fromJson(const json::Object& map);
  // "firstName", "lastName", "positionNumber".
  [[nodiscard]] json::Object toJson() const;

  friend bool operator==(const Player&, const Player&) = default;
};

[[nodiscard]] std::size_t qHash(const Player& player, std::size_t seed = 0) noexcept;

}  // namespace brumora

template <>
struct std::hash<brumora::Player> {
  std::size_t operator()(const brumora::Player& player) const noexcept {
    return brumora::qHash(player);
  }
};
