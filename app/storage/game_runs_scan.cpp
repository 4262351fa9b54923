// Finding where each game's records lie by looking at a list file's bytes, without parsing them.
//
// The bytes are taken 64 at a time: a bit per byte tells where quotes, backslashes, brackets,
// commas and blanks are; which quotes a backslash escapes and which bytes lie inside texts follow
// from those bits, so that only brackets outside texts and the starts of a few texts are looked
// at one by one.

#include "storage/game_runs_index.h"

#include "storage/byte_classes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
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
  explicit RunScanner(GameRunsIndex& index) : _index(index) {}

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

  // Whether the bytes read made one whole list; the runs of its last game are then added.
  bool finish() {
    if (!_closed || _inText) return false;
    flushRun();
    return true;
  }

  [[nodiscard]] bool closed() const { return _closed; }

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
    _index.add(QString::fromUtf8(_runGame.data(), static_cast<qsizetype>(_runGame.size())), _runBegin,
               _runEnd);
    _runOpen = false;
  }

  GameRunsIndex& _index;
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

bool GameRunsIndex::scanRuns(const QString& listPath, std::optional<std::int64_t> closeAt) {
  QFile file(listPath);
  if (QFileInfo(listPath).isSymLink() || !file.open(QIODevice::ReadOnly)) return false;
  const std::int64_t total = closeAt ? *closeAt : _listSize;
  if (total < 0 || total > file.size()) return false;
  RunScanner scanner(*this);
  const byteclass::ClassifyBlocks classify = byteclass::fastestClassifier();
  std::array<BlockMasks, kBatch> masks;
  // Room for a chunk, the look-ahead past the last block, and a block of padding.
  std::string buffer(kChunk + kLookAhead + 2 * kBlock, ' ');
  size_t have = 0;
  size_t at = 0;
  std::int64_t bufferOffset = 0;
  std::int64_t read = 0;
  bool atEnd = false;
  while (!atEnd) {
    std::memmove(buffer.data(), buffer.data() + at, have - at);
    bufferOffset += static_cast<std::int64_t>(at);
    have -= at;
    at = 0;
    const std::int64_t room = static_cast<std::int64_t>(buffer.size() - kBlock - have);
    const std::int64_t want = std::min(room, total - read);
    if (want > 0) {
      if (file.read(buffer.data() + have, want) != want) return false;
      have += static_cast<size_t>(want);
      read += want;
    }
    atEnd = read == total;
    if (atEnd && closeAt) buffer[have++] = ']';  // the list as it closed there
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
  return scanner.finish();
}

}  // namespace brumora
