#pragma once

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"

#include <vector>

namespace brumora {

class LocalStorage;
class LocalStorageDm;

// A game with its shots, end scores and the teams of its two sides, read again from the store of
// its discipline.
struct SummarySnapshot {
  Game game;
  std::vector<ShotRecord> shots;
  std::vector<EndScore> endScores;
  std::vector<Team> teams;

  // Lenient reads: a missing or damaged list reads as empty, except the end scores, whose damaged
  // text raises (the caller shows why). A game no longer stored keeps the given record; given
  // teams come back unchanged, none given are read with _loadTeams.
  [[nodiscard]] static SummarySnapshot load(LocalStorage& classicStore, LocalStorageDm& dmStore,
                                            const Game& game, bool isMixedDoubles,
                                            const std::vector<Team>& teams);
  // Every stored team whose name is exactly one of the game's, in stored order; mixed-doubles
  // pairs as classic teams.
  [[nodiscard]] static std::vector<Team> _loadTeams(LocalStorage& classicStore,
                                                    LocalStorageDm& dmStore, const Game& game,
                                                    bool isMixedDoubles);
};

}  // namespace brumora
