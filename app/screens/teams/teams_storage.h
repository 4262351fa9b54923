#pragma once

#include "models/dm_team.h"
#include "models/team.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace brumora {

class Discipline;

// One discipline's team list (`Team` or `DmTeam`) as the Teams tab changes it, so a test can
// make any one operation fail. Each runs to its end before it returns and throws when the store
// fails. A change goes to the store one team at a time, by the team's id, against the stored
// list: teams stored meanwhile by an import or a sync run stay.
template <class T>
struct TeamListStorage {
  std::function<std::vector<T>()> load;  // strict: a damaged list throws
  std::function<void(const T&)> save;    // replaces the stored team with its id, or appends
  // Changes the stored team with that id as it is stored now (strict read) and answers it; none,
  // with nothing written, when no team has that id any more.
  std::function<std::optional<T>(const QString& id, const std::function<void(T&)>& change)> change;
  std::function<void(const QString& id)> remove;

  // Over the discipline's device store, which keeps `T` records.
  [[nodiscard]] static TeamListStorage over(const Discipline& discipline);
};

// The store operations the Teams tab uses: each discipline's list and the deletion records.
struct TeamsStorage {
  TeamListStorage<Team> classic;
  TeamListStorage<DmTeam> doubleMixed;
  // Deletion records, shared by both disciplines (kept by the classic store).
  std::function<void(const QString& name, const std::optional<QString>& id)> markTeamDeleted;
  std::function<void(const QString& name, const std::optional<QString>& id)> unmarkTeamDeleted;
};

// Over the device's disciplines, one of each kind (Discipline::both).
[[nodiscard]] TeamsStorage teamsStorageOver(const std::vector<Discipline>& disciplines);

extern template struct TeamListStorage<Team>;
extern template struct TeamListStorage<DmTeam>;

}  // namespace brumora
