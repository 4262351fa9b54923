/*
 * Hands the menu's data on to its modules and brings that data up to date from the store. The
 * builders copy the menu's lists, so each module owns its own, while the title, table and rows are
 * moved in. Rereading runs in a fixed order: games, then names, then shots, then end scores. The
 * surviving games decide what is loaded, and the current team name decides which side's shots are
 * kept.
 */
#include "screens/stats/core/stats_inputs.h"

#include "stats/shot_categories.h"
#include "storage/game_store.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace brumora {

bool isTracked(const StatsMenuInputs& inputs) {
  return inputs.trackedTeamName && !isBlankAfterTrim(*inputs.trackedTeamName);
}

QString coachTeamName(const StatsMenuInputs& inputs) {
  return inputs.trackedTeamName.value_or(inputs.redTeamName);
}

ModuleTeamNames moduleTeamNames(const StatsMenuInputs& menu) {
  if (isTracked(menu) && menu.games.size() == 1) {
    return {menu.games.front().redTeamName, menu.games.front().yellowTeamName};
  }
  return {menu.redTeamName, menu.yellowTeamName};
}

QString moduleTitle(const QString& moduleText, const QString& menuTitle) {
  return moduleText + QLatin1Char(' ') + menuTitle;
}

StatsModuleInputs moduleInputs(const StatsMenuInputs& menu, QString title,
                               std::shared_ptr<const ShotTable> shotTable,
                               std::shared_ptr<const QList<PlayerGameStatsRow>> rows) {
  ModuleTeamNames names = moduleTeamNames(menu);
  return {.shots = menu.shots,
          .shotTable = std::move(shotTable),
          .rows = std::move(rows),
          .teams = menu.teams,
          .games = menu.games,
          .redTeamName = std::move(names.red),
          .yellowTeamName = std::move(names.yellow),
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

namespace {

QString versusTitle(const Game& game) { return game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName; }

// The names of a menu over one game follow that game as stored.
void followTheGame(const Game& before, const Game& now, StatsMenuInputs& inputs) {
  // Each text is replaced only if it still equals what the old game gave it. When red "A" becomes
  // "C", the title "A vs B" turns into "C vs B", but a title such as "Final" stays.
  if (inputs.title == versusTitle(before)) inputs.title = versusTitle(now);
  if (inputs.redTeamName == before.redTeamName) inputs.redTeamName = now.redTeamName;
  if (inputs.yellowTeamName == before.yellowTeamName) inputs.yellowTeamName = now.yellowTeamName;
}

// The tracked team's new name when every game it played bears one new name on its side.
std::optional<QString> renamedTeam(const QString& team, const std::vector<Game>& before,
                                   const QHash<QString, Game>& stored) {
  // Stays empty when no game of the team is still stored, which the caller takes as no rename.
  std::optional<QString> renamed;
  for (const Game& game : before) {
    const bool red = game.redTeamName == team;
    // Games the team did not play, and below those no longer stored, have no say in the answer.
    if (!red && game.yellowTeamName != team) continue;
    const auto it = stored.constFind(game.id);
    if (it == stored.cend()) continue;
    const QString& now = red ? it->redTeamName : it->yellowTeamName;
    // One game still under the old name, or two different new names, rules a rename out. For team
    // A, the names B and B give B, while B and C, or B and A, give nothing.
    if (now == team || (renamed && *renamed != now)) return std::nullopt;
    renamed = now;
  }
  // A blank name would make isTracked false, and the reread would then treat the menu as one
  // without a tracked team.
  if (renamed && isBlankAfterTrim(*renamed)) return std::nullopt;
  return renamed;
}

}  // namespace

StatsMenuInputs rereadStatsInputs(GameStore& store, const StatsMenuInputs& inputs) {
  // Starts as a full copy, so whatever is not overwritten below is kept. The old names are still
  // read from `inputs`.
  StatsMenuInputs now = inputs;
  QHash<QString, Game> stored;
  for (Game& game : store.loadGames()) {
    // The first game with an id wins; insert alone would let a later one replace it.
    if (!stored.contains(game.id)) stored.insert(game.id, std::move(game));
  }
  now.games.clear();
  QSet<QString> ids;
  // Walks the menu's list, not the store's, which keeps the menu's order and brings in no new
  // games.
  for (const Game& game : inputs.games) {
    const auto it = stored.constFind(game.id);
    if (it == stored.cend()) continue;
    now.games.push_back(*it);
    ids.insert(game.id);
  }
  if (inputs.games.size() == 1 && now.games.size() == 1) followTheGame(inputs.games.front(), now.games.front(), now);
  // This has to precede the choice of sides below: the stored games already bear the new name, and
  // the old one would match none of them.
  if (isTracked(inputs)) {
    if (std::optional<QString> renamed = renamedTeam(*inputs.trackedTeamName, inputs.games, stored)) {
      now.trackedTeamName = std::move(renamed);
    }
  }
  // With no game left the store is not asked for shots.
  std::vector<ShotRecord> all = ids.isEmpty() ? std::vector<ShotRecord>() : store.loadShotsOfGames(ids);
  if (isTracked(now)) {
    // The tracked team's side of each of its games.
    const QString& team = *now.trackedTeamName;
    QHash<QString, QString> sideOf;
    for (const Game& game : now.games) {
      // A game where neither side bears the team's name gets no side, so its shots are left out of
      // `shots`.
      if (game.redTeamName != team && game.yellowTeamName != team) continue;
      sideOf.insert(game.id, game.redTeamName == team ? QStringLiteral("red") : QStringLiteral("yellow"));
    }
    now.shots.clear();
    // The shots are copied, not moved, because `all` may still be handed on whole as the
    // tournament's shots after the loop.
    for (const ShotRecord& shot : all) {
      const auto it = sideOf.constFind(shot.gameId);
      if (it != sideOf.cend() && shot.team == *it) now.shots.push_back(shot);
    }
    if (inputs.tournamentShots) now.tournamentShots = std::move(all);
  } else {
    now.shots = std::move(all);
    // Copied from now.shots, since `all` has just been moved from.
    if (inputs.tournamentShots) now.tournamentShots = now.shots;
  }
  const bool totals = inputs.tournamentShots.has_value() || !inputs.gameScoresById.empty();
  // End scores are loaded if either the list or the totals need them, and only those of the
  // surviving games are kept.
  if (inputs.endScores || totals) {
    std::vector<EndScore> scores;
    for (EndScore& score : store.loadEndScores()) {
      if (ids.contains(score.gameId)) scores.push_back(std::move(score));
    }
    // The totals are worked out before the next line moves the scores away.
    if (totals) now.gameScoresById = gameScoreTotals(now.games, scores);
    if (inputs.endScores) now.endScores = std::move(scores);
  }
  return now;
}

}  // namespace brumora
