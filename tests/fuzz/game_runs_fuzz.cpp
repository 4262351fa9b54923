// The scan of a list file's bytes that finds where each game's records lie, without parsing them.
// The first byte chooses how: bits 0-1 the length of the parts scanned side by side (one part, or
// 64, 256 or 1024 bytes), bit 2 whether the list is taken to close before the file's end (the
// second byte then gives where, as a fraction of the file); the rest is the list file.
// Promises: when the scan takes the list, each run lies within the bytes scanned, starts at a "{"
// and ends after a "}", the runs are in order and do not overlap, each run's bytes read as
// records of its game alone, and where the list parses, the runs in file order hold exactly its
// records and the index reads each game's records back as the list holds them. Parts of any
// length find what one part finds. A list this program could have written (every record with
// one short "gameId" text, no escapes) is taken.

#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_target.h"
#include "storage/game_runs_index.h"

#include "json/json.h"

#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace brumora;

namespace {

std::unique_ptr<QTemporaryDir> folder;

constexpr std::int64_t kPartLengths[] = {GameRunsIndex::kScanPartLength, 64, 256, 1024};

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Every id that follows a "gameId" key written without escapes anywhere in the text: a superset
// of the games the scan can find.
std::set<QString> candidateIds(std::string_view text) {
  std::set<QString> ids;
  constexpr std::string_view kKey = "\"gameId\"";
  for (std::size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
    std::size_t i = at + kKey.size();
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size() || text[i] != ':') continue;
    ++i;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size() || text[i] != '"') continue;
    const std::size_t begin = ++i;
    while (i < text.size() && text[i] != '"' && text[i] != '\\') ++i;
    if (i >= text.size() || text[i] != '"') continue;
    ids.insert(QString::fromUtf8(text.data() + begin, static_cast<qsizetype>(i - begin)));
  }
  return ids;
}

struct FoundRun {
  std::int64_t begin;
  std::int64_t end;
  QString game;
  bool operator<(const FoundRun& other) const { return begin < other.begin; }
  bool operator==(const FoundRun& other) const = default;
};

// The runs of every candidate game, in file order; none when the scan did not take the list.
std::optional<std::vector<FoundRun>> scan(const QString& path, std::optional<std::int64_t> closeAt,
                                          std::int64_t partLength, const std::set<QString>& ids,
                                          std::optional<GameRunsIndex>* kept = nullptr) {
  std::optional<GameRunsIndex> index = GameRunsIndex::forFile(path);
  FUZZ_CHECK(index.has_value());
  if (!index->scanRuns(path, closeAt, partLength)) return std::nullopt;
  std::vector<FoundRun> runs;
  for (const QString& id : ids) {
    for (const GameRunsIndex::Run& run : index->runsOf(id)) runs.push_back({run.begin, run.end, id});
  }
  std::sort(runs.begin(), runs.end());
  if (kept != nullptr) *kept = std::move(index);
  return runs;
}

std::optional<json::Array> parsedList(std::string_view text) {
  try {
    json::Value value = json::parse(text, "list");
    if (!value.is_array()) return std::nullopt;
    return std::move(value.get_array());
  } catch (const json::JsonError&) {
    return std::nullopt;
  }
}

std::optional<QString> gameOf(const json::Value& record) {
  if (!record.is_object()) return std::nullopt;
  const json::Value* id = record.get_object().if_contains("gameId");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return json::toQString(id->get_string());
}

// A list this program's writer could have made: canonical text, no escapes, every record an
// object with a "gameId" text of an ordinary length (the scan looks a few hundred bytes ahead of a
// key at most, and reads a list with longer ids whole).
bool plainList(std::string_view text, const std::optional<json::Array>& list) {
  if (!list || text.find('\\') != std::string_view::npos) return false;
  if (json::write(json::Value(*list)) != text) return false;
  return std::all_of(list->begin(), list->end(),
                     [](const json::Value& record) {
                       const std::optional<QString> id = gameOf(record);
                       return id && id->toUtf8().size() <= 100;
                     });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  folder = std::make_unique<QTemporaryDir>();
  FUZZ_CHECK(folder->isValid());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int64_t partLength = kPartLengths[data[0] & 3];
  const bool closes = (data[0] & 4) != 0;
  const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);
  const QString path = folder->path() + QStringLiteral("/shots.json");
  FUZZ_CHECK(fuzz::writeFile(path, QByteArray(file.data(), static_cast<qsizetype>(file.size()))));

  const auto total = static_cast<std::int64_t>(file.size());
  const std::optional<std::int64_t> closeAt =
      closes ? std::optional<std::int64_t>(total * data[1] / 256) : std::nullopt;
  // The list as the scan takes it.
  std::string list(file.substr(0, static_cast<std::size_t>(closeAt.value_or(total))));
  if (closeAt) list += ']';
  const std::int64_t scanned = closeAt.value_or(total);

  const std::set<QString> ids = candidateIds(list);
  std::optional<GameRunsIndex> index;
  const std::optional<std::vector<FoundRun>> runs = scan(path, closeAt, partLength, ids, &index);
  // Parts are made of a list at least twice their length only (each scan clears a buffer of a
  // megabyte: a second scan of a shorter list would only slow the run down).
  if (partLength != GameRunsIndex::kScanPartLength && closeAt.value_or(total) >= 2 * partLength) {
    FUZZ_CHECK(scan(path, closeAt, GameRunsIndex::kScanPartLength, ids) == runs);
  }
  const std::optional<json::Array> parsed = parsedList(list);
  if (!runs) {
    FUZZ_CHECK(!plainList(list, parsed));
    return 0;
  }

  std::int64_t after = 0;
  json::Array inRuns;
  for (const FoundRun& run : *runs) {
    FUZZ_CHECK(run.begin >= after && run.begin < run.end && run.end <= scanned);
    FUZZ_CHECK(list[static_cast<std::size_t>(run.begin)] == '{');
    FUZZ_CHECK(list[static_cast<std::size_t>(run.end - 1)] == '}');
    after = run.end + 1;
    const std::string_view bytes =
        std::string_view(list).substr(static_cast<std::size_t>(run.begin),
                                      static_cast<std::size_t>(run.end - run.begin));
    const std::optional<json::Array> records = parsedList("[" + std::string(bytes) + "]");
    if (!records) {
      // Bytes a full parse refuses too (a number or word the scan does not judge).
      FUZZ_CHECK(!parsed);
      continue;
    }
    for (const json::Value& record : *records) {
      FUZZ_CHECK(gameOf(record) == run.game);
      inRuns.push_back(record);
    }
  }
  if (!parsed) return 0;
  FUZZ_CHECK(inRuns == *parsed);
  if (closeAt) return 0;
  // What the stores read of a game through the index.
  std::map<QString, json::Array> byGame;
  for (const json::Value& record : *parsed) byGame[*gameOf(record)].push_back(record);
  for (const QString& id : ids) {
    const std::optional<std::string> text = index->readGames(path, {id});
    FUZZ_CHECK(text.has_value());
    const std::optional<json::Array> read = parsedList(*text);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(*read == byGame[id]);
  }
  return 0;
}
