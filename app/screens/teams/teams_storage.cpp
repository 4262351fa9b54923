#include "screens/teams/teams_storage.h"

#include "storage/local_storage.h"

namespace brumora {

TeamsStorage teamsStorageOver(LocalStorage& classic, LocalStorage& dm) {
  LocalStorage* c = &classic;
  LocalStorage* d = &dm;
  return {
      .loadTeams = [c] { return c->loadTeams(true); },
      .saveTeam = [c](const Team& team) { c->saveTeam(team); },
      .removeTeam = [c](const QString& id) { c->removeTeam(id); },
      .loadDmTeams = [d] { return d->loadDmTeams(true); },
      .saveDmTeam = [d](const DmTeam& team) { d->saveTeam(team); },
      .removeDmTeam = [d](const QString& id) { d->removeTeam(id); },
      .markTeamDeleted = [c](const QString& name, const std::optional<QString>& id) {
        c->deletions().markTeamDeleted(name, id);
      },
      .unmarkTeamDeleted = [c](const QString& name, const std::optional<QString>& id) {
        c->deletions().unmarkTeamDeleted(name, id);
      },
  };
}

}  // namespace brumora
