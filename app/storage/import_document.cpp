#include "storage/import_document.h"

#include "json/damage_offset.h"
#include "json/event_parser.h"
#include "json/json.h"
#include "storage/regular_file.h"
#include "storage/shared_texts.h"

#include <boost/json/value_stack.hpp>

#include <QChar>
#include <QFile>
#include <QFileInfo>
#include <QUtf8StringView>

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <utility>

namespace brumora {

namespace {

std::string describe(const std::optional<ImportFormatError::Position>& at, bool tooDeep) {
  std::string text = "The file is not a readable data export";
  if (tooDeep) {
    text += " (nested too deeply";
    if (at) text += " at line " + std::to_string(at->line) + ", column " + std::to_string(at->column);
    text += ")";
  } else if (at) {
    text += " (damaged at line " + std::to_string(at->line) + ", column " + std::to_string(at->column) + ")";
  }
  return text;
}

// The code point whose UTF-8 form starts at `at` of a valid UTF-8 text, and its length.
char32_t codePointAt(QByteArrayView utf8, qsizetype at, qsizetype& length) {
  const auto b = static_cast<unsigned char>(utf8[at]);
  if (b < 0x80) {
    length = 1;
    return b;
  }
  length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  length = std::min(length, utf8.size() - at);
  char32_t c = b & (0x3F >> (length - 1));
  for (qsizetype i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
  return c;
}

// White space and byte-order marks, wherever editors left them among the blanks.
bool isBlank(char32_t c) { return c == 0xFEFF || QChar::isSpace(c); }

// Line and column of the character that starts at byte `offset` of a valid UTF-8 text. A
// byte-order mark takes no column: editors do not show it.
ImportFormatError::Position positionOf(QByteArrayView utf8, qsizetype offset) {
  ImportFormatError::Position at{.line = 1, .column = 1};
  for (qsizetype i = 0; i < offset && i < utf8.size();) {
    qsizetype length = 1;
    const char32_t c = codePointAt(utf8, i, length);
    if (c == u'\n') {
      ++at.line;
      at.column = 1;
    } else if (c != 0xFEFF) {
      ++at.column;
    }
    i += length;
  }
  return at;
}

// The lists of an exchange document, read element by element.
enum class RecordList { teams, games, shots, stones, endScores, tournaments, dmTeams, none };

constexpr std::array<std::string_view, 7> kListKeys = {"teams",     "games",       "shots",  "stones",
                                                      "endScores", "tournaments", "dmTeams"};

RecordList listOf(std::string_view key) {
  for (std::size_t i = 0; i < kListKeys.size(); ++i) {
    if (kListKeys[i] == key) return static_cast<RecordList>(i);
  }
  return RecordList::none;
}

// Builds the document's records as the parser reads them: each element of a record list is
// built as a value of its own, read into its record and let go, so that no tree of the whole
// document is ever held. The other top-level values are kept as values. A record that does not
// read is kept as the error it raised, and the reading goes on: a text that is no JSON is
// reported as such first.
struct ImportHandler {
  static constexpr std::size_t max_object_size = json::Object::max_size();
  static constexpr std::size_t max_array_size = json::Array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();

  explicit ImportHandler(ExportSnapshot::ShotCompactor compact) : compactShots(compact) {}

  boost::json::value_stack st;
  json::PreciseReals reals;
  json::StopPoll stop;

  ExportSnapshot document;
  SharedTexts shared;  // the records' repeated texts, held once
  json::Object rest;
  std::exception_ptr refused;
  bool notAnObject = false;
  ExportSnapshot::ShotCompactor compactShots = nullptr;

  int depth = 0;                       // containers open
  int base = -1;                       // the depth the value being built started at
  RecordList list = RecordList::none;  // the record list being read, at depth 2
  std::string key;                     // the top-level key whose value comes next
  qsizetype compactAt = 4096;
  qsizetype shotsCompacted = 0;  // shots the compactor took out

  using ec = boost::json::error_code;
  using sv = boost::json::string_view;

  // A value starts: built when it is a top-level value or an element of a record list.
  void starts() {
    if (base >= 0 || notAnObject) return;
    if (depth == 0) {
      notAnObject = true;
      return;
    }
    if (depth == 1 || (depth == 2 && list != RecordList::none)) {
      st.reset();
      base = depth;
    }
  }
  // A value ended at `depth`: handed over when it is one being built.
  void ended() {
    if (base != depth) return;
    base = -1;
    json::Value value = st.release();
    if (depth == 1) {
      rest.insert_or_assign(key, std::move(value));
      key.clear();
    } else {
      take(value);
    }
  }

  template <typename T>
  T recordOf(const json::Value& v, std::string_view key) {
    T record = T::fromJson(json::asObject(v, key));
    if constexpr (requires { shared.share(record); }) shared.share(record);
    return record;
  }

  void take(const json::Value& v) {
    if (refused) return;
    const std::string_view name = kListKeys[static_cast<std::size_t>(list)];
    try {
      switch (list) {
        case RecordList::teams: document.teams.append(recordOf<Team>(v, name)); break;
        case RecordList::games: {
          document.games.append(recordOf<Game>(v, name));
          break;
        }
        case RecordList::shots: {
          document.shots.append(recordOf<ShotRecord>(v, name));
          if (compactShots != nullptr && document.shots.size() >= compactAt) {
            const qsizetype before = document.shots.size();
            compactShots(document.shots);
            shotsCompacted += before - document.shots.size();
            compactAt = std::max<qsizetype>(compactAt, 2 * document.shots.size());
          }
          break;
        }
        case RecordList::stones: {
          document.stones.append(recordOf<StonePosition>(v, name));
          break;
        }
        case RecordList::endScores: {
          document.endScores.append(recordOf<EndScore>(v, name));
          break;
        }
        case RecordList::tournaments: document.tournaments.append(recordOf<Tournament>(v, name)); break;
        case RecordList::dmTeams: document.dmTeams.append(recordOf<DmTeam>(v, name)); break;
        case RecordList::none: break;
      }
    } catch (...) {
      refused = std::current_exception();
    }
  }

  // A top-level key names its value anew: a list read before under it no longer counts.
  void forget(RecordList which) {
    switch (which) {
      case RecordList::teams: document.teams.clear(); break;
      case RecordList::games: document.games.clear(); break;
      case RecordList::shots:
        document.shots.clear();
        compactAt = 4096;
        shotsCompacted = 0;
        break;
      case RecordList::stones: document.stones.clear(); break;
      case RecordList::endScores: document.endScores.clear(); break;
      case RecordList::tournaments: document.tournaments.clear(); break;
      case RecordList::dmTeams: document.dmTeams.clear(); break;
      case RecordList::none: break;
    }
  }

  bool on_document_begin(ec&) { return true; }
  bool on_document_end(ec&) { return true; }
  bool on_object_begin(ec&) {
    if (depth == 0) return ++depth, true;
    starts();
    ++depth;
    return true;
  }
  bool on_object_end(std::size_t n, ec& error) {
    --depth;
    if (base >= 0) {
      st.push_object(n);
      ended();
    }
    return !stop.poll(error);
  }
  bool on_array_begin(ec&) {
    if (depth == 0) {
      notAnObject = true;
    } else if (depth == 1 && base < 0 && listOf(key) != RecordList::none) {
      list = listOf(key);
      forget(list);
      rest.erase(key);
    } else {
      starts();
    }
    ++depth;
    return true;
  }
  bool on_array_end(std::size_t n, ec&) {
    --depth;
    if (base >= 0) {
      st.push_array(n);
      ended();
    } else if (depth == 1) {
      list = RecordList::none;
      key.clear();
    }
    return true;
  }
  bool on_key_part(sv s, std::size_t, ec&) {
    if (base >= 0) {
      st.push_chars(s);
    } else if (depth == 1) {
      key.append(s.data(), s.size());
    }
    return true;
  }
  bool on_key(sv s, std::size_t, ec&) {
    if (base >= 0) {
      st.push_key(s);
    } else if (depth == 1) {
      key.append(s.data(), s.size());
      // The value under it replaces whatever an earlier one of the same name gave.
      const RecordList named = listOf(key);
      if (named != RecordList::none) forget(named);
    }
    return true;
  }
  bool on_string_part(sv s, std::size_t, ec&) {
    starts();
    if (base >= 0) st.push_chars(s);
    return true;
  }
  bool on_string(sv s, std::size_t, ec&) {
    starts();
    if (base >= 0) {
      st.push_string(s);
      ended();
    }
    return true;
  }
  bool on_number_part(sv s, ec&) {
    reals.part(s);
    return true;
  }
  bool on_int64(std::int64_t i, sv, ec&) {
    reals.clear();
    starts();
    if (base >= 0) {
      st.push_int64(i);
      ended();
    }
    return true;
  }
  bool on_uint64(std::uint64_t u, sv, ec&) {
    reals.clear();
    starts();
    if (base >= 0) {
      st.push_uint64(u);
      ended();
    }
    return true;
  }
  bool on_double(double d, sv s, ec& error) {
    double exact = d;
    if (!reals.take(d, s, exact, error)) return false;
    starts();
    if (base >= 0) {
      st.push_double(exact);
      ended();
    }
    return true;
  }
  bool on_bool(bool b, ec&) {
    starts();
    if (base >= 0) {
      st.push_bool(b);
      ended();
    }
    return true;
  }
  bool on_null(ec&) {
    starts();
    if (base >= 0) {
      st.push_null();
      ended();
    }
    return true;
  }
  bool on_comment_part(sv, ec&) { return true; }
  bool on_comment(sv, ec&) { return true; }
};

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

ImportFormatError::ImportFormatError(std::optional<Position> position)
    : ImportFormatError(position, false) {}

ImportFormatError::ImportFormatError(std::optional<Position> position, bool tooDeep)
    : StorageError(describe(position, tooDeep)), _position(position), _tooDeep(tooDeep) {}

ImportFormatError ImportFormatError::tooDeep(Position position) { return {position, true}; }

ImportFileRefused::ImportFileRefused(Reason reason, const std::string& message)
    : StorageError(message), _reason(reason) {}

StorageError importTooLarge() {
  return StorageError(QStringLiteral("The document is larger than %1 MB, the most an import reads")
                          .arg(kMaxImportBytes / (1024 * 1024))
                          .toStdString());
}

QByteArray readImportFile(const QString& path, qint64 limit) {
  QFile file;
  QString why;
  if (!openRegularFile(file, path, &why)) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
      throw ImportFileRefused(ImportFileRefused::Reason::notAFile,
                              "The file is not a regular file and was not read");
    }
    throw StorageError(QStringLiteral("Cannot read %1: %2").arg(path, why).toStdString());
  }
  const auto tooLarge = [limit] {
    return ImportFileRefused(ImportFileRefused::Reason::tooLarge,
                             "The file is larger than " + std::to_string(limit / (1024 * 1024)) +
                                 " MB and was not read");
  };
  if (file.size() > limit) throw tooLarge();
  // The size a file states is not always what it holds (a file that grows, a file of the
  // system's own whose size reads 0): no more than one byte past the limit is ever read.
  // Room for one byte more than the file states, so that its end is found without growing.
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(file.size() + 1, 4096), limit + 1)));
  qint64 have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have > limit) throw tooLarge();
      bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit + 1, 2 * have)));
    }
    const qint64 n = file.read(bytes.data() + have, bytes.size() - have);
    if (n < 0) throw StorageError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    if (n == 0) break;
    have += n;
  }
  if (have > limit) throw tooLarge();
  bytes.truncate(static_cast<qsizetype>(have));
  if (bytes.capacity() > have + have / 4 + 4096) bytes.squeeze();  // a file that grew as it was read
  return bytes;
}

QByteArray validUtf8(QByteArray bytes) {
  if (QUtf8StringView(bytes).isValidUtf8()) return bytes;
  return QString::fromUtf8(std::exchange(bytes, QByteArray())).toUtf8();
}

bool isBlankImportText(QByteArrayView utf8) {
  qsizetype i = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < utf8.size()) {
    qsizetype length = 1;
    if (!QChar::isSpace(codePointAt(utf8, i, length))) return false;
    i += length;
  }
  return true;
}

std::optional<DecodedImport> decodeImportDocument(QByteArray utf8, ExportSnapshot::ShotCompactor compactShots) {
  if (utf8.size() > kMaxImportBytes) throw importTooLarge();
  utf8 = validUtf8(std::move(utf8));
  const QByteArrayView all(utf8);
  qsizetype begin = 0;
  qsizetype end = all.size();
  for (qsizetype length = 1; begin < end && isBlank(codePointAt(all, begin, length)); begin += length) {
  }
  while (end > begin) {
    qsizetype last = end - 1;
    while (last > begin && (static_cast<unsigned char>(all[last]) & 0xC0) == 0x80) --last;
    qsizetype length = 1;
    if (!isBlank(codePointAt(all, last, length))) break;
    end = last;
  }
  if (begin == end) return std::nullopt;
  const std::string_view body(all.data() + begin, static_cast<std::size_t>(end - begin));

  const auto damaged = [&]() -> ImportFormatError {
    const std::optional<std::size_t> offset = json::damageOffset(body, json::kDefaultMaxDepth);
    if (!offset) return ImportFormatError(std::nullopt);
    return ImportFormatError(positionOf(all, begin + static_cast<qsizetype>(*offset)));
  };

  std::string rewritten;
  json::ParserInput input;
  try {
    input = json::prepareParserInput(body, rewritten, "import");
  } catch (const json::FormatError&) {
    throw damaged();
  }
  boost::json::parse_options options;
  options.max_depth = json::kDefaultMaxDepth;
  options.allow_invalid_utf8 = input.allowInvalidUtf8;
  auto parser = std::make_unique<boost::json::basic_parser<ImportHandler>>(options, compactShots);
  boost::json::error_code error;
  const std::size_t used = parser->write_some(false, input.text.data(), input.text.size(), error);
  ImportHandler& read = parser->handler();
  if (read.stop.stopped) throw json::ParseStopped();
  if (error == boost::json::error::too_deep) {
    const std::optional<std::size_t> offset = json::damageOffset(body, json::kDefaultMaxDepth);
    if (offset) throw ImportFormatError::tooDeep(positionOf(all, begin + static_cast<qsizetype>(*offset)));
  }
  if (error || read.reals.outOfRange ||
      !std::all_of(input.text.begin() + static_cast<std::ptrdiff_t>(used), input.text.end(), isJsonBlank)) {
    throw damaged();
  }
  if (read.notAnObject) throw ImportFormatError(std::nullopt);
  if (read.refused) std::rethrow_exception(read.refused);

  DecodedImport decoded{.document = std::move(read.document),
                        .discipline = std::nullopt,
                        .shotsCompacted = static_cast<int>(read.shotsCompacted)};
  const json::Object& rest = read.rest;
  // A list given as something else than an array: null reads as none, anything else is refused.
  for (std::string_view name : kListKeys) (void)json::optArray(rest, name);
  ExportSnapshot& s = decoded.document;
  s.discipline = json::string(rest, "discipline", QStringLiteral("classic"));
  if (const json::Value* word = rest.if_contains("discipline"); word != nullptr && word->is_string()) {
    decoded.discipline = json::toQString(word->get_string());
  }
  if (const json::Object* lineups = json::optObject(rest, "lineups")) {
    for (const auto& entry : *lineups) {
      if (!entry.value().is_object()) {
        ++decoded.unreadableLineups;
        continue;
      }
      const std::string_view gameId = entry.key();
      s.lineups.append({json::toQString(gameId), entry.value().get_object()});
    }
  }
  return decoded;
}

}  // namespace brumora
