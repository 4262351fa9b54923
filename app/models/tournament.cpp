/*
 * Reads and writes tournaments as JSON and makes copies that follow another team. Identity and
 * creation time must be present; the other fields have fallbacks or may be absent.
 */
#include "models/tournament.h"

#include "json/json.h"
#include "models/record_readers.h"

namespace brumora {

Tournament Tournament::fromJson(const json::Object& map) {
  Tournament t;
  t.id = json::requireString(map, "id");
  t.name = json::requireString(map, "name");
  t.createdAt = records::requireDateTime(map, "createdAt");
  t.location = json::optString(map, "location");
  t.trackedTeamName = json::optString(map, "trackedTeamName");
  // This fallback and the two colours below repeat the member defaults in Tournament; keep them
  // equal.
  t.defaultButtonRadiusFeet = json::number(map, "defaultButtonRadiusFeet", 1.6);
  t.defaultTeam1Color = json::string(map, "defaultTeam1Color", QStringLiteral("red"));
  t.defaultTeam2Color = json::string(map, "defaultTeam2Color", QStringLiteral("yellow"));
  return t;
}

json::Object Tournament::toJson() const {
  json::Object o;
  o.reserve(8);
  o["id"] = json::str(id);
  o["name"] = json::str(name);
  o["createdAt"] = json::str(createdAt.toIso8601());
  o["location"] = json::optStr(location);
  o["trackedTeamName"] = json::optStr(trackedTeamName);
  o["defaultButtonRadiusFeet"] = json::real(defaultButtonRadiusFeet);
  o["defaultTeam1Color"] = json::str(defaultTeam1Color);
  o["defaultTeam2Color"] = json::str(defaultTeam2Color);
  return o;
}

Tournament Tournament::withTrackedTeam(std::optional<QString> name) const {
  Tournament t = *this;
  // Assigned without a presence check, so nullopt clears the team, unlike the copyWith methods of
  // shots and stone positions, where an absent value changes nothing.
  t.trackedTeamName = std::move(name);
  return t;
}

}  // namespace brumora
