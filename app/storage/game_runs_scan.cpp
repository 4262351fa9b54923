// Finding where each game's records lie by looking at a list file's bytes, without parsing them.
//
// The bytes are taken 64 at a time: a bit per byte tells where quotes, backslashes, brackets,
// commas and blanks are; which quotes a backslash escapes and which bytes lie inside texts follow
// from those bits, so that only brackets outside texts and the starts of a few texts are looked
// at one by one.

#include "storage/game_runs_index.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRUMORA_SCAN_SSE2 1
#endif

namespace brumora {

namespace {

constexpr size_t kBlock = 64;
// Bytes that stay readable past a block: a key, its ":" and an id fit in them.
constexpr size_t kLookAhead = 512;
constexpr size_t kChunk = size_t{1} << 20;

struct Masks {
  std::uint64_t backslash = 0;
  std::uint64_t quote = 0;
  std::uint64_t open = 0;   // "{" and "["
  std::uint64_t close = 0;  // "}" and "]"
  std::uint64_t comma = 0;
  std::uint64_t blank = 0;  // space, tab, line feed, carriage return
  std::uint64_t keyStart = 0;  // "g" and "\": the first byte of any text that reads "gameId"
};

#ifdef BRUMORA_SCAN_SSE2
Masks masksOf(const char* p) {
  __m128i bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  const auto eq = [&bytes](char c) {
    const __m128i v = _mm_set1_epi8(c);
    std::uint64_t m = 0;
    for (int i = 0; i < 4; ++i) {
      m |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
               _mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], v))))
           << (16 * i);
    }
    return m;
  };
  Masks m;
  m.backslash = eq('\\');
  m.quote = eq('"');
  m.open = eq('{') | eq('[');
  m.close = eq('}') | eq(']');
  m.comma = eq(',');
  m.blank = eq(' ') | eq('\n') | eq('\r') | eq('\t');
  m.keyStart = eq('g') | m.backslash;
  return m;
}
#else
Masks masksOf(const char* p) {
  Masks m;
  for (size_t i = 0; i < kBlock; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    switch (p[i]) {
      case '\\': m.backslash |= bit; m.keyStart |= bit; break;
      case '"': m.quote |= bit; break;
      case '{': case '[': m.open |= bit; break;
      case '}': case ']': m.close |= bit; break;
      case ',': m.comma |= bit; break;
      case ' ': case '\n': case '\r': case '\t': m.blank |= bit; break;
      case 'g': m.keyStart |= bit; break;
      default: break;
    }
  }
  return m;
}
#endif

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
  bool block(std::string_view rest, std::int64_t offset) {
    const Masks m = masksOf(rest.data());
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
    const size_t idEnd = text.find_first_of("\"\\", idBegin);
    if (idEnd == std::string_view::npos || text[idEnd] != '"') return false;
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
      const std::string_view rest(buffer.data() + at, std::max(have - at, kBlock));
      if (!scanner.block(rest, bufferOffset + static_cast<std::int64_t>(at))) return false;
      at += kBlock;
    }
  }
  return scanner.finish();
}

}  // namespace brumora
