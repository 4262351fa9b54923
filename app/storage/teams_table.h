#pragma once

#include "models/discipline_teams.h"
#include "models/dm_team.h"
#include "models/team.h"
#include "storage/atomic_file.h"
#include "storage/table_context.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

struct ExportSnapshot;

// The teams of a device store (the layout's team file): `Team` records in the classic store,
// `DmTeam` pairs in the mixed-doubles one; asking for the other kind throws std::logic_error.
// Loading gives every team an id and writes the repaired ids back (legacy ids from the layout's
// discipline word). Saving a list records the teams it drops or renames as deleted. `put`
// replaces the stored team with that id (stored, else legacy) or appends it, `remove` drops it
// and records its deletion; teams stored meanwhile by anyone else (an import, a sync run) stay.
class TeamsTable {
 public:
  explicit TeamsTable(const TableContext& store) : _store(store) {}
  TeamsTable(const TeamsTable&) = delete;
  TeamsTable& operator=(const TeamsTable&) = delete;

  std::vector<Team> loadClassic(bool strict = false);
  std::vector<DmTeam> loadDm(bool strict = false);
  // The discipline's teams, whichever kind the store keeps.
  DisciplineTeams loadDiscipline(bool strict = false);
  void save(const std::vector<Team>& teams);
  void save(const std::vector<DmTeam>& teams);
  void put(const Team& team);
  void put(const DmTeam& team);
  // A screen's change of one stored team, made on the team as stored now (strict read): `change`
  // is applied to the team with that id and the list written; the changed team is returned. None,
  // and nothing written, when no team has that id any more.
  std::optional<Team> change(const QString& id, const std::function<void(Team&)>& change);
  std::optional<DmTeam> change(const QString& id, const std::function<void(DmTeam&)>& change);
  // Writes the list as given and records no deletions: for a caller that records what it drops
  // itself (DeletionRecords::apply), as a sync pass's many team steps do.
  void write(const std::vector<Team>& teams);
  void write(const std::vector<DmTeam>& teams);
  // The team file as `write` writes these teams, written and flushed ahead on any thread
  // (ListFiles::prepare): that write then puts it in place.
  [[nodiscard]] std::unique_ptr<AtomicFile::Prepared> prepare(const std::vector<Team>& teams) const;
  [[nodiscard]] std::unique_ptr<AtomicFile::Prepared> prepare(
      const std::vector<DmTeam>& teams) const;
  void remove(const QString& id);
  // Appends the document's teams of the store's kind whose name is not stored yet; how many.
  int mergeImported(const ExportSnapshot& document);
  // An empty list written as it is: saving one would record every team as deleted.
  void clear();

 private:
  // Throws std::logic_error unless the store keeps the teams of `discipline`.
  void require(GameDiscipline discipline, const char* what) const;

  TableContext _store;
};

}  // namespace brumora
