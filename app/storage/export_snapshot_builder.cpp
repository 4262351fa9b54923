#include "storage/export_snapshot_builder.h"

#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "storage/store_layout.h"

#include <QSet>

namespace brumora {

namespace {

// A copy of the game with no tournament id; every other field as it is.
Game _detached(const Game& game) {
  Game copy = game;
  copy.tournamentId.reset();
  return copy;
}

template <class Load>
QList<ExportSnapshot::Lineup> collect(const QStringList& gameIds, Load load) {
  QList<ExportSnapshot::Lineup> out;
  QSet<QString> seen;
  for (const QString& id : gameIds) {
    if (seen.contains(id)) continue;
    seen.insert(id);
    if (std::optional<json::Object> lineup = load(id)) out.append({id, std::move(*lineup)});
  }
  return out;
}

// Loads one after another: games, shots, stone positions, end scores, then the teams.
template <class Store, class AddTeams>
std::optional<ExportSnapshot> gamesDocument(const QStringList& gameIds, Store& store,
                                            const ExportGamesOptions& options,
                                            const StoreLayout& layout, AddTeams addTeams) {
  const QSet<QString> wanted(gameIds.begin(), gameIds.end());
  ExportSnapshot document;
  QSet<QString> teamNames;
  QStringList keptIds;
  for (Game& g : store.loadGames(true)) {
    if (!wanted.contains(g.id)) continue;
    teamNames.insert(g.redTeamName);
    teamNames.insert(g.yellowTeamName);
    keptIds.append(g.id);
    document.games.append(options.detachTournament ? _detached(g)
                                                   : std::move(g));
  }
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
  addTeams(document, teamNames);
  document.lineups = ExportSnapshotBuilder::lineupsFor(keptIds, store);
  document.tournaments = options.tournaments;
  document.discipline = layout.documentDiscipline;
  return document;
}

}  // namespace

std::optional<ExportSnapshot> ExportSnapshotBuilder::forGames(const QStringList& gameIds,
                                                              LocalStorage& store,
                                                              const ExportGamesOptions& options) {
  return gamesDocument(gameIds, store, options, StoreLayout::classic(),
                       [&store](ExportSnapshot& document, const QSet<QString>& names) {
                         for (Team& t : store.loadTeams(true)) {
                           if (names.contains(t.name)) document.teams.append(std::move(t));
                         }
                       });
}

std::optional<ExportSnapshot> ExportSnapshotBuilder::forGames(const QStringList& gameIds,
                                                              LocalStorageDm& store,
                                                              const ExportGamesOptions& options) {
  return gamesDocument(gameIds, store, options, StoreLayout::doubleMixed(),
                       [&store](ExportSnapshot& document, const QSet<QString>& names) {
                         for (DmTeam& t : store.loadTeams(true)) {
                           if (names.contains(t.name)) document.dmTeams.append(std::move(t));
                         }
                       });
}

QList<ExportSnapshot::Lineup> ExportSnapshotBuilder::lineupsFor(const QStringList& gameIds,
                                                                LocalStorage& store) {
  return collect(gameIds, [&store](const QString& id) -> std::optional<json::Object> {
    const auto lineups = store.loadGameActiveLineups(id);
    if (!lineups) return std::nullopt;
    return classicLineupsToJson(*lineups);
  });
}

QList<ExportSnapshot::Lineup> ExportSnapshotBuilder::lineupsFor(const QStringList& gameIds,
                                                                LocalStorageDm& store) {
  return collect(gameIds, [&store](const QString& id) -> std::optional<json::Object> {
    const auto lineup = store.loadDmActiveLineup(id);
    if (!lineup) return std::nullopt;
    return lineup->toJson();
  });
}

}  // namespace brumora
