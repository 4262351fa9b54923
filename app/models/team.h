#pragma once

#include "json/json_fwd.h"
#include "models/player.h"

#include <QList>
#include <QString>

#include <optional>

namespace brumora {

// A stored team id: kept only when it is a non-empty text; null, an empty text, any other JSON
// type or a missing key (nullptr) give nothing.
[[nodiscard]] std::optional<QString> teamIdFromJson(const json::Value* value);

// A classic team. Games and shots refer to it by name.
struct Team {
  std::optional<QString> id;
  QString name;
  QList<Player> players;

  [[nodiscard]] static Team fromJson(const json::Object& map);
  // "id", "name", "players". A team without a stored id is written with its legacy id, so every
  // written team carries one.
  [[nodiscard]] json::Object toJson() const;

  // The first four players in stored order.
  [[nodiscard]] QList<Player> startingPlayers() const;
};

}  // namespace brumora
