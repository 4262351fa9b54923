#pragma once

// The flat records of the list files (shots, stone positions) as their readers fill them field by
// field, whichever parser gives the values: the fields' keys, the slots their values go to, and
// the records built from the slots with the defaults and errors of the records' fromJson.
// For the list readers' own .cpp files.

#include "json/json.h"
#include "models/shot_record.h"
#include "models/stone_position.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brumora::record_fields {

// One field of the record being read: its JSON type and value. Missing and null read alike.
struct Slot {
  enum class Kind : std::uint8_t { none, text, int64, uint64, real, other };
  Kind kind = Kind::none;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  std::string text;
};

// Equal texts of one field share one QString: a long history repeats ids, sides and names in
// every record.
class TextPool {
 public:
  QString get(std::string_view bytes) {
    // The texts met last first: a field often takes turns between a few (the two sides).
    for (const Recent& recent : _recent) {
      if (recent.text != nullptr && bytes == recent.bytes) return *recent.text;
    }
    auto it = _texts.find(bytes);
    if (it == _texts.end()) it = _texts.emplace(std::string(bytes), json::toQString(bytes)).first;
    _recent[_next] = {it->first, &it->second};
    _next = (_next + 1) % kRecent;
    return it->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // A key of `_texts` and its value, whose nodes do not move.
  struct Recent {
    std::string_view bytes;
    const QString* text = nullptr;
  };
  static constexpr std::size_t kRecent = 4;
  std::unordered_map<std::string, QString, Hash, std::equal_to<>> _texts;
  std::array<Recent, kRecent> _recent{};
  std::size_t _next = 0;
};

// The typed readers of json.h over a slot, with the same errors.
inline std::optional<QString> optString(const Slot& s, const char* key, TextPool* pool = nullptr) {
  if (s.kind == Slot::Kind::none) return std::nullopt;
  if (s.kind != Slot::Kind::text) throw json::TypeError(key, "text");
  return pool != nullptr ? pool->get(s.text) : json::toQString(std::string_view(s.text));
}

inline QString string(const Slot& s, const char* key, const QString& def, TextPool* pool = nullptr) {
  std::optional<QString> v = optString(s, key, pool);
  return v ? std::move(*v) : def;
}

inline std::optional<std::int64_t> optInteger(const Slot& s, const char* key) {
  switch (s.kind) {
    case Slot::Kind::none: return std::nullopt;
    case Slot::Kind::int64: return s.i;
    case Slot::Kind::uint64:
      if (s.u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(s.u);
      break;
    default: break;
  }
  throw json::TypeError(key, "integer");
}

inline std::int64_t integer(const Slot& s, const char* key, std::int64_t def) {
  return optInteger(s, key).value_or(def);
}

inline std::optional<double> optNumber(const Slot& s, const char* key) {
  switch (s.kind) {
    case Slot::Kind::none: return std::nullopt;
    case Slot::Kind::real: return s.d;
    case Slot::Kind::int64: return static_cast<double>(s.i);
    case Slot::Kind::uint64: return static_cast<double>(s.u);
    default: break;
  }
  throw json::TypeError(key, "number");
}

inline double number(const Slot& s, const char* key, double def) { return optNumber(s, key).value_or(def); }

// ---- The records read from slots ----
// Each reads its fields in the order, with the defaults and the errors of its fromJson.

struct ShotFields {
  // In the order our writer writes them, so that the next key is usually the one expected.
  enum : int {
    gameId, endNumber, shotNumber, team, shotCategory, difficulty, scorePercent, turn,
    playerName, note, tacticNote, teamNote, targetX, targetY, broomX, broomY, firstContactX,
    firstContactY, contactShiftsJson, stoneEndX, stoneEndY, stoneOutsJson, throwingStoneNumber,
    targetXm, targetYm, broomXm, broomYm, firstContactXm, firstContactYm, stoneEndXm, stoneEndYm,
    techniqueNote, count
  };
  static constexpr std::array<std::string_view, count> kKeys = {
      "gameId", "endNumber", "shotNumber", "team", "shotCategory", "difficulty", "scorePercent",
      "turn", "playerName", "note", "tacticNote", "teamNote", "targetX", "targetY", "broomX",
      "broomY", "firstContactX", "firstContactY", "contactShiftsJson", "stoneEndX", "stoneEndY",
      "stoneOutsJson", "throwingStoneNumber", "targetXm", "targetYm", "broomXm", "broomYm",
      "firstContactXm", "firstContactYm", "stoneEndXm", "stoneEndYm", "techniqueNote"};

  struct Pools {
    TextPool gameId, team, shotCategory, turn, playerName;
  };

  static ShotRecord build(const std::array<Slot, count>& f, Pools& pools) {
    ShotRecord s;
    s.gameId = string(f[gameId], "gameId", QString(), &pools.gameId);
    s.endNumber = integer(f[endNumber], "endNumber", 1);
    s.shotNumber = integer(f[shotNumber], "shotNumber", 1);
    s.team = string(f[team], "team", QStringLiteral("red"), &pools.team);
    s.shotCategory =
        string(f[shotCategory], "shotCategory", QStringLiteral("draw_guard"), &pools.shotCategory);
    s.difficulty = integer(f[difficulty], "difficulty", 1);
    s.scorePercent = optInteger(f[scorePercent], "scorePercent");
    s.turn = string(f[turn], "turn", QStringLiteral("in"), &pools.turn);
    s.playerName = string(f[playerName], "playerName", QString(), &pools.playerName);
    s.note = optString(f[note], "note");
    s.tacticNote = optString(f[tacticNote], "tacticNote");
    if (!s.tacticNote) s.tacticNote = optString(f[techniqueNote], "techniqueNote");
    s.teamNote = optString(f[teamNote], "teamNote");
    s.targetX = optNumber(f[targetX], "targetX");
    s.targetY = optNumber(f[targetY], "targetY");
    s.broomX = optNumber(f[broomX], "broomX");
    s.broomY = optNumber(f[broomY], "broomY");
    s.firstContactX = optNumber(f[firstContactX], "firstContactX");
    s.firstContactY = optNumber(f[firstContactY], "firstContactY");
    s.contactShiftsJson = optString(f[contactShiftsJson], "contactShiftsJson");
    s.stoneEndX = optNumber(f[stoneEndX], "stoneEndX");
    s.stoneEndY = optNumber(f[stoneEndY], "stoneEndY");
    s.stoneOutsJson = optString(f[stoneOutsJson], "stoneOutsJson");
    s.throwingStoneNumber = optInteger(f[throwingStoneNumber], "throwingStoneNumber");
    s.targetXm = optNumber(f[targetXm], "targetXm");
    s.targetYm = optNumber(f[targetYm], "targetYm");
    s.broomXm = optNumber(f[broomXm], "broomXm");
    s.broomYm = optNumber(f[broomYm], "broomYm");
    s.firstContactXm = optNumber(f[firstContactXm], "firstContactXm");
    s.firstContactYm = optNumber(f[firstContactYm], "firstContactYm");
    s.stoneEndXm = optNumber(f[stoneEndXm], "stoneEndXm");
    s.stoneEndYm = optNumber(f[stoneEndYm], "stoneEndYm");
    return s;
  }
};

struct StoneFields {
  enum : int { gameId, endNumber, shotNumber, team, x, y, stoneNumber, xm, ym, count };
  static constexpr std::array<std::string_view, count> kKeys = {
      "gameId", "endNumber", "shotNumber", "team", "x", "y", "stoneNumber", "xm", "ym"};

  struct Pools {
    TextPool gameId, team;
  };

  static StonePosition build(const std::array<Slot, count>& f, Pools& pools) {
    StonePosition p;
    p.gameId = string(f[gameId], "gameId", QString(), &pools.gameId);
    p.endNumber = integer(f[endNumber], "endNumber", 1);
    p.shotNumber = integer(f[shotNumber], "shotNumber", 1);
    p.team = string(f[team], "team", QStringLiteral("red"), &pools.team);
    p.x = number(f[x], "x", 0.0);
    p.y = number(f[y], "y", 0.0);
    p.stoneNumber = optInteger(f[stoneNumber], "stoneNumber");
    p.xm = optNumber(f[xm], "xm");
    p.ym = optNumber(f[ym], "ym");
    return p;
  }
};

// An upper bound of the records a list text holds (each starts with "{"), with room for a few
// more, so that reading them needs no second allocation.
inline std::size_t recordsAtMost(std::string_view text) {
  std::size_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while ((p = static_cast<const char*>(std::memchr(p, '{', static_cast<std::size_t>(end - p)))) != nullptr) {
    ++count;
    ++p;
  }
  return count + count / 16 + 256;
}

// The field `key` names (-1 for a key of no field); `previous` is the field read before it, whose
// successor in the writer's order is tried first.
template <class Fields>
int fieldIndex(std::string_view key, int previous) {
  const int next = previous + 1;
  if (next < Fields::count && Fields::kKeys[static_cast<std::size_t>(next)] == key) return next;
  for (int i = 0; i < Fields::count; ++i) {
    if (Fields::kKeys[static_cast<std::size_t>(i)] == key) return i;
  }
  return -1;
}

}  // namespace brumora::record_fields
