/*
 * Gathers what the store holds about a chosen set of games into one export document. The games are
 * picked first, and they steer the rest: their team names select the teams, and their ids, in
 * stored order, select the lineups. Shots, stones and end scores are matched by game id. Lineups
 * come from one of two loaders, depending on the store's discipline, with collect() handling order
 * and repeats for both.
 */
#include "storage/export_snapshot_builder.h"

#include "models/discipline_teams.h"
#include "models/dm_active_lineup.h"
#include "storage/game_store.h"
#include "storage/lineup_codec.h"
#include "storage/store_layout.h"

#include <QSet>

namespace brumora {

namespace {

// A copy of the game with no tournament id; every other field as it is.
Game _detached(const Game& game) {
  // Works on a copy, so the loaded game keeps its tournament id.
  Game copy = game;
  copy.tournamentId.reset();
  return copy;
}

template <class Load>
QList<ExportSnapshot::Lineup> collect(const QStringList& gameIds, Load load) {
  QList<ExportSnapshot::Lineup> out;
  QSet<QString> seen;
  // The ids "b", "a", "b" give the lineups of b and then a; an id whose load returns nothing is
  // left out.
  for (const QString& id : gameIds) {
    if (seen.contains(id)) continue;
    seen.insert(id);
    if (std::optional<json::Object> lineup = load(id)) out.append({id, std::move(*lineup)});
  }
  return out;
}

// Loads one after another: games, shots, stone positions, end scores, then the teams.
std::optional<ExportSnapshot> gamesDocument(const QStringList& gameIds, GameStore& store,
                                            const ExportGamesOptions& options) {
  const QSet<QString> wanted(gameIds.begin(), gameIds.end());
  ExportSnapshot document;
  QSet<QString> teamNames;
  QStringList keptIds;
  for (Game& g : store.loadGames(true)) {
    if (!wanted.contains(g.id)) continue;
    // The names and the id are taken before the game may be moved into the document, after which g
    // must not be read.
    teamNames.insert(g.redTeamName);
    teamNames.insert(g.yellowTeamName);
    keptIds.append(g.id);
    document.games.append(options.detachTournament ? _detached(g)
                                                   : std::move(g));
  }
  // Stops before the other lists are read, so damage in them does not raise when there is nothing
  // to export.
  if (document.games.isEmpty()) return std::nullopt;
  for (ShotRecord& s : store.loadShots(true)) {
    if (wanted.contains(s.gameId)) document.shots.append(std::move(s));
  }
  for (StonePosition& p : store.loadStonePositions(true)) {
    if (wanted.contains(p.gameId)) document.stones.append(std::move(p));
  }
  for (EndScore& e : store.loadEndScores()) {
    if (wanted.contains(e.gameId)) document.endScores.append(std::move(e));
  }
  const DisciplineTeams roster = store.loadDisciplineTeams(true);
  for (Team& t : roster.classicTeams()) {
    // Teams are found by exact name, case included, since that is the link used here between a
    // game and its teams. Two stored teams of the same name would both be taken.
    if (teamNames.contains(t.name)) document.teams.append(std::move(t));
  }
  for (DmTeam& t : roster.pairs()) {
    if (teamNames.contains(t.name)) document.dmTeams.append(std::move(t));
  }
  // Uses the ids of games actually found, so an id without a stored game brings no lineup along.
  document.lineups = ExportSnapshotBuilder::lineupsFor(keptIds, store);
  document.tournaments = options.tournaments;
  document.discipline = StoreLayout::of(store.discipline()).documentDiscipline;
  return document;
}

}  // namespace

std::optional<ExportSnapshot> ExportSnapshotBuilder::forGames(const QStringList& gameIds,
                                                              GameStore& store,
                                                              const ExportGamesOptions& options) {
  return gamesDocument(gameIds, store, options);
}

QList<ExportSnapshot::Lineup> ExportSnapshotBuilder::lineupsFor(const QStringList& gameIds,
                                                                GameStore& store) {
  // Each store keeps the lineups of its own discipline only.
  if (store.discipline() == GameDiscipline::doubleMixed) {
    // The return type is spelled out because the two returns, nullopt and a JSON object, have
    // different types that a lambda cannot deduce as one.
    return collect(gameIds, [&store](const QString& id) -> std::optional<json::Object> {
      const auto lineup = store.loadDmActiveLineup(id);
      if (!lineup) return std::nullopt;
      return lineup->toJson();
    });
  }
  return collect(gameIds, [&store](const QString& id) -> std::optional<json::Object> {
    const auto lineups = store.loadActiveLineups(id);
    if (!lineups) return std::nullopt;
    return classicLineupsToJson(*lineups);
  });
}

}  // namespace brumora
