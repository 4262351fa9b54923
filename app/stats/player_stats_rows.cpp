#include "stats/player_stats_rows.h"

#include "models/game.h"
#include "models/team.h"
#include "stats/player_attribution.h"
#include "stats/shot_categories.h"
#include "stats/shot_groups.h"

#include <QHash>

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

  void add(const ShotRecord& shot) {
    _row.shots.append(shot);
    if (!shot.scorePercent) return;
    _all.add(*shot.scorePercent);
    if (const auto category = shotCategoryTrimmedLowered(shot.shotCategory)) {
      _byCategory[indexOf(*category)].add(*shot.scorePercent);
    }
  }
  void reserve(qsizetype n) { _row.shots.reserve(n); }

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
  std::array<Mean, 4> _byCategory;
  Mean _all;
};

// Rows created in order of first appearance along `ordered`, then sorted by team name,
// number (none as 99) and name; the sort is stable, so equal rows keep that order.
QList<PlayerGameStatsRow> finishRows(std::vector<StatsAccumulator>& accumulators,
                                     const std::vector<int>& rowOfOrdered,
                                     const std::vector<int>& ordered,
                                     std::span<const ShotRecord> shots) {
  std::vector<qsizetype> counts(accumulators.size(), 0);
  for (int row : rowOfOrdered) ++counts[std::size_t(row)];
  for (std::size_t r = 0; r < accumulators.size(); ++r) accumulators[r].reserve(counts[r]);
  for (std::size_t k = 0; k < ordered.size(); ++k) {
    accumulators[std::size_t(rowOfOrdered[k])].add(shots[ordered[k]]);
  }
  QList<PlayerGameStatsRow> rows;
  rows.reserve(qsizetype(accumulators.size()));
  for (StatsAccumulator& a : accumulators) rows.append(std::move(a).build());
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

// Attributes every scored shot in (end, shot) order and assigns it to a row through `keyOf`,
// which maps (shot, its game's index, the attributed name) to the row's grouping key.
template <typename Key, typename GameIndexOf, typename KeyOf>
QList<PlayerGameStatsRow> buildRows(std::span<const ShotRecord> shots, const TeamRoster& roster,
                                    GameIndexOf gameIndexOf, KeyOf keyOf) {
  const ShotsByGame byGame(shots);
  const std::vector<int> ordered = scoredShotsByEndAndShot(shots);

  std::vector<std::optional<GameShotsIndex>> indexes(byGame.groups().size());
  QHash<Key, int> rowByKey;
  std::vector<StatsAccumulator> accumulators;
  std::vector<int> rowOfOrdered;
  rowOfOrdered.reserve(ordered.size());
  for (int i : ordered) {
    const ShotRecord& shot = shots[i];
    const auto group = std::size_t(byGame.groupOfShot()[std::size_t(i)]);
    if (!indexes[group]) indexes[group].emplace(gameIndexOf(byGame.groups()[group], roster));
    const GameShotsIndex& index = *indexes[group];
    QString playerName = index.playerName(shot);
    const QString& teamName = index.teamNameOf(shot);
    Key key = keyOf(shot, teamName, playerName);
    auto it = rowByKey.find(key);
    if (it == rowByKey.end()) {
      it = rowByKey.insert(std::move(key), int(accumulators.size()));
      accumulators.emplace_back(teamName, playerName, roster.playerNumber(playerName, teamName));
    }
    rowOfOrdered.push_back(*it);
  }
  return finishRows(accumulators, rowOfOrdered, ordered, shots);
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
      [&](const ShotsByGame::Group& g, const TeamRoster& r) {
        return GameShotsIndex(r, g.shots, redTeamName, yellowTeamName);
      },
      [](const ShotRecord& shot, const QString&, const QString& playerName) {
        return std::make_pair(isRedSide(shot.team), playerName);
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
      [&](const ShotsByGame::Group& g, const TeamRoster& r) {
        const auto it = gameById.constFind(g.gameId);
        // A game that is not given still counts, under empty team names.
        if (it == gameById.cend()) return GameShotsIndex(r, g.shots, QString(), QString());
        const Game& game = games[*it];
        return GameShotsIndex(r, g.shots, game.redTeamName, game.yellowTeamName);
      },
      [](const ShotRecord&, const QString& teamName, const QString& playerName) {
        return std::make_pair(teamName, playerName);
      });
}

}  // namespace brumora
