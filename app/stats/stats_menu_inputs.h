#pragma once

// What the statistics menu is opened with: each opener sets only what it has.

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class GameStore;

// A game's totals: red points and yellow points.
struct GameScoreTotals {
  std::int64_t red = 0;
  std::int64_t yellow = 0;
  friend bool operator==(const GameScoreTotals&, const GameScoreTotals&) = default;
};

// Each game's totals: the final points when both are set, else the sums of the game's end scores;
// a game with neither has no entry.
[[nodiscard]] std::map<QString, GameScoreTotals> gameScoreTotals(const std::vector<Game>& games,
                                                                 const std::vector<EndScore>& endScores);

// The menu's inputs; openers set only what they have (see StatsMenuScreen).
struct StatsMenuInputs {
  // End scores for coach analytics; none lets it load the stored ones.
  std::optional<std::vector<EndScore>> endScores{};
  std::vector<ShotRecord> shots{};
  std::vector<Team> teams{};  // rosters for player attribution
  std::vector<Game> games{};  // the games the shots belong to
  QString redTeamName{};
  QString yellowTeamName{};
  // Appended, after a blank, to the module screens' titles.
  QString title{};
  // The team whose statistics are wanted across games.
  std::optional<QString> trackedTeamName{};
  bool blankTransfersHammer = false;
  // Coach analytics' hammer tab shows the tracked team alone.
  bool trackedTeamOnly = false;
  // The shots of all listed tournament games, for the tournament games section.
  std::optional<std::vector<ShotRecord>> tournamentShots{};
  std::map<QString, GameScoreTotals> gameScoresById{};
};

// The store a menu's data was read from: the menu then follows its writes (a delivery recorded on
// another screen, a synchronisation, an import) and hands its modules what the store holds now.
// Without one the menu keeps the data it was opened with (the administrator's inspector).
struct StatsMenuSource {
  std::shared_ptr<GameStore> store{};
};

}  // namespace brumora
