/*
 * Converts a player to and from JSON and hashes it by value; an absent position number reads as 1.
 */
#include "models/player.h"

#include "json/json.h"

#include <QHashFunctions>

namespace brumora {

Player Player::fromJson(const json::Object& map) {
  Player p;
  p.firstName = json::string(map, "firstName");
  p.lastName = json::string(map, "lastName");
  p.positionNumber = json::integer(map, "positionNumber", 1);
  return p;
}

json::Object Player::toJson() const {
  json::Object o;
  o.reserve(3);
  o["firstName"] = json::str(firstName);
  o["lastName"] = json::str(lastName);
  o["positionNumber"] = positionNumber;
  return o;
}

// Must use only fields that operator== compares, or equal players could hash differently;
// std::hash forwards here with seed 0.
std::size_t qHash(const Player& player, std::size_t seed) noexcept {
  return qHashMulti(seed, player.firstName, player.lastName, player.positionNumber);
}

}  // namespace brumora
