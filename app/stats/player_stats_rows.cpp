#include "stats/player_stats_rows.h"

#include "models/game.h"
#include "models/team.h"
#include "stats/player_attribution.h"
#include "stats/shot_categories.h"
#include "stats/shot_groups.h"
#include "stats/table_attribution.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

namespace brumora {

namespace {

struct Mean {
  std::int64_t sum = 0;
  std::int64_t count = 0;
  void add(std::int64_t v) {
    sum += v;
    ++count;
  }
  [[nodiscard]] std::optional<double> value() const {
    if (count == 0) return std::nullopt;
    return double(sum) / double(count);
  }
};

class StatsAccumulator {
 public:
  StatsAccumulator(QString teamName, QString playerName, std::optional<std::int64_t> number)
      : _row{std::move(teamName), std::move(playerName), number, {}, {}, {}, {}, {}, {}} {}

  // The means are sums and counts of whole numbers, so the shots may be counted in any order;
  // they are placed in the row's (end, shot) order afterwards.
  void count(const ShotTable::Shot& shot) {
    ++_shotCount;
    if (!shot.scored) return;
    _all.add(shot.percent);
    if (shot.category >= 0) _byCategory[std::size_t(shot.category)].add(shot.percent);
  }
  void place(const ShotRecord& shot) {
    if (_row.shots.empty()) _row.shots.reserve(_shotCount);
    _row.shots.push_back(&shot);
  }

  [[nodiscard]] PlayerGameStatsRow build() && {
    _row.drawAvg = _byCategory[indexOf(ShotCategory::draw)].value();
    _row.guardAvg = _byCategory[indexOf(ShotCategory::guard)].value();
    _row.tapAvg = _byCategory[indexOf(ShotCategory::tap)].value();
    _row.hitAvg = _byCategory[indexOf(ShotCategory::hit)].value();
    _row.overallAvg = _all.value();
    return std::move(_row);
  }

 private:
  PlayerGameStatsRow _row;
  std::size_t _shotCount = 0;
  std::array<Mean, 4> _byCategory;
  Mean _all;
};

// Working arrays of the row builders, kept between calls on one thread: an analytics screen
// builds rows over the same shots again whenever a filter changes, and fresh arrays of this size
// cost more in page faults than the work done in them. Nothing in them outlives a call's use.
struct RowsScratch {
  std::vector<std::int32_t> names;  // attributed name of each scored shot, by list position
  std::vector<std::int32_t> rows;   // row of each scored shot, by list position
};

// The team names of a game's sides.
using SideNames = std::pair<QString, QString>;

// Attributes every scored shot, game by game, and assigns it to a row through `keyOf`, which
// maps (red side, team name id, name id) to the row's grouping key. Rows then take their shots
// in (end, shot) order; they are created in the order their first shot comes in that order and
// sorted stably by team name, number (none as 99) and name.
template <typename SidesOf, typename KeyOf>
QList<PlayerGameStatsRow> buildRows(const ShotTable& table, std::span<const ShotRecord> shots,
                                    const TeamRoster& roster, SidesOf sidesOf, KeyOf keyOf) {
  thread_local RowsScratch scratch;
  scratch.names.resize(table.size());
  scratch.rows.resize(table.size());
  NamePool names(table);
  TableAttribution attribution(table, shots, roster, names);
  QHash<QString, std::int32_t> teamIds;
  std::vector<QString> teamNames;
  const auto teamIdOf = [&](const QString& name) {
    auto it = teamIds.find(name);
    if (it == teamIds.end()) {
      it = teamIds.insert(name, std::int32_t(teamNames.size()));
      teamNames.push_back(name);
    }
    return *it;
  };
  QHash<std::uint64_t, int> rowByKey;
  std::vector<StatsAccumulator> accumulators;
  // Within a game the side and the name decide the row: each side's rows of the game at hand
  // by name id, stamped with the game, answer before the shared table.
  struct Seen {
    std::uint32_t game = 0;  // index + 1; 0 never
    int row = -1;
  };
  std::array<std::vector<Seen>, 2> seenInGame;
  std::uint32_t gameStamp = 0;

  const ShotTable::Shots& tableShots = table.shots();
  for (const ShotTable::Game& game : table.games()) {
    if (!game.anyScored) continue;
    const SideNames sides = sidesOf(game.id);
    attribution.attributeGame(game, sides.first, sides.second, TableAttribution::Which::scored,
                              scratch.names);
    const std::int32_t teamId[2] = {teamIdOf(sides.second), teamIdOf(sides.first)};
    ++gameStamp;
    for (std::uint32_t position : table.positionsOf(game)) {
      const ShotTable::Shot& shot = tableShots[position];
      if (!shot.scored) continue;
      const std::int32_t name = scratch.names[position];
      std::vector<Seen>& seenOnSide = seenInGame[shot.red];
      if (std::size_t(name) >= seenOnSide.size()) seenOnSide.resize(std::size_t(name) + 64);
      Seen& seen = seenOnSide[std::size_t(name)];
      int row = seen.game == gameStamp ? seen.row : -1;
      if (row < 0) {
        const std::uint64_t key = keyOf(shot.red, teamId[shot.red], name);
        auto it = rowByKey.find(key);
        if (it == rowByKey.end()) {
          const QString& teamName = teamNames[std::size_t(teamId[shot.red])];
          const QString& playerName = names.name(name);
          it = rowByKey.insert(key, int(accumulators.size()));
          accumulators.emplace_back(teamName, playerName, roster.playerNumber(playerName, teamName));
        }
        row = *it;
        seen = {gameStamp, row};
      }
      accumulators[std::size_t(row)].count(shot);
      scratch.rows[position] = row;
    }
  }

  std::vector<int> rank(accumulators.size(), -1);
  int nextRank = 0;
  for (std::uint32_t position : table.scoredByEndAndShot()) {
    const auto row = std::size_t(scratch.rows[position]);
    if (rank[row] < 0) rank[row] = nextRank++;
    accumulators[row].place(shots[position]);
  }

  std::vector<std::size_t> byRank(accumulators.size());
  for (std::size_t r = 0; r < accumulators.size(); ++r) byRank[std::size_t(rank[r])] = r;
  QList<PlayerGameStatsRow> rows;
  rows.reserve(qsizetype(accumulators.size()));
  for (std::size_t r : byRank) rows.append(std::move(accumulators[r]).build());
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PlayerGameStatsRow& a, const PlayerGameStatsRow& b) {
                     if (a.teamName != b.teamName) return a.teamName < b.teamName;
                     const std::int64_t na = a.playerNumber.value_or(99);
                     const std::int64_t nb = b.playerNumber.value_or(99);
                     if (na != nb) return na < nb;
                     return a.playerName < b.playerName;
                   });
  return rows;
}

std::uint64_t pairKey(std::uint32_t high, std::int32_t name) {
  return std::uint64_t(high) << 32 | std::uint32_t(name);
}

}  // namespace

QList<PlayerGameStatsRow> buildGameStatsRows(const QString& redTeamName,
                                             std::span<const ShotRecord> shots,
                                             std::span<const Team> teams,
                                             const QString& yellowTeamName) {
  return buildGameStatsRows(redTeamName, ShotTable(shots), shots, teams, yellowTeamName);
}

QList<PlayerGameStatsRow> buildGameStatsRows(const QString& redTeamName, const ShotTable& table,
                                             std::span<const ShotRecord> shots,
                                             std::span<const Team> teams,
                                             const QString& yellowTeamName) {
  const TeamRoster roster(teams);
  // Grouped by side colour: two players of different sides with one name are two rows, even
  // when both sides bear the same team name.
  return buildRows(
      table, shots, roster,
      [&](const QString&) { return SideNames(redTeamName, yellowTeamName); },
      [](bool red, std::int32_t, std::int32_t name) { return pairKey(red ? 1 : 0, name); });
}

QList<PlayerGameStatsRow> buildTournamentPlayerStatsRows(std::span<const Game> games,
                                                         std::span<const ShotRecord> shots,
                                                         std::span<const Team> teams) {
  return buildTournamentPlayerStatsRows(games, ShotTable(shots), shots, teams);
}

QList<PlayerGameStatsRow> buildTournamentPlayerStatsRows(std::span<const Game> games,
                                                         const ShotTable& table,
                                                         std::span<const ShotRecord> shots,
                                                         std::span<const Team> teams) {
  const TeamRoster roster(teams);
  QHash<QString, std::size_t> gameById;  // the first game with an id wins
  for (std::size_t i = 0; i < games.size(); ++i) {
    if (!gameById.contains(games[i].id)) gameById.insert(games[i].id, i);
  }
  return buildRows(
      table, shots, roster,
      [&](const QString& gameId) {
        const auto it = gameById.constFind(gameId);
        // A game that is not given still counts, under empty team names.
        if (it == gameById.cend()) return SideNames();
        const Game& game = games[*it];
        return SideNames(game.redTeamName, game.yellowTeamName);
      },
      [](bool, std::int32_t team, std::int32_t name) { return pairKey(std::uint32_t(team), name); });
}

}  // namespace brumora
