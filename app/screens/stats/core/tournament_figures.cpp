/*
 * Works out a tracked team's figures across games and the body of a single opened game. The games
 * list and the chart both start from trackedGames, so entry n of one is point n of the other when
 * they are given the same games, shots and name. The overall figures take another path: rows are
 * filtered by team name, and the mean runs straight over the shots. Shots are mostly passed around
 * as pointers into the caller's data, which must stay in place meanwhile.
 */
#include "screens/stats/core/tournament_figures.h"

#include "stats/player_stats_rows.h"
#include "stats/shot_table.h"
#include "stats/stats_labels.h"
#include "stats/stats_primitives.h"

#include <QHash>

#include <algorithm>

namespace brumora {

namespace {

// Latin-1 views compare with a QString directly, without a temporary string for each shot.
const QLatin1StringView kRed("red");
const QLatin1StringView kYellow("yellow");

// Both sides' scored shots of each game, gathered in one pass over the shots.
struct SideShots {
  std::vector<const ShotRecord*> red;
  std::vector<const ShotRecord*> yellow;
};
// Games without a scored red or yellow shot get no entry at all, because a group is created only
// after both tests have passed.
QHash<QString, SideShots> shotsByGame(std::span<const ShotRecord> shots) {
  QHash<QString, SideShots> byGame;
  // Stored shots come game by game: the last game's group is looked up again only on a change.
  const QString* lastId = nullptr;
  SideShots* group = nullptr;
  for (const ShotRecord& s : shots) {
    if (!s.scorePercent) continue;
    const bool red = s.team == kRed;
    if (!red && s.team != kYellow) continue;
    if (lastId == nullptr || *lastId != s.gameId) {
      // Adding a game may move the groups already in the hash, so `group` must be taken afresh
      // whenever one is added. This is the only place that adds one.
      group = &byGame[s.gameId];
      lastId = &s.gameId;
    }
    (red ? group->red : group->yellow).push_back(&s);
  }
  return byGame;
}

// A game of the tracked team with its side's mean, oldest first.
struct TrackedGame {
  const Game* game;
  bool isRed;
  double mean;
};
std::vector<TrackedGame> trackedGames(std::span<const Game> games,
                                      std::span<const ShotRecord> shots,
                                      const QString& trackedTeamName) {
  // Pointers are sorted instead of games, which leaves the caller's list untouched and copies no
  // game.
  std::vector<const Game*> sorted;
  sorted.reserve(games.size());
  for (const Game& g : games) sorted.push_back(&g);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Game* a, const Game* b) {
    return a->createdAt < b->createdAt;
  });
  const QHash<QString, SideShots> byGame = shotsByGame(shots);
  // Games dropped in this loop leave no gap, since the callers number the finished list.
  std::vector<TrackedGame> tracked;
  for (const Game* g : sorted) {
    bool isRed = false;
    if (g->redTeamName == trackedTeamName) {
      isRed = true;
    } else if (g->yellowTeamName != trackedTeamName) {
      continue;
    }
    const auto it = byGame.constFind(g->id);
    if (it == byGame.cend()) continue;
    const std::vector<const ShotRecord*>& side = isRed ? it->red : it->yellow;
    const std::optional<double> mean = averageScore(std::span<const ShotRecord* const>(side));
    if (!mean) continue;
    tracked.push_back({g, isRed, *mean});
  }
  return tracked;
}

}  // namespace

std::vector<TournamentGameEntry> buildTournamentGameEntries(
    std::span<const Game> games, const std::map<QString, GameScoreTotals>& gameScoresById,
    std::span<const ShotRecord> shots, const QString& trackedTeamName) {
  std::vector<TournamentGameEntry> entries;
  for (const TrackedGame& t : trackedGames(games, shots, trackedTeamName)) {
    // The number is the count of entries so far plus one, so the first is 1. The game is copied,
    // which lets the entry outlive the `games` list.
    TournamentGameEntry entry{.index = int(entries.size()) + 1,
                              .game = *t.game,
                              .isRed = t.isRed,
                              .avgPercent = t.mean};
    if (const auto it = gameScoresById.find(t.game->id); it != gameScoresById.end()) {
      // The totals are stored by side and turned to the team's view here: with red 5 and yellow 3,
      // a team playing yellow gets 3 for itself and 5 for its opponent.
      entry.teamScore = t.isRed ? it->second.red : it->second.yellow;
      entry.opponentScore = t.isRed ? it->second.yellow : it->second.red;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<GameChartPoint> tournamentGamesChartPoints(std::span<const Game> games,
                                                       std::span<const ShotRecord> shots,
                                                       const QString& trackedTeamName) {
  std::vector<GameChartPoint> points;
  for (const TrackedGame& t : trackedGames(games, shots, trackedTeamName)) {
    // The size is read before the point is added, so the first label is "1".
    points.push_back({.label = QString::number(points.size() + 1),
                      .percent = t.mean,
                      .valueLabel = formatPercent(t.mean)});
  }
  return points;
}

TournamentStatsFigures tournamentStatsFigures(const TournamentStatsInputs& inputs) {
  TournamentStatsFigures figures;
  // All the shots: the unscored deliveries keep the throwing order of the unnamed ones.
  std::unique_ptr<ShotTable> built;
  const ShotTable& table = shotTableFor(inputs.shots, inputs.shotTable, built);
  for (PlayerGameStatsRow& row :
       buildTournamentPlayerStatsRows(inputs.games, table, inputs.shots, inputs.teams)) {
    // The loop runs over a list made just for it, so matching rows can be moved out.
    if (row.teamName == inputs.trackedTeamName) figures.trackedRows.append(std::move(row));
  }
  QHash<QString, const Game*> gameById;  // the first game with an id
  for (const Game& g : inputs.games) {
    if (!gameById.contains(g.id)) gameById.insert(g.id, &g);
  }
  std::vector<const ShotRecord*> tracked;
  const QString* lastId = nullptr;
  const Game* game = nullptr;
  for (const ShotRecord& s : inputs.shots) {
    if (!s.scorePercent) continue;
    if (lastId == nullptr || *lastId != s.gameId) {
      // Shots of an unknown game get null, and this answer too is remembered until the game id
      // changes.
      game = gameById.value(s.gameId, nullptr);
      lastId = &s.gameId;
    }
    if (game == nullptr) continue;
    // The side is decided game by game, as the team may play red in one and yellow in the next.
    // Red is tested first, as in trackedGames, so both agree when the two names are equal.
    const bool counts = game->redTeamName == inputs.trackedTeamName ? s.team == kRed
                        : game->yellowTeamName == inputs.trackedTeamName ? s.team == kYellow
                                                                          : false;
    if (counts) tracked.push_back(&s);
  }
  // Each shot weighs the same, not each game: one shot at 100 in one game and three at 50 in
  // another give 62.5, where the mean of the two game means would be 75.
  figures.trackedPercent = averageScore(std::span<const ShotRecord* const>(tracked));
  return figures;
}

std::unique_ptr<const TournamentGameBodyFigures> tournamentGameBodyFigures(
    const TournamentGameEntry& entry, std::span<const ShotRecord> tournamentShots,
    std::span<const Team> teams) {
  auto figures = std::make_unique<TournamentGameBodyFigures>();
  const Game& game = entry.game;
  for (const ShotRecord& s : tournamentShots) {
    // Unscored shots are copied as well; the rows are built over all of the game's shots.
    if (s.gameId == game.id) figures->shots.push_back(s);
  }
  // The rows are built only after the last shot is in, because they point into the vector and a
  // later push_back could move its contents.
  figures->rows = buildGameStatsRows(game.redTeamName, figures->shots, teams, game.yellowTeamName);
  figures->body = gameStatsBodyFigures(figures->shots, figures->rows, game.redTeamName,
                                       game.yellowTeamName);
  // A span of just this game, so the colours are its own and not those of the first game in the
  // list.
  figures->colors = statsSideColors(std::span<const Game>(&game, 1));
  figures->yellowFirst = !entry.isRed;
  return figures;
}

}  // namespace brumora
