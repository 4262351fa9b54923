#include "json/json.h"

#include "json/event_parser.h"
#include "json/object_text.h"
#include "json/parse_stop.h"
#include "json/real_format.h"

#include <boost/json/value_stack.hpp>

#include <QCryptographicHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brumora::json {

// The base class is initialised first, so it still sees both strings in full before they are moved
// into the members.
FormatError::FormatError(std::string message, std::string source)
    : JsonError(source.empty() ? message : message + " (" + source + ")"),
      _message(std::move(message)),
      _source(std::move(source)) {}

// As in FormatError, the message is put together before `key` is moved.
TypeError::TypeError(std::string key, std::string expected)
    : JsonError("JSON type error at \"" + key + "\": expected " + expected), _key(std::move(key)) {}

namespace {

// The stop of this thread's innermost StopParsing scope.
thread_local const std::atomic<bool>* tStop = nullptr;

}  // namespace

// False when the thread has no StopParsing scope. Relaxed order is enough, as the flag is polled
// for its own value and nothing else is read on the strength of it.
bool StopParsing::asked() { return tStop != nullptr && tStop->load(std::memory_order_relaxed); }

// Keeps the address of `stop`, which must therefore outlive the scope. The former pointer is
// remembered so that scopes can nest.
StopParsing::StopParsing(const std::atomic<bool>& stop) : _previous(std::exchange(tStop, &stop)) {}

// Gives the outer scope its flag back. Scopes have to end on the thread they began on and in
// reverse order, or a stale pointer would be restored.
StopParsing::~StopParsing() { tStop = _previous; }

const std::atomic<bool>* StopParsing::current() { return tStop; }

// For work between or after parses: raises the same ParseStopped that parseEvents throws when the
// poll stops a parse.
void StopParsing::check() {
  if (asked()) throw ParseStopped();
}

namespace {

// Builds values like Boost's own parser, but converts reals from their full text with
// std::from_chars so every real reads back to exactly the double its text denotes.
struct PreciseHandler {
  // The limits of the containers being built, so the parser reports an oversized item before the
  // value stack has to hold it.
  static constexpr std::size_t max_object_size = Object::max_size();
  static constexpr std::size_t max_array_size = Array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();

  explicit PreciseHandler(boost::json::storage_ptr sp) : st(std::move(sp)) {}

  boost::json::value_stack st;
  PreciseReals reals;
  StopPoll stop;

  bool on_document_begin(boost::json::error_code&) { return true; }
  bool on_document_end(boost::json::error_code&) { return true; }
  bool on_object_begin(boost::json::error_code&) { return true; }
  // The object goes on the stack before the poll. When the poll says stop, false ends the parse,
  // and parseEvents turns the `stopped` mark into ParseStopped.
  bool on_object_end(std::size_t n, boost::json::error_code& ec) {
    st.push_object(n);
    return !stop.poll(ec);
  }
  bool on_array_begin(boost::json::error_code&) { return true; }
  bool on_array_end(std::size_t n, boost::json::error_code&) {
    st.push_array(n);
    return true;
  }
  // A long key or string may arrive in pieces; they gather on the stack until on_key or on_string
  // delivers the last one.
  bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    st.push_chars(s);
    return true;
  }
  bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    st.push_key(s);
    return true;
  }
  bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    st.push_chars(s);
    return true;
  }
  bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    st.push_string(s);
    return true;
  }
  // Whether a number is a real is not known until it ends, so the pieces are collected for every
  // number.
  bool on_number_part(boost::json::string_view s, boost::json::error_code&) {
    reals.part(s);
    return true;
  }
  bool on_int64(std::int64_t i, boost::json::string_view, boost::json::error_code&) {
    // An integer has no use for the collected digits; left in place, they would become the start
    // of the next real.
    reals.clear();
    st.push_int64(i);
    return true;
  }
  bool on_uint64(std::uint64_t u, boost::json::string_view, boost::json::error_code&) {
    reals.clear();
    st.push_uint64(u);
    return true;
  }
  bool on_double(double d, boost::json::string_view s, boost::json::error_code& ec) {
    double exact = d;
    // False means that no double holds the number; `ec` is set by then and the parse ends.
    if (!reals.take(d, s, exact, ec)) return false;
    st.push_double(exact);
    return true;
  }
  bool on_bool(bool b, boost::json::error_code&) {
    st.push_bool(b);
    return true;
  }
  bool on_null(boost::json::error_code&) {
    st.push_null();
    return true;
  }
  bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the escape "\\uXXXX" starting at `at`, or -1.
int escapedUnit(std::string_view text, std::size_t at) {
  // The length is tested first, so callers may pass a position at or past the end, as the search
  // for the second half of a pair does.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int h = hexValue(text[k]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

bool mayHoldSurrogateEscape(std::string_view text) {
  for (std::size_t i = text.find('\\'); i != std::string_view::npos; i = text.find('\\', i + 1)) {
    if (i + 3 < text.size() && text[i + 1] == 'u' && (text[i + 2] == 'd' || text[i + 2] == 'D')) {
      const int h = hexValue(text[i + 3]);
      if (h >= 8) return true;
    }
  }
  return false;
}

// Copies `text` into `out` with every lone surrogate escape inside a string replaced by the
// surrogate's three-byte form; false (and `out` untouched) when the text has none.
bool inlineLoneSurrogates(std::string_view text, std::string& out) {
  if (!mayHoldSurrogateEscape(text)) return false;
  std::string result;
  result.reserve(text.size());
  bool inString = false;
  bool changed = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    // Outside strings everything is copied as it is; a quote there opens a string.
    if (!inString || (c != '\\' && c != '"')) {
      if (c == '"') inString = true;
      result.push_back(c);
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      result.push_back(c);
      ++i;
      continue;
    }
    const int unit = escapedUnit(text, i);
    if (unit < 0) {  // another escape (or a broken one, which the parser reports)
      result.append(text.substr(i, std::min<std::size_t>(2, n - i)));
      i += 2;
      continue;
    }
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high) {
      // A high surrogate directly followed by a low one is a proper pair; its twelve characters
      // stay as they are for the parser to decode.
      const int next = escapedUnit(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        result.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    if (high || low) {
      result.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      result.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
      changed = true;
    } else {
      result.append(text.substr(i, 6));
    }
    i += 6;
  }
  // With nothing but proper pairs the copy is dropped and the caller goes on with its own text.
  if (!changed) return false;
  out = std::move(result);
  return true;
}

// Well-formed UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // Lead bytes C0 and C1 are left out because they could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      // `lo` and `hi` narrow the second byte alone: after E0 a lower one would be overlong, and
      // after ED a higher one would encode a surrogate. F0 and F4 are bounded likewise, against
      // overlong forms and values above U+10FFFF.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // The length test comes first, so a sequence cut off by the end of the text fails without
    // reading past it.
    if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

// The text being written, grown in large steps and filled through a pointer; trimmed to what was
// written when it ends (also by an error).
class Sink {
 public:
  // `out` may be a long text already (a list written record by record): only what this sink
  // writes is grown and zero-filled, never the text before it.
  explicit Sink(std::string& out) : _out(out), _start(out.size()) {
    // From here until the sink ends, the string is longer than its text and the sink holds
    // pointers into it, so nothing else may read or change it.
    out.resize(_start + kFirstChunk);
    _pos = out.data() + _start;
    _end = out.data() + out.size();
  }
  // The string has its true length only after this, which is why callers that go on to use it put
  // the sink in an inner block.
  ~Sink() { _out.resize(static_cast<std::size_t>(_pos - _out.data())); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  // Makes room for n bytes but does not move the position. The caller writes at most n bytes there
  // and then calls advance with the number it used.
  [[gnu::always_inline]] char* need(std::size_t n) {
    if (static_cast<std::size_t>(_end - _pos) < n) [[unlikely]] grow(n);
    return _pos;
  }
  [[gnu::always_inline]] void advance(std::size_t n) { _pos += n; }
  [[gnu::always_inline]] void put(char c) {
    *need(1) = c;
    ++_pos;
  }
  [[gnu::always_inline]] void put(const char* text, std::size_t n) {
    std::memcpy(need(n), text, n);
    _pos += n;
  }
  template <std::size_t N>
  [[gnu::always_inline]] void put(const char (&literal)[N]) {
    // N counts the literal's closing zero, which must not be written.
    put(literal, N - 1);
  }

 private:
  static constexpr std::size_t kFirstChunk = 1024;

  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(_pos - _out.data());
    const std::size_t mine = used - _start;
    // Grows by at least what this sink has written so far, so repeated growth stays cheap: after
    // 1024 bytes with one more needed, there is room for 2048. Counting `_start` in would double a
    // long list for each small record.
    _out.resize(used + std::max(n, mine) + kFirstChunk);
    // resize may move the text, so both pointers are taken anew. Pointers from an earlier need()
    // are invalid after this.
    _pos = _out.data() + used;
    _end = _out.data() + _out.size();
  }

  std::string& _out;
  std::size_t _start;
  char* _pos;
  char* _end;
};

// Bytes a string writes as they are: everything but '"', '\\', controls and the lead byte of a
// lone surrogate's three-byte form (0xED, looked at closer when met).
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) plain[c] = c >= 0x20 && c != '"' && c != '\\' && c != 0xED;
  return plain;
}();

static_assert(std::endian::native == std::endian::little, "the byte scans read words low byte first");

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The high bit of each byte of `x` that is not plain. Only the lowest such bit is exact: a
// borrow may mark bytes above it too.
[[gnu::always_inline]] inline std::uint64_t specialBytes(std::uint64_t x) {
  // Subtracting 1 from a zero byte borrows and sets its high bit; `~v` rules out bytes that had
  // the high bit already.
  const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  // The first term finds bytes below 0x20: 0x0A - 0x20 sets the high bit, 0x41 - 0x20 does not,
  // and 0xC3 is ruled out by `~x`. For the other three, XOR with the repeated character turns each
  // match into a zero byte.
  return ((x - kOnes * 0x20) & ~x & kHighs) | hasZero(x ^ (kOnes * '"')) |
         hasZero(x ^ (kOnes * '\\')) | hasZero(x ^ (kOnes * 0xED));
}

// Where the first byte that is not plain is, from `i` on (n when none): eight bytes a step.
[[gnu::always_inline]] inline std::size_t plainRunEnd(const unsigned char* p, std::size_t i,
                                                      std::size_t n) {
  while (i + 8 <= n) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    if (const std::uint64_t special = specialBytes(x)) {
      // The mark is the top bit of its byte, so a division by 8 gives the byte's index: bit 31
      // belongs to byte 3.
      return i + std::size_t(__builtin_ctzll(special) / 8);
    }
    i += 8;
  }
  while (i < n && kPlainByte[p[i]]) ++i;
  return i;
}

#if defined(__SSE2__)
// The bits of the bytes of `v` that are not plain.
[[gnu::always_inline]] inline unsigned specialMask(__m128i v) {
  // SSE2 has no unsigned "less than" for bytes; the maximum with 0x1F equals 0x1F exactly for
  // bytes up to 0x1F.
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  const __m128i surrogateLead = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED)));
  return unsigned(_mm_movemask_epi8(
      _mm_or_si128(_mm_or_si128(control, quote), _mm_or_si128(backslash, surrogateLead))));
}
#endif

// Copies the plain bytes at the start of `s` (n of them) to `w`, which has room for n bytes,
// and gives how many there were. Bytes after the first one that is not plain may be copied
// too; the caller writes over them.
[[gnu::always_inline]] inline std::size_t copyPlainStart(char* w, const unsigned char* p,
                                                         std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      // Stored before it is examined. That is allowed because `w` has room for all n bytes and the
      // caller writes over what follows a special byte.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), v);
      if (const unsigned mask = specialMask(v)) return i + std::size_t(__builtin_ctz(mask));
    }
    if (i == n) return n;
    // The last 16 bytes, overlapping what was looked at already.
    const std::size_t from = n - 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + from), v);
    // Shifts out the bytes already examined, so bit 0 stands for byte i. With n = 20, i is 16 and
    // the block starts at 4, so 12 bits go.
    const unsigned mask = specialMask(v) >> (i - from);
    return mask ? i + std::size_t(__builtin_ctz(mask)) : n;
  }
#endif
  if (n >= 8) {
    // Two words of eight, overlapping when n is below 16.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x;
      std::memcpy(&x, p + i, 8);
      std::memcpy(w + i, &x, 8);
      if (const std::uint64_t special = specialBytes(x)) {
        return i + std::size_t(__builtin_ctzll(special) / 8);
      }
    }
    if (i == n) return n;
    const std::size_t from = n - 8;
    std::uint64_t x;
    std::memcpy(&x, p + from, 8);
    std::memcpy(w + from, &x, 8);
    // The same in whole bytes: with n = 13 the word starts at 5 and 24 bits go, leaving byte 8
    // lowest. The bytes shifted out were all plain, so no borrow from them can have left a false
    // mark.
    const std::uint64_t special = specialBytes(x) >> ((i - from) * 8);
    return special ? i + std::size_t(__builtin_ctzll(special) / 8) : n;
  }
  std::size_t i = 0;
  // Fewer than eight bytes are left to this loop, which does not touch memory beyond the text.
  while (i < n && kPlainByte[p[i]]) {
    w[i] = static_cast<char>(p[i]);
    ++i;
  }
  return i;
}

// What follows the first byte that is not plain: escapes and further plain runs.
[[gnu::noinline]] void writeStringRest(Sink& out, std::string_view s, std::size_t i) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  while (i < n) {
    // Each round copies one plain run and then deals with the single special byte that ended it.
    const std::size_t run = plainRunEnd(p, i, n);
    if (run > i) {
      out.put(s.data() + i, run - i);
      i = run;
      if (i == n) break;
    }
    const unsigned char c = p[i];
    switch (c) {
      case '"': out.put("\\\""); ++i; continue;
      case '\\': out.put("\\\\"); ++i; continue;
      case '\b': out.put("\\b"); ++i; continue;
      case '\t': out.put("\\t"); ++i; continue;
      case '\n': out.put("\\n"); ++i; continue;
      case '\f': out.put("\\f"); ++i; continue;
      case '\r': out.put("\\r"); ++i; continue;
      default: break;
    }
    if (c < 0x20) {
      const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      // The length is given explicitly because this array has no closing zero; the overload for
      // literals would drop the last digit.
      out.put(escape, 6);
      ++i;
    } else if (i + 2 < n && p[i + 1] >= 0xA0 && p[i + 1] <= 0xBF) {
      // A lone surrogate carried as its three-byte form: written as \udxxx.
      const unsigned unit = 0xD000u | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      const char escape[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                              kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
      out.put(escape, 6);
      i += 3;
    } else {
      // With a second byte below A0, ED starts an ordinary character from U+D000 to U+D7FF. Its
      // other bytes are plain and go out with the next run.
      out.put(static_cast<char>(c));  // 0xED of an ordinary character
      ++i;
    }
  }
  // Closes the quote that writeString opened.
  out.put('"');
}

// `lead` (when not 0), then the quoted text, then `trail` (when not 0): a member's comma and
// key with its colon are written in one go.
[[gnu::always_inline]] inline void writeString(Sink& out, std::string_view s, char lead = 0,
                                               char trail = 0) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  // Room for the text, both quotes, `lead` and `trail`, so a wholly plain string needs this one
  // check.
  char* w = out.need(n + 4);
  std::size_t at = 0;
  if (lead) w[at++] = lead;
  w[at++] = '"';
  const std::size_t plain = copyPlainStart(w + at, p, n);
  if (plain == n) [[likely]] {
    w[at + n] = '"';
    std::size_t written = at + n + 1;
    if (trail) w[written++] = trail;
    out.advance(written);
    return;
  }
  // Counts just the plain bytes; the rest is overwritten. `w` must not be used from here on, as
  // the sink may grow and move.
  out.advance(at + plain);
  writeStringRest(out, s, plain);
  if (trail) out.put(trail);
}

void writeReal(Sink& out, double v) {
  // JSON has no notation for NaN or infinity, so the whole write is given up rather than producing
  // text that cannot be read back.
  if (!std::isfinite(v)) throw WriteError("JSON cannot carry a non-finite number");
  char* w = out.need(kMaxRealText);
  // The full maximum is reserved, but the position moves only by what writeRealText used.
  out.advance(static_cast<std::size_t>(writeRealText(w, v) - w));
}

// Keeps a lone surrogate as its own code unit: decoding it as plain UTF-8 would turn it into
// U+FFFD and sort it among the last units.
std::u16string utf16Of(boost::json::string_view s) {
  const QString q = toQString(std::string_view(s.data(), s.size()));
  return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()),
                        static_cast<std::size_t>(q.size()));
}

bool isAscii(boost::json::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A member that holds null is treated like a missing one. All optional getters below rest on this.
const Value* find(const Object& o, std::string_view key) {
  auto it = o.find(boost::json::string_view(key.data(), key.size()));
  if (it == o.end() || it->value().is_null()) return nullptr;
  return &it->value();
}

}  // namespace

bool isWellFormedUtf8(std::string_view text) { return isValidUtf8(text); }

int escapedUtf16Unit(std::string_view text, std::size_t at) { return escapedUnit(text, at); }

ParserInput prepareParserInput(std::string_view text, std::string& storage,
                               std::string_view source) {
  // Lone surrogate escapes, which our writer produces for texts that hold them, cannot pass
  // Boost's checks: they go in as their three-byte form, which the rest of the layer carries.
  const bool inlined = inlineLoneSurrogates(text, storage);
  // The three-byte forms are not valid UTF-8, so the parser's own check has to be off for a
  // rewritten text. The original is therefore checked here; a text that was not rewritten keeps
  // the parser's check.
  if (inlined && !isValidUtf8(text)) {
    throw FormatError("Invalid JSON: " +
                          boost::json::error_code(boost::json::error::syntax).message(),
                      std::string(source));
  }
  // The view may point into `storage`, which has to stay alive and unchanged until parsing ends.
  return {.text = inlined ? std::string_view(storage) : text, .allowInvalidUtf8 = inlined};
}

Value parse(std::string_view text, std::string_view source, int maxDepth) {
  const auto parser =
      parseEvents<PreciseHandler>(text, source, maxDepth, boost::json::storage_ptr());
  // parseEvents throws unless the text was one complete value, so the stack holds exactly the
  // finished tree here.
  return parser->handler().st.release();
}

Value parse(const QString& text, std::string_view source, int maxDepth) {
  // Escapes are plain ASCII and pass this conversion unchanged, so lone surrogates written as
  // escapes still reach the parser.
  const QByteArray utf8 = text.toUtf8();
  return parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), source,
               maxDepth);
}

namespace {

// writeElement and writeValue call each other. Null, booleans, signed integers and strings are
// handled in the first, the other four kinds in the second, so the two default branches cannot
// bounce a value back and forth.
void writeValue(Sink& out, const Value& value);

// Scalars written in place, containers through writeValue: most values of a record are short
// scalars, and a call each would cost more than writing them.
[[gnu::always_inline]] inline void writeElement(Sink& out, const Value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: out.put("null"); return;
    case boost::json::kind::bool_:
      if (value.get_bool()) {
        out.put("true");
      } else {
        out.put("false");
      }
      return;
    case boost::json::kind::int64: {
      // The longest 64-bit integer takes 20 characters, so 24 suffice and the conversion cannot
      // fail for lack of room.
      char* w = out.need(24);
      out.advance(static_cast<std::size_t>(std::to_chars(w, w + 24, value.get_int64()).ptr - w));
      return;
    }
    case boost::json::kind::string: {
      const auto& s = value.get_string();
      writeString(out, std::string_view(s.data(), s.size()));
      return;
    }
    default: writeValue(out, value);
  }
}

// Recurses once for each level of nesting. Parsed trees are bounded by their maxDepth, trees built
// in memory are not.
void writeValue(Sink& out, const Value& value) {
  switch (value.kind()) {
    case boost::json::kind::uint64: {
      char* w = out.need(24);
      out.advance(static_cast<std::size_t>(std::to_chars(w, w + 24, value.get_uint64()).ptr - w));
      break;
    }
    case boost::json::kind::double_: writeReal(out, value.get_double()); break;
    case boost::json::kind::array: {
      out.put('[');
      bool first = true;
      for (const auto& element : value.get_array()) {
        if (!first) out.put(',');
        first = false;
        writeElement(out, element);
      }
      out.put(']');
      break;
    }
    case boost::json::kind::object: {
      out.put('{');
      bool first = true;
      for (const auto& kv : value.get_object()) {
        // Comma, quoted key and colon go out in one call; the first member gets 0 as its lead and
        // so no comma.
        writeString(out, std::string_view(kv.key().data(), kv.key().size()), first ? 0 : ',', ':');
        first = false;
        writeElement(out, kv.value());
      }
      out.put('}');
      break;
    }
    default: writeElement(out, value);
  }
}

// Writes `value` with every object's keys sorted by UTF-16 code units, straight from the tree:
// digests of whole games are taken often, and a sorted copy of the tree cost more than the hash.
void writeCanonical(Sink& out, const Value& value) {
  // The order of a list carries meaning, so elements keep their places and just the objects inside
  // them are sorted.
  if (value.is_array()) {
    out.put('[');
    bool first = true;
    for (const auto& element : value.get_array()) {
      if (!first) out.put(',');
      first = false;
      writeCanonical(out, element);
    }
    out.put(']');
    return;
  }
  if (!value.is_object()) {
    writeElement(out, value);
    return;
  }
  const Object& o = value.get_object();
  // Points into the tree instead of copying it; `units` stays empty unless a key goes beyond
  // ASCII.
  struct Entry {
    boost::json::string_view key;
    std::u16string units;
    const Value* value;
  };
  std::vector<Entry> entries;
  entries.reserve(o.size());
  bool ascii = true;
  for (const auto& kv : o) {
    entries.push_back({kv.key(), {}, &kv.value()});
    ascii = ascii && isAscii(kv.key());
  }
  // For ASCII, byte order and UTF-16 order agree, so the keys need no conversion. Beyond it they
  // can differ: U+1F600 begins with unit D83D and sorts before U+FB01, while its UTF-8 bytes sort
  // after.
  if (ascii) {
    // Stable, so equal keys keep the order of the tree; the loop below relies on that to pick the
    // last one.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
  } else {
    // Converted once per key rather than in every comparison.
    for (auto& e : entries) e.units = utf16Of(e.key);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.units < b.units; });
  }
  out.put('{');
  bool first = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Of equal keys the later one wins.
    if (i + 1 < entries.size() && entries[i + 1].key == entries[i].key) continue;
    if (!first) out.put(',');
    first = false;
    writeString(out, std::string_view(entries[i].key.data(), entries[i].key.size()));
    out.put(':');
    writeCanonical(out, *entries[i].value);
  }
  out.put('}');
}

}  // namespace

// Appends to `out`, keeping what it holds. When a number cannot be written, the error leaves the
// part written so far at the end of `out`.
void writeTo(std::string& out, const Value& value) {
  Sink sink(out);
  writeElement(sink, value);
}

namespace {

// Appends the UTF-8 form of `cp` (a lone surrogate keeps its three-byte form).
template <class Out>
inline void appendUtf8(Out& out, char32_t cp) {
  // One to four bytes by size: U+20AC takes three, E2 82 AC. Surrogates fall in the three-byte
  // range and need no branch of their own.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The UTF-8 form fromQString gives, into `out`.
void utf8Of(const QString& s, std::string& out) {
  // Clearing usually keeps the memory, so a scratch string used again seldom has to allocate.
  out.clear();
  const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t cp = u[i];
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      // Joins a pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A
      // half without its partner goes on as it is.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, cp);
  }
}

// `scratch` belongs to the caller, so that a run of texts can share one buffer. Its former content
// is lost.
void writeText(Sink& out, const QString& s, std::string& scratch) {
  utf8Of(s, scratch);
  writeString(out, scratch);
}

void writeInteger(Sink& out, std::int64_t v) {
  char* w = out.need(24);
  out.advance(static_cast<std::size_t>(std::to_chars(w, w + 24, v).ptr - w));
}

// Whether the field is an optional without a value.
bool isAbsent(const FieldText& f) {
  using Kind = FieldText::Kind;
  // `value` is an untyped pointer that is cast according to `kind`; a kind that does not match the
  // real type would read memory wrongly. Kinds that are not optional count as present.
  switch (f.kind) {
    case Kind::optText: return !static_cast<const std::optional<QString>*>(f.value)->has_value();
    case Kind::optInteger: return !static_cast<const std::optional<std::int64_t>*>(f.value)->has_value();
    case Kind::optReal: return !static_cast<const std::optional<double>*>(f.value)->has_value();
    default: return false;
  }
}

}  // namespace

// Writes the fields in the order given, without sorting them or looking for repeated keys.
// ObjectTextMatcher::match follows the same steps, so a change to the format has to be made in
// both.
void writeObjectTo(std::string& out, std::span<const FieldText> fields) {
  // One buffer for each thread, kept between calls, so writing many records does not allocate for
  // each text.
  thread_local std::string scratch;
  Sink sink(out);
  sink.put('{');
  bool first = true;
  for (const FieldText& f : fields) {
    using Kind = FieldText::Kind;
    const bool absent = isAbsent(f);
    // Skipped before `first` changes, so a left-out field at the start causes no stray comma.
    // Without skipAbsent the key is written with null.
    if (absent && f.skipAbsent) continue;
    writeString(sink, f.key, first ? 0 : ',', ':');
    first = false;
    if (absent) {
      sink.put("null");
      continue;
    }
    switch (f.kind) {
      case Kind::text: writeText(sink, *static_cast<const QString*>(f.value), scratch); break;
      // The first star follows the pointer, the second opens the optional, which isAbsent has
      // shown to hold a value.
      case Kind::optText: writeText(sink, **static_cast<const std::optional<QString>*>(f.value), scratch); break;
      case Kind::integer: writeInteger(sink, *static_cast<const std::int64_t*>(f.value)); break;
      case Kind::optInteger:
        writeInteger(sink, **static_cast<const std::optional<std::int64_t>*>(f.value));
        break;
      case Kind::real: writeReal(sink, *static_cast<const double*>(f.value)); break;
      case Kind::optReal: writeReal(sink, **static_cast<const std::optional<double>*>(f.value)); break;
    }
  }
  sink.put('}');
}

namespace {

// Whether `text` holds `expected` at `at`; moves `at` past it when it does.
[[gnu::always_inline]] inline bool take(std::string_view text, std::size_t& at,
                                        std::string_view expected) {
  // `at` must not be beyond the end, or the subtraction would wrap round. It advances only over
  // matched text, which keeps this true.
  if (text.size() - at < expected.size() ||
      std::memcmp(text.data() + at, expected.data(), expected.size()) != 0) {
    return false;
  }
  at += expected.size();
  return true;
}

}  // namespace

// Gives the quoted JSON form of `text`, from a small memory kept for each field position. The
// reference is good until a later call reuses the slot, so match compares it at once.
const std::string& ObjectTextMatcher::writtenText(std::size_t field, const QString& text) {
  FieldMemory& memory = _fields[field];
  // Records of one list share their texts: the same text is usually the same memory.
  for (const Known& known : memory.known) {
    // A written form has at least its two quotes, so an empty one marks an unused slot. The same
    // address and size mean the same characters, without comparing them.
    if (!known.written.empty() && known.text.size() == text.size() &&
        known.text.constData() == text.constData()) {
      return known.written;
    }
  }
  for (Known& known : memory.known) {
    // The slower pass over the characters, reached when no slot shares the memory.
    if (!known.written.empty() && known.text.size() == text.size() && known.text == text) {
      // Equal texts of another memory (records read by another thread): the next are likely
      // to share this one.
      known.text = text;
      return known.written;
    }
  }
  Known& slot = memory.known[memory.next];
  // Slots are replaced in turn, the one filled longest ago first.
  memory.next = (memory.next + 1) % kKnownPerField;
  slot.text = text;
  slot.written.clear();
  {
    // The sink appends, hence the clear() before it, and trims the text when this block ends,
    // hence the block.
    Sink sink(slot.written);
    writeText(sink, text, _scratch);
  }
  return slot.written;
}

// Remembers the quoted key with its colon for each position, and writes it anew when another key
// turns up there, as when the matcher is used for a different set of fields.
const std::string& ObjectTextMatcher::writtenKey(std::size_t field, std::string_view key) {
  FieldMemory& memory = _fields[field];
  if (memory.key != key || memory.writtenKey.empty()) {
    memory.key.assign(key);
    memory.writtenKey.clear();
    Sink sink(memory.writtenKey);
    writeString(sink, key, 0, ':');
  }
  return memory.writtenKey;
}

// Tells whether `text` begins with exactly what writeObjectTo would write for `fields`, and gives
// the length of that object; text after it is not looked at. The first difference ends the
// comparison with an empty result, even if the text means the same but has other spacing or key
// order.
std::optional<std::size_t> ObjectTextMatcher::match(std::string_view text,
                                                    std::span<const FieldText> fields) {
  // Grows but does not shrink, so switching between shorter and longer field lists keeps what is
  // remembered.
  if (_fields.size() < fields.size()) _fields.resize(fields.size());
  std::size_t at = 0;
  if (!take(text, at, "{")) return std::nullopt;
  bool first = true;
  // Shared by integers and reals; each view into it is compared before the next number overwrites
  // it.
  char number[kMaxRealText];
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldText& f = fields[i];
    using Kind = FieldText::Kind;
    const bool absent = isAbsent(f);
    if (absent && f.skipAbsent) continue;
    if (!first && !take(text, at, ",")) return std::nullopt;
    first = false;
    if (!take(text, at, writtenKey(i, f.key))) return std::nullopt;
    if (absent) {
      if (!take(text, at, "null")) return std::nullopt;
      continue;
    }
    const auto integerText = [&](std::int64_t v) {
      return std::string_view(number, static_cast<std::size_t>(
                                          std::to_chars(number, number + sizeof number, v).ptr - number));
    };
    const auto realText = [&](double v) {
      // Throws as writeReal does, instead of reporting a mere mismatch.
      if (!std::isfinite(v)) throw WriteError("JSON cannot carry a non-finite number");
      return std::string_view(number, static_cast<std::size_t>(writeRealText(number, v) - number));
    };
    bool same = false;
    switch (f.kind) {
      case Kind::text: same = take(text, at, writtenText(i, *static_cast<const QString*>(f.value))); break;
      case Kind::optText:
        same = take(text, at, writtenText(i, **static_cast<const std::optional<QString>*>(f.value)));
        break;
      case Kind::integer: same = take(text, at, integerText(*static_cast<const std::int64_t*>(f.value))); break;
      case Kind::optInteger:
        same = take(text, at, integerText(**static_cast<const std::optional<std::int64_t>*>(f.value)));
        break;
      case Kind::real: same = take(text, at, realText(*static_cast<const double*>(f.value))); break;
      case Kind::optReal:
        same = take(text, at, realText(**static_cast<const std::optional<double>*>(f.value)));
        break;
    }
    if (!same) return std::nullopt;
  }
  if (!take(text, at, "}")) return std::nullopt;
  // The position just after the closing brace, from which a caller can go on in a list.
  return at;
}

std::string write(const Value& value) {
  std::string out;
  writeTo(out, value);
  return out;
}

QString writeQ(const Value& value) {
  const std::string s = write(value);
  // Plain decoding will do here, because the writer has turned lone surrogates into ASCII escapes.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string canonicalJson(const Value& value) {
  std::string out;
  {
    // The block ends the sink, and so trims `out`, before it is returned.
    Sink sink(out);
    writeCanonical(sink, value);
  }
  return out;
}

// Taken from the canonical form, so two objects that differ just in the order of their keys get
// the same value. The 32 hex digits are the first 16 of SHA-256's 32 bytes.
std::string etagOf(const Value& value) {
  const std::string text = canonicalJson(value);
  const QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Sha256);
  return digest.toHex().left(32).toStdString();
}

namespace {

// UTF-8 to UTF-16 keeping a leading byte-order mark, which is part of the text here.
QString decodeUtf8(const char* data, std::size_t n) {
  // Plain fromUtf8 would drop these three bytes. toQString decodes in pieces, so this also covers
  // a piece that begins with them after a surrogate.
  if (n >= 3 && static_cast<unsigned char>(data[0]) == 0xEF &&
      static_cast<unsigned char>(data[1]) == 0xBB && static_cast<unsigned char>(data[2]) == 0xBF) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(data, static_cast<qsizetype>(n)));
  }
  return QString::fromUtf8(data, static_cast<qsizetype>(n));
}

}  // namespace

QString toQString(const boost::json::string& s) {
  return toQString(std::string_view(s.data(), s.size()));
}

QString toQString(std::string_view s) {
  // A lone surrogate arrives in its three-byte form (see fromQString); UTF-8 decoders refuse
  // that, so those units are put in by hand.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  QString out;
  std::size_t from = 0;
  // Needs three bytes from i on, so a cut-off form at the end is left to the decoder.
  for (std::size_t i = 0; i + 2 < n; ++i) {
    if (p[i] != 0xED || p[i + 1] < 0xA0 || p[i + 1] > 0xBF) continue;
    // Done once, at the first surrogate. n is enough, as UTF-16 takes no more units than UTF-8
    // takes bytes.
    if (out.isNull()) out.reserve(static_cast<qsizetype>(n));
    // The ordinary text since the last surrogate; empty when two of them stand side by side.
    out += decodeUtf8(s.data() + from, i - from);
    out += QChar(static_cast<char16_t>(0xD000u | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu)));
    // Together with the loop's own step this passes the whole three-byte form, and `from` marks
    // the byte after it.
    i += 2;
    from = i + 1;
  }
  // `from` is at least 3 once a surrogate has been found, so 0 means there was none and the text
  // can be decoded in one go.
  if (from == 0) return decodeUtf8(s.data(), n);
  out += decodeUtf8(s.data() + from, n - from);
  return out;
}

// The counterpart of toQString: converting there and back keeps each UTF-16 unit, paired or not.
boost::json::string fromQString(const QString& s) {
  // Plain UTF-8, except that a lone surrogate keeps its three-byte form so the writer can
  // escape it instead of losing it.
  boost::json::string out;
  // Exact for ASCII; other characters take more bytes and let the string grow.
  out.reserve(static_cast<std::size_t>(s.size()));
  const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t cp = u[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, cp);
  }
  return out;
}

Value str(const QString& s) { return Value(fromQString(s)); }
// An empty optional becomes an explicit null, which the getters below read as absent again.
Value optStr(const std::optional<QString>& s) { return s ? str(*s) : Value(nullptr); }
Value optInt(const std::optional<std::int64_t>& v) { return v ? Value(*v) : Value(nullptr); }
Value optReal(const std::optional<double>& v) { return v ? Value(*v) : Value(nullptr); }

// Empty for a missing or null member. Any other type throws with the key's name, so a damaged
// record is noticed instead of being read as one without the field.
std::optional<QString> optString(const Object& o, std::string_view key) {
  const Value* v = find(o, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) throw TypeError(std::string(key), "text");
  return toQString(v->get_string());
}

// `def` stands in for a missing or null member; a wrong type still throws. The integer, number and
// boolean forms work the same way.
QString string(const Object& o, std::string_view key, const QString& def) {
  auto v = optString(o, key);
  return v ? *v : def;
}

std::optional<std::int64_t> optInteger(const Object& o, std::string_view key) {
  const Value* v = find(o, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  // An unsigned value is accepted as long as it fits, up to 9223372036854775807; a larger one
  // throws rather than wrapping to a negative number. Reals are refused too, even 3.0.
  if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(v->get_uint64());
  }
  throw TypeError(std::string(key), "integer");
}

std::int64_t integer(const Object& o, std::string_view key, std::int64_t def) {
  auto v = optInteger(o, key);
  return v ? *v : def;
}

std::optional<double> optNumber(const Object& o, std::string_view key) {
  const Value* v = find(o, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_double()) return v->get_double();
  // Integers are accepted as numbers; beyond 2^53 the conversion may round.
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  throw TypeError(std::string(key), "number");
}

double number(const Object& o, std::string_view key, double def) {
  auto v = optNumber(o, key);
  return v ? *v : def;
}

std::optional<bool> optBool(const Object& o, std::string_view key) {
  const Value* v = find(o, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_bool()) throw TypeError(std::string(key), "boolean");
  return v->get_bool();
}

bool boolean(const Object& o, std::string_view key, bool def) {
  auto v = optBool(o, key);
  return v ? *v : def;
}

// Points into `o`, so the result holds only while that object lives and is not changed. Null means
// missing, whereas an empty list gives a valid pointer.
const Array* optArray(const Object& o, std::string_view key) {
  const Value* v = find(o, key);
  if (v == nullptr) return nullptr;
  if (!v->is_array()) throw TypeError(std::string(key), "list");
  return &v->get_array();
}

// The same rules as optArray, including how long the pointer is good.
const Object* optObject(const Object& o, std::string_view key) {
  const Value* v = find(o, key);
  if (v == nullptr) return nullptr;
  if (!v->is_object()) throw TypeError(std::string(key), "object");
  return &v->get_object();
}

// Null counts as missing here as well, and both throw the same TypeError as a wrong type, naming
// the key and what was expected.
QString requireString(const Object& o, std::string_view key) {
  auto v = optString(o, key);
  if (!v) throw TypeError(std::string(key), "text");
  return *v;
}

std::int64_t requireInteger(const Object& o, std::string_view key) {
  auto v = optInteger(o, key);
  if (!v) throw TypeError(std::string(key), "integer");
  return *v;
}

double requireNumber(const Object& o, std::string_view key) {
  auto v = optNumber(o, key);
  if (!v) throw TypeError(std::string(key), "number");
  return *v;
}

// For a value that is not a member, such as a list element or a whole document; `what` takes the
// key's place in the error. The reference is good as long as `v` is.
const Object& asObject(const Value& v, std::string_view what) {
  if (!v.is_object()) throw TypeError(std::string(what), "object");
  return v.get_object();
}

const Array& asArray(const Value& v, std::string_view what) {
  if (!v.is_array()) throw TypeError(std::string(what), "list");
  return v.get_array();
}

}  // namespace brumora::json
