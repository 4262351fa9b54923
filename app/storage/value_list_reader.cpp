#include "storage/value_list_reader.h"

#include "json/event_parser.h"
#include "json/parse_stop.h"
#include "models/dm_team.h"
#include "models/game.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "storage/freed_memory.h"
#include "storage/shared_texts.h"

#include <boost/json/value_stack.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace brumora {

namespace {

// The records read, in the vector they are handed out in: room for them is made once, as the
// list's first records suggest (memory never written to is never taken), so that a long list's
// records are not moved, and held twice, as they grow.
template <class T>
class RecordVector {
 public:
  void push(T record) { _records.push_back(std::move(record)); }
  [[nodiscard]] std::size_t size() const { return _records.size(); }
  [[nodiscard]] const T& operator[](std::size_t i) const { return _records[i]; }
  void expect(std::size_t count) {
    // Room for a season's additions too (as a whole read leaves it).
    _records.reserve(count + count / 16 + 256);
  }
  void clear() {
    _records.clear();
    _records.shrink_to_fit();
  }
  std::vector<T> takeAll() {
    expect(_records.size());
    return std::move(_records);
  }

 private:
  std::vector<T> _records;
};

// Builds a value of each element of the top-level array as the parser reads it, reads it into its
// record and lets it go. The first element that does not read is kept as its error, and the text
// is read on: text that is no JSON further on is reported as such, as when the whole value is
// parsed first.
template <class T>
struct ElementHandler {
  static constexpr std::size_t max_object_size = json::Object::max_size();
  static constexpr std::size_t max_array_size = json::Array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();

  using ec = boost::json::error_code;
  using sv = boost::json::string_view;

  explicit ElementHandler(bool buildRecords) : build(buildRecords) {}

  boost::json::value_stack st;
  json::PreciseReals reals;
  json::StopPoll stop;
  RecordVector<T> records;
  SharedTexts shared;
  // Called with each element and the record read from it, before the record is kept.
  const std::function<void(const json::Object&, T&)>* eachElement = nullptr;
  std::exception_ptr failure;
  bool build = true;
  // A top-level value that is no array stops the parse (read as it comes, the text is given up).
  bool stopAtNoList = false;
  bool topIsArray = false;

  bool on_document_begin(ec&) { return true; }
  bool on_document_end(ec&) { return true; }

  bool on_object_begin(ec& error) {
    if (!top(error)) return false;
    starts();
    ++_depth;
    return true;
  }
  bool on_object_end(std::size_t n, ec& error) {
    --_depth;
    if (_building) {
      st.push_object(n);
      ended();
    }
    return !stop.poll(error);
  }
  bool on_array_begin(ec&) {
    if (_depth == 0) {
      topIsArray = true;
    } else {
      starts();
    }
    ++_depth;
    return true;
  }
  bool on_array_end(std::size_t n, ec&) {
    --_depth;
    if (_building) {
      st.push_array(n);
      ended();
    }
    return true;
  }
  bool on_key_part(sv s, std::size_t, ec&) {
    if (_building) st.push_chars(s);
    return true;
  }
  bool on_key(sv s, std::size_t, ec&) {
    if (_building) st.push_key(s);
    return true;
  }
  bool on_string_part(sv s, std::size_t, ec& error) {
    if (!top(error)) return false;
    starts();
    if (_building) st.push_chars(s);
    return true;
  }
  bool on_string(sv s, std::size_t, ec& error) {
    if (!top(error)) return false;
    starts();
    if (_building) {
      st.push_string(s);
      ended();
    }
    return true;
  }
  bool on_number_part(sv s, ec&) {
    reals.part(s);
    return true;
  }
  bool on_int64(std::int64_t i, sv, ec& error) {
    reals.clear();
    if (!top(error)) return false;
    starts();
    if (_building) {
      st.push_int64(i);
      ended();
    }
    return true;
  }
  bool on_uint64(std::uint64_t u, sv, ec& error) {
    reals.clear();
    if (!top(error)) return false;
    starts();
    if (_building) {
      st.push_uint64(u);
      ended();
    }
    return true;
  }
  bool on_double(double d, sv s, ec& error) {
    double exact = d;
    if (!reals.take(d, s, exact, error)) return false;
    if (!top(error)) return false;
    starts();
    if (_building) {
      st.push_double(exact);
      ended();
    }
    return true;
  }
  bool on_bool(bool b, ec& error) {
    if (!top(error)) return false;
    starts();
    if (_building) {
      st.push_bool(b);
      ended();
    }
    return true;
  }
  bool on_null(ec& error) {
    if (!top(error)) return false;
    starts();
    if (_building) {
      st.push_null();
      ended();
    }
    return true;
  }
  bool on_comment_part(sv, ec&) { return true; }
  bool on_comment(sv, ec&) { return true; }

 private:
  // False (the parse stopped) for a top-level value that is no array, when asked to stop there.
  bool top(ec& error) const {
    if (_depth != 0 || !stopAtNoList) return true;
    error = boost::json::error::syntax;
    return false;
  }
  // A value starts: built when it is an element of the top-level array.
  void starts() {
    if (_building || _depth != 1 || !topIsArray || !build || failure) return;
    st.reset();
    _building = true;
  }
  // A value ended: read into a record when it is an element.
  void ended() {
    if (_depth != 1) return;
    _building = false;
    const json::Value value = st.release();
    try {
      T record = T::fromJson(json::asObject(value, "list element"));
      if (eachElement != nullptr && *eachElement) (*eachElement)(value.get_object(), record);
      shared.share(record);
      records.push(std::move(record));
    } catch (...) {
      failure = std::current_exception();
      // Nothing read is handed out any more.
      records.clear();
    }
  }

  int _depth = 0;
  bool _building = false;
};

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// How much of `text` ends on a whole UTF-8 sequence: a character cut by the piece's end waits
// for the rest of it.
std::size_t wholeCharacters(std::string_view text) {
  std::size_t k = text.size();
  for (int back = 0; k > 0 && back < 3 && (static_cast<unsigned char>(text[k - 1]) & 0xC0) == 0x80;
       ++back) {
    --k;
  }
  if (k == 0) return text.size();
  const auto lead = static_cast<unsigned char>(text[k - 1]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return k - 1 + length > text.size() ? k - 1 : text.size();
}

// The parser's input for the first bytes of `text`, as json::prepareParserInput makes it for a
// list: each lone surrogate escape as its three-byte form (in `out`, and `changed` set). Returns
// how many bytes were taken: unless `last`, an escape that the end of `text` may cut waits for
// the rest of it. In a text that is JSON every backslash starts an escape inside a string; in one
// that is not, the parser fails whatever is made of them.
std::size_t inlineSurrogateEscapes(std::string_view text, bool last, std::string& out,
                                   bool& changed) {
  changed = false;
  const std::size_t n = text.size();
  std::size_t copiedTo = 0;
  std::size_t end = n;
  for (std::size_t i = text.find('\\'); i != std::string_view::npos; i = text.find('\\', i)) {
    const std::size_t wanted = i + 1 < n && text[i + 1] == 'u' ? 12 : 2;
    if (!last && i + wanted > n) {
      end = i;
      break;
    }
    const int unit = json::escapedUtf16Unit(text, i);
    if (unit < 0) {
      i += 2;
      continue;
    }
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high) {
      const int next = json::escapedUtf16Unit(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        i += 12;
        continue;
      }
    }
    if (high || low) {
      if (!changed) {
        out.clear();
        changed = true;
      }
      out.append(text.substr(copiedTo, i - copiedTo));
      out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
      copiedTo = i + 6;
    }
    i += 6;
  }
  if (changed) out.append(text.substr(copiedTo, end - copiedTo));
  return end;
}

}  // namespace

template <class T>
DecodedList<T> decodeValueList(std::string_view text, std::string_view source, bool records) {
  const auto parser =
      json::parseEvents<ElementHandler<T>>(text, source, json::kDefaultMaxDepth, records);
  auto& handler = parser->handler();
  if (!handler.topIsArray) throw json::FormatError("Not a JSON list", std::string(source));
  if (!records) return {};
  return {.records = handler.records.takeAll(), .failure = handler.failure};
}

template <class T>
struct ValueListStream<T>::State {
  std::function<void(const json::Object&, T&)> eachElement;
  std::unique_ptr<boost::json::basic_parser<ElementHandler<T>>> parser;
  std::int64_t fed = 0;  // the file's bytes the parser has had
  bool started = false;
  bool expected = false;  // room for the records was made
  bool closed = false;  // the list's "]" was read
  bool finished = false;
  bool gaveUp = false;
  std::string inlined;
  // The writer's text of each record compared with the file's as the records come.
  bool ours = false;
  std::int64_t compareAt = 0;  // where the next record's text (with its ",") lies
  std::size_t compared = 0;
  std::vector<std::int64_t> ends;
  std::string written;

  ElementHandler<T>& handler() { return parser->handler(); }

  std::nullopt_t giveUp() {
    gaveUp = true;
    parser.reset();
    notOurs();
    // The records read so far go back to the system: the file is read again whole next.
    releaseFreedMemory();
    return std::nullopt;
  }
  void notOurs() {
    ours = false;
    ends = {};
    written = {};
  }

  // The parser's input: false when the text is no list (or ends before the list does).
  bool feed(std::string_view input, bool last) {
    if (closed) return std::all_of(input.begin(), input.end(), isJsonBlank);
    boost::json::error_code error;
    const std::size_t used = parser->write_some(!last, input.data(), input.size(), error);
    ElementHandler<T>& h = handler();
    if (h.stop.stopped) throw json::ParseStopped();
    if (error || h.reals.outOfRange) return false;
    if (parser->done()) {
      closed = true;
      return std::all_of(input.begin() + static_cast<std::ptrdiff_t>(used), input.end(),
                         isJsonBlank);
    }
    return !last;
  }

  // The records read since last time, each against the file's text (`text`, from `at` on).
  void compare(std::string_view text, std::int64_t at) {
    ElementHandler<T>& h = handler();
    if (h.failure) {
      notOurs();
      return;
    }
    for (; compared < h.records.size(); ++compared) {
      written.clear();
      if (compared > 0) written.push_back(',');
      try {
        writeRecordTo(written, h.records[compared]);
      } catch (const std::exception&) {
        notOurs();
        return;
      }
      const auto from = static_cast<std::size_t>(compareAt - at);
      if (text.substr(from, written.size()) != written) {
        notOurs();
        return;
      }
      compareAt += static_cast<std::int64_t>(written.size());
      ends.push_back(compareAt);
    }
  }
};

template <class T>
ValueListStream<T>::ValueListStream(std::function<void(const json::Object&, T&)> eachElement)
    : _state(std::make_unique<State>()) {
  _state->eachElement = std::move(eachElement);
}

template <class T>
ValueListStream<T>::~ValueListStream() = default;

template <class T>
void ValueListStream<T>::restart() {
  auto eachElement = std::move(_state->eachElement);
  _state = std::make_unique<State>();
  _state->eachElement = std::move(eachElement);
}

template <class T>
bool ValueListStream<T>::done() const {
  return _state->finished && !_state->gaveUp;
}

template <class T>
bool ValueListStream<T>::gaveUp() const {
  return _state->gaveUp;
}

template <class T>
std::vector<T> ValueListStream<T>::takeRecords() {
  if (!done()) return {};
  return _state->handler().records.takeAll();
}

template <class T>
std::exception_ptr ValueListStream<T>::failure() const {
  return done() ? _state->parser->handler().failure : nullptr;
}

template <class T>
bool ValueListStream<T>::holdsOurText() const {
  return done() && _state->ours;
}

template <class T>
std::vector<std::int64_t> ValueListStream<T>::takeEnds() {
  return holdsOurText() ? std::move(_state->ends) : std::vector<std::int64_t>{};
}

template <class T>
std::optional<std::size_t> ValueListStream<T>::take(std::string_view text, std::int64_t at,
                                                    bool last, std::int64_t fileSize) {
  State& s = *_state;
  if (s.gaveUp || s.finished) return s.giveUp();
  if (!s.started) {
    s.started = true;
    boost::json::parse_options options;
    options.max_depth = json::kDefaultMaxDepth;
    // Lone surrogates go in as their three-byte form (see json::prepareParserInput); the rest
    // of the text is checked here, as it comes.
    options.allow_invalid_utf8 = true;
    s.parser = std::make_unique<boost::json::basic_parser<ElementHandler<T>>>(options, true);
    s.handler().stopAtNoList = true;
    s.handler().eachElement = &s.eachElement;
    s.ours = at == 0 && !text.empty() && text.front() == '[';
    s.compareAt = 1;
  }
  const std::string_view rest = text.substr(static_cast<std::size_t>(s.fed - at));
  const std::size_t whole = last ? rest.size() : wholeCharacters(rest);
  bool changed = false;
  const std::size_t used = inlineSurrogateEscapes(rest.substr(0, whole), last, s.inlined, changed);
  const std::string_view original = rest.substr(0, used);
  if (!json::isWellFormedUtf8(original)) return s.giveUp();
  if (!s.feed(changed ? std::string_view(s.inlined) : original, last)) return s.giveUp();
  if (changed) s.inlined.clear();
  s.fed += static_cast<std::int64_t>(used);
  if (!s.expected && s.handler().records.size() > 0) {
    // As many records as the first ones suggest the file holds, and some.
    s.expected = true;
    const double perByte = static_cast<double>(s.handler().records.size()) / static_cast<double>(s.fed);
    s.handler().records.expect(static_cast<std::size_t>(perByte * static_cast<double>(fileSize) * 1.25) + 256);
  }
  if (s.ours) s.compare(text, at);
  if (!last) return static_cast<std::size_t>((s.ours ? s.compareAt : s.fed) - at);
  s.finished = true;
  if (s.ours && text.substr(static_cast<std::size_t>(s.compareAt - at)) != "]") s.notOurs();
  return text.size();
}

#define BRUMORA_VALUE_LIST(T)                                                             \
  template DecodedList<T> decodeValueList<T>(std::string_view, std::string_view, bool); \
  template class ValueListStream<T>;
BRUMORA_VALUE_LIST(Game)
BRUMORA_VALUE_LIST(Team)
BRUMORA_VALUE_LIST(DmTeam)
BRUMORA_VALUE_LIST(TacticBoard)
#undef BRUMORA_VALUE_LIST

}  // namespace brumora
