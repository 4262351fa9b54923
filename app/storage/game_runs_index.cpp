/*
 * Remembers which byte ranges of a list file belong to which game, so that a few games can be read
 * by seeking instead of parsing the whole file. An index starts with forFile(), which records the
 * file's size and a digest of its tail, and is filled by add() in file order. save() writes it as
 * text beside the list, and loadFitting() accepts that text only if its own digest holds and the
 * list still has the recorded size and tail. The readers check the list again through the same
 * open file they then read from.
 */
#include "storage/game_runs_index.h"

#include "storage/atomic_file.h"
#include "storage/regular_file.h"
#include "storage/storage_error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace brumora {

namespace {

// The trailing space parts it from the first number; loadFitting() takes only files that begin
// with exactly these bytes.
constexpr std::string_view kMagic = "BRUMORA-INDEX 1 ";
// How much of the list's end the digest covers.
constexpr std::int64_t kTailLength = 4096;

std::uint64_t digestOf(std::string_view bytes, std::uint64_t h = 1469598103934665603ULL) {
  for (const char c : bytes) {  // FNV-1a, 64 bits
    // Without the cast, a byte above 127 would be sign-extended where char is signed and would
    // change the upper bits too.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

// The file's size and the digest of its last bytes, read through one open file.
std::optional<std::pair<std::int64_t, std::uint64_t>> sizeAndTail(QFile& file) {
  const std::int64_t size = file.size();
  // A list of 10000 bytes is digested from byte 5904 on, one of 100 bytes from byte 0. A change
  // further up that keeps the size goes unnoticed.
  const std::int64_t from = std::max<std::int64_t>(0, size - kTailLength);
  if (!file.seek(from)) return std::nullopt;
  const QByteArray tail = file.read(size - from);
  if (tail.size() != size - from) return std::nullopt;
  return std::pair{size, digestOf(std::string_view(tail.constData(), static_cast<size_t>(tail.size())))};
}

bool readNumber(std::string_view& text, std::int64_t& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars accepts a minus sign, so negative values are refused here; overflow comes back as
  // an error. Only success moves text past the digits, ready for the next skip().
  if (error != std::errc() || out < 0) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

bool readDigest(std::string_view& text, std::uint64_t& out) {
  // Digests use the full unsigned 64-bit range, half of which readNumber() would refuse as
  // overflow.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

bool skip(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

QString GameRunsIndex::pathFor(const QString& listPath) { return listPath + QStringLiteral(".index"); }

std::optional<GameRunsIndex> GameRunsIndex::forFile(const QString& listPath) {
  QFile file(listPath);
  if (QFileInfo(listPath).isSymLink() || !openRegularFile(file, listPath)) return std::nullopt;
  const auto found = sizeAndTail(file);
  if (!found) return std::nullopt;
  GameRunsIndex index;
  index._listSize = found->first;
  index._tailDigest = found->second;
  return index;
}

std::optional<GameRunsIndex> GameRunsIndex::grown(const QString& listPath) const {
  std::optional<GameRunsIndex> index = forFile(listPath);
  // Only the runs are carried over. _lastRuns stays null in the new index, so its first add()
  // looks the game up in its own table and starts a new run.
  if (index) index->_runs = _runs;
  return index;
}

std::vector<GameRunsIndex::Run> GameRunsIndex::runsOf(const QString& gameId) const {
  std::vector<Run> runs = _runs.value(gameId);
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.begin < b.begin; });
  return runs;
}

// With `at` 500, a run [1, 400) stays, [401, 700) becomes [401, 500) and [701, 900) goes.
void GameRunsIndex::cutAt(std::int64_t at) {
  for (auto it = _runs.begin(); it != _runs.end();) {
    std::vector<Run>& runs = it.value();
    std::erase_if(runs, [at](const Run& run) { return run.begin >= at; });
    for (Run& run : runs) run.end = std::min(run.end, at);
    // A game without runs must leave the table: save() would write its line without a space, and
    // loadFitting() would then reject the index.
    it = runs.empty() ? _runs.erase(it) : std::next(it);
  }
  // The tail digest still describes the old end, so after a real cut the index serves through
  // grown() or readGames() with `grownSince`, which do not compare it.
  _listSize = std::min(_listSize, at);
  // The vector it points to may have just been erased.
  _lastRuns = nullptr;
  _lastGame.clear();
}

// A run is extended only when exactly one byte, the comma, lies between the records: [1, 100)
// followed by [101, 180) becomes [1, 180), while a record at 102 starts a run of its own.
// readGames() relies on this, copying a run as it stands, commas included.
void GameRunsIndex::add(const QString& gameId, std::int64_t begin, std::int64_t end) {
  // Records of one game mostly follow each other: those extend the run without a look-up.
  if (_lastRuns != nullptr && gameId == _lastGame && _lastRuns->back().end + 1 == begin) {
    _lastRuns->back().end = end;
    return;
  }
  std::vector<Run>& runs = _runs[gameId];
  runs.push_back({begin, end});
  _lastGame = gameId;
  // Inserting into the hash can move its vectors, so the pointer is taken again after each look-up
  // that may insert.
  _lastRuns = &runs;
}

void GameRunsIndex::save(const QString& listPath) const {
  std::string body;
  for (auto it = _runs.cbegin(); it != _runs.cend(); ++it) {
    // Base64 holds no spaces or line breaks, which part the fields and lines here. A game "game"
    // with two runs gives the line "Z2FtZQ== 1-100,205-300".
    body += it.key().toUtf8().toBase64().toStdString();
    char separator = ' ';
    for (const Run& run : it.value()) {
      body.push_back(separator);
      body += std::to_string(run.begin) + '-' + std::to_string(run.end);
      separator = ',';
    }
    body.push_back('\n');
  }
  // The body is built first because the header line carries its digest, after the list's size and
  // tail digest.
  std::string text(kMagic);
  text += std::to_string(_listSize) + ' ' + std::to_string(_tailDigest) + ' ' +
          std::to_string(digestOf(body)) + '\n';
  text += body;
  AtomicFile::writeString(pathFor(listPath), text, std::nullopt, AtomicFile::Flush::no);
}

std::optional<GameRunsIndex> GameRunsIndex::loadFitting(const QString& listPath) {
  QFile indexFile(pathFor(listPath));
  if (!openRegularFile(indexFile, pathFor(listPath))) return std::nullopt;
  const QByteArray bytes = indexFile.readAll();
  std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (!text.starts_with(kMagic)) return std::nullopt;
  text.remove_prefix(kMagic.size());
  GameRunsIndex index;
  std::uint64_t bodyDigest = 0;
  // The order is that of the header, each call consuming what it read. By the last test text is
  // just the body, which is what the stored digest covers.
  if (!readNumber(text, index._listSize) || !skip(text, ' ') ||
      !readDigest(text, index._tailDigest) || !skip(text, ' ') || !readDigest(text, bodyDigest) ||
      !skip(text, '\n') || digestOf(text) != bodyDigest) {
    return std::nullopt;
  }
  const std::optional<GameRunsIndex> now = forFile(listPath);
  if (!now || now->_listSize != index._listSize || now->_tailDigest != index._tailDigest) {
    return std::nullopt;
  }
  while (!text.empty()) {
    const size_t space = text.find(' ');
    const size_t lineEnd = text.find('\n');
    if (space == std::string_view::npos || lineEnd == std::string_view::npos || space > lineEnd) {
      return std::nullopt;
    }
    const QString gameId = QString::fromUtf8(
        QByteArray::fromBase64(QByteArray(text.data(), static_cast<qsizetype>(space))));
    std::string_view runs = text.substr(space + 1, lineEnd - space - 1);
    text.remove_prefix(lineEnd + 1);
    std::vector<Run>& out = index._runs[gameId];
    while (!runs.empty()) {
      Run run;
      // Bounds are checked against the recorded size, already found equal to the file's, so the
      // lengths computed from a run are positive and lie within the list.
      if (!readNumber(runs, run.begin) || !skip(runs, '-') || !readNumber(runs, run.end) ||
          run.begin >= run.end || run.end > index._listSize) {
        return std::nullopt;
      }
      out.push_back(run);
      if (!runs.empty() && !skip(runs, ',')) return std::nullopt;
    }
  }
  return index;
}

std::optional<std::string> GameRunsIndex::readGames(const QString& listPath,
                                                    const std::vector<QString>& gameIds,
                                                    bool grownSince) const {
  std::vector<Run> runs;
  for (const QString& id : gameIds) {
    const auto it = _runs.constFind(id);
    if (it != _runs.cend()) runs.insert(runs.end(), it->begin(), it->end());
  }
  // Records come out in file order, whatever the order of gameIds. An id given twice would bring
  // its records twice.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.begin < b.begin; });
  QFile file(listPath);
  if (QFileInfo(listPath).isSymLink() || !openRegularFile(file, listPath)) return std::nullopt;
  const auto now = sizeAndTail(file);
  if (!now) return std::nullopt;
  // After appends the tail has moved, so its digest cannot be compared; the file must then be
  // strictly longer than the index describes, and the caller vouches for the earlier bytes.
  if (grownSince ? now->first <= _listSize
                 : (now->first != _listSize || now->second != _tailDigest)) {
    return std::nullopt;
  }
  std::string text = "[";
  for (const Run& run : runs) {
    // Only the commas between runs are added here, since those within a run come from the file. No
    // runs at all give "[]".
    if (text.size() > 1) text.push_back(',');
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(run.end - run.begin));
    if (!file.seek(run.begin) ||
        file.read(text.data() + at, run.end - run.begin) != run.end - run.begin) {
      return std::nullopt;
    }
  }
  text.push_back(']');
  return text;
}

namespace {

// The length of the JSON object `text` starts with, or nothing when it does not end in it.
std::optional<size_t> objectLength(std::string_view text) {
  if (text.empty() || text.front() != '{') return std::nullopt;
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped byte, so that \" does not end the string. In {"a":"}"} the inner brace
      // is passed over and the length is 9.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // Both kinds of bracket share one depth count, without checking that they match. Text cut
      // off inside the object ends the loop with depth above 0 and gives nothing, which tells
      // readFirstRecords() to read more.
      if (--depth == 0) return i + 1;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> GameRunsIndex::readFirstRecords(
    const QString& listPath) const {
  std::vector<const Run*> firsts;
  firsts.reserve(static_cast<size_t>(_runs.size()));
  for (const std::vector<Run>& runs : _runs) {
    // The front run is the game's earliest because add() receives records in file order.
    if (!runs.empty()) firsts.push_back(&runs.front());
  }
  std::sort(firsts.begin(), firsts.end(), [](const Run* a, const Run* b) { return a->begin < b->begin; });
  QFile file(listPath);
  if (QFileInfo(listPath).isSymLink() || !openRegularFile(file, listPath)) return std::nullopt;
  const auto now = sizeAndTail(file);
  if (!now || now->first != _listSize || now->second != _tailDigest) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(firsts.size());
  std::string text;
  for (const Run* run : firsts) {
    // A record is read in growing pieces: most are a few hundred bytes.
    std::optional<size_t> length;
    // Each round reads again from the run's start. For a run of 5000 bytes the sizes tried are
    // 1024, 4096 and then 5000; if no object ends even in the whole run, the index does not fit.
    for (std::int64_t want = 1024; !length; want *= 4) {
      const std::int64_t size = std::min(want, run->end - run->begin);
      text.resize(static_cast<size_t>(size));
      if (!file.seek(run->begin) || file.read(text.data(), size) != size) return std::nullopt;
      length = objectLength(text);
      if (!length && size == run->end - run->begin) return std::nullopt;
    }
    // Drops the bytes read beyond the first record, such as the comma and the records after it.
    text.resize(*length);
    out.push_back(text);
  }
  return out;
}

}  // namespace brumora
