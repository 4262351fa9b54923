#include "models/team.h"

#include "models/legacy_team_id.h"

#include <algorithm>

namespace brumora {

std::optional<QString> teamIdFromJson(const json::Value* value) {
  if (!value || !value->is_string() || value->get_string().empty()) return std::nullopt;
  return json::toQString(value->get_string());
}

Team Team::fromJson(const json::Object& map) {
  Team t;
  t.id = teamIdFromJson(map.if_contains("id"));
  t.name = json::string(map, "name");
  if (const json::Array* players = json::optArray(map, "players")) {
    t.players.reserve(static_cast<qsizetype>(players->size()));
    for (const json::Value& p : *players) {
      t.players.append(Player::fromJson(json::asObject(p, "players")));
    }
  }
  return t;
}

json::Object Team::toJson() const {
  json::Object o;
  o.reserve(3);
  o["id"] = json::str(id ? *id : legacyTeamId(kClassicDisciplineWord, name));
  o["name"] = json::str(name);
  json::Array list;
  list.reserve(static_cast<std::size_t>(players.size()));
  for (const Player& p : players) list.emplace_back(p.toJson());
  o["players"] = std::move(list);
  return o;
}

QList<Player> Team::startingPlayers() const {
  return players.first(std::min<qsizetype>(4, players.size()));
}

}  // namespace brumora
