#pragma once

#include "models/dm_team.h"
#include "models/team.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace brumora {

class LocalStorage;

// The store operations the Teams tab uses, so a test can make any one of them fail. Each runs
// to its end before it returns and throws when the store fails.
// A change goes to the store one team at a time, by the team's id, against the stored list:
// teams stored meanwhile by an import or a sync run stay.
struct TeamsStorage {
  std::function<std::vector<Team>()> loadTeams;  // strict: a damaged list throws
  std::function<void(const Team&)> saveTeam;     // replaces the stored team with its id, or appends
  std::function<void(const QString& id)> removeTeam;
  std::function<std::vector<DmTeam>()> loadDmTeams;  // strict
  std::function<void(const DmTeam&)> saveDmTeam;
  std::function<void(const QString& id)> removeDmTeam;
  // Deletion records, shared by both disciplines (kept by the classic store).
  std::function<void(const QString& name, const std::optional<QString>& id)> markTeamDeleted;
  std::function<void(const QString& name, const std::optional<QString>& id)> unmarkTeamDeleted;
};

[[nodiscard]] TeamsStorage teamsStorageOver(LocalStorage& classic, LocalStorage& dm);

}  // namespace brumora
