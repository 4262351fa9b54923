#include "screens/stats/core/stats_inputs.h"

#include "stats/shot_categories.h"
#include "storage/game_store.h"

#include <QHash>
#include <QSet>

namespace brumora {

bool isTracked(const StatsMenuInputs& inputs) {
  return inputs.trackedTeamName && !isBlankAfterTrim(*inputs.trackedTeamName);
}

QString coachTeamName(const StatsMenuInputs& inputs) {
  return inputs.trackedTeamName.value_or(inputs.redTeamName);
}

QString moduleTitle(const QString& moduleText, const QString& menuTitle) {
  return moduleText + QLatin1Char(' ') + menuTitle;
}

StatsModuleInputs moduleInputs(const StatsMenuInputs& menu, QString title,
                               std::shared_ptr<const ShotTable> shotTable,
                               std::shared_ptr<const QList<PlayerGameStatsRow>> rows) {
  return {.shots = menu.shots,
          .shotTable = std::move(shotTable),
          .rows = std::move(rows),
          .teams = menu.teams,
          .games = menu.games,
          .redTeamName = menu.redTeamName,
          .yellowTeamName = menu.yellowTeamName,
          .title = std::move(title)};
}

TournamentStatsInputs tournamentStatsInputs(const StatsMenuInputs& menu, QString title,
                                            std::shared_ptr<const ShotTable> shotTable) {
  return {.shots = menu.shots,
          .shotTable = std::move(shotTable),
          .teams = menu.teams,
          .games = menu.games,
          .trackedTeamName = menu.trackedTeamName.value_or(QString()),
          .title = std::move(title),
          .tournamentShots = menu.tournamentShots,
          .gameScoresById = menu.gameScoresById};
}

CoachAnalyticsInputs coachAnalyticsInputs(const StatsMenuInputs& menu, QString title,
                                          std::shared_ptr<const ShotTable> shotTable) {
  return {.endScores = menu.endScores,
          .shots = menu.shots,
          .shotTable = std::move(shotTable),
          .games = menu.games,
          .teams = menu.teams,
          .title = std::move(title),
          .coachTeamName = coachTeamName(menu),
          .blankTransfersHammer = menu.blankTransfersHammer,
          .trackedTeamOnly = menu.trackedTeamOnly};
}

StatsMenuInputs rereadStatsInputs(GameStore& store, const StatsMenuInputs& inputs) {
  StatsMenuInputs now = inputs;
  QHash<QString, Game> stored;
  for (Game& game : store.loadGames()) {
    if (!stored.contains(game.id)) stored.insert(game.id, std::move(game));
  }
  now.games.clear();
  QSet<QString> ids;
  for (const Game& game : inputs.games) {
    const auto it = stored.constFind(game.id);
    if (it == stored.cend()) continue;
    now.games.push_back(*it);
    ids.insert(game.id);
  }
  std::vector<ShotRecord> all = ids.isEmpty() ? std::vector<ShotRecord>() : store.loadShotsOfGames(ids);
  if (isTracked(inputs)) {
    // The tracked team's side of each of its games.
    const QString& team = *inputs.trackedTeamName;
    QHash<QString, QString> sideOf;
    for (const Game& game : now.games) {
      if (game.redTeamName != team && game.yellowTeamName != team) continue;
      sideOf.insert(game.id, game.redTeamName == team ? QStringLiteral("red") : QStringLiteral("yellow"));
    }
    now.shots.clear();
    for (const ShotRecord& shot : all) {
      const auto it = sideOf.constFind(shot.gameId);
      if (it != sideOf.cend() && shot.team == *it) now.shots.push_back(shot);
    }
    if (inputs.tournamentShots) now.tournamentShots = std::move(all);
  } else {
    now.shots = std::move(all);
    if (inputs.tournamentShots) now.tournamentShots = now.shots;
  }
  if (inputs.endScores) {
    now.endScores.emplace();
    for (EndScore& score : store.loadEndScores()) {
      if (ids.contains(score.gameId)) now.endScores->push_back(std::move(score));
    }
  }
  return now;
}

}  // namespace brumora
