#include "storage/teams_table.h"

#include "json/json.h"
#include "models/export_snapshot.h"
#include "models/legacy_team_id.h"
#include "storage/deletion_records.h"
#include "storage/list_decoder.h"
#include "storage/list_files.h"
#include "storage/store_layout.h"
#include "storage/value_list_reader.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace brumora {

namespace {

const std::optional<QString>& storedId(const Team& t) { return t.id; }
const std::optional<QString>& storedId(const DmTeam& t) { return t.storedId; }
void setStoredId(Team& t, const QString& id) { t.id = id; }
void setStoredId(DmTeam& t, const QString& id) { t.storedId = id; }

// The stored id, else the legacy id of the store's discipline word and the name.
template <class T>
QString effectiveId(const T& team, const StoreLayout& layout) {
  return storedId(team).value_or(legacyTeamId(layout.teamDisciplineWord, team.name));
}

template <class T>
std::vector<TeamPair> pairsOf(const std::vector<T>& teams, const StoreLayout& layout) {
  std::vector<TeamPair> pairs;
  pairs.reserve(teams.size());
  for (const T& t : teams) pairs.push_back({effectiveId(t, layout), t.name});
  return pairs;
}

// The list read a team at a time, without a value tree of the whole list, when every stored team
// has its id already (as loadList gives them): nothing when ids are to be repaired (loadList does it).
template <class T>
std::optional<std::vector<T>> loadWhereIdsHold(const TableContext& store, bool strict) {
  const QString& name = store.layout.teamsFile;
  const std::string source = name.toStdString();
  // Each team's id as loadList gives it, known as the team is read: a stored id that is not that id
  // (or one repeated) is to be repaired. The ids given are known by their hashes, in one block,
  // so that nothing among the teams read is held beside them when the list is given up (two ids
  // of one hash are taken for a repeated one: loadList then reads the list).
  std::vector<std::size_t> given;
  bool repair = false;
  std::size_t seen = 0;  // more than the records when the read began again
  ValueListStream<T> stream([&](const json::Object& map, T& team) {
    ++seen;
    const QString chosen = effectiveId(team, store.layout);
    given.push_back(qHash(chosen));
    if (teamIdFromJson(map.if_contains("id")) != chosen) repair = true;
    setStoredId(team, chosen);
  });
  bool readWhole = false;
  const ListRead read = store.files.read(
      name, strict, nullptr, nullptr, {},
      [&](std::string_view text) {
        // Given up: a text that is no list raises its error here; one that changed meanwhile
        // into a list is read by loadList.
        if (stream.gaveUp()) (void)decodeValueList<T>(text, source, false);
        readWhole = true;
      },
      {}, &stream);
  if (read.kind != ListRead::Kind::list) return std::vector<T>{};
  if (readWhole || !stream.done()) return std::nullopt;
  if (const std::exception_ptr failure = stream.failure()) std::rethrow_exception(failure);
  std::vector<T> teams = stream.takeRecords();
  std::sort(given.begin(), given.end());
  repair = repair || std::adjacent_find(given.begin(), given.end()) != given.end();
  if (repair || seen != teams.size()) return std::nullopt;
  store.files.noteReadable(name, read.stamp);
  return teams;
}

// Reads the list and gives every team an id: its effective one, or a new random one where an
// earlier team already has it. Changed ids are written back into the stored objects, so keys the
// record does not know survive.
template <class T>
std::vector<T> loadList(const TableContext& store, bool strict) {
  if (std::optional<std::vector<T>> teams = loadWhereIdsHold<T>(store, strict)) return std::move(*teams);
  const QString& name = store.layout.teamsFile;
  ListRead read = store.files.read(name, strict);
  if (read.kind != ListRead::Kind::list) return {};
  json::Array& items = *read.items;
  std::vector<T> teams;
  teams.reserve(items.size());
  QSet<QString> given;
  bool changed = false;
  for (json::Value& item : items) {
    if (!item.is_object()) throw json::TypeError("list element", "object");
    json::Object& map = item.get_object();
    T team = T::fromJson(map);
    QString chosen = effectiveId(team, store.layout);
    if (given.contains(chosen)) chosen = QUuid::createUuid().toString(QUuid::WithoutBraces);
    given.insert(chosen);
    if (teamIdFromJson(map.if_contains("id")) != chosen) {
      map["id"] = json::str(chosen);
      changed = true;
    }
    setStoredId(team, chosen);
    teams.push_back(std::move(team));
  }
  if (changed) {
    store.files.write(name, json::write(items));
  } else {
    store.files.noteReadable(name, read.stamp);
  }
  return teams;
}

// Writes `teams` as the list; records nothing.
template <class T>
void writeList(const TableContext& store, const std::vector<T>& teams) {
  store.files.write(store.layout.teamsFile, encodeRecordList(teams));
}

// Records the team deletions `teams` makes against `stored`, then writes it.
template <class T>
void saveOver(const TableContext& store, const std::vector<T>& teams, const std::vector<T>& stored) {
  store.deletions.markTeamListChanges(pairsOf(teams, store.layout), pairsOf(stored, store.layout));
  writeList(store, teams);
}

// Records the team deletions the new list makes (against the stored one), then writes it.
template <class T>
void saveList(const TableContext& store, const std::vector<T>& teams) {
  saveOver(store, teams, loadList<T>(store, false));
}

// Puts `team` in place of the stored team with its id, or after the last one. Every other
// stored team stays as stored, whether or not the caller knew of it.
template <class T>
void putOne(const TableContext& store, const T& team) {
  const std::vector<T> stored = loadList<T>(store, false);
  const QString id = effectiveId(team, store.layout);
  std::vector<T> teams = stored;
  const auto same = [&](const T& t) { return effectiveId(t, store.layout) == id; };
  if (auto it = std::find_if(teams.begin(), teams.end(), same); it != teams.end()) {
    *it = team;
  } else {
    teams.push_back(team);
  }
  saveOver(store, teams, stored);
}

// Applies `change` to the stored team with the id `id` and writes the list; the team keeps that
// id, also when renamed. None, and nothing written, when no team has that id.
template <class T>
std::optional<T> changeOne(const TableContext& store, const QString& id, const std::function<void(T&)>& change) {
  const std::vector<T> stored = loadList<T>(store, true);
  std::vector<T> teams = stored;
  for (T& team : teams) {
    if (effectiveId(team, store.layout) != id) continue;
    change(team);
    setStoredId(team, id);
    saveOver(store, teams, stored);
    return team;
  }
  return std::nullopt;
}

// Removes the stored team with the id `id`, recording its deletion; the others stay as stored.
template <class T>
void removeOne(const TableContext& store, const QString& id) {
  const std::vector<T> stored = loadList<T>(store, false);
  std::vector<T> teams;
  teams.reserve(stored.size());
  for (const T& t : stored) {
    if (effectiveId(t, store.layout) != id) teams.push_back(t);
  }
  if (teams.size() != stored.size()) saveOver(store, teams, stored);
}

// Appends the incoming teams whose name is not stored yet (saving them un-records their
// deletion); returns how many.
template <class T>
int mergeList(const TableContext& store, const QList<T>& incoming) {
  const std::vector<T> stored = loadList<T>(store, false);
  QSet<QString> names;
  for (const T& t : stored) names.insert(t.name);
  std::vector<T> all = stored;
  for (const T& t : incoming) {
    if (!names.contains(t.name)) all.push_back(t);
  }
  const int added = static_cast<int>(all.size() - stored.size());
  if (added > 0) saveList(store, all);
  return added;
}

}  // namespace

void TeamsTable::require(GameDiscipline discipline, const char* what) const {
  if (_store.layout.discipline != discipline) {
    throw std::logic_error(std::string(what) + " are not kept by the " +
                           _store.layout.documentDiscipline.toStdString() + " store");
  }
}

std::vector<Team> TeamsTable::loadClassic(bool strict) {
  require(GameDiscipline::classic, "Classic teams");
  return loadList<Team>(_store, strict);
}

std::vector<DmTeam> TeamsTable::loadDm(bool strict) {
  require(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  return loadList<DmTeam>(_store, strict);
}

DisciplineTeams TeamsTable::loadDiscipline(bool strict) {
  if (_store.layout.discipline == GameDiscipline::doubleMixed) {
    return DisciplineTeams(loadDm(strict));
  }
  return DisciplineTeams(loadClassic(strict));
}

void TeamsTable::save(const std::vector<Team>& teams) {
  require(GameDiscipline::classic, "Classic teams");
  saveList(_store, teams);
}

void TeamsTable::save(const std::vector<DmTeam>& teams) {
  require(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  saveList(_store, teams);
}

void TeamsTable::put(const Team& team) {
  require(GameDiscipline::classic, "Classic teams");
  putOne(_store, team);
}

void TeamsTable::put(const DmTeam& team) {
  require(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  putOne(_store, team);
}

std::optional<Team> TeamsTable::change(const QString& id, const std::function<void(Team&)>& change) {
  require(GameDiscipline::classic, "Classic teams");
  return changeOne(_store, id, change);
}

std::optional<DmTeam> TeamsTable::change(const QString& id, const std::function<void(DmTeam&)>& change) {
  require(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  return changeOne(_store, id, change);
}

void TeamsTable::write(const std::vector<Team>& teams) {
  require(GameDiscipline::classic, "Classic teams");
  writeList(_store, teams);
}

void TeamsTable::write(const std::vector<DmTeam>& teams) {
  require(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  writeList(_store, teams);
}

std::unique_ptr<AtomicFile::Prepared> TeamsTable::prepare(const std::vector<Team>& teams) const {
  require(GameDiscipline::classic, "Classic teams");
  return _store.files.prepare(_store.layout.teamsFile, encodeRecordList(teams));
}

std::unique_ptr<AtomicFile::Prepared> TeamsTable::prepare(const std::vector<DmTeam>& teams) const {
  require(GameDiscipline::doubleMixed, "Mixed-doubles pairs");
  return _store.files.prepare(_store.layout.teamsFile, encodeRecordList(teams));
}

void TeamsTable::remove(const QString& id) {
  if (_store.layout.discipline == GameDiscipline::doubleMixed) {
    removeOne<DmTeam>(_store, id);
  } else {
    removeOne<Team>(_store, id);
  }
}

int TeamsTable::mergeImported(const ExportSnapshot& document) {
  if (_store.layout.discipline == GameDiscipline::doubleMixed) {
    return mergeList(_store, document.dmTeams);
  }
  return mergeList(_store, document.teams);
}

void TeamsTable::clear() { _store.files.write(_store.layout.teamsFile, "[]"); }

}  // namespace brumora
