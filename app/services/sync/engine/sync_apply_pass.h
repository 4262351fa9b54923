#pragma once

#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_stores.h"

#include <optional>
#include <vector>

namespace brumora {

// One step of a pass, read and checked before anything is written.
struct PreparedStep {
  SyncKind kind = SyncKind::game;
  bool deletion = false;
  QString id;
  bool doubleMixed = false;  // of a written game or tournament, or of a team key
  Game game;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  std::vector<EndScore> scores;
  std::optional<json::Object> lineups;
  Tournament tournament;
  TacticBoard board;
  Team classicTeam;
  DmTeam dmTeam;
};

// The read half: the step as records; throws what the readers throw, json::FormatError for a
// malformed key or "Kind does not match the key".
[[nodiscard]] PreparedStep prepareStep(const SyncStores& stores, const SyncApplyOp& op);

// The write half: every list the steps change written once, with the stores' deletion records
// edited as the steps would one by one. The caller marks the writes as the synchronisation's. Throws what the stores
// throw.
void writeSteps(const SyncStores& stores, const std::vector<const PreparedStep*>& steps);

}  // namespace brumora
