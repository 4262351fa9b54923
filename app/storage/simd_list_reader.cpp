#include "storage/simd_list_reader.h"

#include "json/parse_stop.h"
#include "storage/huge_pages.h"
#include "storage/record_fields.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <type_traits>

namespace brumora {

namespace {

using record_fields::ShotFields;
using record_fields::Slot;
using record_fields::StoneFields;

constexpr std::string_view kJsonBlanks = " \t\n\r";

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
  virtual bool real(std::string_view token) = 0;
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
              if (!sink.real(token)) return false;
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

std::string_view trimmed(std::string_view token) {
  const std::size_t end = token.find_last_not_of(kJsonBlanks);
  return end == std::string_view::npos ? std::string_view() : token.substr(0, end + 1);
}

// Fills the fields' slots and builds each record as the event reader does.
template <class Fields, class Record>
class RecordSink final : public FieldSink {
 public:
  explicit RecordSink(std::size_t expected) {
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
  bool real(std::string_view token) override {
    const std::string_view text = trimmed(token);
    // An integer past 64 bits.
    if (text.find_first_of(".eE") == std::string_view::npos) return false;
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), last, value);
    // Out of range, underflowing included: the event reader says what it reads as.
    if (error != std::errc() || ptr != last || !std::isfinite(value)) return false;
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
      records.push_back(Fields::build(_slots, _pools));
    } catch (const json::JsonError&) {
      return false;  // the event reader reports it, once the whole text reads
    }
    return true;
  }

  std::vector<Record> records;

 private:
  Slot* current() { return _field >= 0 ? &_slots[static_cast<std::size_t>(_field)] : nullptr; }

  std::uint32_t _seen = 0;
  int _field = -1;
  std::array<Slot, Fields::count> _slots;
  typename Fields::Pools _pools;
};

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
    block.clear();
    block.reserve(end - at + 2 + simdjson::SIMDJSON_PADDING);
    block.push_back('[');
    block.append(elements.substr(at, end - at));
    block.push_back(']');
    const std::size_t length = block.size();
    block.append(simdjson::SIMDJSON_PADDING, ' ');
    if (!walkBlock(parser, block.data(), length, block.size(), sink)) {
      return std::nullopt;
    }
    at = next;
  } while (at < elements.size());
  return std::move(sink.records);
}

}  // namespace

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
