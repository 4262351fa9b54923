// The typed readers of every record the data files, exchange documents and the back end carry.
// Promises: any object gives the record or a json::JsonError; a record that was read writes an
// object that reads back to the same record, and writes the same object again. The SIMD reader of
// whole shot and stone lists gives nothing for text that does not read as a list of such records,
// else the records each element gives. The record-at-a-time reader of the other lists, fed in
// pieces, gives the text up exactly when it is no list, else the records (or the first record
// error) the elements give, and takes the text for our own exactly when our writer writes it.

#include "fuzz/fuzz_target.h"
#include "json/json.h"
#include "models/dm_active_lineup.h"
#include "models/dm_team.h"
#include "models/end_score.h"
#include "models/export_snapshot.h"
#include "models/game.h"
#include "models/player.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "models/tournament.h"
#include "storage/lineup_codec.h"
#include "storage/list_decoder.h"
#include "storage/simd_list_reader.h"
#include "storage/value_list_reader.h"

#include <optional>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

using namespace brumora;

namespace {

template <typename T>
void roundTrip(const json::Object& object) {
  json::Object written;
  try {
    written = T::fromJson(object).toJson();
  } catch (const json::JsonError&) {
    return;
  }
  const std::string text = json::write(written);
  const json::Object again = T::fromJson(json::asObject(json::parse(text))).toJson();
  FUZZ_CHECK(json::write(again) == text);
}

void lineupsRoundTrip(const json::Object& object) {
  json::Object written;
  try {
    written = classicLineupsToJson(classicLineupsFromJson(object));
  } catch (const json::JsonError&) {
    return;
  }
  const std::string text = json::write(written);
  FUZZ_CHECK(json::write(classicLineupsToJson(classicLineupsFromJson(written))) == text);
}

void readAll(const json::Object& object) {
  roundTrip<Game>(object);
  roundTrip<ShotRecord>(object);
  roundTrip<StonePosition>(object);
  roundTrip<Team>(object);
  roundTrip<Player>(object);
  roundTrip<Tournament>(object);
  roundTrip<TacticBoard>(object);
  roundTrip<TacticStone>(object);
  roundTrip<TacticStroke>(object);
  roundTrip<EndScore>(object);
  roundTrip<DmTeam>(object);
  roundTrip<DmPlayer>(object);
  roundTrip<DmActiveLineup>(object);
  roundTrip<ExportSnapshot>(object);
  lineupsRoundTrip(object);
}

// The list read with the SIMD reader in blocks of a size the input chooses, against `value` (what
// the text parses to, nothing when it does not) read element by element.
template <typename T>
void fastListMatches(std::string_view text, const json::Value* value) {
  const std::optional<std::vector<T>> fast = readFlatListFast<T>(text, 1 + text.size() % 61);
  if (!fast) return;
  FUZZ_CHECK(value != nullptr && value->is_array());
  std::vector<T> expected;
  try {
    for (const json::Value& element : value->get_array()) {
      expected.push_back(T::fromJson(json::asObject(element, "list element")));
    }
  } catch (const json::JsonError&) {
    FUZZ_CHECK(!"the SIMD reader took a list whose element does not read");
  }
  FUZZ_CHECK(encodeRecordList(*fast) == encodeRecordList(expected));
}

// The list read a record at a time in pieces of a size the input chooses, against `value` (what
// the text parses to, nothing when it does not).
template <typename T>
void valueListMatches(std::string_view text, const json::Value* value) {
  const std::size_t piece = 1 + text.size() % 37;
  ValueListStream<T> stream;
  std::string held;
  std::int64_t base = 0;
  std::size_t next = 0;
  bool gaveUp = false;
  for (bool last = false; !last;) {
    const std::size_t n = std::min(piece, text.size() - next);
    held.append(text.substr(next, n));
    next += n;
    last = next == text.size();
    const std::optional<std::size_t> taken =
        stream.take(held, base, last, static_cast<std::int64_t>(text.size()));
    if (!taken) {
      gaveUp = true;
      break;
    }
    held.erase(0, *taken);
    base += static_cast<std::int64_t>(*taken);
  }
  FUZZ_CHECK(gaveUp == (value == nullptr || !value->is_array()));
  if (gaveUp) return;
  std::vector<T> records;
  std::string expected;
  bool failed = false;
  try {
    for (const json::Value& element : value->get_array()) {
      records.push_back(T::fromJson(json::asObject(element, "list element")));
    }
    expected = encodeRecordList(records);
  } catch (const std::exception& e) {
    expected = e.what();
    failed = true;
  }
  std::string got;
  if (const std::exception_ptr failure = stream.failure()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      got = e.what();
    }
  } else {
    std::vector<T> read = stream.takeRecords();
    if constexpr (std::is_same_v<T, Game>) {
      // A game without a time of its own is given the time it is read at.
      for (std::size_t i = 0; i < std::min(read.size(), records.size()); ++i) {
        const json::Object& element = value->get_array()[i].get_object();
        if (!DateTime::tryParse(json::string(element, "createdAt"))) read[i].createdAt = records[i].createdAt;
      }
    }
    got = encodeRecordList(read);
  }
  FUZZ_CHECK(got == expected);
  FUZZ_CHECK(stream.holdsOurText() == (!failed && text == expected));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  json::Value value;
  try {
    value = json::parse(text, "fuzz");
  } catch (const json::FormatError&) {
    fastListMatches<ShotRecord>(text, nullptr);
    fastListMatches<StonePosition>(text, nullptr);
    valueListMatches<Game>(text, nullptr);
    valueListMatches<Team>(text, nullptr);
    valueListMatches<DmTeam>(text, nullptr);
    valueListMatches<TacticBoard>(text, nullptr);
    return 0;
  }
  fastListMatches<ShotRecord>(text, &value);
  fastListMatches<StonePosition>(text, &value);
  valueListMatches<Game>(text, &value);
  valueListMatches<Team>(text, &value);
  valueListMatches<DmTeam>(text, &value);
  valueListMatches<TacticBoard>(text, &value);
  if (value.is_object()) {
    readAll(value.get_object());
  } else if (value.is_array()) {
    // A list file: each element on its own, as the stores read them.
    int left = 64;
    for (const json::Value& element : value.get_array()) {
      if (--left < 0) break;
      if (element.is_object()) readAll(element.get_object());
    }
  }
  return 0;
}
