#include "storage/simd_list_reader.h"

#include "json/parse_stop.h"
#include "storage/huge_pages.h"
#include "storage/lists_at_exit.h"
#include "storage/record_fields.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace brumora {

namespace {

using record_fields::ShotFields;
using record_fields::Slot;
using record_fields::StoneFields;

constexpr std::string_view kJsonBlanks = " \t\n\r";

// A list file of this many blocks or more is parsed by two threads (see BlockHelper).
constexpr std::int64_t kHelpedBlocks = 8;

// Significant digits of a real without an exponent up to which the parser's value is taken. With
// one more (its point counted with them) the parser takes a slower way whose value it loses (it
// answers 0.0): such a real is read again from its text.
constexpr std::size_t kParsedDigits = 18;

// What the walk over a block of records hands on, value by value. A call that returns false ends
// the walk: the text is left to the event reader.
class FieldSink {
 public:
  virtual void beginRecord() = 0;
  virtual void key(std::string_view key) = 0;
  virtual void text(std::string_view value) = 0;
  // `token`: the number's text, maybe with blanks after it.
  virtual bool integer(std::int64_t value, std::string_view token) = 0;
  virtual void unsignedInteger(std::uint64_t value) = 0;
  // `parsed`: the parser's value of the number, correctly rounded like any reader's.
  virtual bool real(std::string_view token, double parsed) = 0;
  virtual void boolean() = 0;
  virtual void null() = 0;
  virtual bool endRecord() = 0;

 protected:
  ~FieldSink() = default;
};

// The parser finds the structure of each block with the best instructions this processor has
// (chosen as it runs); the walk over it is compiled for any processor.
namespace od = simdjson::ondemand;

// Walks `[` records `]` (with padding after `length`): every field of every element object to the
// sink. False for anything but an array of objects of scalar fields and nothing after it.
bool walkBlock(od::parser& parser, const char* data, std::size_t length, std::size_t capacity,
               FieldSink& sink) {
  od::document doc;
  if (parser.iterate(data, length, capacity).get(doc) != simdjson::SUCCESS) return false;
  od::array list;
  if (doc.get_array().get(list) != simdjson::SUCCESS) return false;
  for (auto element : list) {
    od::object record;
    if (element.get_object().get(record) != simdjson::SUCCESS) return false;
    sink.beginRecord();
    for (auto field : record) {
      std::string_view key;
      if (field.unescaped_key().get(key) != simdjson::SUCCESS) return false;
      sink.key(key);
      od::value value;
      if (field.value().get(value) != simdjson::SUCCESS) return false;
      od::json_type type;
      if (value.type().get(type) != simdjson::SUCCESS) return false;
      switch (type) {
        case od::json_type::string: {
          std::string_view text;
          if (value.get_string().get(text) != simdjson::SUCCESS) return false;
          sink.text(text);
          break;
        }
        case od::json_type::number: {
          const std::string_view token = value.raw_json_token();
          od::number number;
          if (value.get_number().get(number) != simdjson::SUCCESS) return false;
          switch (number.get_number_type()) {
            case od::number_type::signed_integer:
              if (!sink.integer(number.get_int64(), token)) return false;
              break;
            case od::number_type::unsigned_integer:
              sink.unsignedInteger(number.get_uint64());
              break;
            default:
              if (!sink.real(token, number.get_double())) return false;
              break;
          }
          break;
        }
        case od::json_type::boolean: {
          bool b = false;
          if (value.get_bool().get(b) != simdjson::SUCCESS) return false;
          sink.boolean();
          break;
        }
        case od::json_type::null: {
          bool isNull = false;
          if (value.is_null().get(isNull) != simdjson::SUCCESS || !isNull) return false;
          sink.null();
          break;
        }
        default:
          return false;  // a list or an object
      }
    }
    if (!sink.endRecord()) return false;
  }
  // Nothing after the list.
  const char* after = nullptr;
  return doc.current_location().get(after) == simdjson::OUT_OF_BOUNDS;
}

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The number's text without the blanks after it (looked at a byte at a time: a token is short).
std::string_view trimmed(std::string_view token) {
  std::size_t end = token.size();
  while (end > 0 && isJsonBlank(token[end - 1])) --end;
  return token.substr(0, end);
}

// What a real's text holds, found in one pass over it.
struct RealShape {
  bool fraction = false;  // a "." or an exponent: not an integer
  bool exponent = false;
  std::size_t digits = 0;  // from the first that is not 0 on
};

RealShape shapeOf(std::string_view text) {
  RealShape shape;
  for (const char c : text) {
    if (c >= '1' && c <= '9') {
      ++shape.digits;
    } else if (c == '0') {
      if (shape.digits > 0) ++shape.digits;
    } else if (c == '.') {
      shape.fraction = true;
    } else if (c == 'e' || c == 'E') {
      shape.fraction = true;
      shape.exponent = true;
    }
  }
  return shape;
}

// Fills the fields' slots and builds each record as the event reader does.
template <class Fields, class Record>
class RecordSink final : public FieldSink {
 public:
  explicit RecordSink(std::size_t expected) { reserve(expected); }

  void reserve(std::size_t expected) {
    records.reserve(expected);
    adviseHugePages(records.data(), records.capacity() * sizeof(Record));
  }

  void beginRecord() override {
    if ((++_seen & 0x3FF) == 0) json::StopParsing::check();
    _field = -1;
    for (Slot& slot : _slots) slot.kind = Slot::Kind::none;
  }
  void key(std::string_view key) override { _field = record_fields::fieldIndex<Fields>(key, _field); }
  void text(std::string_view value) override {
    if (Slot* slot = current()) {
      slot->kind = Slot::Kind::text;
      slot->text.assign(value);
    }
  }
  bool integer(std::int64_t value, std::string_view token) override {
    // "-0": an integer or a real, as the event reader has it.
    if (value == 0 && trimmed(token).starts_with('-')) return false;
    if (Slot* slot = current()) {
      slot->kind = Slot::Kind::int64;
      slot->i = value;
    }
    return true;
  }
  void unsignedInteger(std::uint64_t value) override {
    if (Slot* slot = current()) {
      slot->kind = Slot::Kind::uint64;
      slot->u = value;
    }
  }
  bool real(std::string_view token, double parsed) override {
    const std::string_view text = trimmed(token);
    const RealShape shape = shapeOf(text);
    // An integer past 64 bits.
    if (!shape.fraction) return false;
    double value = parsed;
    // A plain decimal of a few digits lies well inside a double's range and is taken as parsed;
    // one with an exponent or more digits is read again, as the event reader reads it.
    if (shape.exponent || shape.digits > kParsedDigits) {
      const char* last = text.data() + text.size();
      const auto [ptr, error] = std::from_chars(text.data(), last, value);
      // Out of range, underflowing included: the event reader says what it reads as.
      if (error != std::errc() || ptr != last || !std::isfinite(value)) return false;
    }
    if (Slot* slot = current()) {
      slot->kind = Slot::Kind::real;
      slot->d = value;
    }
    return true;
  }
  void boolean() override {
    if (Slot* slot = current()) slot->kind = Slot::Kind::other;
  }
  void null() override {
    if (Slot* slot = current()) slot->kind = Slot::Kind::none;
  }
  bool endRecord() override {
    try {
      if (records.size() == records.capacity() && beforeGrow) beforeGrow();
      records.push_back(Fields::build(_slots, _pools));
    } catch (const json::JsonError&) {
      return false;  // the event reader reports it, once the whole text reads
    }
    return true;
  }

  std::vector<Record> records;
  // Called before the records move to more room (while nothing else may look at them).
  std::function<void()> beforeGrow;

 private:
  Slot* current() { return _field >= 0 ? &_slots[static_cast<std::size_t>(_field)] : nullptr; }

  std::uint32_t _seen = 0;
  int _field = -1;
  std::array<Slot, Fields::count> _slots;
  typename Fields::Pools _pools;
};

// Walks the text of whole elements `elements` as a list of its own, through the buffer `block`.
bool walkElements(od::parser& parser, std::string& block, std::string_view elements, FieldSink& sink) {
  block.clear();
  block.reserve(elements.size() + 2 + simdjson::SIMDJSON_PADDING);
  block.push_back('[');
  block.append(elements);
  block.push_back(']');
  const std::size_t length = block.size();
  block.append(simdjson::SIMDJSON_PADDING, ' ');
  return walkBlock(parser, block.data(), length, block.size(), sink);
}

template <class Fields, class Record>
std::optional<std::vector<Record>> readBlocks(std::string_view text, std::size_t blockBytes) {
  const std::size_t open = text.find_first_not_of(kJsonBlanks);
  const std::size_t close = text.find_last_not_of(kJsonBlanks);
  if (open == std::string_view::npos || close == open || text[open] != '[' || text[close] != ']') {
    return std::nullopt;
  }
  // The elements' text, parsed in blocks that end between two records ("},{"): each block is
  // read as an array of its own. When every block reads as an array, so does the whole text, and
  // its elements are those of the blocks in turn (wherever a block happens to end).
  const std::string_view elements = text.substr(open + 1, close - open - 1);
  blockBytes = std::max<std::size_t>(blockBytes, 1);
  RecordSink<Fields, Record> sink(record_fields::recordsAtMost(text));
  od::parser parser;
  // Room for a block as big as most get, so that the parser's memory is taken once.
  if (parser.allocate(std::min(elements.size(), 2 * blockBytes) + 2) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  std::string block;
  std::size_t at = 0;
  do {
    std::size_t end = elements.size();
    std::size_t next = end;
    if (end - at > blockBytes) {
      const std::size_t split = elements.find("},{", at + blockBytes - 1);
      if (split != std::string_view::npos) {
        end = split + 1;
        next = split + 2;
      }
    }
    // Text not written in one line (not ours): the event reader, whose memory is smaller.
    if (end - at > 2 * blockBytes && end - at > kSimdListBlock) return std::nullopt;
    if (!walkElements(parser, block, elements.substr(at, end - at), sink)) return std::nullopt;
    at = next;
  } while (at < elements.size());
  return std::move(sink.records);
}

template <class T>
using FieldsOf = std::conditional_t<std::is_same_v<T, ShotRecord>, ShotFields, StoneFields>;

// Runs the checks of a list's pieces in order on a thread of its own, beside the reading of the
// next pieces: each gets a copy of its piece's text (two at most wait, so the memory stays a few
// pieces' worth) and its records, which must stay where they are until drain() has returned.
// The thread works under the stop of the reading that posts the first check (json::StopParsing):
// a reading called off calls its checks off too, so that dropping them waits for little.
template <class T>
class PieceChecks {
 public:
  using Check = std::function<void(std::size_t, std::span<const T>, std::int64_t, std::string_view)>;

  explicit PieceChecks(Check check) : _check(std::move(check)) {}
  ~PieceChecks() {
    {
      const std::lock_guard hold(_lock);
      _closing = true;
      _jobs.clear();
    }
    _changed.notify_all();
    if (_thread.joinable()) _thread.join();
  }
  PieceChecks(const PieceChecks&) = delete;
  PieceChecks& operator=(const PieceChecks&) = delete;

  // With `last` before any check went to the thread (a list read in one piece), the check runs
  // here and now: a short list starts no thread.
  void post(std::size_t first, std::span<const T> records, std::int64_t at, std::string_view text,
            bool last) {
    if (last && !_thread.joinable()) {
      _check(first, records, at, text);
      return;
    }
    std::unique_lock hold(_lock);
    _changed.wait(hold, [&] { return _jobs.size() < kWaiting; });
    Job job{.first = first, .records = records, .at = at, .text = {}};
    if (!_spare.empty()) {
      job.text = std::move(_spare.back());
      _spare.pop_back();
    }
    job.text.assign(text);
    _jobs.push_back(std::move(job));
    if (!_thread.joinable()) {
      _stop = json::StopParsing::current();
      _thread = std::thread([this] { run(); });
    }
    hold.unlock();
    _changed.notify_all();
  }

  // Waits until every check posted has run; rethrows the first one's failure.
  void drain() {
    std::unique_lock hold(_lock);
    _changed.wait(hold, [&] { return _jobs.empty() && !_busy; });
    if (_failure) std::rethrow_exception(std::exchange(_failure, nullptr));
  }

  // Drops the checks not begun and waits for the one under way.
  void drop() {
    std::unique_lock hold(_lock);
    _jobs.clear();
    _changed.wait(hold, [&] { return !_busy; });
    _failure = nullptr;
  }

 private:
  static constexpr std::size_t kWaiting = 2;

  struct Job {
    std::size_t first = 0;
    std::span<const T> records;
    std::int64_t at = 0;
    std::string text;
  };

  void run() {
    std::optional<json::StopParsing> stopping;
    if (_stop != nullptr) stopping.emplace(*_stop);
    std::unique_lock hold(_lock);
    for (;;) {
      _changed.wait(hold, [&] { return _closing || !_jobs.empty(); });
      if (_closing) return;
      Job job = std::move(_jobs.front());
      _jobs.pop_front();
      _busy = true;
      hold.unlock();
      _changed.notify_all();
      std::exception_ptr failure;
      try {
        json::StopParsing::check();
        _check(job.first, job.records, job.at, job.text);
      } catch (...) {
        failure = std::current_exception();
      }
      hold.lock();
      _busy = false;
      if (failure && !_failure) _failure = failure;
      _spare.push_back(std::move(job.text));
      _changed.notify_all();
    }
  }

  Check _check;
  std::mutex _lock;
  std::condition_variable _changed;
  std::deque<Job> _jobs;
  std::vector<std::string> _spare;  // texts of checks done, whose memory serves the next
  bool _busy = false;
  bool _closing = false;
  std::exception_ptr _failure;
  const std::atomic<bool>* _stop = nullptr;  // the posting reading's, for the thread's scope
  std::thread _thread;
};

// Parses the later blocks of a piece on a thread of its own while the caller parses the earlier
// ones, into records of its own that the caller then moves after its own: a long list's parse
// takes about half as long. The thread works under the stop of the reading that hands it the
// first blocks, as PieceChecks does.
template <class T>
class BlockHelper {
 public:
  // The helper's memory is taken here, on the caller's thread, and kept for every piece: memory
  // a thread of its own took and gave back would stay with the process in that thread's heap.
  explicit BlockHelper(std::size_t blockBytes)
      : _allocated(_parser.allocate(2 * blockBytes + 2) == simdjson::SUCCESS), _sink(0) {
    _block.reserve(2 * blockBytes + 2 + simdjson::SIMDJSON_PADDING);
  }
  ~BlockHelper() {
    {
      const std::lock_guard hold(_lock);
      _closing = true;
    }
    _changed.notify_all();
    if (_thread.joinable()) _thread.join();
  }
  BlockHelper(const BlockHelper&) = delete;
  BlockHelper& operator=(const BlockHelper&) = delete;

  // Starts on the elements' texts of `blocks`, in order; their text must stay until wait().
  // Room for `expected` records is made first. False when no thread is to be had: the caller
  // then reads the blocks itself.
  bool start(std::vector<std::string_view> blocks, std::size_t expected) {
    {
      const std::lock_guard hold(_lock);
      if (!_thread.joinable()) {
        _stop = json::StopParsing::current();
        try {
          _thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
          return false;
        }
      }
      _sink.records.clear();
      if (_sink.records.capacity() < expected) _sink.records.reserve(expected);
      _blocks = std::move(blocks);
      _job = true;
      _done = false;
    }
    _changed.notify_all();
    return true;
  }

  // Waits for the blocks started: whether they all read; rethrows a failure (a stop).
  bool wait() {
    std::unique_lock hold(_lock);
    _changed.wait(hold, [&] { return _done; });
    if (_failure) std::rethrow_exception(std::exchange(_failure, nullptr));
    return _read;
  }

  // The records of the blocks read, for the caller to take once wait() has returned.
  std::vector<T>& records() { return _sink.records; }

 private:
  void run() {
    std::optional<json::StopParsing> stopping;
    if (_stop != nullptr) stopping.emplace(*_stop);
    std::unique_lock hold(_lock);
    for (;;) {
      _changed.wait(hold, [&] { return _closing || _job; });
      if (_closing) return;
      _job = false;
      const std::vector<std::string_view> blocks = std::move(_blocks);
      hold.unlock();
      bool read = _allocated;
      std::exception_ptr failure;
      try {
        for (const std::string_view elements : blocks) {
          if (!read || !walkElements(_parser, _block, elements, _sink)) {
            read = false;
            break;
          }
        }
      } catch (...) {
        failure = std::current_exception();
      }
      hold.lock();
      _read = read;
      _failure = failure;
      _done = true;
      _changed.notify_all();
    }
  }

  od::parser _parser;
  bool _allocated;
  std::string _block;
  RecordSink<FieldsOf<T>, T> _sink;
  std::mutex _lock;
  std::condition_variable _changed;
  std::vector<std::string_view> _blocks;
  bool _job = false;
  bool _done = true;
  bool _read = true;
  bool _closing = false;
  std::exception_ptr _failure;
  const std::atomic<bool>* _stop = nullptr;
  std::thread _thread;
};

}  // namespace

template <class T>
struct SimdListStream<T>::State {
  std::size_t blockBytes = kSimdListBlock;
  std::optional<RecordSink<FieldsOf<T>, T>> sink;
  // Declared after the records, so that its checks end before they go.
  std::optional<PieceChecks<T>> checks;
  od::parser parser;
  std::string block;
  bool opened = false;      // the list's "[" was taken
  bool firstBlock = true;   // no record block was read yet
  bool finished = false;
  bool failed = false;
  std::int64_t closedAt = 0;
  std::int64_t textEnd = 0;

  // A long list's pieces are parsed by two threads (see BlockHelper).
  std::optional<BlockHelper<T>> helper;
  std::size_t parsedBytes = 0;  // the elements' text the records read so far came from

  // Reads the blocks of elements `text[from, end)` in order (each `from` at the "," before
  // them after the list's first block).
  bool readBlocks(std::string_view text, std::span<const std::pair<std::size_t, std::size_t>> blocks) {
    if (blocks.empty()) return true;
    std::vector<std::string_view> elements;
    elements.reserve(blocks.size());
    for (const auto& [from, end] : blocks) {
      const std::size_t start = firstBlock && elements.empty() ? from : from + 1;
      if (start > end) return false;
      elements.push_back(text.substr(start, end - start));
    }
    if (!pending) {
      pending = true;
      pendingFrom = blocks.front().first;
      pendingRecord = sink->records.size();
    }
    pendingEnd = blocks.back().second;
    firstBlock = false;
    const std::size_t parsedBefore = parsedBytes;
    for (const std::string_view block : elements) parsedBytes += block.size();
    const auto readAllHere = [&] {
      return std::all_of(elements.begin(), elements.end(),
                         [&](std::string_view block) { return readElements(block); });
    };
    if (!helper || elements.size() < 2) return readAllHere();
    // The later half to the helper, the earlier one here; its records then follow these.
    const std::size_t mine = (elements.size() + 1) / 2;
    std::size_t helpedBytes = 0;
    for (std::size_t i = mine; i < elements.size(); ++i) helpedBytes += elements[i].size();
    // As many records as the text before holds for as much text, and some.
    const std::size_t expected =
        parsedBefore == 0 ? 0
                          : static_cast<std::size_t>(static_cast<double>(sink->records.size()) /
                                                     static_cast<double>(parsedBefore) *
                                                     static_cast<double>(helpedBytes) * 1.25) + 64;
    if (!helper->start(std::vector<std::string_view>(elements.begin() + static_cast<std::ptrdiff_t>(mine),
                                                     elements.end()),
                       expected)) {
      helper.reset();
      return readAllHere();
    }
    bool read = true;
    try {
      for (std::size_t i = 0; i < mine && read; ++i) read = readElements(elements[i]);
    } catch (...) {
      // The helper looks at the text, which goes with this call.
      try {
        (void)helper->wait();
      } catch (...) {
        // The failure told is the first one.
      }
      throw;
    }
    const bool helped = helper->wait();
    std::vector<T>& more = helper->records();
    if (read && helped) {
      auto& records = sink->records;
      if (records.size() + more.size() > records.capacity() && sink->beforeGrow) sink->beforeGrow();
      records.insert(records.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    more.clear();
    return read && helped;
  }

  bool readElements(std::string_view elements) { return walkElements(parser, block, elements, *sink); }

  // Hands the blocks read from this piece on with a copy of their text.
  void handOn(std::string_view text, std::int64_t at, bool last) {
    if (!pending) return;
    pending = false;
    if (!checks) return;
    const auto& records = sink->records;
    checks->post(pendingRecord, std::span<const T>(records).subspan(pendingRecord),
                 at + static_cast<std::int64_t>(pendingFrom),
                 text.substr(pendingFrom, pendingEnd - pendingFrom), last);
  }

  // Blocks read from the piece at hand and not handed on yet: their text and first record.
  bool pending = false;
  std::size_t pendingFrom = 0;
  std::size_t pendingEnd = 0;
  std::size_t pendingRecord = 0;

  std::optional<std::size_t> fail() {
    failed = true;
    // Nothing is handed on after the stream gave up.
    if (checks) checks->drop();
    return std::nullopt;
  }
};

template <class T>
SimdListStream<T>::SimdListStream(Checked checked, std::size_t blockBytes)
    : _state(std::make_unique<State>()) {
  if (checked) _state->checks.emplace(std::move(checked));
  _state->blockBytes = std::max<std::size_t>(blockBytes, 1);
}

template <class T>
SimdListStream<T>::~SimdListStream() {
  // The checks end first: they look at the records. The records of a reading called off as the
  // process ends are left to its end.
  _state->checks.reset();
  if (_state->sink) leaveToExitIfEnding(_state->sink->records);
}

template <class T>
void SimdListStream<T>::restart() {
  State& s = *_state;
  if (s.checks) s.checks->drop();
  s.sink.reset();
  s.parsedBytes = 0;
  s.pending = false;
  s.opened = false;
  s.firstBlock = true;
  s.finished = false;
  s.failed = false;
}

template <class T>
bool SimdListStream<T>::done() const {
  return _state->finished && !_state->failed;
}

template <class T>
std::vector<T> SimdListStream<T>::takeRecords() {
  if (_state->checks) _state->checks->drain();
  return _state->sink ? std::move(_state->sink->records) : std::vector<T>();
}

template <class T>
std::int64_t SimdListStream<T>::closedAt() const {
  return _state->closedAt;
}

template <class T>
std::int64_t SimdListStream<T>::textEnd() const {
  return _state->textEnd;
}

template <class T>
std::optional<std::size_t> SimdListStream<T>::take(std::string_view text, std::int64_t at,
                                                   bool last, std::int64_t fileSize) {
  State& s = *_state;
  if (s.failed || s.finished) return s.fail();
  std::size_t pos = 0;
  if (!s.opened) {
    pos = text.find_first_not_of(kJsonBlanks);
    if (pos == std::string_view::npos) {
      // Blanks so far: a blank file is the whole read's to judge.
      if (last) return s.fail();
      return text.size();
    }
    if (text[pos] != '[') return s.fail();
    ++pos;
    s.opened = true;
    // Room for as many records as this piece suggests the file holds, and some: memory not
    // written to is never taken, and the records must not move as they grow.
    const std::string_view head = text.substr(pos);
    const double perByte = static_cast<double>(record_fields::recordsAtMost(head)) /
                           static_cast<double>(std::max<std::size_t>(head.size(), 1));
    const double rest = static_cast<double>(std::max<std::int64_t>(fileSize - at, 0));
    const double expected = perByte * rest * 1.25 + 512;
    s.sink.emplace(static_cast<std::size_t>(expected));
    if (s.checks) s.sink->beforeGrow = [&s] { s.checks->drain(); };
    if (s.parser.allocate(2 * s.blockBytes + 2) != simdjson::SUCCESS) return s.fail();
    if (fileSize / kHelpedBlocks >= static_cast<std::int64_t>(s.blockBytes) && !s.helper) {
      s.helper.emplace(s.blockBytes);
    }
  }
  // Blocks of whole records that end before "},{", each about blockBytes long.
  const auto tooLong = [&](std::size_t length) {
    return length > 2 * s.blockBytes && length > kSimdListBlock;
  };
  std::size_t end = text.size();
  if (last) {
    const std::size_t close = text.find_last_not_of(kJsonBlanks);
    if (close == std::string_view::npos || close < pos || text[close] != ']') return s.fail();
    end = close;
  }
  std::vector<std::pair<std::size_t, std::size_t>> blocks;
  while (end - pos > s.blockBytes) {
    const std::size_t split = text.substr(0, end).find("},{", pos + s.blockBytes - 1);
    if (split == std::string_view::npos) break;
    if (tooLong(split + 1 - pos)) return s.fail();
    blocks.emplace_back(pos, split + 1);
    pos = split + 1;
  }
  // Text not written in one line (not ours): the event reader, whose memory is smaller.
  if (tooLong(end - pos)) return s.fail();
  if (last) blocks.emplace_back(pos, end);
  if (!s.readBlocks(text, blocks)) return s.fail();
  if (!last) {
    s.handOn(text, at, false);
    return pos;
  }
  s.handOn(text, at, true);
  s.closedAt = at + static_cast<std::int64_t>(end);
  s.textEnd = at + static_cast<std::int64_t>(text.size());
  s.finished = true;
  return text.size();
}

template class SimdListStream<ShotRecord>;
template class SimdListStream<StonePosition>;

template <class T>
std::optional<std::vector<T>> readFlatListFast(std::string_view text, std::size_t blockBytes) {
  if constexpr (std::is_same_v<T, ShotRecord>) {
    return readBlocks<ShotFields, ShotRecord>(text, blockBytes);
  } else {
    return readBlocks<StoneFields, StonePosition>(text, blockBytes);
  }
}

template std::optional<std::vector<ShotRecord>> readFlatListFast<ShotRecord>(std::string_view,
                                                                            std::size_t);
template std::optional<std::vector<StonePosition>> readFlatListFast<StonePosition>(
    std::string_view, std::size_t);

}  // namespace brumora
