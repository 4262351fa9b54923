/*
 * Reads and writes mixed-doubles players and pairs, builds their display names and turns a pair
 * into a classic team. The methods that pass a pair on take its id from id(), so a legacy id
 * derived from the name becomes a stored one in the result.
 */
#include "models/dm_team.h"

#include "json/json.h"
#include "models/legacy_team_id.h"
#include "models/team.h"

#include <QTextBoundaryFinder>

namespace brumora {

namespace {

// The first grapheme cluster, so a letter with combining marks or a character outside the BMP is
// never cut in half.
QString firstCharacter(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  // For an empty text the finder gives no positive boundary, and the empty text is returned.
  return text.left(end > 0 ? end : text.size());
}

DmPlayer readPlayer(const json::Object& map, std::string_view key, std::string_view oldKey) {
  const json::Object* player = json::optObject(map, key);
  // The older key is tried only when the newer one gives no object; with neither, both names stay
  // empty.
  if (!player) player = json::optObject(map, oldKey);
  return player ? DmPlayer::fromJson(*player) : DmPlayer{};
}

}  // namespace

DmPlayer DmPlayer::fromJson(const json::Object& map) {
  return {json::string(map, "firstName"), json::string(map, "lastName")};
}

json::Object DmPlayer::toJson() const {
  json::Object o;
  o.reserve(2);
  o["firstName"] = json::str(firstName);
  o["lastName"] = json::str(lastName);
  return o;
}

QString DmPlayer::fullName() const { return firstName + u' ' + lastName; }

QString DmPlayer::shortName() const {
  // Without this case the result would end in a lone full stop, as in "Smith .".
  if (firstName.isEmpty()) return lastName.trimmed();
  return (lastName + u' ' + firstCharacter(firstName) + u'.').trimmed();
}

// Without a stored id, a new name also means a new id.
QString DmTeam::id() const { return storedId ? *storedId : legacyTeamId(kDmDisciplineWord, name); }

DmTeam DmTeam::fromJson(const json::Object& map) {
  DmTeam t;
  t.storedId = teamIdFromJson(map.if_contains("id"));
  t.name = json::string(map, "name");
  t.lead = readPlayer(map, "lead", "player1");
  t.second = readPlayer(map, "second", "player2");
  return t;
}

json::Object DmTeam::toJson() const {
  json::Object o;
  o.reserve(4);
  o["id"] = json::str(id());
  o["name"] = json::str(name);
  o["lead"] = lead.toJson();
  o["second"] = second.toJson();
  return o;
}

DmTeam DmTeam::copyWith(DmPlayer newLead, DmPlayer newSecond) const {
  return {id(), name, std::move(newLead), std::move(newSecond)};
}

Team DmTeam::toClassic() const {
  Team t;
  t.id = id();
  t.name = name;
  t.players = {Player{lead.firstName, lead.lastName, 1},
               Player{second.firstName, second.lastName, 2}};
  return t;
}

}  // namespace brumora
