#include "screens/teams/teams_storage.h"

#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"

namespace brumora {

TeamsStorage teamsStorageOver(LocalStorage& classic, LocalStorageDm& dm) {
  LocalStorage* c = &classic;
  LocalStorageDm* d = &dm;
  return {
      .loadTeams = [c] { return c->loadTeams(true); },
      .saveTeam = [c](const Team& team) { c->saveTeam(team); },
      .removeTeam = [c](const QString& id) { c->removeTeam(id); },
      .loadDmTeams = [d] { return d->loadTeams(true); },
      .saveDmTeam = [d](const DmTeam& team) { d->saveTeam(team); },
      .removeDmTeam = [d](const QString& id) { d->removeTeam(id); },
      .markTeamDeleted = [c](const QString& name,
                             const std::optional<QString>& id) { c->markTeamDeleted(name, id); },
      .unmarkTeamDeleted = [c](const QString& name,
                               const std::optional<QString>& id) { c->unmarkTeamDeleted(name, id); },
  };
}

}  // namespace brumora
