#pragma once

// What the statistics menu is opened with, and what it hands on to each of its modules. The
// module screens read no store: everything they show comes from these values.

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "screens/stats/coach/core/coach_analytics_inputs.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class ShotTable;

// A game's totals: red points and yellow points.
struct GameScoreTotals {
  std::int64_t red = 0;
  std::int64_t yellow = 0;
  friend bool operator==(const GameScoreTotals&, const GameScoreTotals&) = default;
};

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

// The game, difficulty and turn modules' inputs.
struct StatsModuleInputs {
  std::vector<ShotRecord> shots{};
  // The compact table of `shots`, shared by the menu's modules; none (or one of other shots)
  // lets the figures build their own.
  std::shared_ptr<const ShotTable> shotTable{};
  std::vector<Team> teams{};
  std::vector<Game> games{};
  QString redTeamName{};  // used with exactly one game
  QString yellowTeamName{};
  QString title{};        // the app bar text
};

struct TournamentStatsInputs {
  std::vector<ShotRecord> shots{};
  std::shared_ptr<const ShotTable> shotTable{};  // as in StatsModuleInputs
  std::vector<Team> teams{};
  std::vector<Game> games{};
  QString trackedTeamName{};  // as the menu holds it, not trimmed
  QString title{};
  std::optional<std::vector<ShotRecord>> tournamentShots{};
  std::map<QString, GameScoreTotals> gameScoresById{};
};

// A tracked team name that is not blank after trimming.
[[nodiscard]] bool isTracked(const StatsMenuInputs& inputs);
// The tracked team name when there is one (even a blank one), else the red team's name.
[[nodiscard]] QString coachTeamName(const StatsMenuInputs& inputs);
// "<module text> <menu title>".
[[nodiscard]] QString moduleTitle(const QString& moduleText, const QString& menuTitle);

// `shotTable` is the table of the menu's shots, handed on as it is.
[[nodiscard]] StatsModuleInputs moduleInputs(const StatsMenuInputs& menu, QString title,
                                             std::shared_ptr<const ShotTable> shotTable = {});
[[nodiscard]] TournamentStatsInputs tournamentStatsInputs(const StatsMenuInputs& menu, QString title,
                                                          std::shared_ptr<const ShotTable> shotTable = {});
[[nodiscard]] CoachAnalyticsInputs coachAnalyticsInputs(const StatsMenuInputs& menu, QString title,
                                                        std::shared_ptr<const ShotTable> shotTable = {});

}  // namespace brumora
