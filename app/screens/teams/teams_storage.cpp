#include "screens/teams/teams_storage.h"

#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"

namespace brumora {

TeamsStorage teamsStorageOver(LocalStorage& classic, LocalStorageDm& dm) {
  LocalStorage* c = &classic;
  LocalStorageDm* d = &dm;
  return {
      .loadTeams = [c] { return c->loadTeams(true); },
      .saveTeams = [c](const std::vector<Team>& teams) { c->saveTeams(teams); },
      .loadDmTeams = [d] { return d->loadTeams(true); },
      .saveDmTeams = [d](const std::vector<DmTeam>& teams) { d->saveTeams(teams); },
      .markTeamDeleted = [c](const QString& name,
                             const std::optional<QString>& id) { c->markTeamDeleted(name, id); },
      .unmarkTeamDeleted = [c](const QString& name,
                               const std::optional<QString>& id) { c->unmarkTeamDeleted(name, id); },
  };
}

}  // namespace brumora
