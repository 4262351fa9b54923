/*
 * Reads and writes classic teams and picks their starting players.
 */
#include "models/team.h"

#include "json/json.h"
#include "models/legacy_team_id.h"
#include "models/record_readers.h"

#include <algorithm>

namespace brumora {

std::optional<QString> teamIdFromJson(const json::Value* value) {
  // The order matters: null is ruled out before the type is asked, and get_string needs a string
  // value.
  if (!value || !value->is_string() || value->get_string().empty()) return std::nullopt;
  return json::toQString(value->get_string());
}

Team Team::fromJson(const json::Object& map) {
  Team t;
  t.id = teamIdFromJson(map.if_contains("id"));
  t.name = json::string(map, "name");
  t.players = records::readList<Player>(map, "players");
  return t;
}

json::Object Team::toJson() const {
  json::Object o;
  o.reserve(3);
  // The substitute id is built from the name and goes only into the output; the team itself stays
  // without one.
  o["id"] = json::str(id ? *id : legacyTeamId(kClassicDisciplineWord, name));
  o["name"] = json::str(name);
  o["players"] = records::writeList(players);
  return o;
}

QList<Player> Team::startingPlayers() const {
  // first() needs a count within the list, so a team of three gives three.
  return players.first(std::min<qsizetype>(4, players.size()));
}

}  // namespace brumora
