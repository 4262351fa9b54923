#include "stats/player_stats_rows.h"

#include "models/game.h"
#include "models/team.h"
#include "stats/player_attribution.h"
#include "stats/shot_categories.h"
#include "stats/shot_groups.h"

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
  void count(const ShotRecord& shot) {
    ++_shotCount;
    if (!shot.scorePercent) return;
    _all.add(*shot.scorePercent);
    if (const auto category = shotCategoryTrimmedLowered(shot.shotCategory)) {
      _byCategory[indexOf(*category)].add(*shot.scorePercent);
    }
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

// A scored shot's row and its (end, shot) pair, by position in the list; row -1 for the others.
// The pair is packed while the list is read, before the ranges of the whole list are known, and
// turned into a cell of the grid when ordering.
struct Placement {
  int row = -1;
  std::uint32_t endAndShot = 0;
};

constexpr std::int64_t kPackedLimit = 1 << 16;

// Working arrays of the row builders, kept between calls on one thread: an analytics screen
// builds rows over the same shots again whenever a filter changes, and fresh arrays of this size
// cost more in page faults than the work done in them. Nothing in them outlives a call's use.
struct RowsScratch {
  ShotsByGame byGame;
  std::vector<const ShotRecord*> gameShots;  // of the game at hand, when the list holds it together
  std::vector<ShotKey> gameKeys;             // of the game at hand
  std::vector<Placement> placements;
  std::vector<int> ordered;
};

// Positions of the scored shots, ordered by end, then shot, then list position. `packed` tells
// whether every scored shot's pair fitted its placement.
void orderByEndAndShot(std::span<const ShotRecord> shots, std::vector<Placement>& placements,
                       std::size_t scoredCount, const EndShotGrid& grid, bool packed,
                       std::vector<int>& ordered) {
  ordered.resize(scoredCount);
  if (const std::optional<std::size_t> cells = grid.cells(shots.size())) {
    // Counting sort over the cells, visiting positions in list order: stable and linear.
    std::vector<std::size_t> starts(*cells + 1, 0);
    for (std::size_t i = 0; i < placements.size(); ++i) {
      Placement& p = placements[i];
      if (p.row < 0) continue;
      const ShotRecord& s = shots[i];
      p.endAndShot = std::uint32_t(
          packed ? grid.cellOf(p.endAndShot >> 16, p.endAndShot & 0xffff)
                 : grid.cellOf(s.endNumber, s.shotNumber));
      ++starts[p.endAndShot + 1];
    }
    for (std::size_t c = 1; c < starts.size(); ++c) starts[c] += starts[c - 1];
    for (std::size_t i = 0; i < placements.size(); ++i) {
      const Placement& p = placements[i];
      if (p.row >= 0) ordered[starts[p.endAndShot]++] = int(i);
    }
    return;
  }
  std::size_t k = 0;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    if (placements[i].row >= 0) ordered[k++] = int(i);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [shots](int a, int b) {
    const ShotRecord& x = shots[std::size_t(a)];
    const ShotRecord& y = shots[std::size_t(b)];
    if (x.endNumber != y.endNumber) return x.endNumber < y.endNumber;
    return x.shotNumber < y.shotNumber;
  });
}

// Attributes every scored shot, game by game, and assigns it to a row through `keyOf`, which
// maps (red side, team name, attributed name) to the row's grouping key. Rows then take their shots
// in (end, shot) order; they are created in the order their first shot comes in that order and
// sorted stably by team name, number (none as 99) and name.
template <typename Key, typename GameIndexOf, typename KeyOf>
QList<PlayerGameStatsRow> buildRows(std::span<const ShotRecord> shots, const TeamRoster& roster,
                                    GameIndexOf gameIndexOf, KeyOf keyOf) {
  thread_local RowsScratch scratch;
  std::vector<Placement>& placements = scratch.placements;
  std::size_t scoredCount = 0;
  bool packed = true;
  QHash<Key, int> rowByKey;
  std::vector<StatsAccumulator> accumulators;

  const auto attributeGame = [&](const QString& gameId, std::span<const ShotRecord* const> gameShots,
                                 std::span<const ShotKey> keys) {
    if (std::none_of(keys.begin(), keys.end(), [](const ShotKey& k) { return k.scored; })) return;
    const GameShotsIndex index = gameIndexOf(gameId, gameShots, keys, roster);
    // A game has a handful of players: look them up here, by side and name, before the shared
    // table. Within one game the side decides the team name, so this agrees with any key.
    struct Seen {
      bool red;
      size_t hash;
      QString name;
      int row;
    };
    std::vector<Seen> seenInGame;
    for (std::size_t i = 0; i < gameShots.size(); ++i) {
      const ShotKey& key = keys[i];
      if (!key.scored) continue;
      const ShotRecord* shot = gameShots[i];
      QString playerName = index.playerName(*shot, key);
      const size_t hash = qHash(playerName);
      int row = -1;
      for (const Seen& seen : seenInGame) {
        if (seen.hash == hash && seen.red == key.red && seen.name == playerName) {
          row = seen.row;
          break;
        }
      }
      if (row < 0) {
        const QString& teamName = index.teamNameOfSide(key.red);
        Key rowKey = keyOf(key.red, teamName, playerName);
        auto it = rowByKey.find(rowKey);
        if (it == rowByKey.end()) {
          it = rowByKey.insert(std::move(rowKey), int(accumulators.size()));
          accumulators.emplace_back(teamName, playerName, roster.playerNumber(playerName, teamName));
        }
        row = *it;
        seenInGame.push_back({key.red, hash, std::move(playerName), row});
      }
      accumulators[std::size_t(row)].count(*shot);
      Placement& placement = placements[std::size_t(shot - shots.data())];
      placement.row = row;
      if (key.endNumber >= 0 && key.endNumber < kPackedLimit && key.shotNumber >= 0 &&
          key.shotNumber < kPackedLimit) {
        placement.endAndShot = std::uint32_t(key.endNumber << 16 | key.shotNumber);
      } else {
        packed = false;
      }
      ++scoredCount;
    }
  };

  // Stored shots come game by game: each game is then attributed as soon as its shots have been
  // read, while they are still in the cache. A game met again further on means the list is not
  // held that way, and it is attributed afresh from shots split by game.
  placements.assign(shots.size(), Placement{});
  std::vector<const ShotRecord*>& gameShots = scratch.gameShots;
  std::vector<ShotKey>& keys = scratch.gameKeys;
  gameShots.clear();
  keys.clear();
  EndShotGrid grid;
  QSet<QString> attributed;
  bool together = true;
  const auto finishGame = [&] {
    const QString& gameId = gameShots.front()->gameId;
    if (attributed.contains(gameId)) return false;
    attributed.insert(gameId);
    attributeGame(gameId, gameShots, keys);
    gameShots.clear();
    keys.clear();
    return true;
  };
  for (const ShotRecord& s : shots) {
    if (!gameShots.empty() && gameShots.front()->gameId != s.gameId && !finishGame()) {
      together = false;
      break;
    }
    gameShots.push_back(&s);
    keys.push_back(shotKeyOf(s));
    grid.include(s.endNumber, s.shotNumber);
  }
  if (together && !gameShots.empty()) together = finishGame();

  const EndShotGrid* fullGrid = &grid;
  if (!together) {
    scoredCount = 0;
    packed = true;
    rowByKey.clear();
    accumulators.clear();
    placements.assign(shots.size(), Placement{});
    ShotsByGame& byGame = scratch.byGame;
    byGame.assign(shots);
    for (const ShotsByGame::Group& group : byGame.groups()) {
      fillShotKeys(group.shots, keys);
      attributeGame(group.gameId, group.shots, keys);
    }
    fullGrid = &byGame.grid();
  }

  std::vector<int> rank(accumulators.size(), -1);
  int nextRank = 0;
  orderByEndAndShot(shots, placements, scoredCount, *fullGrid, packed, scratch.ordered);
  for (int position : scratch.ordered) {
    const auto row = std::size_t(placements[std::size_t(position)].row);
    if (rank[row] < 0) rank[row] = nextRank++;
    accumulators[row].place(shots[std::size_t(position)]);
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

}  // namespace

QList<PlayerGameStatsRow> buildGameStatsRows(const QString& redTeamName,
                                             std::span<const ShotRecord> shots,
                                             std::span<const Team> teams,
                                             const QString& yellowTeamName) {
  const TeamRoster roster(teams);
  // Grouped by side colour: two players of different sides with one name are two rows, even
  // when both sides bear the same team name.
  return buildRows<std::pair<bool, QString>>(
      shots, roster,
      [&](const QString&, std::span<const ShotRecord* const> gameShots,
          std::span<const ShotKey> keys, const TeamRoster& r) {
        return GameShotsIndex(r, gameShots, keys, redTeamName, yellowTeamName);
      },
      [](bool red, const QString&, const QString& playerName) {
        return std::make_pair(red, playerName);
      });
}

QList<PlayerGameStatsRow> buildTournamentPlayerStatsRows(std::span<const Game> games,
                                                         std::span<const ShotRecord> shots,
                                                         std::span<const Team> teams) {
  const TeamRoster roster(teams);
  QHash<QString, std::size_t> gameById;  // the first game with an id wins
  for (std::size_t i = 0; i < games.size(); ++i) {
    if (!gameById.contains(games[i].id)) gameById.insert(games[i].id, i);
  }
  return buildRows<std::pair<QString, QString>>(
      shots, roster,
      [&](const QString& gameId, std::span<const ShotRecord* const> gameShots,
          std::span<const ShotKey> keys, const TeamRoster& r) {
        const auto it = gameById.constFind(gameId);
        // A game that is not given still counts, under empty team names.
        if (it == gameById.cend()) return GameShotsIndex(r, gameShots, keys, QString(), QString());
        const Game& game = games[*it];
        return GameShotsIndex(r, gameShots, keys, game.redTeamName, game.yellowTeamName);
      },
      [](bool, const QString& teamName, const QString& playerName) {
        return std::make_pair(teamName, playerName);
      });
}

}  // namespace brumora
