#pragma once

// What the statistics menu is opened with, and what it hands on to each of its modules. The
// module screens read no store: everything they show comes from these values.

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "stats/coach_analytics_inputs.h"
#include "stats/stats_menu_inputs.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

class GameStore;
class ShotTable;
struct PlayerGameStatsRow;

// The game, difficulty and turn modules' inputs.
struct StatsModuleInputs {
  std::vector<ShotRecord> shots{};
  // The compact table of `shots`, shared by the menu's modules; none (or one of other shots)
  // lets the figures build their own.
  std::shared_ptr<const ShotTable> shotTable{};
  // The module's player rows made beforehand over these shots (or an equal list the pointer keeps
  // alive, which the rows point into); none lets the module make them.
  std::shared_ptr<const QList<PlayerGameStatsRow>> rows{};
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
// The side names the game, difficulty and turn modules get: the menu's, except that a menu of a
// tracked team over exactly one game hands on that game's own names (the team statistics name
// no sides), so that the team's one game reads as its games do.
struct ModuleTeamNames {
  QString red;
  QString yellow;
};
[[nodiscard]] ModuleTeamNames moduleTeamNames(const StatsMenuInputs& menu);
// "<module text> <menu title>".
[[nodiscard]] QString moduleTitle(const QString& moduleText, const QString& menuTitle);

// `shotTable` is the table of the menu's shots, handed on as it is.
[[nodiscard]] StatsModuleInputs moduleInputs(
    const StatsMenuInputs& menu, QString title, std::shared_ptr<const ShotTable> shotTable = {},
    std::shared_ptr<const QList<PlayerGameStatsRow>> rows = {});
[[nodiscard]] TournamentStatsInputs tournamentStatsInputs(const StatsMenuInputs& menu, QString title,
                                                          std::shared_ptr<const ShotTable> shotTable = {});
[[nodiscard]] CoachAnalyticsInputs coachAnalyticsInputs(const StatsMenuInputs& menu, QString title,
                                                        std::shared_ptr<const ShotTable> shotTable = {});

// The menu's inputs as `store` holds them now: its games as stored (a game no longer stored is
// left out), the shots of those games (with a tracked team, that team's side of each game, and the
// tournament's shots all of them), the games' end scores when the menu was given some, and their
// totals when it was given the tournament's shots or totals. Names follow the stored games: a side
// name and a "<red> vs <yellow>" title that were those of the menu's one game take the stored
// game's, and a tracked team renamed alike in every game it played takes its new name. The rest
// stays as it was. Reads leniently; a failed read throws.
[[nodiscard]] StatsMenuInputs rereadStatsInputs(GameStore& store, const StatsMenuInputs& inputs);

}  // namespace brumora
