/*
 * Converts the lineup of both pairs to and from JSON. The four teams are read through one optional
 * reader, and requiredTeam turns its empty result into an error for the two current ones.
 */
#include "models/dm_active_lineup.h"

#include "json/json.h"

namespace brumora {

namespace {

std::optional<DmTeam> team(const json::Object& map, std::string_view key) {
  const json::Value* v = map.if_contains(key);
  if (!v || !v->is_object()) return std::nullopt;
  return DmTeam::fromJson(v->get_object());
}

DmTeam requiredTeam(const json::Object& map, std::string_view key) {
  std::optional<DmTeam> t = team(map, key);
  // A missing key ends here as well, since team() does not tell it from a value of another type.
  if (!t) throw json::TypeError(std::string(key), "object");
  return std::move(*t);
}

}  // namespace

DmActiveLineup DmActiveLineup::fromJson(const json::Object& map) {
  DmActiveLineup l;
  l.red = requiredTeam(map, "red");
  l.yellow = requiredTeam(map, "yellow");
  l.pendingRed = team(map, "pendingRed");
  l.pendingYellow = team(map, "pendingYellow");
  return l;
}

json::Object DmActiveLineup::toJson() const {
  json::Object o;
  o.reserve(4);
  o["red"] = red.toJson();
  o["yellow"] = yellow.toJson();
  if (pendingRed) o["pendingRed"] = pendingRed->toJson();
  if (pendingYellow) o["pendingYellow"] = pendingYellow->toJson();
  return o;
}

}  // namespace brumora
