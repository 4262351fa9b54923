/*
 * Averages and breakdowns of score percents, all gathered in ScoreCell accumulators. Shots without
 * a percent add nothing to a mean. The simple averages and the breakdowns of one row read the
 * records directly, while the scores by player and shot type go through a ShotTable: names are
 * attributed game by game first, then one pass over the table groups the shots by team and name.
 */
#include "stats/stats_primitives.h"

#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "stats/player_stats_rows.h"
#include "stats/shot_groups.h"
#include "stats/table_attribution.h"

#include <QHash>

namespace brumora {

std::optional<double> averageScore(std::span<const ShotRecord> shots) {
  ScoreCell cell;
  for (const ShotRecord& s : shots) {
    if (s.scorePercent) cell.add(*s.scorePercent);
  }
  return cell.mean();
}

std::optional<double> averageScore(std::span<const ShotRecord* const> shots) {
  ScoreCell cell;
  for (const ShotRecord* s : shots) {
    if (s->scorePercent) cell.add(*s->scorePercent);
  }
  return cell.mean();
}

QList<EndPercent> averagePercentByEndForTeam(std::span<const ShotRecord> shots,
                                             const QString& teamColor) {
  QList<std::int64_t> ends;
  QHash<std::int64_t, ScoreCell> cells;
  for (const ShotRecord& s : shots) {
    // The team text must match exactly, without trimming or lower-casing.
    if (s.team != teamColor || !s.scorePercent) continue;
    auto it = cells.find(s.endNumber);
    if (it == cells.end()) {
      ends.append(s.endNumber);
      it = cells.insert(s.endNumber, {});
    }
    it->add(*s.scorePercent);
  }
  QList<EndPercent> result;
  result.reserve(ends.size());
  // Ends come out in the order of their first scored shot, not sorted by number. A cell is created
  // only when a score is about to be added, so its mean can be dereferenced.
  for (std::int64_t end : ends) result.append({end, *cells.value(end).mean()});
  return result;
}

QList<PlayerShotTypeScores> playerShotTypeScores(std::span<const Game> games,
                                                 std::span<const ShotRecord> shots,
                                                 std::span<const Team> teams) {
  return playerShotTypeScores(games, ShotTable(shots), shots, teams);
}

// The table must have been built from these same shots: attribution is given both, and names are
// stored by list position.
QList<PlayerShotTypeScores> playerShotTypeScores(std::span<const Game> games, const ShotTable& table,
                                                 std::span<const ShotRecord> shots,
                                                 std::span<const Team> teams) {
  QHash<QString, const Game*> gameById;  // a later game with the same id replaces an earlier one
  for (const Game& g : games) gameById.insert(g.id, &g);

  const TeamRoster roster(teams);
  NamePool names(table);
  TableAttribution attribution(table, shots, roster, names);
  std::vector<std::int32_t> nameOfShot(table.size(), -1);
  // Each game's team name ids, yellow then red; none for a game not given.
  std::vector<std::array<std::int32_t, 2>> teamIdsOfGame(table.games().size(), {-1, -1});
  QHash<QString, std::int32_t> teamIds;
  std::vector<QString> teamNames;
  const auto teamIdOf = [&](const QString& name) {
    auto it = teamIds.find(name);
    if (it == teamIds.end()) {
      // An id is the name's index in teamNames. Games that name the same team share its id, so a
      // player's shots from several games merge into one entry.
      it = teamIds.insert(name, std::int32_t(teamNames.size()));
      teamNames.push_back(name);
    }
    return *it;
  };
  for (std::size_t g = 0; g < table.games().size(); ++g) {
    const ShotTable::Game& group = table.games()[g];
    const Game* game = gameById.value(group.id, nullptr);
    if (!game) continue;
    attribution.attributeGame(group, game->redTeamName, game->yellowTeamName,
                              TableAttribution::Which::deliveries, nameOfShot);
    // Yellow stands first because the loop below indexes the pair with shot.red, where false is 0
    // and true is 1.
    teamIdsOfGame[g] = {teamIdOf(game->yellowTeamName), teamIdOf(game->redTeamName)};
  }

  QList<PlayerShotTypeScores> result;
  QHash<std::uint64_t, qsizetype> entryByKey;
  // No real key equals this start value: team ids are not negative, so the top bit of a key is
  // clear.
  std::uint64_t lastKey = ~std::uint64_t(0);
  qsizetype lastEntry = -1;
  const ShotTable::Shots& tableShots = table.shots();
  for (std::size_t i = 0; i < tableShots.size(); ++i) {
    const ShotTable::Shot& shot = tableShots[i];
    if (shot.shotNumber <= 0) continue;  // power-play markers
    const std::int32_t team = teamIdsOfGame[std::size_t(shot.game)][shot.red];
    if (team < 0) continue;  // a game not given
    // Team in the upper half, name in the lower: team 1 and name 3 give 4294967299. The inner cast
    // to 32 bits keeps a name of -1 from spreading its sign bits over the team.
    const std::uint64_t key = std::uint64_t(std::uint32_t(team)) << 32 | std::uint32_t(nameOfShot[i]);
    // Runs of shots by the same player skip the hash lookup. The entry is remembered as an index,
    // which stays valid when the list grows.
    if (key != lastKey) {
      auto it = entryByKey.find(key);
      if (it == entryByKey.end()) {
        // Even a player without any scored shot gets an entry.
        result.append({PlayerKey{names.name(nameOfShot[i]), teamNames[std::size_t(team)]}, {}});
        it = entryByKey.insert(key, result.size() - 1);
      }
      lastKey = key;
      lastEntry = *it;
    }
    if (shot.scored && shot.category >= 0) {
      result[lastEntry].cells.cells[std::size_t(shot.category)].add(shot.percent);
    }
  }
  return result;
}

DifficultyCells difficultyBreakdown(const PlayerGameStatsRow& row) {
  DifficultyCells cells;
  for (const ShotRecord* s : row.shots) {
    if (!s->scorePercent) continue;
    // A difficulty for which at() gives no cell is left out of the breakdown.
    if (ScoreCell* cell = cells.at(s->difficulty)) cell->add(*s->scorePercent);
  }
  return cells;
}

TurnCells turnBreakdown(const PlayerGameStatsRow& row) {
  TurnCells cells;
  for (const ShotRecord* s : row.shots) {
    if (!s->scorePercent) continue;
    const auto turn = turnTrimmedLowered(s->turn);
    const auto category = shotCategoryTrimmedLowered(s->shotCategory);
    // A shot counts only when both its turn and its category are recognised; with one of them
    // unknown it is in no cell, so the cells may hold fewer shots than the row has scored.
    if (turn && category) cells[*turn][*category].add(*s->scorePercent);
  }
  return cells;
}

}  // namespace brumora
