/*
 * Binds the team list operations to the device stores: each one becomes a small function object
 * that asks its discipline's store for the team storage at the moment it is called. Both list
 * types share one template, and the deletion records go through the classic store whichever list a
 * team came from.
 */
#include "screens/teams/teams_storage.h"

#include "discipline/device_store.h"
#include "discipline/discipline.h"
#include "storage/local_storage.h"

#include <type_traits>

namespace brumora {

template <class T>
TeamListStorage<T> TeamListStorage<T>::over(const Discipline& discipline) {
  // The function objects keep this raw pointer, so the store must outlive every copy of the
  // returned struct.
  LocalStorage* store = &deviceStoreOf(discipline);
  return {
      .load = [store] {
        // Chosen at compile time, since one lambda cannot deduce two different list types as its
        // return type.
        if constexpr (std::is_same_v<T, DmTeam>) {
          return store->teams().loadDm(true);
        } else {
          return store->teams().loadClassic(true);
        }
      },
      .save = [store](const T& team) { store->teams().put(team); },
      .change = [store](const QString& id, const std::function<void(T&)>& change) {
        return store->teams().change(id, change);
      },
      .remove = [store](const QString& id) { store->teams().remove(id); },
  };
}

// The template's body is visible only here, so these lines supply the instantiations the header
// declares extern.
template struct TeamListStorage<Team>;
template struct TeamListStorage<DmTeam>;

TeamsStorage teamsStorageOver(const std::vector<Discipline>& disciplines) {
  const Discipline& classic = disciplineOf(disciplines, GameDiscipline::classic);
  LocalStorage* records = &deviceStoreOf(classic);
  return {
      .classic = TeamListStorage<Team>::over(classic),
      .doubleMixed =
          TeamListStorage<DmTeam>::over(disciplineOf(disciplines, GameDiscipline::doubleMixed)),
      .markTeamDeleted = [records](const QString& name, const std::optional<QString>& id) {
        records->deletions().markTeamDeleted(name, id);
      },
      .unmarkTeamDeleted = [records](const QString& name, const std::optional<QString>& id) {
        records->deletions().unmarkTeamDeleted(name, id);
      },
  };
}

}  // namespace brumora
