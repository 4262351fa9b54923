#pragma once

#include "json/date_time.h"
#include "json/json_fwd.h"

#include <QString>

#include <optional>

namespace brumora {

// A tournament groups games and carries the defaults its new games start with.
struct Tournament {
  QString id;
  QString name;
  DateTime createdAt;
  std::optional<QString> location;
  std::optional<QString> trackedTeamName;
  double defaultButtonRadiusFeet = 1.6;
  QString defaultTeam1Color = QStringLiteral("red");
  QString defaultTeam2Color = QStringLiteral("yellow");

  // "id", "name" and "createdAt" are required: TypeError when missing, FormatError when the
  // creation time is no ISO-8601 text.
  [[nodiscard]] static Tournament fromJson(const json::Object& map);
  // All eight keys, absent values as null.
  [[nodiscard]] json::Object toJson() const;

  // A copy following another team; nullopt clears the tracked team.
  [[nodiscard]] Tournament withTrackedTeam(std::optional<QString> name) const;
};

}  // namespace brumora
