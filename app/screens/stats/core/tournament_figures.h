#pragma once

// The figures behind a tracked team's statistics across games: its rows and overall mean, one
// mean per game for the chart, the numbered entries of the games list, and the body of one game
// when its tile is opened. Computed when the screen is built, never while painting.

#include "screens/stats/core/module_figures.h"
#include "screens/stats/core/stats_inputs.h"
#include "stats/player_stats_rows.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace brumora {

// One game of the tracked team, numbered among its games with a scored shot of its side.
struct TournamentGameEntry {
  int index = 0;  // 1 for the oldest game with data, without gaps
  Game game;
  bool isRed = false;  // the tracked team played red
  double avgPercent = 0;
  // Both from the game's totals, or both absent.
  std::optional<std::int64_t> teamScore;
  std::optional<std::int64_t> opponentScore;

  // The other side's team name.
  [[nodiscard]] const QString& opponentName() const {
    return isRed ? game.yellowTeamName : game.redTeamName;
  }
};

// Oldest game first (creation time; equal times keep the list order). The tracked side is red
// when the red name equals `trackedTeamName` exactly (tested first), else yellow when the yellow
// name does; games of neither side, and games without a scored shot of the tracked side, are
// skipped and take no number.
[[nodiscard]] std::vector<TournamentGameEntry> buildTournamentGameEntries(
    std::span<const Game> games, const std::map<QString, GameScoreTotals>& gameScoresById,
    std::span<const ShotRecord> shots, const QString& trackedTeamName);

// One plotted game of the games chart.
struct GameChartPoint {
  QString label;  // "1" for the first point
  double percent = 0;
  QString valueLabel;  // formatPercent of the mean: "63%"
  friend bool operator==(const GameChartPoint&, const GameChartPoint&) = default;
};
// The tracked team's mean in each of its games with data, oldest first, numbered 1..n.
[[nodiscard]] std::vector<GameChartPoint> tournamentGamesChartPoints(
    std::span<const Game> games, std::span<const ShotRecord> shots, const QString& trackedTeamName);

struct TournamentStatsFigures {
  // Rows across the games, from all the shots; those whose team name is the tracked name.
  QList<PlayerGameStatsRow> trackedRows;
  // The mean over every scored shot of the tracked side in every game.
  std::optional<double> trackedPercent;
};
// Rows point into `inputs.shots`, which must outlive them unchanged.
[[nodiscard]] TournamentStatsFigures tournamentStatsFigures(const TournamentStatsInputs& inputs);
TournamentStatsFigures tournamentStatsFigures(TournamentStatsInputs&&) = delete;

// One game's statistics body in the games list: the game's shots out of the tournament shots,
// its rows over them, and the sides with the tracked side first.
struct TournamentGameBodyFigures {
  std::vector<ShotRecord> shots;   // the rows point into these
  QList<PlayerGameStatsRow> rows;  // buildGameStatsRows over all the game's shots
  GameStatsBodyFigures body;
  SideColors colors;  // the game's team-1 and team-2 display colours
  bool yellowFirst = false;
};
// Held behind a pointer so that the rows' shots never move.
[[nodiscard]] std::unique_ptr<const TournamentGameBodyFigures> tournamentGameBodyFigures(
    const TournamentGameEntry& entry, std::span<const ShotRecord> tournamentShots,
    std::span<const Team> teams);

}  // namespace brumora
