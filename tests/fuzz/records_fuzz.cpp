// The typed readers of every record the data files, exchange documents and the back end carry.
// Promises: any object gives the record or a json::JsonError; a record that was read writes an
// object that reads back to the same record, and writes the same object again.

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

#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  json::Value value;
  try {
    value = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  } catch (const json::FormatError&) {
    return 0;
  }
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
