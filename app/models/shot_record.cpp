/*
 * Converts shot records to and from JSON and makes changed copies of them. Writing has two routes
 * that must agree: toJson builds an object, while writeJsonTo produces text from the list in
 * jsonFields. jsonTextLength matches existing text against that same list. A key added, renamed or
 * moved in one route therefore has to change in the other, and in fromJson if it is to be read
 * back.
 */
#include "models/shot_record.h"

#include "json/json.h"
#include "json/object_text.h"
#include "models/record_text.h"

#include <array>

namespace brumora {

namespace {

// The fields of the record's text: the keys and order of toJson.
std::array<json::FieldText, 31> jsonFields(const ShotRecord& s) {
  using json::field;
  using json::fieldIfPresent;
  // 23 keys written in any case and 8 metric keys written only when present make the array's 31. A
  // new key needs a larger array size and the same place in toJson.
  return {
      field("gameId", s.gameId),
      field("endNumber", s.endNumber),
      field("shotNumber", s.shotNumber),
      field("team", s.team),
      field("shotCategory", s.shotCategory),
      field("difficulty", s.difficulty),
      field("scorePercent", s.scorePercent),
      field("turn", s.turn),
      field("playerName", s.playerName),
      field("note", s.note),
      field("tacticNote", s.tacticNote),
      field("teamNote", s.teamNote),
      field("targetX", s.targetX),
      field("targetY", s.targetY),
      field("broomX", s.broomX),
      field("broomY", s.broomY),
      field("firstContactX", s.firstContactX),
      field("firstContactY", s.firstContactY),
      field("contactShiftsJson", s.contactShiftsJson),
      field("stoneEndX", s.stoneEndX),
      field("stoneEndY", s.stoneEndY),
      field("stoneOutsJson", s.stoneOutsJson),
      field("throwingStoneNumber", s.throwingStoneNumber),
      fieldIfPresent("targetXm", s.targetXm),
      fieldIfPresent("targetYm", s.targetYm),
      fieldIfPresent("broomXm", s.broomXm),
      fieldIfPresent("broomYm", s.broomYm),
      fieldIfPresent("firstContactXm", s.firstContactXm),
      fieldIfPresent("firstContactYm", s.firstContactYm),
      fieldIfPresent("stoneEndXm", s.stoneEndXm),
      fieldIfPresent("stoneEndYm", s.stoneEndYm),
  };
}

// Blank text counts as no note: "  " gives false, although the stored value is left as it is.
bool hasText(const std::optional<QString>& s) { return s && !s->trimmed().isEmpty(); }

// Looks at whether a change is given, not at its value, so 0.0 or an empty text does replace the
// field.
template <typename T>
void keepOrSet(std::optional<T>& field, const std::optional<T>& change) {
  if (change) field = change;
}

}  // namespace

// The fallbacks (1, "red", "draw_guard", "in") repeat the member defaults of ShotRecord; change
// both together, or a record read from sparse JSON will differ from a newly made one.
ShotRecord ShotRecord::fromJson(const json::Object& map) {
  ShotRecord s;
  s.gameId = json::string(map, "gameId");
  s.endNumber = json::integer(map, "endNumber", 1);
  s.shotNumber = json::integer(map, "shotNumber", 1);
  s.team = json::string(map, "team", QStringLiteral("red"));
  s.shotCategory = json::string(map, "shotCategory", QStringLiteral("draw_guard"));
  s.difficulty = json::integer(map, "difficulty", 1);
  s.scorePercent = json::optInteger(map, "scorePercent");
  s.turn = json::string(map, "turn", QStringLiteral("in"));
  s.playerName = json::string(map, "playerName");
  s.note = json::optString(map, "note");
  s.tacticNote = json::optString(map, "tacticNote");
  // The other key is looked up only when the first gives nothing. toJson writes just "tacticNote",
  // so such a record moves to that key when it is next written.
  if (!s.tacticNote) s.tacticNote = json::optString(map, "techniqueNote");
  s.teamNote = json::optString(map, "teamNote");
  s.targetX = json::optNumber(map, "targetX");
  s.targetY = json::optNumber(map, "targetY");
  s.broomX = json::optNumber(map, "broomX");
  s.broomY = json::optNumber(map, "broomY");
  s.firstContactX = json::optNumber(map, "firstContactX");
  s.firstContactY = json::optNumber(map, "firstContactY");
  s.contactShiftsJson = json::optString(map, "contactShiftsJson");
  s.stoneEndX = json::optNumber(map, "stoneEndX");
  s.stoneEndY = json::optNumber(map, "stoneEndY");
  s.stoneOutsJson = json::optString(map, "stoneOutsJson");
  s.throwingStoneNumber = json::optInteger(map, "throwingStoneNumber");
  // Metres are read on their own and not worked out from the board fractions, so a record may have
  // targetX without targetXm.
  s.targetXm = json::optNumber(map, "targetXm");
  s.targetYm = json::optNumber(map, "targetYm");
  s.broomXm = json::optNumber(map, "broomXm");
  s.broomYm = json::optNumber(map, "broomYm");
  s.firstContactXm = json::optNumber(map, "firstContactXm");
  s.firstContactYm = json::optNumber(map, "firstContactYm");
  s.stoneEndXm = json::optNumber(map, "stoneEndXm");
  s.stoneEndYm = json::optNumber(map, "stoneEndYm");
  return s;
}

json::Object ShotRecord::toJson() const {
  json::Object o;
  // Room for the fullest record, 23 fixed keys and 8 metric ones, so that the object need not grow
  // while it is filled.
  o.reserve(31);
  o["gameId"] = json::str(gameId);
  o["endNumber"] = endNumber;
  o["shotNumber"] = shotNumber;
  o["team"] = json::str(team);
  o["shotCategory"] = json::str(shotCategory);
  o["difficulty"] = difficulty;
  o["scorePercent"] = json::optInt(scorePercent);
  o["turn"] = json::str(turn);
  o["playerName"] = json::str(playerName);
  o["note"] = json::optStr(note);
  o["tacticNote"] = json::optStr(tacticNote);
  o["teamNote"] = json::optStr(teamNote);
  o["targetX"] = json::optReal(targetX);
  o["targetY"] = json::optReal(targetY);
  o["broomX"] = json::optReal(broomX);
  o["broomY"] = json::optReal(broomY);
  o["firstContactX"] = json::optReal(firstContactX);
  o["firstContactY"] = json::optReal(firstContactY);
  o["contactShiftsJson"] = json::optStr(contactShiftsJson);
  o["stoneEndX"] = json::optReal(stoneEndX);
  o["stoneEndY"] = json::optReal(stoneEndY);
  o["stoneOutsJson"] = json::optStr(stoneOutsJson);
  o["throwingStoneNumber"] = json::optInt(throwingStoneNumber);
  // Points at this record's own members, in the order jsonFields lists them. The table lives only
  // for the loop below.
  const std::pair<const char*, const std::optional<double>*> metres[] = {
      {"targetXm", &targetXm},       {"targetYm", &targetYm},
      {"broomXm", &broomXm},         {"broomYm", &broomYm},
      {"firstContactXm", &firstContactXm}, {"firstContactYm", &firstContactYm},
      {"stoneEndXm", &stoneEndXm},   {"stoneEndYm", &stoneEndYm},
  };
  for (const auto& [key, value] : metres) {
    // The first * follows the pointer, the second opens the optional. A present 0.0 is written; an
    // absent value leaves its key out, where the keys above get null.
    if (*value) o[key] = **value;
  }
  return o;
}

void ShotRecord::writeJsonTo(std::string& out) const { json::writeObjectTo(out, jsonFields(*this)); }

// Uses the field list that writeJsonTo writes from, so matching and writing follow the same keys
// and order. The matcher's answer is passed on unchanged.
std::optional<std::size_t> jsonTextLength(const ShotRecord& record, std::string_view text,
                                          json::ObjectTextMatcher& matcher) {
  return matcher.match(text, jsonFields(record));
}

// Starts from a full copy, so whatever Changes has no member for, such as the team, the end and
// shot numbers, the score and the notes, is carried over. Fractions and metres are independent: a
// new targetX leaves the old targetXm in place, so a caller that moves a point gives both.
ShotRecord ShotRecord::copyWith(const Changes& c) const {
  ShotRecord s = *this;
  // gameId is a plain text, not an optional, so keepOrSet does not fit it. A new value also
  // changes the record's shotStorageKey.
  if (c.gameId) s.gameId = *c.gameId;
  keepOrSet(s.targetX, c.targetX);
  keepOrSet(s.targetY, c.targetY);
  keepOrSet(s.broomX, c.broomX);
  keepOrSet(s.broomY, c.broomY);
  keepOrSet(s.firstContactX, c.firstContactX);
  keepOrSet(s.firstContactY, c.firstContactY);
  keepOrSet(s.contactShiftsJson, c.contactShiftsJson);
  keepOrSet(s.stoneEndX, c.stoneEndX);
  keepOrSet(s.stoneEndY, c.stoneEndY);
  keepOrSet(s.stoneOutsJson, c.stoneOutsJson);
  keepOrSet(s.throwingStoneNumber, c.throwingStoneNumber);
  keepOrSet(s.targetXm, c.targetXm);
  keepOrSet(s.targetYm, c.targetYm);
  keepOrSet(s.broomXm, c.broomXm);
  keepOrSet(s.broomYm, c.broomYm);
  keepOrSet(s.firstContactXm, c.firstContactXm);
  keepOrSet(s.firstContactYm, c.firstContactYm);
  keepOrSet(s.stoneEndXm, c.stoneEndXm);
  keepOrSet(s.stoneEndYm, c.stoneEndYm);
  return s;
}

// These rest on hasText, so a note made of spaces is not reported, though toJson still writes it.
bool ShotRecord::hasGeneralNote() const { return hasText(note); }
bool ShotRecord::hasTacticNote() const { return hasText(tacticNote); }
bool ShotRecord::hasTeamNote() const { return hasText(teamNote); }
bool ShotRecord::hasAnyNote() const { return hasGeneralNote() || hasTacticNote() || hasTeamNote(); }

}  // namespace brumora
