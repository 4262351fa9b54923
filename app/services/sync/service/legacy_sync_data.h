#pragma once

// The device's side of the whole-data exchange: the push body read from both stores, and the
// add-only merge of a pulled data set into them.

#include "json/json.h"
#include "services/sync/service/legacy_pull_reader.h"
#include "storage/deletion_records.h"

#include <cstdint>
#include <string>

namespace brumora {

class LocalStorage;

// Everything a push sends, read strictly: a damaged list throws (StorageError, json::JsonError)
// instead of being sent as an empty one.
struct LegacyPushSnapshot {
  // The JSON text of the body: "games", "teams", "dm_teams", "tournaments", "tactics" and the
  // four deletion lists, in this order.
  std::string body;
  // The pending deletions the body carries, to be cleared once the back end took them.
  PendingDeletions deletions;
  // What was sent: games and tournaments of both disciplines, classic teams plus pairs.
  std::int64_t games = 0;
  std::int64_t teams = 0;
  std::int64_t tournaments = 0;
  std::int64_t tactics = 0;
};

[[nodiscard]] LegacyPushSnapshot readLegacyPush(LocalStorage& classic, LocalStorage& dm);

// A game with its own records as the exchange carries it: the game's JSON form with
// "discipline", "shots", "stones" and "endScores" added.
[[nodiscard]] json::Object legacyGamePackage(const json::Object& game, bool doubleMixed,
                                             json::Array shots, json::Array stones,
                                             json::Array endScores);

// What a pull added.
struct LegacyPullCounts {
  std::int64_t games = 0;
  std::int64_t teams = 0;
  std::int64_t tournaments = 0;
  std::int64_t tactics = 0;
};

// Adds to the stores what the pulled data set holds and the device lacks, through the stores'
// ordinary writes: tactics boards, teams, pairs, tournaments (each saved at once), then games with
// their shots, stone positions and end scores. Nothing stored is changed or removed; records the
// device deleted are not brought back; a game id received twice is taken once. Local lists are
// read strictly. A record that could not be read or a failed write throws where the merge meets
// it, and what was written before stays.
[[nodiscard]] LegacyPullCounts mergeLegacyPull(LegacyPullSet set, LocalStorage& classic, LocalStorage& dm);
// The same for a set held as a value (a list of the wrong type throws before anything is written).
[[nodiscard]] LegacyPullCounts mergeLegacyPull(const json::Object& answer, LocalStorage& classic,
                                               LocalStorage& dm);

}  // namespace brumora
