#pragma once

// The device's side of the whole-data exchange: the push body read from both stores, and the
// add-only merge of a pulled data set into them.

#include "json/json.h"
#include "services/sync/service/legacy_pull_reader.h"
#include "storage/deletion_records.h"
#include "storage/import_result.h"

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

// What a pull added, and what of the pulled set it left out although the device lacks it.
struct LegacyPullCounts {
  std::int64_t games = 0;
  std::int64_t teams = 0;
  std::int64_t tournaments = 0;
  std::int64_t tactics = 0;
  // Later records of a key the set named before: the first of each key wins.
  ImportCounts repeated{};
  int repeatedTactics = 0;
  // Stone positions of deliveries the device holds stones of: the device keeps its own.
  int stonesOfHeldDeliveries = 0;
};

// Adds to the stores what the pulled data set holds and the device lacks, through the stores'
// ordinary writes: tactics boards, teams, pairs, tournaments (each saved at once), then the games
// of both disciplines with their shots, stone positions and end scores as one change
// (LocalStorage::addIncomingGames). Nothing stored is changed or removed; records the device
// deleted are not brought back; of the records the set names twice (a game id, a shot's
// delivery, an end's score, a team's name...) the first is taken, and the later ones are counted
// and written to the log. Local lists are read strictly. A record that could not be read or a
// failed write throws where the merge meets it: what was written before the games stays, and the
// games are stored all or none.
[[nodiscard]] LegacyPullCounts mergeLegacyPull(LegacyPullSet set, LocalStorage& classic, LocalStorage& dm);
// The same for a set held as a value (a list of the wrong type throws before anything is written).
[[nodiscard]] LegacyPullCounts mergeLegacyPull(const json::Object& answer, LocalStorage& classic,
                                               LocalStorage& dm);

}  // namespace brumora
