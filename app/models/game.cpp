/*
 * Reads a game header from its JSON object, writes it back, and derives changed copies and the
 * guard placement from it. Reading gives absent keys a default and does not check ranges, so odd
 * numbers survive a round trip. The key names in fromJson and toJson must stay in step, or a
 * written field is lost on the next read.
 */
#include "models/game.h"

#include "json/json.h"
#include "models/dm_guard_placement.h"

namespace brumora {

QString gameStatusName(GameStatus status) {
  return status == GameStatus::completed ? QStringLiteral("completed") : QStringLiteral("ongoing");
}

Game Game::fromJson(const json::Object& map) {
  Game g;
  // Any text other than exactly "completed" reads as ongoing; an absent status keeps the default.
  if (auto status = json::optString(map, "status")) {
    g.status = *status == QLatin1String("completed") ? GameStatus::completed : GameStatus::ongoing;
  }
  g.id = json::string(map, "id");
  g.redTeamName = json::string(map, "redTeamName", QStringLiteral("RED"));
  g.yellowTeamName = json::string(map, "yellowTeamName", QStringLiteral("YEL"));
  g.hammerTeamColor = json::string(map, "hammerTeamColor", QStringLiteral("yellow"));
  g.team1Color = json::string(map, "team1Color", QStringLiteral("red"));
  g.team2Color = json::string(map, "team2Color", QStringLiteral("yellow"));
  g.tournamentId = json::optString(map, "tournamentId");
  g.winnerTeamName = json::optString(map, "winnerTeamName");
  const QString created = json::string(map, "createdAt");
  // A creation text that does not parse becomes the moment of reading, so reading the same object
  // twice can give two different times.
  if (auto parsed = DateTime::tryParse(created)) {
    g.createdAt = *parsed;
  } else {
    g.createdAt = DateTime::now();
  }
  // Taken as stored: 500 stays 500 here, and drawnEndCount cuts it to 99 for drawing.
  g.ends = json::integer(map, "ends", 10);
  g.finalRedScore = json::optInteger(map, "finalRedScore");
  g.finalYellowScore = json::optInteger(map, "finalYellowScore");
  g.dmGuardPlacementIndex = json::optInteger(map, "dmGuardPlacementIndex");
  g.buttonRadiusFeet = json::number(map, "buttonRadiusFeet", 1.6);
  return g;
}

json::Object Game::toJson() const {
  json::Object o;
  o.reserve(15);
  o["id"] = json::str(id);
  o["redTeamName"] = json::str(redTeamName);
  o["yellowTeamName"] = json::str(yellowTeamName);
  o["createdAt"] = json::str(createdAt.toIso8601());
  o["ends"] = ends;
  o["tournamentId"] = json::optStr(tournamentId);
  o["status"] = json::str(gameStatusName(status));
  o["winnerTeamName"] = json::optStr(winnerTeamName);
  o["finalRedScore"] = json::optInt(finalRedScore);
  o["finalYellowScore"] = json::optInt(finalYellowScore);
  o["hammerTeamColor"] = json::str(hammerTeamColor);
  o["dmGuardPlacementIndex"] = json::optInt(dmGuardPlacementIndex);
  o["team1Color"] = json::str(team1Color);
  o["team2Color"] = json::str(team2Color);
  o["buttonRadiusFeet"] = json::real(buttonRadiusFeet);
  return o;
}

Game Game::copyWith(const Changes& changes) const {
  Game g = *this;
  if (changes.id) g.id = *changes.id;
  if (changes.status) g.status = *changes.status;
  // The optional itself is copied, so without this check an absent change would clear the stored
  // winner; the scores below work the same way.
  if (changes.winnerTeamName) g.winnerTeamName = changes.winnerTeamName;
  if (changes.finalRedScore) g.finalRedScore = changes.finalRedScore;
  if (changes.finalYellowScore) g.finalYellowScore = changes.finalYellowScore;
  return g;
}

DmGuardPlacement Game::dmGuardPlacement() const {
  // The range is checked on the 64-bit value, before the cast to int: 4294967297 falls back to
  // point2Below instead of possibly narrowing to 1.
  if (!dmGuardPlacementIndex || *dmGuardPlacementIndex < 0 || *dmGuardPlacementIndex > 7) {
    return DmGuardPlacement::point2Below;
  }
  return dmGuardPlacementFromIndex(static_cast<int>(*dmGuardPlacementIndex));
}

}  // namespace brumora
