#pragma once

// One statistics row per player: the player's scored shots and mean percent per shot type. Every
// per-player statistics screen starts from these rows.

#include "models/shot_record.h"

#include <QList>
#include <QString>

#include <span>
#include <vector>

#include <cstdint>
#include <optional>

namespace brumora {

class ShotTable;
struct Game;
struct Team;

struct PlayerGameStatsRow {
  QString teamName;
  QString playerName;                       // as attributed by resolvePlayerName
  std::optional<std::int64_t> playerNumber;  // resolvePlayerNumber
  // The player's scored shots, by end, then shot. They point into the shots given to the
  // builder, which must outlive the row unchanged: statistics over a whole discipline would
  // otherwise copy every record.
  std::vector<const ShotRecord*> shots;
  // Means of scorePercent, none when there is nothing to average. Shots of another category
  // count only in overallAvg.
  std::optional<double> drawAvg;
  std::optional<double> guardAvg;
  std::optional<double> tapAvg;
  std::optional<double> hitAvg;
  std::optional<double> overallAvg;
};

// Rows of one game, players grouped by side colour and name. Unscored shots make no row but
// still count in the throwing order. Sorted by team name, number (none as 99), player name.
[[nodiscard]] QList<PlayerGameStatsRow> buildGameStatsRows(const QString& redTeamName,
                                                           std::span<const ShotRecord> shots,
                                                           std::span<const Team> teams,
                                                           const QString& yellowTeamName);

// Rows across games, players grouped by team name and name, so a team's player is one row over
// all its games. A shot of a game not in `games` counts under an empty team name. Each game's
// deliveries are attributed with all of that game's shots as context. Sorted as above.
[[nodiscard]] QList<PlayerGameStatsRow> buildTournamentPlayerStatsRows(
    std::span<const Game> games, std::span<const ShotRecord> shots, std::span<const Team> teams);

// The same over the table built from `shots` (the rows point into `shots`): a caller that takes
// several statistics of one list builds its table once.
[[nodiscard]] QList<PlayerGameStatsRow> buildGameStatsRows(const QString& redTeamName,
                                                           const ShotTable& table,
                                                           std::span<const ShotRecord> shots,
                                                           std::span<const Team> teams,
                                                           const QString& yellowTeamName);
[[nodiscard]] QList<PlayerGameStatsRow> buildTournamentPlayerStatsRows(
    std::span<const Game> games, const ShotTable& table, std::span<const ShotRecord> shots,
    std::span<const Team> teams);

// Rows point into the shots: a temporary list would leave them dangling.
QList<PlayerGameStatsRow> buildGameStatsRows(const QString&, std::vector<ShotRecord>&&,
                                             std::span<const Team>, const QString&) = delete;
QList<PlayerGameStatsRow> buildGameStatsRows(const QString&, QList<ShotRecord>&&,
                                             std::span<const Team>, const QString&) = delete;
QList<PlayerGameStatsRow> buildTournamentPlayerStatsRows(std::span<const Game>,
                                                         std::vector<ShotRecord>&&,
                                                         std::span<const Team>) = delete;
QList<PlayerGameStatsRow> buildTournamentPlayerStatsRows(std::span<const Game>,
                                                         QList<ShotRecord>&&,
                                                         std::span<const Team>) = delete;

}  // namespace brumora
