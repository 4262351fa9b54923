/*
 * Converts stone positions to and from JSON and makes changed copies. As with shots, toJson and
 * the jsonFields list behind writeJsonTo and jsonTextLength must name the same keys in the same
 * order.
 */
#include "models/stone_position.h"

#include "json/json.h"
#include "json/object_text.h"
#include "models/record_text.h"

#include <array>

namespace brumora {

namespace {

// The fields of the record's text: the keys and order of toJson.
std::array<json::FieldText, 9> jsonFields(const StonePosition& p) {
  using json::field;
  using json::fieldIfPresent;
  // Six fixed keys and three optional ones fill the array's nine places.
  return {
      field("gameId", p.gameId),
      field("endNumber", p.endNumber),
      field("shotNumber", p.shotNumber),
      field("team", p.team),
      field("x", p.x),
      field("y", p.y),
      fieldIfPresent("stoneNumber", p.stoneNumber),
      fieldIfPresent("xm", p.xm),
      fieldIfPresent("ym", p.ym),
  };
}

}  // namespace

StonePosition StonePosition::fromJson(const json::Object& map) {
  StonePosition p;
  p.gameId = json::string(map, "gameId");
  p.endNumber = json::integer(map, "endNumber", 1);
  p.shotNumber = json::integer(map, "shotNumber", 1);
  p.team = json::string(map, "team", QStringLiteral("red"));
  // Fractions fall back to 0.0 and cannot then be told from a stored 0.0; the metres below stay
  // absent instead.
  p.x = json::number(map, "x", 0.0);
  p.y = json::number(map, "y", 0.0);
  p.stoneNumber = json::optInteger(map, "stoneNumber");
  p.xm = json::optNumber(map, "xm");
  p.ym = json::optNumber(map, "ym");
  return p;
}

json::Object StonePosition::toJson() const {
  json::Object o;
  o.reserve(9);
  o["gameId"] = json::str(gameId);
  o["endNumber"] = endNumber;
  o["shotNumber"] = shotNumber;
  o["team"] = json::str(team);
  o["x"] = json::real(x);
  o["y"] = json::real(y);
  // An absent value leaves out its key rather than writing null: a position with only xm set has
  // seven keys.
  if (stoneNumber) o["stoneNumber"] = *stoneNumber;
  if (xm) o["xm"] = *xm;
  if (ym) o["ym"] = *ym;
  return o;
}

void StonePosition::writeJsonTo(std::string& out) const { json::writeObjectTo(out, jsonFields(*this)); }

std::optional<std::size_t> jsonTextLength(const StonePosition& record, std::string_view text,
                                          json::ObjectTextMatcher& matcher) {
  return matcher.match(text, jsonFields(record));
}

// Team, fractions and stone number cannot be changed here. The checks on xm and ym keep an absent
// change from clearing a known value.
StonePosition StonePosition::copyWith(const Changes& c) const {
  StonePosition p = *this;
  if (c.gameId) p.gameId = *c.gameId;
  if (c.endNumber) p.endNumber = *c.endNumber;
  if (c.shotNumber) p.shotNumber = *c.shotNumber;
  if (c.xm) p.xm = c.xm;
  if (c.ym) p.ym = c.ym;
  return p;
}

}  // namespace brumora
