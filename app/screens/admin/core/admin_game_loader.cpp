/*
 * Fetches one user's games, team listing and tournament packages through the admin service, and
 * turns a fetched package into a store for viewing. The coroutines copy what they need, or hold it
 * through a shared handle, because the loader can be deleted while a request is running. The
 * service is held only by plain pointer or reference, so it must outlive those requests.
 */
#include "screens/admin/core/admin_game_loader.h"

#include "services/admin/admin_service.h"
#include "storage/memory_game_store.h"
#include "storage/read_only_game_store.h"

#include <qcoro/qcorosignal.h>

#include <QDebug>
#include <QSet>

namespace brumora {

namespace {

// The in-memory copy and its guard, kept alive together by the guard's handle.
struct InspectionStores {
  explicit InspectionStores(GameDiscipline discipline) : memory(discipline), guard(memory) {}
  // Must stay declared before the guard, which is built from it: members are constructed in
  // declaration order.
  MemoryGameStore memory;
  ReadOnlyGameStore guard;
};

Team nameOnlyTeam(const QString& name) {
  Team team;
  team.name = name;
  return team;
}

}  // namespace

std::shared_ptr<GameStore> inspectionStore(const FullGameInspectionResult& result) {
  auto stores = std::make_shared<InspectionStores>(result.isDm ? GameDiscipline::doubleMixed : GameDiscipline::classic);
  // The package is filled in through the memory store itself, since the guard refuses writes.
  stores->memory.addGame(result.game);
  for (const ShotRecord& shot : result.shots) stores->memory.addShot(shot);
  stores->memory.addStonePositions({result.stones.cbegin(), result.stones.cend()});
  for (const EndScore& score : result.endScores) stores->memory.upsertEndScore(score);
  // The returned handle points at the guard but shares ownership of the whole pair, so the memory
  // behind it lives as long as the handle does.
  return std::shared_ptr<GameStore>(stores, &stores->guard);
}

AdminGameLoader::AdminGameLoader(AdminService& admin, QString userId) : _admin(admin), _userId(std::move(userId)) {}

AdminGameLoader::~AdminGameLoader() = default;

QCoro::Task<std::optional<FullGameInspectionResult>> AdminGameLoader::game(QString gameId) {
  AdminService* admin = &_admin;
  const QString userId = _userId;
  co_return co_await admin->fetchGamePackage(userId, gameId);
}

// Static and given its own copies, so it can finish after the loader is gone. A thrown error ends
// as the same failed flag the service can set.
QCoro::Task<> AdminGameLoader::runTeamFetch(AdminService* admin, QString userId,
                                            std::shared_ptr<AdminTeamFetch> fetch) {
  try {
    fetch->teams = co_await admin->fetchTeams(userId, &fetch->failed);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AdminGameLoader] team listing not read:" << e.what();
    fetch->failed = true;
  }
  // Set before the signal, so a caller woken by it, or one that comes later, finds the listing
  // finished.
  fetch->done = true;
  Q_EMIT fetch->finished();
}

QCoro::Task<std::vector<Team>> AdminGameLoader::teamsFor(Game game, bool isDm) {
  // A listing that failed is not kept: this call starts a new one.
  if (!_teams || (_teams->done && _teams->failed)) {
    _teams = std::make_shared<AdminTeamFetch>();
    ++_teamFetches;
    runTeamFetch(&_admin, _userId, _teams);
  }
  // Only the local handle is used after the wait: the loader may be gone by then.
  const std::shared_ptr<AdminTeamFetch> fetch = _teams;
  // The signal is emitted once per listing, so waiting on a finished one would never end.
  if (!fetch->done) co_await qCoro(fetch.get(), &AdminTeamFetch::finished);
  std::vector<Team> sides;
  for (const QString& name : {game.redTeamName, game.yellowTeamName}) {
    const AdminTeamFull* found = nullptr;
    for (const AdminTeamFull& full : fetch->teams) {
      // The name must match exactly, within the same discipline; of several such teams the first
      // is taken.
      if (full.isDm == isDm && full.team.name == name) {
        found = &full;
        break;
      }
    }
    sides.push_back(found != nullptr ? found->team : nameOnlyTeam(name));
  }
  co_return sides;
}

QCoro::Task<AdminTournamentData> AdminGameLoader::tournament(AdminTournament tournament, QList<AdminGame> games) {
  AdminService* admin = &_admin;
  const QString userId = _userId;
  QStringList ids;
  for (const AdminGame& game : games) {
    // Skipping ids already collected keeps a game that appears twice in the list from being
    // fetched and counted twice.
    if (game.deleted || ids.contains(game.id)) continue;
    if ((game.tournamentId && *game.tournamentId == tournament.id) || tournament.gameIds.contains(game.id))
      ids.append(game.id);
  }
  AdminTournamentData data;
  QStringList names;
  for (const QString& id : ids) {
    // One request at a time.
    std::optional<FullGameInspectionResult> result = co_await admin->fetchGamePackage(userId, id);
    // The package has its own deleted mark, which is checked although the listed game was not
    // marked.
    if (!result || result->deleted) continue;
    for (const QString& name : {result->game.redTeamName, result->game.yellowTeamName})
      if (!names.contains(name)) names.append(name);
    data.hasDm = data.hasDm || result->isDm;
    data.shots.insert(data.shots.end(), result->shots.cbegin(), result->shots.cend());
    data.endScores.insert(data.endScores.end(), result->endScores.cbegin(), result->endScores.cend());
    // The game is moved from last, after its side names have been read.
    data.games.push_back(std::move(result->game));
  }
  for (const QString& name : names) data.teams.push_back(nameOnlyTeam(name));
  co_return data;
}

}  // namespace brumora
