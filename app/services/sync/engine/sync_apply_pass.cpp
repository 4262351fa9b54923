#include "services/sync/engine/sync_apply_pass.h"

#include "services/sync/protocol/sync_keys.h"
#include "storage/import_repeats.h"
#include "storage/legacy_coords_migration.h"
#include "storage/local_storage.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace brumora {

namespace {

json::Object withId(const json::Object& data, const QString& id) {
  json::Object copy = data;
  copy["id"] = json::str(id);
  return copy;
}

// The package's list under `key`: its object elements with "gameId" set, read by T; other
// elements are skipped, and a value that is no array gives nothing.
template <class T>
std::vector<T> records(const json::Object& package, std::string_view key, const QString& id) {
  std::vector<T> out;
  const json::Value* value = package.if_contains(key);
  if (value == nullptr || !value->is_array()) return out;
  out.reserve(value->get_array().size());
  const json::Value gameId = json::str(id);
  for (const json::Value& element : value->get_array()) {
    if (!element.is_object()) continue;
    json::Object copy = element.get_object();
    copy["gameId"] = gameId;
    T record = T::fromJson(copy);
    // The game's id and the team, equal in most records, are held once: a pass holds a
    // season's records, later copied into the merged lists.
    record.gameId = id;
    if constexpr (requires { record.team; }) {
      if (!out.empty() && record.team == out.back().team) record.team = out.back().team;
    }
    out.push_back(std::move(record));
  }
  return out;
}

void prepareGame(const GameTables& tables, const QString& id, const json::Object& package,
                 PreparedStep& step) {
  step.game = Game::fromJson(withId(package, id));
  step.shots = records<ShotRecord>(package, "shots", id);
  step.stones = records<StonePosition>(package, "stones", id);
  step.scores = records<EndScore>(package, "endScores", id);
  step.repeated.shots = keepFirstOfEachKey(step.shots);
  step.repeated.stones = keepFirstOfEachKey(step.stones);
  step.repeated.endScores = keepFirstOfEachKey(step.scores);
  std::optional<DateTime> createdAt;
  if (const json::Value* text = package.if_contains("createdAt"); text && text->is_string()) {
    createdAt = DateTime::tryParse(json::toQString(text->get_string()));
  }
  if (auto converted = LegacyCoordsMigration::convertGame(createdAt, id, tables.layout,
                                                          step.shots, step.stones)) {
    step.shots = std::move(converted->shots);
    step.stones = std::move(converted->stones);
  }
  if (const json::Value* lineups = package.if_contains("lineups")) {
    step.lineups = tables.readLineups(*lineups);
    if (step.lineups && tables.encodeLineups) {
      try {
        step.lineupsText = tables.encodeLineups(*step.lineups);
      } catch (const std::exception&) {
        // Made again where the lineups are written, which reports what fails there.
      }
    }
  }
}

template <class T>
void upsertById(std::vector<T>& list, const T& record) {
  const auto at =
      std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == record.id; });
  if (at == list.end()) {
    list.push_back(record);
  } else {
    *at = record;
  }
}

template <class T>
bool eraseById(std::vector<T>& list, const QString& id) {
  return std::erase_if(list, [&](const T& r) { return r.id == id; }) > 0;
}

// A list loaded on first use and saved at the end when a step changed it; its records are found
// by id through an index kept beside it (a pass of a thousand steps over a season's list).
template <class T>
struct Working {
  std::optional<std::vector<T>> list;
  QHash<QString, std::size_t> at;  // the first record of each id

  template <class Load>
  std::vector<T>& get(Load load) {
    if (!list) {
      list = load();
      reindex();
    }
    return *list;
  }
  // As upsertById.
  template <class Load>
  void upsert(Load load, const T& record) {
    std::vector<T>& records = get(load);
    if (const auto hit = at.constFind(record.id); hit != at.cend()) {
      records[*hit] = record;
      return;
    }
    at.insert(record.id, records.size());
    records.push_back(record);
  }
  // As eraseById.
  template <class Load>
  void erase(Load load, const QString& id) {
    std::vector<T>& records = get(load);
    if (!at.contains(id)) return;
    eraseById(records, id);
    reindex();
  }

 private:
  void reindex() {
    at.clear();
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (!at.contains((*list)[i].id)) at.insert((*list)[i].id, i);
    }
  }
};

// One discipline's game records: the records of every touched game leave their place; the games
// written last are appended in the order of their last write.
struct GameRecords {
  QSet<QString> touched;
  // Every write in turn; a game's place is its last write (`last`), where it was not removed since.
  std::vector<QString> writes;
  QHash<QString, std::size_t> last;
  QHash<QString, const PreparedStep*> content;

  void write(const PreparedStep& step) {
    touched.insert(step.id);
    last.insert(step.id, writes.size());
    writes.push_back(step.id);
    content.insert(step.id, &step);
  }
  void remove(const QString& id) {
    touched.insert(id);
    last.remove(id);
    content.remove(id);
  }

  template <class T, class Pick>
  std::vector<T> merged(std::vector<T> stored, Pick pick) const {
    std::erase_if(stored, [&](const T& r) { return touched.contains(r.gameId); });
    // Only each game's last write counts.
    const auto isLast = [&](std::size_t i) {
      const auto at = last.constFind(writes[i]);
      return at != last.cend() && *at == i;
    };
    std::size_t added = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      if (isLast(i)) added += pick(*content.value(writes[i])).size();
    }
    stored.reserve(stored.size() + added);
    for (std::size_t i = 0; i < writes.size(); ++i) {
      if (!isLast(i)) continue;
      const std::vector<T>& mine = pick(*content.value(writes[i]));
      stored.insert(stored.end(), mine.begin(), mine.end());
    }
    return stored;
  }
};

// The game records of one discipline's steps, as the pass records them.
GameRecords gameRecordsOf(const std::vector<const PreparedStep*>& steps, bool doubleMixed) {
  GameRecords records;
  for (const PreparedStep* s : steps) {
    if (s->kind != SyncKind::game) continue;
    if (s->deletion) {
      records.remove(s->id);
    } else if (s->doubleMixed == doubleMixed) {
      records.write(*s);
    }
  }
  return records;
}

struct DisciplineWork {
  const GameTables* tables;
  MergedRecordLists* ahead = nullptr;
  // Made ahead and still current, else none.
  MergedGameLists* gamesAhead = nullptr;
  Working<Game> games;
  Working<Tournament> tournaments;
  GameRecords records;
  // Lineups by game: a value to store (the step's own, which outlives the write), or none to
  // delete; in first-touch order. With the text of each value, while every value has one.
  std::vector<QString> lineupOrder;
  QHash<QString, const json::Object*> lineups;
  QHash<QString, QString> lineupTexts;
  bool lineupsAsTexts = true;

  [[nodiscard]] auto loadGames() const {
    return [this] { return tables->loadGames(true); };
  }
  [[nodiscard]] auto loadTournaments() const {
    return [this] { return tables->loadTournaments(true); };
  }
  void setLineups(const QString& id, const json::Object* value,
                  const std::optional<QString>& text = std::nullopt) {
    if (!lineups.contains(id)) lineupOrder.push_back(id);
    if (value != nullptr && !text) lineupsAsTexts = false;
    if (text) {
      lineupTexts.insert(id, *text);
    } else {
      lineupTexts.remove(id);
    }
    lineups.insert(id, value);
  }
  // Whether the games are written from the list made ahead; decided before the steps run.
  [[nodiscard]] bool gamesMadeAhead() const {
    return gamesAhead != nullptr && gamesAhead->games.has_value();
  }

  void save() {
    if (gamesMadeAhead()) {
      MergedList<Game>& list = *gamesAhead->games;
      tables->saveEncodedGames(std::move(list.records), std::move(*list.text));
    } else if (games.list) {
      tables->saveGames(*games.list);
    }
    if (!records.touched.isEmpty()) {
      if (ahead != nullptr && ahead->shotsSaved) {
        // Saved ahead, with every step's records.
      } else if (ahead != nullptr && ahead->shots) {
        MergedList<ShotRecord>& list = *ahead->shots;
        EncodedList text = list.text ? std::move(*list.text) : tables->encodeShots(list.records);
        tables->saveEncodedShots(std::move(list.records), std::move(text));
      } else {
        tables->saveShots(records.merged(
            tables->loadShots(true), [](const PreparedStep& s) -> const auto& { return s.shots; }));
      }
      if (ahead != nullptr && ahead->stonesSaved) {
      } else if (ahead != nullptr && ahead->stones) {
        MergedList<StonePosition>& list = *ahead->stones;
        EncodedList text =
            list.text ? std::move(*list.text) : tables->encodeStonePositions(list.records);
        tables->saveEncodedStonePositions(std::move(list.records), std::move(text));
      } else {
        tables->saveStonePositions(records.merged(
            tables->loadStonePositions(true),
            [](const PreparedStep& s) -> const auto& { return s.stones; }));
      }
      // Made ahead from the stored text, taken only while that is still the stored one.
      const bool takenAhead =
          gamesAhead != nullptr && gamesAhead->endScoresFrom &&
          tables->saveEndScoresOver(*gamesAhead->endScoresFrom, std::move(gamesAhead->endScores),
                                    std::move(gamesAhead->endScoresText),
                                    gamesAhead->endScoresUtf8);
      if (!takenAhead) {
        tables->saveEndScores(records.merged(
            tables->loadEndScores(), [](const PreparedStep& s) -> const auto& { return s.scores; }));
      }
    }
    if (lineupsAsTexts && tables->writeLineupTexts) {
      GameTables::LineupTextWrites writes;
      writes.reserve(lineupOrder.size());
      for (const QString& id : lineupOrder) {
        if (lineups.value(id) != nullptr) {
          writes.emplace_back(id, lineupTexts.value(id));
        } else {
          writes.emplace_back(id, std::nullopt);
        }
      }
      if (!writes.empty()) tables->writeLineupTexts(writes);
    } else if (tables->writeLineups) {
      GameTables::LineupWrites writes;
      writes.reserve(lineupOrder.size());
      for (const QString& id : lineupOrder) {
        const json::Object* value = lineups.value(id);
        writes.emplace_back(id, value != nullptr ? std::optional<json::Object>(*value)
                                                 : std::nullopt);
      }
      if (!writes.empty()) tables->writeLineups(writes);
    } else {
      for (const QString& id : lineupOrder) {
        const json::Object* value = lineups.value(id);
        if (value != nullptr) {
          tables->saveLineups(id, *value);
        } else {
          tables->deleteLineups(id);
        }
      }
    }
    if (tournaments.list) tables->saveTournaments(*tournaments.list);
  }
};

using RecordKind = DeletionRecords::Of;
using RecordEdit = DeletionRecords::Edit;

// Team names and ids the deletion records may hold although a team list holds them too.
struct TeamRecordsDirt {
  bool all = true;  // before the list's first save: any of them
  QSet<QString> names;
  QSet<QString> ids;
};

// One discipline's team steps on its list read once, with the deletion record edits that saving
// the list after each step would make (DeletionRecords::markTeamListChanges): the teams a step
// drops are marked, then every team of the list is un-marked. Un-marks of teams the records
// cannot hold (un-marked by an earlier save and marked by nothing since) are left out: they
// change nothing.
template <class T>
class TeamRun {
 public:
  TeamRun(const TeamTable<T>& table, std::vector<RecordEdit>& edits, TeamRecordsDirt& mine,
          TeamRecordsDirt& other)
      : _table(table), _edits(edits), _mine(mine), _other(other) {}

  void put(const T& team) {
    std::vector<T>& teams = list();
    std::vector<TeamPair> gone;
    if (const std::optional<std::size_t> slot = _table.slotOf(teams, team)) {
      gone.push_back(leave(teams[*slot]));
      teams[*slot] = team;
    } else {
      teams.push_back(team);
    }
    const TeamPair added = enter(team);
    saved(gone, &added);
  }

  void remove(const QString& id) {
    std::vector<T>& teams = list();
    std::vector<TeamPair> gone;
    for (const T& t : teams) {
      if (_table.idOf(t) == id) gone.push_back(leave(t));
    }
    if (gone.empty()) return;
    std::erase_if(teams, [&](const T& t) { return _table.idOf(t) == id; });
    saved(gone, nullptr);
  }

  // The list as the steps leave it; none when they left it unchanged.
  [[nodiscard]] std::optional<std::vector<T>> take() {
    if (!_changed) return std::nullopt;
    return std::move(_teams);
  }

 private:
  std::vector<T>& list() {
    if (!_teams) {
      _teams = _table.load(true);
      for (const T& t : *_teams) enter(t);
    }
    return *_teams;
  }

  TeamPair enter(const T& team) {
    const TeamPair pair{_table.idOf(team), team.name};
    ++_names[pair.name];
    ++_ids[pair.id];
    return pair;
  }
  TeamPair leave(const T& team) {
    const TeamPair pair{_table.idOf(team), team.name};
    --_names[pair.name];
    --_ids[pair.id];
    return pair;
  }

  void mark(RecordKind of, const QString& entry) {
    _edits.push_back({of, entry, true});
    for (TeamRecordsDirt* d : {&_mine, &_other}) {
      (of == RecordKind::teamName ? d->names : d->ids).insert(entry);
    }
  }
  void unmark(const TeamPair& pair) {
    _edits.push_back({RecordKind::teamName, pair.name, false});
    _edits.push_back({RecordKind::teamId, pair.id, false});
  }

  // The edits of the save after a step that dropped `gone` (in list order) and put `added`.
  void saved(const std::vector<TeamPair>& gone, const TeamPair* added) {
    _changed = true;
    for (const TeamPair& old : gone) {
      if (_names.value(old.name) == 0) mark(RecordKind::teamName, old.name);
      if (_ids.value(old.id) == 0) mark(RecordKind::teamId, old.id);
    }
    for (const T& t : *_teams) {
      const QString id = _table.idOf(t);
      if (_mine.all || _mine.names.contains(t.name) || _mine.ids.contains(id) ||
          (added != nullptr && (added->name == t.name || added->id == id))) {
        unmark({id, t.name});
      }
    }
    _mine = TeamRecordsDirt{.all = false, .names = {}, .ids = {}};
  }

  const TeamTable<T>& _table;
  std::vector<RecordEdit>& _edits;
  TeamRecordsDirt& _mine;
  TeamRecordsDirt& _other;
  std::optional<std::vector<T>> _teams;
  QHash<QString, int> _names;
  QHash<QString, int> _ids;
  bool _changed = false;
};

// The team steps in their order, one step at a time: each step reads and saves its list.
void writeTeamsOneByOne(const SyncStores& stores, const std::vector<const PreparedStep*>& steps) {
  for (const PreparedStep* s : steps) {
    if (s->doubleMixed) {
      if (s->deletion) {
        stores.dmTeams.remove(s->id);
      } else {
        std::vector<DmTeam> teams = stores.dmTeams.load(true);
        stores.dmTeams.put(teams, s->dmTeam);
        stores.dmTeams.save(teams);
      }
    } else if (s->deletion) {
      stores.classicTeams.remove(s->id);
    } else {
      std::vector<Team> teams = stores.classicTeams.load(true);
      stores.classicTeams.put(teams, s->classicTeam);
      stores.classicTeams.save(teams);
    }
  }
}

// The team lists as the team steps leave them (none of a list they leave unchanged), and the
// deletion record edits saving them one step at a time would make.
struct TeamPlan {
  std::vector<RecordEdit> edits;
  std::optional<std::vector<Team>> classic;
  std::optional<std::vector<DmTeam>> dm;
};

TeamPlan planTeams(const TeamTable<Team>& classicTable, const TeamTable<DmTeam>& dmTable,
                   const std::vector<const PreparedStep*>& steps) {
  TeamPlan plan;
  TeamRecordsDirt classicDirt;
  TeamRecordsDirt dmDirt;
  TeamRun<Team> classic(classicTable, plan.edits, classicDirt, dmDirt);
  TeamRun<DmTeam> dm(dmTable, plan.edits, dmDirt, classicDirt);
  for (const PreparedStep* s : steps) {
    if (s->kind != SyncKind::team) continue;
    if (s->doubleMixed) {
      s->deletion ? dm.remove(s->id) : dm.put(s->dmTeam);
    } else {
      s->deletion ? classic.remove(s->id) : classic.put(s->classicTeam);
    }
  }
  plan.classic = classic.take();
  plan.dm = dm.take();
  return plan;
}

// The same end in one write per list and one edit of the deletion records.
void writeTeams(const SyncStores& stores, const std::vector<const PreparedStep*>& steps) {
  if (stores.records == nullptr || !stores.classicTeams.write || !stores.dmTeams.write) {
    writeTeamsOneByOne(stores, steps);
    return;
  }
  const TeamPlan plan = planTeams(stores.classicTeams, stores.dmTeams, steps);
  // Recorded before the lists drop anything, as each save records first.
  if (!plan.edits.empty()) stores.records->deletions().apply(plan.edits);
  if (plan.classic) stores.classicTeams.write(*plan.classic);
  if (plan.dm) stores.dmTeams.write(*plan.dm);
}

// Written to the run's log: the later records of a key that the games written named again.
void logRepeats(const std::vector<const PreparedStep*>& steps) {
  ImportCounts repeated;
  int games = 0;
  for (const PreparedStep* s : steps) {
    if (s->kind != SyncKind::game || s->deletion || s->repeated.none()) continue;
    ++games;
    repeated.shots += s->repeated.shots;
    repeated.stones += s->repeated.stones;
    repeated.endScores += s->repeated.endScores;
  }
  if (games == 0) return;
  qInfo().noquote() << QStringLiteral(
                           "[SyncApply] records a received game named again, the first of each "
                           "kept (%1 games): shots %2, stone positions %3, end scores %4")
                           .arg(games)
                           .arg(repeated.shots)
                           .arg(repeated.stones)
                           .arg(repeated.endScores);
}

}  // namespace

PreparedStep prepareStep(const SyncStores& stores, const SyncApplyOp& op) {
  PreparedStep step;
  step.kind = SyncKeys::kindOf(op.key);
  step.id = SyncKeys::idOf(op.key);
  if (!op.entity) {
    step.deletion = true;
    step.doubleMixed = step.kind == SyncKind::team && SyncKeys::isDmTeamKey(op.key);
    return step;
  }
  const LocalEntity& entity = *op.entity;
  if (entity.kind != step.kind) {
    throw json::FormatError("Kind does not match the key", op.key.toStdString());
  }
  const json::Object& data = entity.data();
  switch (step.kind) {
    case SyncKind::game:
      step.doubleMixed = entity.discipline == QLatin1String(kDisciplineDoubleMixed);
      prepareGame(step.doubleMixed ? stores.doubleMixed : stores.classic, step.id, data, step);
      break;
    case SyncKind::team:
      step.doubleMixed = SyncKeys::isDmTeamKey(op.key);
      if (step.doubleMixed) {
        step.dmTeam = stores.dmTeams.read(step.id, data);
      } else {
        step.classicTeam = stores.classicTeams.read(step.id, data);
      }
      break;
    case SyncKind::tournament:
      step.doubleMixed = entity.discipline == QLatin1String(kDisciplineDoubleMixed);
      step.tournament = Tournament::fromJson(withId(data, step.id));
      break;
    case SyncKind::tactic:
      step.board = TacticBoard::fromJson(withId(data, step.id));
      break;
  }
  return step;
}

MergedRecordLists mergeRecordLists(const GameTables& tables, bool doubleMixed,
                                   const std::vector<const PreparedStep*>& steps) {
  MergedRecordLists out;
  if (!tables.encodeShots || !tables.saveEncodedShots || !tables.encodeStonePositions ||
      !tables.saveEncodedStonePositions) {
    return out;
  }
  const GameRecords records = gameRecordsOf(steps, doubleMixed);
  if (records.touched.isEmpty()) return out;
  const bool versioned = tables.loadShotsVersioned && tables.saveEncodedShotsIfUnchanged &&
                         tables.loadStonePositionsVersioned &&
                         tables.saveEncodedStonePositionsIfUnchanged;
  // The stored list, with its version where it can be saved ahead.
  const auto stored = [versioned](auto& list, const auto& load, const auto& loadVersioned) {
    if (!versioned) return load(true);
    std::uint64_t version = 0;
    auto records = loadVersioned(true, version);
    list.version = version;
    return records;
  };
  MergedList<ShotRecord> shots;
  shots.records =
      records.merged(stored(shots, tables.loadShots, tables.loadShotsVersioned),
                     [](const PreparedStep& s) -> const auto& { return s.shots; });
  if (!shots.version) shots.text = tables.encodeShots(shots.records);
  out.shots = std::move(shots);
  MergedList<StonePosition> stones;
  stones.records = records.merged(
      stored(stones, tables.loadStonePositions, tables.loadStonePositionsVersioned),
      [](const PreparedStep& s) -> const auto& { return s.stones; });
  if (!stones.version) stones.text = tables.encodeStonePositions(stones.records);
  out.stones = std::move(stones);
  return out;
}

MergedGameLists mergeGameLists(
    const GameTables& tables, bool doubleMixed, const std::vector<const PreparedStep*>& steps,
    const std::optional<std::pair<std::string, std::vector<EndScore>>>& storedEndScores) {
  MergedGameLists out;
  const GameRecords records = gameRecordsOf(steps, doubleMixed);
  if (records.touched.isEmpty()) return out;
  // A step touches the games of this discipline exactly when it touches its records.
  if (tables.loadGamesVersioned && tables.encodeGames) {
    std::uint64_t version = 0;
    Working<Game> games;
    const auto load = [&] { return tables.loadGamesVersioned(true, version); };
    for (const PreparedStep* s : steps) {
      if (s->kind != SyncKind::game) continue;
      if (s->deletion) {
        games.erase(load, s->id);
      } else if (s->doubleMixed == doubleMixed) {
        games.upsert(load, s->game);
      }
    }
    MergedList<Game> list;
    list.records = std::move(*games.list);
    list.version = version;
    list.text = tables.encodeGames(list.records);
    out.games = std::move(list);
  }
  if (storedEndScores && tables.encodeEndScores) {
    out.endScores = records.merged(storedEndScores->second,
                                   [](const PreparedStep& s) -> const auto& { return s.scores; });
    out.endScoresUtf8 = tables.encodeEndScores(out.endScores);
    out.endScoresText = QString::fromStdString(out.endScoresUtf8);
    out.endScoresFrom = storedEndScores->first;
  }
  return out;
}

namespace {

// Saves `list` through `save` when it carries its version; false when it does not or was not
// saved, also when the save failed (the list is then merged and saved again by the write, which
// reports a failure that lasts). A list without a text made ahead has it made as it is written:
// a season's text beside its records and the pass's would be the pass's peak of memory.
template <class T, class Save>
bool savedAhead(std::optional<MergedList<T>>& list, const Save& save) {
  if (!list || !list->version || !save) return false;
  MergedList<T> taken = std::move(*list);
  list.reset();
  try {
    EncodedList text = taken.text ? std::move(*taken.text) : EncodedList{};
    return save(*taken.version, std::move(taken.records), std::move(text));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::vector<StoreList> saveMergedAhead(const GameTables& tables, bool doubleMixed,
                                       MergedRecordLists& lists,
                                       const std::vector<const PreparedStep*>& steps,
                                       const std::function<void(StoreList)>& saved) {
  std::vector<StoreList> out;
  const auto done = [&](StoreList list) {
    out.push_back(list);
    if (saved) saved(list);
  };
  // The stone positions merged with the steps are made again once the shots are saved (the
  // records merged ahead went to no save yet, so they may go).
  const bool stonesAgain = lists.stones && lists.stones->version && !lists.stones->text &&
                           tables.loadStonePositionsVersioned;
  if (stonesAgain) lists.stones.reset();
  lists.shotsSaved = savedAhead(lists.shots, tables.saveEncodedShotsIfUnchanged);
  if (lists.shotsSaved) done(StoreList::shots);
  if (stonesAgain) {
    try {
      MergedList<StonePosition> stones;
      std::uint64_t version = 0;
      stones.records = gameRecordsOf(steps, doubleMixed)
                           .merged(tables.loadStonePositionsVersioned(true, version),
                                   [](const PreparedStep& s) -> const auto& { return s.stones; });
      stones.version = version;
      lists.stones = std::move(stones);
    } catch (const std::exception&) {
      lists.stones.reset();
    }
  }
  lists.stonesSaved = savedAhead(lists.stones, tables.saveEncodedStonePositionsIfUnchanged);
  if (lists.stonesSaved) done(StoreList::stonePositions);
  return out;
}

std::optional<MergedList<TacticBoard>> mergeBoards(const SyncStores& stores,
                                                   const std::vector<const PreparedStep*>& steps) {
  if (!stores.loadTacticBoardsVersioned || !stores.encodeTacticBoards ||
      !stores.saveEncodedTacticBoardsIfUnchanged) {
    return std::nullopt;
  }
  std::vector<const PreparedStep*> boards;
  for (const PreparedStep* s : steps) {
    if (s->kind != SyncKind::tactic) continue;
    if (s->deletion) return std::nullopt;
    boards.push_back(s);
  }
  if (boards.empty()) return std::nullopt;
  MergedList<TacticBoard> out;
  std::uint64_t version = 0;
  out.records = stores.loadTacticBoardsVersioned(true, version);
  out.version = version;
  for (const PreparedStep* s : boards) upsertById(out.records, s->board);
  out.text = stores.encodeTacticBoards(out.records);
  return out;
}

StoredTeams readTeamsOfSteps(const SyncStores& stores,
                             const std::vector<const PreparedStep*>& steps) {
  StoredTeams out;
  for (const PreparedStep* s : steps) {
    if (s->kind != SyncKind::team) continue;
    if (s->doubleMixed && !out.dm) out.dm = stores.dmTeams.load(true);
    if (!s->doubleMixed && !out.classic) out.classic = stores.classicTeams.load(true);
  }
  return out;
}

std::vector<std::unique_ptr<AtomicFile::Prepared>> prepareTeamFiles(
    const SyncStores& stores, const StoredTeams& stored,
    const std::vector<const PreparedStep*>& steps) {
  std::vector<std::unique_ptr<AtomicFile::Prepared>> out;
  if (stores.records == nullptr || !stores.classicTeams.write || !stores.dmTeams.write) return out;
  // Planned over the lists as they were read; the write plans again over the stored ones and
  // takes a file only where it writes exactly its text.
  TeamTable<Team> classic = stores.classicTeams;
  TeamTable<DmTeam> dm = stores.dmTeams;
  classic.load = [&stored](bool) {
    if (!stored.classic) throw std::logic_error("Classic teams were not read");
    return *stored.classic;
  };
  dm.load = [&stored](bool) {
    if (!stored.dm) throw std::logic_error("Mixed-doubles pairs were not read");
    return *stored.dm;
  };
  const TeamPlan plan = planTeams(classic, dm, steps);
  if (plan.classic && stores.classicTeams.prepare) {
    out.push_back(stores.classicTeams.prepare(*plan.classic));
  }
  if (plan.dm && stores.dmTeams.prepare) out.push_back(stores.dmTeams.prepare(*plan.dm));
  return out;
}

bool saveBoardsAhead(const SyncStores& stores, MergedWrite& lists) {
  lists.boardsSaved = savedAhead(lists.boards, stores.saveEncodedTacticBoardsIfUnchanged);
  return lists.boardsSaved;
}

void writeSteps(const SyncStores& stores, const std::vector<const PreparedStep*>& steps,
                MergedWrite* ahead) {
  // Saved ahead with every board step of the pass, none of them a deletion.
  const bool boardsSaved = ahead != nullptr && ahead->boardsSaved;
  // Games made ahead are taken while the stored list is still the one they were made from.
  const auto gamesAheadOf = [ahead](const GameTables& tables, bool doubleMixed) -> MergedGameLists* {
    if (ahead == nullptr) return nullptr;
    MergedGameLists& lists = doubleMixed ? ahead->doubleMixedGames : ahead->classicGames;
    if (lists.games && (!lists.games->version || !lists.games->text || !tables.gamesVersion ||
                        !tables.saveEncodedGames ||
                        tables.gamesVersion(true) != *lists.games->version)) {
      lists.games.reset();
    }
    if (lists.endScoresFrom && !tables.saveEndScoresOver) lists.endScoresFrom.reset();
    return &lists;
  };
  DisciplineWork classic{.tables = &stores.classic,
                         .ahead = ahead != nullptr ? &ahead->classic : nullptr,
                         .gamesAhead = gamesAheadOf(stores.classic, false)};
  DisciplineWork dm{.tables = &stores.doubleMixed,
                    .ahead = ahead != nullptr ? &ahead->doubleMixed : nullptr,
                    .gamesAhead = gamesAheadOf(stores.doubleMixed, true)};
  Working<TacticBoard> boards;
  const auto loadBoards = [&] { return stores.loadTacticBoards(true); };
  std::vector<RecordEdit> edits;
  std::vector<const PreparedStep*> teamSteps;

  for (const PreparedStep* s : steps) {
    switch (s->kind) {
      case SyncKind::game:
        if (s->deletion) {
          edits.push_back({RecordKind::game, s->id, true});
          for (DisciplineWork* d : {&classic, &dm}) {
            if (!d->gamesMadeAhead()) d->games.erase(d->loadGames(), s->id);
            d->records.remove(s->id);
            d->setLineups(s->id, nullptr);
          }
        } else {
          DisciplineWork& d = s->doubleMixed ? dm : classic;
          if (!d.gamesMadeAhead()) d.games.upsert(d.loadGames(), s->game);
          d.records.write(*s);
          if (s->lineups) d.setLineups(s->id, &*s->lineups, s->lineupsText);
          edits.push_back({RecordKind::game, s->id, false});
        }
        break;
      case SyncKind::tournament:
        if (s->deletion) {
          edits.push_back({RecordKind::tournament, s->id, true});
          classic.tournaments.erase(classic.loadTournaments(), s->id);
          dm.tournaments.erase(dm.loadTournaments(), s->id);
        } else {
          DisciplineWork& d = s->doubleMixed ? dm : classic;
          d.tournaments.upsert(d.loadTournaments(), s->tournament);
          edits.push_back({RecordKind::tournament, s->id, false});
        }
        break;
      case SyncKind::tactic:
        if (s->deletion) {
          edits.push_back({RecordKind::tactic, s->id, true});
          boards.erase(loadBoards, s->id);
        } else {
          if (!boardsSaved) boards.upsert(loadBoards, s->board);
          edits.push_back({RecordKind::tactic, s->id, false});
        }
        break;
      case SyncKind::team:
        teamSteps.push_back(s);
        break;
    }
  }

  // Each record ends as its last edit left it; replaying the edits of one outcome in their order
  // keeps the marked entries in the order one-by-one application gives them.
  QHash<QPair<int, QString>, bool> last;
  for (const RecordEdit& e : edits) last.insert({static_cast<int>(e.of), e.id}, e.mark);
  const auto replay = [&](bool mark) {
    std::vector<RecordEdit> outcome;
    for (const RecordEdit& e : edits) {
      if (last.value({static_cast<int>(e.of), e.id}) == mark) outcome.push_back(e);
    }
    if (!outcome.empty()) stores.records->deletions().apply(outcome);
  };
  // Deletions are recorded before anything is removed, as the stores' own deletions do.
  if (stores.records != nullptr) replay(true);
  classic.save();
  dm.save();
  if (boards.list) stores.saveTacticBoards(*boards.list);
  if (!teamSteps.empty()) writeTeams(stores, teamSteps);
  if (stores.records != nullptr) replay(false);
  logRepeats(steps);
}

}  // namespace brumora
