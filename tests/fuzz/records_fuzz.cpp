// The typed readers of every record the data files, exchange documents and the back end carry.
// Promises: any object gives the record or a json::JsonError; a record that was read writes an
// object that reads back to the same record, and writes the same object again. The SIMD reader of
// whole shot and stone lists gives nothing for text that does not read as a list of such records,
// else the records each element gives.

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

#include <optional>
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
    return 0;
  }
  fastListMatches<ShotRecord>(text, &value);
  fastListMatches<StonePosition>(text, &value);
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
