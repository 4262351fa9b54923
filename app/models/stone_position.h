#pragma once

#include "json/json_fwd.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace brumora {

// One stone's resting place after one delivery; the positions sharing a (game, end, shot) triple
// form the snapshot of the sheet after that shot.
struct StonePosition {
  QString gameId;
  std::int64_t endNumber = 1;
  std::int64_t shotNumber = 1;
  QString team = QStringLiteral("red");
  double x = 0.0;
  double y = 0.0;
  std::optional<std::int64_t> stoneNumber;
  std::optional<double> xm;
  std::optional<double> ym;

  [[nodiscard]] static StonePosition fromJson(const json::Object& map);
  [[nodiscard]] json::Object toJson() const;
  // Appends the text json::writeTo writes for toJson(), without building the object.
  void writeJsonTo(std::string& out) const;

  struct Changes {
    std::optional<QString> gameId{};
    std::optional<std::int64_t> endNumber{};
    std::optional<std::int64_t> shotNumber{};
    std::optional<double> xm{};
    std::optional<double> ym{};
  };
  [[nodiscard]] StonePosition copyWith(const Changes& changes) const;
};

}  // namespace brumora
