// Finding where each game's records lie by looking at a list file's bytes, without parsing them.
//
// The bytes are taken 64 at a time: a bit per byte tells where quotes, backslashes, brackets,
// commas and blanks are; which quotes a backslash escapes and which bytes lie inside texts follow
// from those bits, so that only brackets outside texts and the starts of a few texts are looked
// at one by one.

#include "storage/game_runs_index.h"

#include "storage/byte_classes.h"
#include "storage/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace brumora {

namespace {

using byteclass::BlockMasks;

constexpr size_t kBlock = byteclass::kBlockBytes;
// Bytes that stay readable past a block: a key, its ":" and an id fit in them.
constexpr size_t kLookAhead = 512;
constexpr size_t kChunk = size_t{1} << 20;
// Blocks classified at a time: their masks stay in the first-level cache.
constexpr size_t kBatch = 64;

// Each bit set where an odd number of the bits at and below it are set.
std::uint64_t prefixXor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// The bits from `from` (included) to `to` (excluded), 0 <= from <= to <= 64.
std::uint64_t bitsBetween(unsigned from, unsigned to) {
  const std::uint64_t upTo = to >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
  const std::uint64_t below = from >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << from) - 1;
  return upTo & ~below;
}

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Walks a list file's bytes block by block, noting each top-level record's span and game.
class RunScanner {
 public:
  // A run of one game's records: [begin, end) of the file.
  struct FoundRun {
    std::string game;
    std::int64_t begin = 0;
    std::int64_t end = 0;
  };

  RunScanner() = default;

  // Starts as if a record and the "," after it had just been read, at the list's top level
  // (where a later part of the bytes is taken to start).
  void startAfterARecord() {
    _stack.assign(1, '[');
    _commas = 1;
    _records = 1;
  }

  // Whether the bytes read end right after a record and the "," after it, at the list's top
  // level: the state startAfterARecord assumes.
  [[nodiscard]] bool endsAfterARecord() const {
    return !_closed && !_inText && !_escapeNext && _stack.size() == 1 && _stack[0] == '[' &&
           _commas == 1 && _records > 0;
  }

  // The runs found, the last one included.
  [[nodiscard]] std::vector<FoundRun> takeRuns() {
    flushRun();
    return std::move(_runs);
  }

  // One block of 64 bytes at file offset `offset`; `rest` holds them and what follows as far as
  // it is known (at least kLookAhead bytes unless the file ends first).
  bool block(const BlockMasks& m, std::string_view rest, std::int64_t offset) {
    const std::uint64_t escaped = escapedBy(m.backslash);
    const std::uint64_t quotes = m.quote & ~escaped;
    const std::uint64_t inText = prefixXor(quotes) ^ (_inText ? ~std::uint64_t{0} : 0);
    _inText = (inText >> 63) != 0;
    // Opening quotes whose text starts as a "gameId" key could.
    const std::uint64_t opening = quotes & inText;
    std::uint64_t followed = m.keyStart >> 1;
    if (rest.size() > kBlock && (rest[kBlock] == 'g' || rest[kBlock] == '\\')) {
      followed |= std::uint64_t{1} << 63;
    }
    const std::uint64_t keys = opening & followed;
    const std::uint64_t brackets = (m.open | m.close) & ~inText;
    std::uint64_t events = brackets | keys;
    unsigned from = 0;
    while (true) {
      const unsigned at = events == 0 ? 64 : static_cast<unsigned>(std::countr_zero(events));
      if (_stack.size() <= 1 && at > from) {
        // Between the list's elements only blanks and one comma each; before and after the list
        // only blanks.
        const std::uint64_t gap = bitsBetween(from, at);
        const std::uint64_t allowed = _stack.size() == 1 ? (m.blank | m.comma) : m.blank;
        if ((gap & ~allowed) != 0) return false;
        _commas += std::popcount(gap & m.comma);
      }
      if (events == 0) break;
      events &= events - 1;
      from = at + 1;
      const std::int64_t where = offset + at;
      if ((keys >> at) & 1U) {
        if (!key(rest.substr(at))) return false;
      } else if (!bracket(rest[at], where)) {
        return false;
      }
    }
    return true;
  }

  // Whether the bytes read made one whole list.
  [[nodiscard]] bool wholeList() const { return _closed && !_inText; }

 private:
  // The bytes a backslash escapes; carries an escape of the next block's first byte.
  std::uint64_t escapedBy(std::uint64_t backslashes) {
    std::uint64_t escaped = _escapeNext ? 1 : 0;
    _escapeNext = false;
    while (backslashes != 0) {
      const int at = std::countr_zero(backslashes);
      backslashes &= backslashes - 1;
      if ((escaped >> at) & 1U) continue;  // an escaped backslash escapes nothing
      if (at == 63) {
        _escapeNext = true;
      } else {
        escaped |= std::uint64_t{1} << (at + 1);
      }
    }
    return escaped;
  }

  bool bracket(char c, std::int64_t where) {
    if (_closed) return false;  // anything after the list
    if (c == '[' || c == '{') {
      if (_stack.empty()) {
        if (c != '[') return false;  // no list
        _commas = 0;
      } else if (_stack.size() == 1) {
        if (c != '{') return false;  // an element that is no object
        if (_commas != (_records > 0 ? 1 : 0)) return false;
        _recordBegin = where;
        _recordHasGame = false;
      }
      _stack.push_back(c);
      return true;
    }
    if (_stack.empty() || _stack.back() != (c == ']' ? '[' : '{')) return false;
    _stack.pop_back();
    if (_stack.size() == 1) {
      if (!_recordHasGame) return false;
      ++_records;
      _commas = 0;
      noteRecord(where + 1);
    } else if (_stack.empty()) {
      if (_commas != 0) return false;  // a comma after the last element
      _closed = true;
    }
    return true;
  }

  // An opening quote whose text starts with "g" or "\": a record's own "gameId" key gives the
  // record's game; a key that only an escape could make read so is not judged here.
  bool key(std::string_view text) {
    if (_stack.size() != 2) return true;  // texts of nested values are nothing to the record
    size_t end = 1;
    bool escapes = false;
    while (end < text.size() && text[end] != '"') {
      if (text[end] == '\\') {
        escapes = true;
        ++end;
      }
      ++end;
    }
    // "gameId" with every letter escaped is 38 bytes long with its quotes.
    if (end >= text.size()) return end > 40;
    size_t after = end + 1;
    while (after < text.size() && isBlank(text[after])) ++after;
    if (after >= text.size()) return false;
    if (text[after] != ':') return true;  // a value, not a key
    if (escapes) return false;
    if (text.substr(1, end - 1) != "gameId") return true;
    if (_recordHasGame) return false;  // the key twice
    ++after;
    while (after < text.size() && isBlank(text[after])) ++after;
    if (after >= text.size() || text[after] != '"') return false;  // no text
    const size_t idBegin = after + 1;
    // Most records are of the game before them, whose id holds neither quotes nor backslashes:
    // the same bytes and a quote are that id.
    const size_t sameEnd = idBegin + _recordGame.size();
    if (sameEnd < text.size() && text[sameEnd] == '"' &&
        text.compare(idBegin, _recordGame.size(), _recordGame) == 0) {
      _recordHasGame = true;
      return true;
    }
    size_t idEnd = idBegin;
    while (idEnd < text.size() && text[idEnd] != '"' && text[idEnd] != '\\') ++idEnd;
    if (idEnd >= text.size() || text[idEnd] != '"') return false;
    _recordGame.assign(text.substr(idBegin, idEnd - idBegin));
    _recordHasGame = true;
    return true;
  }

  void noteRecord(std::int64_t end) {
    if (_runOpen && _runGame == _recordGame && _runEnd + 1 == _recordBegin) {
      _runEnd = end;
      return;
    }
    flushRun();
    _runOpen = true;
    _runGame.assign(_recordGame);
    _runBegin = _recordBegin;
    _runEnd = end;
  }

  void flushRun() {
    if (!_runOpen) return;
    _runs.push_back({_runGame, _runBegin, _runEnd});
    _runOpen = false;
  }

  std::vector<FoundRun> _runs;
  bool _inText = false;
  bool _escapeNext = false;
  bool _closed = false;
  std::vector<char> _stack;  // the brackets open
  int _commas = 0;           // since the last element (or the list's opening)
  std::int64_t _records = 0;
  std::int64_t _recordBegin = 0;
  std::string _recordGame;
  bool _recordHasGame = false;
  bool _runOpen = false;
  std::string _runGame;
  std::int64_t _runBegin = 0;
  std::int64_t _runEnd = 0;
};

}  // namespace

namespace {

constexpr unsigned kMaxParts = 4;
// How far past a part's planned start its first record is looked for.
constexpr std::int64_t kStartWindow = std::int64_t{1} << 20;

// Feeds the file's bytes [from, to) to `scanner`, and a "]" after them with `closeThere`.
bool scanBytes(const QString& listPath, std::int64_t from, std::int64_t to, bool closeThere,
               RunScanner& scanner) {
  QFile file(listPath);
  if (QFileInfo(listPath).isSymLink() || !openRegularFile(file, listPath)) return false;
  if (from < 0 || to < from || to > file.size() || !file.seek(from)) return false;
  const byteclass::ClassifyBlocks classify = byteclass::fastestClassifier();
  std::array<BlockMasks, kBatch> masks;
  // Room for a chunk, the look-ahead past the last block, and a block of padding.
  std::string buffer(kChunk + kLookAhead + 2 * kBlock, ' ');
  size_t have = 0;
  size_t at = 0;
  std::int64_t bufferOffset = from;
  std::int64_t read = from;
  bool atEnd = false;
  while (!atEnd) {
    std::memmove(buffer.data(), buffer.data() + at, have - at);
    bufferOffset += static_cast<std::int64_t>(at);
    have -= at;
    at = 0;
    const std::int64_t room = static_cast<std::int64_t>(buffer.size() - kBlock - have);
    const std::int64_t want = std::min(room, to - read);
    if (want > 0) {
      if (file.read(buffer.data() + have, want) != want) return false;
      have += static_cast<size_t>(want);
      read += want;
    }
    atEnd = read == to;
    if (atEnd && closeThere) buffer[have++] = ']';  // the list as it closed there
    if (atEnd) std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(have), buffer.end(), ' ');
    while (at < have && (atEnd || at + kBlock + kLookAhead <= have)) {
      // The blocks that start before the end, or whose look-ahead has been read.
      const size_t blocks = std::min(
          kBatch, atEnd ? (have - at + kBlock - 1) / kBlock : (have - kLookAhead - at) / kBlock);
      classify(buffer.data() + at, blocks, masks.data());
      for (size_t k = 0; k < blocks; ++k, at += kBlock) {
        const std::string_view rest(buffer.data() + at, std::max(have - at, kBlock));
        if (!scanner.block(masks[k], rest, bufferOffset + static_cast<std::int64_t>(at))) {
          return false;
        }
      }
    }
  }
  return true;
}

// Where the parts of a long list start: the first byte, then for each later part the "{" of
// the first "},{\"" at or after its planned start (a record that follows another, if that is
// what the bytes before it make; each part's scan checks that it is).
std::vector<std::int64_t> partStarts(const QString& listPath, std::int64_t total,
                                     std::int64_t partLength) {
  std::vector<std::int64_t> starts{0};
  if (partLength <= 0 || total < 2 * partLength) return starts;
  const auto parts = static_cast<unsigned>(std::min<std::int64_t>(
      std::min<unsigned>(std::max(std::thread::hardware_concurrency(), 1U), kMaxParts),
      total / partLength));
  QFile file(listPath);
  if (parts < 2 || !openRegularFile(file, listPath)) return starts;
  constexpr std::string_view kBetween = "},{\"";
  std::string window;
  for (unsigned k = 1; k < parts; ++k) {
    const std::int64_t planned = total * k / parts;
    if (planned <= starts.back() || !file.seek(planned)) continue;
    window.resize(static_cast<size_t>(std::min(kStartWindow, total - planned)));
    if (file.read(window.data(), static_cast<qint64>(window.size())) !=
        static_cast<qint64>(window.size())) {
      continue;
    }
    const size_t found = std::string_view(window).find(kBetween);
    if (found != std::string_view::npos) starts.push_back(planned + static_cast<std::int64_t>(found) + 2);
  }
  return starts;
}

}  // namespace

bool GameRunsIndex::scanRuns(const QString& listPath, std::optional<std::int64_t> closeAt,
                             std::int64_t partLength) {
  const std::int64_t total = closeAt ? *closeAt : _listSize;
  if (total < 0) return false;
  // A long list is scanned in parts side by side, each later part taken to start at a record
  // after another; the part before it must end in just that state. When any part gives up or
  // does not end so, the whole is scanned in one piece, which decides.
  const std::vector<std::int64_t> starts = partStarts(listPath, total, partLength);
  const size_t parts = starts.size();
  std::vector<RunScanner> scanners(parts);
  std::vector<char> done(parts, 0);
  // Part k of the bytes split at `at`.
  const auto scanPart = [&](const std::vector<std::int64_t>& at, size_t k) {
    try {
      if (k > 0) scanners[k].startAfterARecord();
      const bool last = k + 1 == at.size();
      const bool read = scanBytes(listPath, at[k], last ? total : at[k + 1],
                                  last && closeAt.has_value(), scanners[k]);
      done[k] = read && (last ? scanners[k].wholeList() : scanners[k].endsAfterARecord()) ? 1 : 0;
    } catch (const std::exception&) {
      done[k] = 0;  // e.g. no memory for the buffer: the part is not known
    }
  };
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < parts; ++k) {
    try {
      helpers.emplace_back(scanPart, std::cref(starts), k);
    } catch (const std::system_error&) {
      scanPart(starts, k);  // no thread to be had: done here
    }
  }
  scanPart(starts, 0);
  for (std::thread& helper : helpers) helper.join();
  if (parts > 1 && std::find(done.begin(), done.end(), 0) != done.end()) {
    scanners.assign(1, RunScanner());
    done.assign(1, 0);
    scanPart({0}, 0);
  }
  if (!done[0]) return false;
  for (RunScanner& scanner : scanners) {
    // Runs are added in the file's order: a game's run that goes on into the next part is
    // joined to its start there.
    for (const RunScanner::FoundRun& run : scanner.takeRuns()) {
      add(QString::fromUtf8(run.game.data(), static_cast<qsizetype>(run.game.size())), run.begin,
          run.end);
    }
  }
  return true;
}

}  // namespace brumora
