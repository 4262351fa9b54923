/*
 * Turns the text of a stored list into records, and records back into text. Shots and stones are
 * tried with the fast reader first; what it declines goes through an event parser, whose handler
 * fills one set of slots per element and builds the record when the object closes. Other record
 * types go to decodeValueList. The handler finds its place by depth: 1 is inside the top value, 2
 * an element's own fields, 3 and more a nested value. A record's failure is returned beside the
 * list, while a top value that is no list throws.
 */
#include "storage/list_decoder.h"

#include "json/event_parser.h"
#include "json/parse_stop.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/tournament.h"
#include "models/team.h"
#include "storage/huge_pages.h"
#include "storage/record_fields.h"
#include "storage/simd_list_reader.h"
#include "storage/value_list_reader.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace brumora {

namespace {

using record_fields::ShotFields;
using record_fields::Slot;
using record_fields::StoneFields;

// ---- The parser's events ----

// Fills records of a flat shape from the events of a list: the fields of each element object
// go to their slots (values of other keys are skipped, nested values only noted by type), and
// the record is built when the object ends. The first failure is kept, not thrown, so that text
// that is no JSON further on still reports as such, as it does when the whole value is parsed
// first.
template <class Fields, class Record>
struct RecordsHandler {
  // The parser takes its size limits from these constants of its handler; they match what the JSON
  // types themselves could hold.
  static constexpr std::size_t max_object_size = json::Object::max_size();
  static constexpr std::size_t max_array_size = json::Array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();

  using ec = boost::json::error_code;
  using sv = boost::json::string_view;

  explicit RecordsHandler(std::size_t expected) {
    records.reserve(expected);
    // The advice needs the buffer's address and capacity, so it has to follow the reserve.
    adviseHugePages(records.data(), records.capacity() * sizeof(Record));
  }

  json::PreciseReals reals;
  json::StopPoll stop;
  std::vector<Record> records;
  std::exception_ptr failure;
  bool topIsArray = false;

  bool on_document_begin(ec&) { return true; }
  bool on_document_end(ec&) { return true; }

  bool on_array_begin(ec&) {
    ++_depth;
    // In [[1]] the inner array opens at depth 2 and is an element that is no object; in
    // [{"a":[1]}] it opens at depth 3 and is a field's value.
    if (_depth == 1) {
      topIsArray = true;
    } else if (_depth == 2) {
      notAnObject();
    } else if (_depth == 3) {
      setOther();
    }
    return true;
  }
  bool on_array_end(std::size_t, ec&) {
    --_depth;
    return true;
  }
  bool on_object_begin(ec&) {
    ++_depth;
    // An object inside a top-level object gets here too and is built like an element, but
    // decodeFlat then throws because topIsArray stayed false.
    if (_depth == 2) {
      _inRecord = true;
      _field = -1;
      // Only the kinds are reset. The other members keep what an earlier element left, so they
      // mean nothing until the kind is set again.
      for (Slot& slot : _slots) slot.kind = Slot::Kind::none;
    } else if (_depth == 3) {
      setOther();
    }
    return true;
  }
  bool on_object_end(std::size_t, ec& error) {
    if (_depth == 2) {
      _inRecord = false;
      finishRecord();
    }
    --_depth;
    // Polled at the end of each object, nested ones included; returning false makes the parser
    // stop.
    return !stop.poll(error);
  }

  bool on_key_part(sv s, std::size_t, ec&) {
    if (atFields()) _key.append(s.data(), s.size());
    return true;
  }
  bool on_key(sv s, std::size_t, ec&) {
    if (!atFields()) return true;
    // A key that came whole is looked up without copying it. One that came in pieces, say "ga" and
    // then "me", is joined in _key first, which is emptied again for the next key.
    if (_key.empty()) {
      _field = lookup(std::string_view(s.data(), s.size()));
    } else {
      _key.append(s.data(), s.size());
      _field = lookup(_key);
      _key.clear();
    }
    return true;
  }

  bool on_string_part(sv s, std::size_t, ec&) {
    if (atFields() && _field >= 0) {
      Slot& slot = _slots[static_cast<std::size_t>(_field)];
      // The first piece clears the text of an earlier element; later pieces are added to it.
      if (!_inText) slot.text.clear();
      _inText = true;
      slot.text.append(s.data(), s.size());
    }
    return true;
  }
  bool on_string(sv s, std::size_t, ec&) {
    if (atFields()) {
      if (_field >= 0) {
        Slot& slot = _slots[static_cast<std::size_t>(_field)];
        if (_inText) {
          slot.text.append(s.data(), s.size());
        } else {
          slot.text.assign(s.data(), s.size());
        }
        slot.kind = Slot::Kind::text;
      }
    } else {
      scalarElement();
    }
    _inText = false;
    return true;
  }

  bool on_number_part(sv s, ec&) {
    reals.part(s);
    return true;
  }
  bool on_int64(std::int64_t i, sv, ec&) {
    // An integer needs none of the pieces noted by on_number_part, so they are dropped before the
    // next number.
    reals.clear();
    if (Slot* slot = scalarSlot()) {
      slot->kind = Slot::Kind::int64;
      slot->i = i;
    }
    return true;
  }
  bool on_uint64(std::uint64_t u, sv, ec&) {
    reals.clear();
    if (Slot* slot = scalarSlot()) {
      slot->kind = Slot::Kind::uint64;
      slot->u = u;
    }
    return true;
  }
  bool on_double(double d, sv s, ec& error) {
    // The parser's value stands unless take replaces it.
    double exact = d;
    if (!reals.take(d, s, exact, error)) return false;
    if (Slot* slot = scalarSlot()) {
      slot->kind = Slot::Kind::real;
      slot->d = exact;
    }
    return true;
  }
  bool on_bool(bool, ec&) {
    // The value itself is dropped; the build sees only that something of another type stood there.
    if (Slot* slot = scalarSlot()) slot->kind = Slot::Kind::other;
    return true;
  }
  bool on_null(ec&) {
    // Null leaves the slot like a missing key, and also undoes an earlier value of a repeated key.
    if (Slot* slot = scalarSlot()) slot->kind = Slot::Kind::none;
    return true;
  }
  bool on_comment_part(sv, ec&) { return true; }
  bool on_comment(sv, ec&) { return true; }

 private:
  // Keys and values of an element's own fields.
  [[nodiscard]] bool atFields() const { return _inRecord && _depth == 2; }

  // The index found for the previous key goes in as well, -1 at the start of a record. A negative
  // result means that the key's value is skipped.
  int lookup(std::string_view key) { return record_fields::fieldIndex<Fields>(key, _field); }

  // The slot a scalar at this place fills, if any; an element that is a scalar is noted.
  Slot* scalarSlot() {
    if (atFields()) return _field >= 0 ? &_slots[static_cast<std::size_t>(_field)] : nullptr;
    scalarElement();
    return nullptr;
  }
  void scalarElement() {
    // So [1] fails, while the 1 in [{"a":[1]}] is at depth 3 and passes. A scalar as the whole
    // text has depth 0 and is caught by topIsArray instead.
    if (_depth == 1) notAnObject();
  }
  // A field whose value is a list or an object.
  void setOther() {
    if (_inRecord && _field >= 0) _slots[static_cast<std::size_t>(_field)].kind = Slot::Kind::other;
  }
  void notAnObject() {
    if (!failure) fail(std::make_exception_ptr(json::TypeError("list element", "object")));
  }
  void fail(std::exception_ptr error) {
    failure = std::move(error);
    // Nothing read is handed out any more.
    records.clear();
    records.shrink_to_fit();
  }
  void finishRecord() {
    // After a failure the rest of the text is still parsed, but no more records are built, so the
    // list stays empty.
    if (failure) return;
    try {
      records.push_back(Fields::build(_slots, _pools));
    } catch (...) {
      fail(std::current_exception());
    }
  }

  int _depth = 0;
  bool _inRecord = false;
  bool _inText = false;
  int _field = -1;
  std::string _key;
  std::array<Slot, Fields::count> _slots;
  // Lives as long as the handler, so the builds of one list share the same pools.
  typename Fields::Pools _pools;
};

template <class Fields, class Record>
DecodedList<Record> decodeFlat(std::string_view text, std::string_view source) {
  // Our own files read with the SIMD parser; what it leaves (damage above all) is read here, so
  // that errors and their messages are always this reader's.
  if (auto records = readFlatListFast<Record>(text)) return {.records = std::move(*records)};
  const std::size_t expected = record_fields::recordsAtMost(text);
  const auto parser = json::parseEvents<RecordsHandler<Fields, Record>>(
      text, source, json::kDefaultMaxDepth, expected);
  auto& handler = parser->handler();
  // Checked before the kept failure is handed on: {"a":[1]} notes a failure at depth 2, yet is
  // reported as no list.
  if (!handler.topIsArray) throw json::FormatError("Not a JSON list", std::string(source));
  return {.records = std::move(handler.records), .failure = handler.failure};
}

}  // namespace

template <class T>
DecodedList<T> decodeRecords(std::string_view text, std::string_view source) {
  if constexpr (std::is_same_v<T, ShotRecord>) {
    return decodeFlat<ShotFields, ShotRecord>(text, source);
  } else if constexpr (std::is_same_v<T, StonePosition>) {
    return decodeFlat<StoneFields, StonePosition>(text, source);
  } else {
    return decodeValueList<T>(text, source);
  }
}

template <class T>
void writeRecordTo(std::string& out, const T& record) {
  // Records that can write themselves append straight to the string; the others build a JSON value
  // first.
  if constexpr (requires { record.writeJsonTo(out); }) {
    record.writeJsonTo(out);
  } else {
    json::writeTo(out, record.toJson());
  }
}

template <class T>
std::string encodeRecordList(const std::vector<T>& records) {
  std::string text;
  text.push_back('[');
  for (size_t i = 0; i < records.size(); ++i) {
    // The comma goes before each record but the first, so an empty vector gives [] and two records
    // give [a,b].
    if (i > 0) text.push_back(',');
    writeRecordTo(text, records[i]);
  }
  text.push_back(']');
  return text;
}

// The template bodies are in this source, so other sources can link only to the types instantiated
// here. Tournament and EndScore get the writing functions but no decodeRecords below.
#define BRUMORA_RECORD_TEXT(T)                                   \
  template void writeRecordTo<T>(std::string&, const T&);        \
  template std::string encodeRecordList<T>(const std::vector<T>&);
BRUMORA_RECORD_TEXT(Game)
BRUMORA_RECORD_TEXT(ShotRecord)
BRUMORA_RECORD_TEXT(StonePosition)
BRUMORA_RECORD_TEXT(TacticBoard)
BRUMORA_RECORD_TEXT(Team)
BRUMORA_RECORD_TEXT(DmTeam)
BRUMORA_RECORD_TEXT(Tournament)
BRUMORA_RECORD_TEXT(EndScore)
#undef BRUMORA_RECORD_TEXT

template DecodedList<Game> decodeRecords<Game>(std::string_view, std::string_view);
template DecodedList<ShotRecord> decodeRecords<ShotRecord>(std::string_view, std::string_view);
template DecodedList<StonePosition> decodeRecords<StonePosition>(std::string_view,
                                                                 std::string_view);
template DecodedList<TacticBoard> decodeRecords<TacticBoard>(std::string_view, std::string_view);
template DecodedList<Team> decodeRecords<Team>(std::string_view, std::string_view);
template DecodedList<DmTeam> decodeRecords<DmTeam>(std::string_view, std::string_view);

}  // namespace brumora
