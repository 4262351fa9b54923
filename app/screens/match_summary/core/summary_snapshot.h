#pragma once

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"

#include <functional>
#include <vector>

namespace brumora {

class GameStore;

// A game with its shots, end scores and the teams of its two sides, read again from the store of
// its discipline.
struct SummarySnapshot {
  Game game;
  std::vector<ShotRecord> shots;
  std::vector<EndScore> endScores;
  std::vector<Team> teams;

  // Lenient reads from `store`, the store of the game's discipline: a missing or damaged list
  // reads as empty, except the end scores, whose damaged text raises (the caller shows why). A
  // game no longer stored keeps the given record; given teams come back unchanged, none given
  // are the stored teams of the store's discipline (pairs as classic teams) whose name is
  // exactly one of the game's, in stored order. The store is the one source of the teams, so
  // every way into the summary finds them alike.
  [[nodiscard]] static SummarySnapshot load(GameStore& store, const Game& game,
                                            const std::vector<Team>& teams);
};

}  // namespace brumora
