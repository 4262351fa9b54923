#pragma once

#include "json/date_time.h"
#include "json/json_fwd.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace brumora {

enum class DmGuardPlacement;

enum class GameStatus { ongoing, completed };

[[nodiscard]] QString gameStatusName(GameStatus status);

// The header of one recorded game. Records refer to teams by name; the sides are always
// "red" (team 1) and "yellow" (team 2) in stored data.
struct Game {
  QString id;
  QString redTeamName = QStringLiteral("RED");
  QString yellowTeamName = QStringLiteral("YEL");
  DateTime createdAt = DateTime::now();
  std::int64_t ends = 10;
  std::optional<QString> tournamentId;
  GameStatus status = GameStatus::ongoing;
  std::optional<QString> winnerTeamName;
  std::optional<std::int64_t> finalRedScore;
  std::optional<std::int64_t> finalYellowScore;
  QString hammerTeamColor = QStringLiteral("yellow");
  std::optional<std::int64_t> dmGuardPlacementIndex;
  QString team1Color = QStringLiteral("red");
  QString team2Color = QStringLiteral("yellow");
  double buttonRadiusFeet = 1.6;

  // Throws json::TypeError on a value of the wrong JSON type.
  [[nodiscard]] static Game fromJson(const json::Object& map);
  [[nodiscard]] json::Object toJson() const;

  // Each given value replaces its field; an absent one keeps the old value (never clears).
  struct Changes {
    std::optional<QString> id{};
    std::optional<GameStatus> status{};
    std::optional<QString> winnerTeamName{};
    std::optional<std::int64_t> finalRedScore{};
    std::optional<std::int64_t> finalYellowScore{};
  };
  [[nodiscard]] Game copyWith(const Changes& changes) const;

  // The placement of `dmGuardPlacementIndex` when it is 0-7, else point2Below. The stored index
  // itself is never corrected.
  [[nodiscard]] DmGuardPlacement dmGuardPlacement() const;
};

}  // namespace brumora
