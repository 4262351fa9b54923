/*
 * Turns the JSON answer of a pull into typed records while its bytes arrive, without holding the
 * whole text. The state machine has two modes: outside the known lists it copies bytes into a
 * small frame, and inside one it gathers a single element, parses it, stores its record and writes
 * a 0 into the frame instead. Parsing the frame at the end proves that the text around the
 * elements was complete and valid. An answer already held as a value goes through the same element
 * step, so both ways treat bad records alike.
 */
#include "services/sync/service/legacy_pull_reader.h"

#include "json/json.h"

#include <array>
#include <utility>

namespace brumora {

namespace {

constexpr std::string_view kSource = "pull answer";

enum class ListKind { none, tactics, teams, dmTeams, tournaments, games };

// The top-level keys whose arrays are taken apart. Under another key a value stays in the frame
// whole, so a large one would be held in memory as text.
constexpr std::array<std::pair<std::string_view, ListKind>, 5> kLists{{
    {"tactics", ListKind::tactics},
    {"teams", ListKind::teams},
    {"dm_teams", ListKind::dmTeams},
    {"tournaments", ListKind::tournaments},
    {"games", ListKind::games},
}};

ListKind listKindOf(std::string_view key) {
  for (const auto& [name, kind] : kLists) {
    if (name == key) return kind;
  }
  return ListKind::none;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isDoubleMixed(const json::Object& record) {
  return json::optString(record, "discipline") == QLatin1String("double_mixed");
}

// A missing list adds nothing. A record that cannot be read throws out of here, and readPackage
// then marks the whole package.
template <typename T>
void readOwnRecords(const json::Object& package, std::string_view key, const QString& gameId,
                    std::vector<T>& into) {
  if (const json::Array* array = json::optArray(package, key)) {
    for (const json::Value& value : *array) {
      T record = T::fromJson(json::asObject(value, key));
      // A package carries its own game's records only: anything else would change a stored game.
      if (record.gameId == gameId) into.push_back(std::move(record));
    }
  }
}

template <typename T, typename Read>
void readInto(LegacyPulledList<T>& list, Read read) {
  // After the first failure later elements are passed over, though in the streamed case they were
  // still parsed as JSON. If the third of five teams fails, two records and the error remain.
  if (list.error) return;
  try {
    list.records.push_back(read());
  } catch (...) {
    list.error = std::current_exception();
  }
}

// Lets no bad package throw: each stage records how far reading got and keeps the exception, so
// that the caller can decide whether the package matters.
LegacyPulledGame readPackage(const json::Value& value) {
  LegacyPulledGame pulled;
  try {
    const json::Object& package = json::asObject(value, "games");
    pulled.id = json::requireString(package, "id");
    try {
      pulled.doubleMixed = isDoubleMixed(package);
    } catch (...) {
      pulled.fault = LegacyPulledGame::Fault::discipline;
      pulled.error = std::current_exception();
      return pulled;
    }
    try {
      pulled.game = Game::fromJson(package);
      readOwnRecords(package, "shots", pulled.id, pulled.shots);
      readOwnRecords(package, "stones", pulled.id, pulled.stones);
      readOwnRecords(package, "endScores", pulled.id, pulled.endScores);
    } catch (...) {
      // Drops the records read so far, so that a package is never half filled, but keeps the id
      // and discipline that were read. The new value is built completely before it replaces the
      // one it copies from.
      pulled = LegacyPulledGame{.fault = LegacyPulledGame::Fault::records,
                                .error = std::current_exception(),
                                .id = pulled.id,
                                .doubleMixed = pulled.doubleMixed};
    }
  } catch (...) {
    pulled = LegacyPulledGame{.fault = LegacyPulledGame::Fault::id, .error = std::current_exception()};
  }
  return pulled;
}

void takeElement(LegacyPullSet& set, ListKind kind, const json::Value& value) {
  switch (kind) {
    case ListKind::tactics:
      readInto(set.tactics, [&] { return TacticBoard::fromJson(json::asObject(value, "tactics")); });
      break;
    case ListKind::teams: readInto(set.teams, [&] { return Team::fromJson(json::asObject(value, "team")); }); break;
    case ListKind::dmTeams:
      readInto(set.dmTeams, [&] { return DmTeam::fromJson(json::asObject(value, "team")); });
      break;
    case ListKind::tournaments:
      readInto(set.tournaments, [&] {
        const json::Object& record = json::asObject(value, "tournaments");
        return LegacyPulledTournament{.tournament = Tournament::fromJson(record), .doubleMixed = isDoubleMixed(record)};
      });
      break;
    // Unlike the other lists, a package that failed does not end this one: it is stored with its
    // fault and the next package is read as usual.
    case ListKind::games: set.games.push_back(readPackage(value)); break;
    case ListKind::none: break;
  }
}

}  // namespace

LegacyPullSet LegacyPullSet::fromAnswer(const json::Object& answer) {
  // Every list's type is checked before the first record is read.
  std::array<const json::Array*, kLists.size()> lists{};
  for (std::size_t i = 0; i < kLists.size(); ++i) lists[i] = json::optArray(answer, kLists[i].first);
  LegacyPullSet set;
  for (std::size_t i = 0; i < kLists.size(); ++i) {
    // A list that is absent leaves its part of the set empty, which is no error.
    if (lists[i] == nullptr) continue;
    for (const json::Value& value : *lists[i]) takeElement(set, kLists[i].second, value);
  }
  return set;
}

// The text is followed byte by byte only as far as finding where each element of a list begins
// and ends; json::parse judges every element and, at the end, the frame around them.
struct LegacyPullReader::State {
  LegacyPullSet set;
  std::string frame;    // the text outside the lists' elements, each element written as 0 and
                        // each run of blanks as one blank
  std::string element;  // the element being read
  std::string key;      // the top-level key being read, as written
  // Brackets open so far, counted through both modes: 1 inside the top-level object, 2 between the
  // elements of a list, more inside an element.
  int depth = 0;
  bool started = false;
  bool ended = false;
  bool inString = false;
  // The last byte was a backslash inside a string, so the next one cannot end the string. Kept
  // here because a piece may end between the two.
  bool escape = false;
  bool readingKey = false;
  bool expectKey = false;
  bool expectValue = false;
  ListKind keyList = ListKind::none;  // the list the last top-level key names
  ListKind inList = ListKind::none;   // reading the elements of this list

  void take(char c) {
    if (inList != ListKind::none) {
      takeInList(c);
    } else {
      takeInFrame(c);
    }
  }

  void takeInFrame(char c) {
    if (inString) {
      frame += c;
      if (readingKey) key += c;
      if (escape) {
        escape = false;
      } else if (c == '\\') {
        escape = true;
      } else if (c == '"') {
        inString = false;
        if (readingKey) endKey();
      }
      return;
    }
    if (isSpace(c)) {
      // A run of blanks is kept as one: dropped, it would join the tokens around it ("1 2" is
      // no "12"). Those before the text begins say nothing.
      if (!frame.empty() && frame.back() != ' ') frame += ' ';
      return;
    }
    if (ended) throw json::FormatError("Invalid JSON: unexpected text after the value", std::string(kSource));
    if (!started) {
      if (c != '{') throw json::TypeError(std::string(kSource), "object");
      started = true;
    }
    // The first byte after a top-level colon decides the mode. Only "[" under a known key enters a
    // list; a different value is copied to the frame, where finish() checks its type.
    if (depth == 1 && expectValue) {
      expectValue = false;
      if (c == '[' && keyList != ListKind::none) {
        frame += c;
        ++depth;
        inList = keyList;
        return;
      }
    }
    switch (c) {
      case '"':
        inString = true;
        if (depth == 1 && expectKey) {
          readingKey = true;
          expectKey = false;
          key.assign(1, c);
          frame += c;
          return;
        }
        break;
      case '{':
      case '[':
        ++depth;
        if (depth == 1) expectKey = true;
        break;
      case '}':
      case ']':
        // The kind of bracket is not compared here: "{]" also ends the text, and parsing the frame
        // rejects it.
        if (--depth <= 0) ended = true;
        break;
      case ',':
        if (depth == 1) expectKey = true;
        break;
      case ':':
        if (depth == 1) expectValue = true;
        break;
      default: break;
    }
    frame += c;
  }

  void endKey() {
    readingKey = false;
    const json::Value name = json::parse(key, kSource);
    keyList = name.is_string()
                  ? listKindOf(std::string_view(name.get_string().data(), name.get_string().size()))
                  : ListKind::none;
    // A key given twice takes its last value, as json::parse does.
    forget(keyList);
  }

  void forget(ListKind kind) {
    switch (kind) {
      case ListKind::tactics: set.tactics = {}; break;
      case ListKind::teams: set.teams = {}; break;
      case ListKind::dmTeams: set.dmTeams = {}; break;
      case ListKind::tournaments: set.tournaments = {}; break;
      case ListKind::games: set.games.clear(); break;
      case ListKind::none: break;
    }
  }

  void takeInList(char c) {
    if (inString) {
      element += c;
      if (escape) {
        escape = false;
      } else if (c == '\\') {
        escape = true;
      } else if (c == '"') {
        inString = false;
      }
      return;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '{':
      case '[':
        ++depth;
        break;
      case '}':
      case ']':
        // At depth 2 a closing bracket belongs to the list, not to an element. It goes to the
        // frame as written, so a wrong one, as in "[0}", is found there.
        if (depth == 2) {
          endElement();
          frame += c;
          --depth;
          inList = ListKind::none;
          return;
        }
        --depth;
        break;
      case ',':
        // Only a comma between elements separates them; a deeper one is part of the element's own
        // text.
        if (depth == 2) {
          endElement();
          frame += c;
          return;
        }
        break;
      default:
        // Leading blanks are dropped so that an empty element text means that no element was
        // there.
        if (isSpace(c) && element.empty()) return;
        break;
    }
    element += c;
  }

  void endElement() {
    // Nothing but blanks: no element, and the frame keeps the text invalid ("[,]").
    if (element.empty()) return;
    // Two teams leave "[0,0]" in the frame, so missing or doubled commas still show when it is
    // parsed.
    frame += '0';
    // The element really sits two levels down, in the object and its list, so it gets two levels
    // less than a whole text would.
    const json::Value value = json::parse(std::string_view(element), kSource, json::kDefaultMaxDepth - 2);
    element.clear();
    takeElement(set, inList, value);
  }
};

LegacyPullReader::LegacyPullReader() : _state(std::make_unique<State>()) {}

// Defined here because destroying the state needs its complete type, which the header does not
// have.
LegacyPullReader::~LegacyPullReader() = default;

void LegacyPullReader::write(std::string_view bytes) {
  State& s = *_state;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Most of an element is text inside strings: copied a run at a time.
    if (s.inList != ListKind::none && s.inString && !s.escape) {
      // The run stops before a quote or backslash, which take() must see to keep the string and
      // escape marks right.
      std::size_t end = bytes.find_first_of("\"\\", at);
      if (end == std::string_view::npos) end = bytes.size();
      s.element.append(bytes.data() + at, end - at);
      at = end;
      if (at == bytes.size()) break;
    }
    s.take(bytes[at++]);
  }
}

LegacyPullSet LegacyPullReader::finish() {
  State& s = *_state;
  // An answer cut off inside a list leaves something like {"teams":[0 here, which does not parse,
  // so a partial set is not returned.
  const json::Value frame = json::parse(std::string_view(s.frame), kSource);
  const json::Object& answer = json::asObject(frame, kSource);
  // Called only for the exception it throws when one of the lists has the wrong type.
  for (const auto& [name, kind] : kLists) (void)json::optArray(answer, name);
  // Moves the set out and leaves an empty one, so the records can be taken once.
  return std::exchange(s.set, {});
}

}  // namespace brumora
