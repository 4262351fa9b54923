/*
 * Reads an export document into typed lists and writes it back, either as one JSON object or as
 * text in pieces. decodeExportJson turns raw text into the object that fromJson or forImport then
 * reads. The two readers share readRest; forImport also drops records without a game id and can
 * compact shots while it reads. On the way out, toJson builds the whole tree, while writeJson
 * converts one record at a time through PieceWriter.
 */
#include "models/export_snapshot.h"

#include "models/record_readers.h"

#include <string>

namespace brumora {

namespace {

// Every element read (and so checked); only those `keep` takes are held.
template <typename T, typename Keep>
QList<T> readKept(const json::Object& map, std::string_view key, Keep keep) {
  QList<T> list;
  if (const json::Array* array = json::optArray(map, key)) {
    for (const json::Value& v : *array) {
      T record = T::fromJson(json::asObject(v, key));
      if (keep(record)) list.append(std::move(record));
    }
  }
  return list;
}

// Gathers the text of a document and hands it on a piece at a time.
class PieceWriter {
 public:
  PieceWriter(const std::function<void(std::string_view)>& put, const std::function<void()>& between,
              std::size_t pieceBytes)
      : _put(put), _between(between), _pieceBytes(pieceBytes) {
    // The text is handed on only after a value has passed the limit, so the extra quarter leaves
    // room for that last value.
    _text.reserve(pieceBytes + pieceBytes / 4);
  }

  void raw(std::string_view text) { _text += text; }
  // `"key":`, after a comma unless it opens the document.
  void key(std::string_view name) {
    // The first key also writes the opening brace, so one writer serves one document. The name is
    // not escaped.
    _text += _started ? ",\"" : "{\"";
    _started = true;
    _text += name;
    _text += "\":";
  }
  void value(const json::Value& v) {
    json::writeTo(_text, v);
    // The size is checked after a whole value, so a piece can exceed the limit. A piece need not
    // be valid JSON by itself; only the pieces joined in order are.
    if (_text.size() >= _pieceBytes) hand();
  }
  template <typename T>
  void list(std::string_view name, const QList<T>& records) {
    key(name);
    _text += '[';
    for (qsizetype i = 0; i < records.size(); ++i) {
      if (i > 0) _text += ',';
      value(records[i].toJson());
      // The mask matches at indexes 255, 511 and so on, which calls `between` after every 256
      // records even when no piece is full.
      if ((i & kRecordsBetweenAsks) == kRecordsBetweenAsks && _between) _between();
    }
    _text += ']';
  }
  void finish() {
    _text += '}';
    hand();
  }

 private:
  static constexpr qsizetype kRecordsBetweenAsks = 0xFF;

  void hand() {
    // `between` runs first, so if it throws, this piece is not handed on.
    if (_between) _between();
    // The view is valid only during the call, as the buffer is cleared and reused right after it.
    _put(_text);
    _text.clear();
  }

  // Both functions are held by reference and must outlive the writer.
  const std::function<void(std::string_view)>& _put;
  const std::function<void()>& _between;
  std::size_t _pieceBytes;
  std::string _text;
  bool _started = false;
};

json::Object lineupObject(const QList<ExportSnapshot::Lineup>& lineups) {
  json::Object lineupMap;
  lineupMap.reserve(static_cast<std::size_t>(lineups.size()));
  // When two lineups have the same game id, the later one replaces the earlier.
  for (const ExportSnapshot::Lineup& l : lineups) lineupMap[json::fromQString(l.gameId)] = l.value;
  return lineupMap;
}

}  // namespace

ExportSnapshot ExportSnapshot::fromJson(const json::Object& map) {
  ExportSnapshot s;
  s.teams = records::readList<Team>(map, "teams");
  s.games = records::readList<Game>(map, "games");
  s.shots = records::readList<ShotRecord>(map, "shots");
  s.stones = records::readList<StonePosition>(map, "stones");
  s.endScores = records::readList<EndScore>(map, "endScores");
  readRest(map, s);
  return s;
}

ExportSnapshot ExportSnapshot::forImport(const json::Object& map, ShotCompactor compactShots) {
  ExportSnapshot s;
  const auto withGameId = [](const auto& r) { return !r.gameId.isEmpty(); };
  s.teams = records::readList<Team>(map, "teams");
  s.games = readKept<Game>(map, "games", [](const Game& g) { return !g.id.isEmpty(); });
  if (const json::Array* array = json::optArray(map, "shots")) {
    // Compaction starts at 4096 shots, so a shorter list is never compacted here.
    qsizetype compactAt = 4096;
    for (const json::Value& v : *array) {
      ShotRecord shot = ShotRecord::fromJson(json::asObject(v, "shots"));
      if (shot.gameId.isEmpty()) continue;
      s.shots.append(std::move(shot));
      if (compactShots != nullptr && s.shots.size() >= compactAt) {
        compactShots(s.shots);
        // The next pass waits until the list has doubled, which keeps a list that hardly shrinks
        // from being compacted at every shot. If 4096 shots shrink to 3000, the limit becomes
        // 6000; if they shrink to 1000, it stays at 4096. Shots added after the last pass stay as
        // they are.
        compactAt = std::max<qsizetype>(compactAt, 2 * s.shots.size());
      }
    }
  }
  s.stones = readKept<StonePosition>(map, "stones", withGameId);
  s.endScores = readKept<EndScore>(map, "endScores", withGameId);
  readRest(map, s);
  return s;
}

void ExportSnapshot::readRest(const json::Object& map, ExportSnapshot& s) {
  s.tournaments = records::readList<Tournament>(map, "tournaments");
  s.discipline = json::string(map, "discipline", QStringLiteral("classic"));
  s.dmTeams = records::readList<DmTeam>(map, "dmTeams");
  if (const json::Object* lineups = json::optObject(map, "lineups")) {
    for (const auto& entry : *lineups) {
      // An entry that is not an object is skipped without failing the document; the others are
      // kept as raw JSON.
      if (!entry.value().is_object()) continue;
      const std::string_view key = entry.key();
      s.lineups.append({json::toQString(key),
                        entry.value().get_object()});
    }
  }
}

json::Object ExportSnapshot::toJson() const {
  json::Object o;
  o.reserve(10);
  o["version"] = kVersion;
  o["teams"] = records::writeList(teams);
  o["games"] = records::writeList(games);
  o["shots"] = records::writeList(shots);
  o["stones"] = records::writeList(stones);
  o["endScores"] = records::writeList(endScores);
  o["tournaments"] = records::writeList(tournaments);
  o["discipline"] = json::str(discipline);
  o["dmTeams"] = records::writeList(dmTeams);
  o["lineups"] = lineupObject(lineups);
  return o;
}

void ExportSnapshot::writeJson(const std::function<void(std::string_view)>& put,
                               const std::function<void()>& between, std::size_t pieceBytes) const {
  // The members in the order of toJson.
  PieceWriter w(put, between, pieceBytes);
  // A member added to toJson needs its line here at the same place, or the two outputs differ.
  w.key("version");
  w.value(json::Value(kVersion));
  w.list("teams", teams);
  w.list("games", games);
  w.list("shots", shots);
  w.list("stones", stones);
  w.list("endScores", endScores);
  w.list("tournaments", tournaments);
  w.key("discipline");
  w.value(json::str(discipline));
  w.list("dmTeams", dmTeams);
  w.key("lineups");
  // The lineups go out as a single value, so they are built in memory as a whole.
  w.value(lineupObject(lineups));
  w.finish();
}

std::optional<json::Object> decodeExportJson(const QString& text) {
  // Byte-order marks count as white space here, wherever editors left them among the blanks.
  const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  const QStringView body = QStringView(text).sliced(begin, end - begin);
  // A text of blanks alone gives no document, just like malformed JSON or a top-level value that
  // is not an object.
  if (body.isEmpty()) return std::nullopt;
  try {
    // The parser gets a view of these bytes, so they need a name that outlives the call.
    const QByteArray utf8 = body.toUtf8();
    json::Value value = json::parse(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), "export");
    if (!value.is_object()) return std::nullopt;
    return std::move(value.get_object());
  } catch (const json::RangeError&) {
    // A range error goes on to the caller, while other standard exceptions become an empty result.
    // This handler has to stand before the general one.
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brumora
