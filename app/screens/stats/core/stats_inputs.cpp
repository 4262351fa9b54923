#include "screens/stats/core/stats_inputs.h"

#include "stats/shot_categories.h"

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
                               std::shared_ptr<const ShotTable> shotTable) {
  return {.shots = menu.shots,
          .shotTable = std::move(shotTable),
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

}  // namespace brumora
