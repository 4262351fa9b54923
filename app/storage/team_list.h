#pragma once

// The team list of a store, for either team record (`Team`, `DmTeam`). Included by the stores'
// own sources only.

#include "json/json.h"
#include "models/dm_team.h"
#include "models/legacy_team_id.h"
#include "models/team.h"
#include "storage/local_storage.h"
#include "storage/store_layout.h"
#include "storage/value_list_reader.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <vector>

namespace brumora::team_list {

inline const std::optional<QString>& storedId(const Team& t) { return t.id; }
inline const std::optional<QString>& storedId(const DmTeam& t) { return t.storedId; }
inline void setStoredId(Team& t, const QString& id) { t.id = id; }
inline void setStoredId(DmTeam& t, const QString& id) { t.storedId = id; }

// The stored id, else the legacy id of the store's discipline word and the name.
template <class T>
[[nodiscard]] QString effectiveId(const T& team, const StoreLayout& layout) {
  return storedId(team).value_or(legacyTeamId(layout.teamDisciplineWord, team.name));
}

template <class T>
[[nodiscard]] std::vector<TeamPair> pairsOf(const std::vector<T>& teams, const StoreLayout& layout) {
  std::vector<TeamPair> pairs;
  pairs.reserve(teams.size());
  for (const T& t : teams) pairs.push_back({effectiveId(t, layout), t.name});
  return pairs;
}

// The list read a team at a time, without a value tree of the whole list, when every stored team
// has its id already (as load gives them): nothing when ids are to be repaired (load does it).
template <class T>
std::optional<std::vector<T>> loadWhereIdsHold(LocalStorage& core, bool strict) {
  const QString& name = core.layout().teamsFile;
  const std::string source = name.toStdString();
  // Each team's id as load gives it, known as the team is read: a stored id that is not that id
  // (or one repeated) is to be repaired. The ids given are known by their hashes, in one block,
  // so that nothing among the teams read is held beside them when the list is given up (two ids
  // of one hash are taken for a repeated one: load then reads the list).
  std::vector<std::size_t> given;
  bool repair = false;
  std::size_t seen = 0;  // more than the records when the read began again
  ValueListStream<T> stream([&](const json::Object& map, T& team) {
    ++seen;
    const QString chosen = effectiveId(team, core.layout());
    given.push_back(qHash(chosen));
    if (teamIdFromJson(map.if_contains("id")) != chosen) repair = true;
    setStoredId(team, chosen);
  });
  bool readWhole = false;
  const ListRead read = core.listFiles().read(
      name, strict, nullptr, nullptr, {},
      [&](std::string_view text) {
        // Given up: a text that is no list raises its error here; one that changed meanwhile
        // into a list is read by load.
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
  core.listFiles().noteReadable(name, read.stamp);
  return teams;
}

// Reads the list and gives every team an id: its effective one, or a new random one where an
// earlier team already has it. Changed ids are written back into the stored objects, so keys the
// record does not know survive.
template <class T>
std::vector<T> load(LocalStorage& core, bool strict) {
  if (std::optional<std::vector<T>> teams = loadWhereIdsHold<T>(core, strict)) return std::move(*teams);
  const QString& name = core.layout().teamsFile;
  ListRead read = core.listFiles().read(name, strict);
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
    QString chosen = effectiveId(team, core.layout());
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
    core.listFiles().write(name, json::write(items));
  } else {
    core.listFiles().noteReadable(name, read.stamp);
  }
  return teams;
}

// Writes `teams` as the list; records nothing.
template <class T>
void write(LocalStorage& core, const std::vector<T>& teams) {
  core.listFiles().write(core.layout().teamsFile, encodeRecordList(teams));
}

// Records the team deletions `teams` makes against `stored`, then writes it.
template <class T>
void saveOver(LocalStorage& core, const std::vector<T>& teams, const std::vector<T>& stored) {
  core.deletions().markTeamListChanges(pairsOf(teams, core.layout()),
                                       pairsOf(stored, core.layout()));
  write(core, teams);
}

// Records the team deletions the new list makes (against the stored one), then writes it.
template <class T>
void save(LocalStorage& core, const std::vector<T>& teams) {
  saveOver(core, teams, load<T>(core, false));
}

// Puts `team` in place of the stored team with its id, or after the last one. Every other
// stored team stays as stored, whether or not the caller knew of it.
template <class T>
void put(LocalStorage& core, const T& team) {
  const std::vector<T> stored = load<T>(core, false);
  const QString id = effectiveId(team, core.layout());
  std::vector<T> teams = stored;
  const auto same = [&](const T& t) { return effectiveId(t, core.layout()) == id; };
  if (auto it = std::find_if(teams.begin(), teams.end(), same); it != teams.end()) {
    *it = team;
  } else {
    teams.push_back(team);
  }
  saveOver(core, teams, stored);
}

// Removes the stored team with the id `id`, recording its deletion; the others stay as stored.
template <class T>
void remove(LocalStorage& core, const QString& id) {
  const std::vector<T> stored = load<T>(core, false);
  std::vector<T> teams;
  teams.reserve(stored.size());
  for (const T& t : stored) {
    if (effectiveId(t, core.layout()) != id) teams.push_back(t);
  }
  if (teams.size() != stored.size()) saveOver(core, teams, stored);
}

// Appends the incoming teams whose name is not stored yet (saving them un-records their
// deletion); returns how many.
template <class T>
int merge(LocalStorage& core, const QList<T>& incoming) {
  const std::vector<T> stored = load<T>(core, false);
  QSet<QString> names;
  for (const T& t : stored) names.insert(t.name);
  std::vector<T> all = stored;
  for (const T& t : incoming) {
    if (!names.contains(t.name)) all.push_back(t);
  }
  const int added = static_cast<int>(all.size() - stored.size());
  if (added > 0) save(core, all);
  return added;
}

}  // namespace brumora::team_list
