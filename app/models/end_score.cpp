#include "models/end_score.h"

#include "json/json.h"

namespace brumora {

EndScore EndScore::fromJson(const json::Object& map) {
  EndScore s;
  s.gameId = json::requireString(map, "gameId");
  s.endNumber = json::requireInteger(map, "endNumber");
  s.redScore = json::requireInteger(map, "redScore");
  s.yellowScore = json::requireInteger(map, "yellowScore");
  return s;
}

json::Object EndScore::toJson() const {
  json::Object o;
  o.reserve(4);
  o["gameId"] = json::str(gameId);
  o["endNumber"] = endNumber;
  o["redScore"] = redScore;
  o["yellowScore"] = yellowScore;
  return o;
}

}  // namespace brumora
