#include "stats/stats_primitives.h"

#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "stats/player_stats_rows.h"
#include "stats/shot_groups.h"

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
  for (std::int64_t end : ends) result.append({end, *cells.value(end).mean()});
  return result;
}

QList<PlayerShotTypeScores> playerShotTypeScores(std::span<const Game> games,
                                                 std::span<const ShotRecord> shots,
                                                 std::span<const Team> teams) {
  QHash<QString, const Game*> gameById;  // a later game with the same id replaces an earlier one
  for (const Game& g : games) gameById.insert(g.id, &g);

  const TeamRoster roster(teams);
  const ShotsByGame byGame(shots);
  std::vector<std::optional<GameShotsIndex>> indexes(byGame.groups().size());
  std::vector<const Game*> gameOfGroup(byGame.groups().size(), nullptr);
  for (std::size_t g = 0; g < byGame.groups().size(); ++g) {
    gameOfGroup[g] = gameById.value(byGame.groups()[g].gameId, nullptr);
  }

  QList<PlayerShotTypeScores> result;
  QHash<PlayerKey, qsizetype> entryByKey;
  std::vector<ShotKey> keys;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotRecord& shot = shots[i];
    if (shot.shotNumber <= 0) continue;  // power-play markers
    const auto group = std::size_t(byGame.groupOfShot()[i]);
    const Game* game = gameOfGroup[group];
    if (!game) continue;
    if (!indexes[group]) {
      fillShotKeys(byGame.groups()[group].shots, keys);
      indexes[group].emplace(roster, byGame.groups()[group].shots, keys, game->redTeamName,
                             game->yellowTeamName);
    }
    PlayerKey key{indexes[group]->playerName(shot), indexes[group]->teamNameOf(shot)};
    auto it = entryByKey.find(key);
    if (it == entryByKey.end()) {
      // Even a player without any scored shot gets an entry.
      result.append({key, {}});
      it = entryByKey.insert(std::move(key), result.size() - 1);
    }
    if (!shot.scorePercent) continue;
    if (const auto category = shotCategoryTrimmedLowered(shot.shotCategory)) {
      result[*it].cells[*category].add(*shot.scorePercent);
    }
  }
  return result;
}

DifficultyCells difficultyBreakdown(const PlayerGameStatsRow& row) {
  DifficultyCells cells;
  for (const ShotRecord* s : row.shots) {
    if (!s->scorePercent) continue;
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
    if (turn && category) cells[*turn][*category].add(*s->scorePercent);
  }
  return cells;
}

}  // namespace brumora
