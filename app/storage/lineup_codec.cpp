/*
 * Converts a classic lineup map to and from a JSON object with one array of players per side,
 * keeping the players' order both ways; side names pass through unchecked.
 */
#include "storage/lineup_codec.h"

#include "json/json.h"

namespace brumora {

ClassicLineups classicLineupsFromJson(const json::Object& object) {
  ClassicLineups out;
  for (const auto& entry : object) {
    const json::Array& players = json::asArray(entry.value(), "lineup");
    QList<Player> side;
    side.reserve(static_cast<qsizetype>(players.size()));
    // A wrong type throws out of the loops, so the caller gets the whole map or none of it.
    for (const json::Value& p : players) side.append(Player::fromJson(json::asObject(p, "player")));
    out[json::toQString(std::string_view(entry.key()))] = std::move(side);
  }
  return out;
}

json::Object classicLineupsToJson(const ClassicLineups& lineups) {
  json::Object object;
  for (const auto& [side, players] : lineups) {
    json::Array items;
    items.reserve(static_cast<size_t>(players.size()));
    for (const Player& p : players) items.emplace_back(p.toJson());
    object[json::fromQString(side)] = std::move(items);
  }
  return object;
}

}  // namespace brumora
