#pragma once

#include "json/json_fwd.h"

#include <QString>

#include <optional>

namespace brumora {

struct Team;

// A mixed-doubles player.
struct DmPlayer {
  QString firstName;
  QString lastName;

  [[nodiscard]] static DmPlayer fromJson(const json::Object& map);
  // "firstName", "lastName".
  [[nodiscard]] json::Object toJson() const;

  // First name, a space, last name; not trimmed.
  [[nodiscard]] QString fullName() const;
  // "Last F." with the first user-perceived character of the first name; the last name alone
  // when there is no first name; trimmed.
  [[nodiscard]] QString shortName() const;
};

// A mixed-doubles pair: the lead throws the side's first and last stone of an end.
struct DmTeam {
  std::optional<QString> storedId;
  QString name;
  DmPlayer lead;
  DmPlayer second;

  // The stored id, else the legacy id of "dm" and the name.
  [[nodiscard]] QString id() const;

  // Reads "lead" and "second", falling back to the older "player1" and "player2".
  [[nodiscard]] static DmTeam fromJson(const json::Object& map);
  // "id", "name", "lead", "second"; never the older keys.
  [[nodiscard]] json::Object toJson() const;

  // The same pair with new players. The copy stores this team's id, so a team without a stored
  // id keeps its legacy id from then on.
  [[nodiscard]] DmTeam copyWith(DmPlayer newLead, DmPlayer newSecond) const;

  // A classic team of the pair: the lead at position 1, the second at position 2.
  [[nodiscard]] Team toClassic() const;
};

}  // namespace brumora
