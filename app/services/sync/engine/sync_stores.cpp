/*
 * Ties the synchronisation's tables to the device stores by filling structs of std::function with
 * closures over each discipline's LocalStorage. SyncStores::of builds the game and team tables of
 * both disciplines, then adds the tactics boards and deletion records taken from the classic
 * store. The closures hold references and own nothing, so the stores must outlive the tables and
 * their copies. Team matching by id or legacy id is worked out here on plain lists, between a load
 * and a save. A pass runs its writes through SyncStores::writeAsSync, which marks them in both
 * stores and batches the preference writes.
 */
#include "services/sync/engine/sync_stores.h"

#include "discipline/device_store.h"
#include "discipline/discipline.h"
#include "models/legacy_team_id.h"
#include "services/sync/protocol/sync_keys.h"
#include "storage/local_storage.h"
#include "storage/mapped_preference_store.h"
#include "storage/store_layout.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <type_traits>

namespace brumora {

namespace {

// Fills the operations that are bound alike for both disciplines. The discipline word, bank
// layout, change notices and lineup operations, apart from writeLineupTexts, are still unset on
// return; GameTables::of adds them.
template <class Store>
GameTables commonTables(Store& store) {
  GameTables t;
  t.loadGames = [&store](bool strict) { return store.games().copy(strict); };
  t.saveGames = [&store](std::vector<Game> games) { store.games().save(std::move(games)); };
  t.loadShots = [&store](bool strict) { return store.deliveries().loadShots(strict); };
  t.saveShots = [&store](std::vector<ShotRecord> shots) { store.deliveries().saveShots(std::move(shots)); };
  t.loadStonePositions = [&store](bool strict) { return store.deliveries().loadStonePositions(strict); };
  t.saveStonePositions = [&store](std::vector<StonePosition> positions) {
    store.deliveries().saveStonePositions(std::move(positions));
  };
  // Bound without a store: the encoders work from their argument alone, which lets them run away
  // from the store's thread.
  t.encodeShots = &DeliveriesTable::encodeShots;
  t.saveEncodedShots = [&store](std::vector<ShotRecord> shots, EncodedList text) {
    store.deliveries().saveShots(std::move(shots), std::move(text));
  };
  t.encodeStonePositions = &DeliveriesTable::encodeStonePositions;
  t.saveEncodedStonePositions = [&store](std::vector<StonePosition> positions, EncodedList text) {
    store.deliveries().saveStonePositions(std::move(positions), std::move(text));
  };
  // The version handed out here is what the matching save below takes back. If the list changed in
  // between, that save answers false and the caller has to load and merge again.
  t.loadShotsVersioned = [&store](bool strict, std::uint64_t& version) {
    return store.deliveries().loadShotsVersioned(strict, version);
  };
  t.saveEncodedShotsIfUnchanged = [&store](std::uint64_t version, std::vector<ShotRecord> shots,
                                           EncodedList text) {
    return store.deliveries().saveShotsIfUnchanged(version, std::move(shots), std::move(text));
  };
  t.loadStonePositionsVersioned = [&store](bool strict, std::uint64_t& version) {
    return store.deliveries().loadStonePositionsVersioned(strict, version);
  };
  t.saveEncodedStonePositionsIfUnchanged = [&store](std::uint64_t version,
                                                    std::vector<StonePosition> positions,
                                                    EncodedList text) {
    return store.deliveries().saveStonePositionsIfUnchanged(version, std::move(positions), std::move(text));
  };
  t.shotsVersion = [&store](bool strict) { return store.deliveries().shotsVersion(strict); };
  t.stonePositionsVersion = [&store](bool strict) { return store.deliveries().stonePositionsVersion(strict); };
  t.loadShotsOfGames = [&store](const QSet<QString>& ids, bool strict) {
    return store.deliveries().loadShotsOfGames(ids, strict);
  };
  t.loadStonePositionsOfGames = [&store](const QSet<QString>& ids, bool strict) {
    return store.deliveries().loadStonePositionsOfGames(ids, strict);
  };
  t.loadEndScores = [&store] { return store.endScores().load(); };
  t.saveEndScores = [&store](const std::vector<EndScore>& scores) { store.endScores().save(scores); };
  t.loadGamesVersioned = [&store](bool strict, std::uint64_t& version) {
    return store.games().loadVersioned(strict, version);
  };
  t.gamesVersion = [&store](bool strict) { return store.games().version(strict); };
  t.encodeGames = &GamesTable::encode;
  t.saveEncodedGames = [&store](std::vector<Game> games, EncodedList text) {
    store.games().save(std::move(games), std::move(text));
  };
  t.prepareGames = [&store](const EncodedList& text) { return store.games().prepare(text); };
  t.endScoresUtf8 = [&store] { return store.endScores().utf8(); };
  t.encodeEndScores = &EndScoresTable::encode;
  // Guarded by the stored bytes themselves instead of a version number. Both string views are
  // borrowed, so the caller keeps their bytes alive until the call returns.
  t.saveEndScoresOver = [&store](std::string_view stored, std::vector<EndScore> scores,
                                 QString text, std::string_view utf8) {
    return store.endScores().saveOver(stored, std::move(scores), std::move(text), utf8);
  };
  t.prepareEndScoresText = [&store](const QString& text) {
    store.preferences().prepareString(text);
  };
  t.writeLineupTexts = [&store](const GameTables::LineupTextWrites& lineups) { store.lineups().writeTexts(lineups); };
  t.loadTournaments = [&store](bool strict) { return store.tournaments().load(strict); };
  t.saveTournaments = [&store](const std::vector<Tournament>& tournaments) {
    store.tournaments().save(tournaments);
  };
  return t;
}

// A stored lineups text read as `read` reads lineups: nothing when it does not parse, or is not
// lineups of that discipline.
decltype(GameTables::lineupsFromText) lineupsFromTextVia(decltype(GameTables::readLineups) read) {
  // The closure owns its copy of the reader and refers to no GameTables, so it stays usable after
  // the table it was made for is moved or gone.
  return [read = std::move(read)](const QString& text) -> std::optional<json::Object> {
    json::Value value;
    try {
      value = json::parse(text, "lineup");
    } catch (const std::exception&) {
      return std::nullopt;
    }
    // Parsing alone is not enough: the text "[]" is valid JSON, but the reader turns it down
    // because it is not an object, and the answer is none.
    return read(value);
  };
}

// What the synchronisation's records call a discipline, and its stones' bank.
struct SyncWords {
  const char* discipline;
  BankLayout bank;
};

SyncWords syncWordsOf(GameDiscipline kind) {
  switch (kind) {
    case GameDiscipline::classic:
      return {.discipline = kDisciplineClassic, .bank = BankLayout::classic};
    case GameDiscipline::doubleMixed:
      return {.discipline = kDisciplineDoubleMixed, .bank = BankLayout::doubleMixed};
  }
  // Reached only by a value without a case. With no default label, compilers that warn about
  // incomplete switches can point out an enumerator added later.
  throw std::logic_error("Unknown discipline");
}

// The choice must be made at compile time: the two loads return lists of different record types,
// so an ordinary if would not compile for either T. Any T other than DmTeam takes the classic
// branch.
template <class T>
std::vector<T> storedTeams(LocalStorage& store, bool strict) {
  if constexpr (std::is_same_v<T, DmTeam>) {
    return store.teams().loadDm(strict);
  } else {
    return store.teams().loadClassic(strict);
  }
}

// These overloads hide that the two records keep their id in differently named fields, so
// TeamTable needs a single implementation.
const std::optional<QString>& storedIdOf(const Team& team) { return team.id; }
const std::optional<QString>& storedIdOf(const DmTeam& team) { return team.storedId; }
void setStoredId(Team& team, const QString& id) { team.id = id; }
void setStoredId(DmTeam& team, const QString& id) { team.storedId = id; }

}  // namespace

// The order of assignments matters: readLineups must be set before lineupsFromText, and that
// before loadLineups, because each closure copies the function it builds on. Replacing one of them
// in a finished table therefore does not alter the others.
GameTables GameTables::of(const Discipline& discipline) {
  LocalStorage& store = deviceStoreOf(discipline);
  const SyncWords words = syncWordsOf(discipline.kind());
  GameTables t = commonTables(store);
  t.discipline = QString::fromLatin1(words.discipline);
  t.layout = words.bank;
  // Lineups pass through the discipline's own record reader.
  const auto reread = discipline.layout().rereadLineup;
  // A reader failure becomes none here, whereas the save, write and encode closures below let the
  // same reader's exception reach their caller.
  t.readLineups = [reread](const json::Value& value) -> std::optional<json::Object> {
    if (!value.is_object()) return std::nullopt;
    try {
      return reread(value.get_object());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  t.lineupsFromText = lineupsFromTextVia(t.readLineups);
  t.loadLineupText = [&store](const QString& gameId) { return store.lineups().loadText(gameId); };
  t.loadLineups = [&store, fromText = t.lineupsFromText](
                      const QString& gameId) -> std::optional<json::Object> {
    const std::optional<QString> text = store.lineups().loadText(gameId);
    if (!text) return std::nullopt;
    return fromText(*text);
  };
  t.saveLineups = [&store, reread](const QString& gameId, const json::Object& lineups) {
    store.lineups().writeObjects({{gameId, reread(lineups)}});
  };
  t.deleteLineups = [&store](const QString& gameId) { store.lineups().remove(gameId); };
  // All lineups are converted before the store is touched, so a reader that throws on the third
  // game leaves the first two unwritten as well. Given g1 with lineups and g2 with none, one
  // writeObjects call stores g1 and deletes g2.
  t.writeLineups = [&store, reread](const LineupWrites& given) {
    LineupsTable::Writes lineups;
    lineups.reserve(given.size());
    for (const auto& [gameId, value] : given) {
      if (value) {
        lineups.emplace_back(gameId, reread(*value));
      } else {
        lineups.emplace_back(gameId, std::nullopt);
      }
    }
    store.lineups().writeObjects(lineups);
  };
  t.encodeLineups = [reread](const json::Object& lineups) {
    return QString::fromStdString(json::write(reread(lineups)));
  };
  t.changes = &store.changes();
  return t;
}

// An id that is present but empty still counts as stored; the legacy id stands in only when the
// optional holds nothing.
template <class T>
QString TeamTable<T>::idOf(const T& team) const {
  return storedIdOf(team).value_or(legacyTeamId(disciplineWord, team.name));
}

// Compares resulting ids instead of testing for a missing one, so a team whose stored id happens
// to equal the legacy id of its name is legacy too.
template <class T>
bool TeamTable<T>::isLegacy(const T& team) const {
  return idOf(team) == legacyTeamId(disciplineWord, team.name);
}

// Works on a copy, so the caller's data stays as it was, and an "id" already in it gives way to
// the given one.
template <class T>
T TeamTable<T>::read(const QString& id, const json::Object& data) const {
  json::Object withId = data;
  withId["id"] = json::str(id);
  T team = T::fromJson(withId);
  // The reader drops an empty id; the key's id is what the team is stored under.
  setStoredId(team, id);
  return team;
}

// The id search covers the whole list before names are tried, so an exact id wins over an earlier
// legacy team. With a legacy "Alpha" at 0 and "Beta" with id t7 at 1, an incoming t7 named "Alpha"
// gets slot 1. An incoming t9 named "Alpha" gets slot 0, which replaces the legacy entry instead
// of adding a second "Alpha".
template <class T>
std::optional<std::size_t> TeamTable<T>::slotOf(const std::vector<T>& teams, const T& team) const {
  const QString id = idOf(team);
  auto at = std::find_if(teams.begin(), teams.end(), [&](const T& t) { return idOf(t) == id; });
  if (at == teams.end()) {
    at = std::find_if(teams.begin(), teams.end(),
                      [&](const T& t) { return t.name == team.name && isLegacy(t); });
  }
  if (at == teams.end()) return std::nullopt;
  return static_cast<std::size_t>(at - teams.begin());
}

template <class T>
void TeamTable<T>::put(std::vector<T>& teams, const T& team) const {
  if (const std::optional<std::size_t> slot = slotOf(teams, team)) {
    teams[*slot] = team;
  } else {
    teams.push_back(team);
  }
}

// The record is read first, so data the reader rejects throws before the list is loaded or saved.
template <class T>
void TeamTable<T>::apply(const QString& id, const json::Object& data) const {
  const T team = read(id, data);
  std::vector<T> teams = load(true);
  put(teams, team);
  save(teams);
}

// Matches through idOf, so a legacy id also removes teams stored without one, and duplicates of an
// id go together. When nothing matches, the list is not rewritten.
template <class T>
bool TeamTable<T>::remove(const QString& id) const {
  std::vector<T> teams = load(true);
  const auto removed = std::erase_if(teams, [&](const T& t) { return idOf(t) == id; });
  if (removed == 0) return false;
  save(teams);
  return true;
}

// The discipline word is kept as a view, so the text behind it must live as long as the table.
template <class T>
TeamTable<T> TeamTable<T>::of(const Discipline& discipline) {
  LocalStorage& store = deviceStoreOf(discipline);
  return {
      .disciplineWord = discipline.layout().teamDisciplineWord,
      .load = [&store](bool strict) { return storedTeams<T>(store, strict); },
      .save = [&store](const std::vector<T>& teams) { store.teams().save(teams); },
      .write = [&store](const std::vector<T>& teams) { store.teams().write(teams); },
      .prepare = [&store](const std::vector<T>& teams) { return store.teams().prepare(teams); },
  };
}

// The member definitions live in this source file, and the header declares these two
// instantiations extern. Another record type would need its own line in both places, plus the id
// helpers above.
template struct TeamTable<Team>;
template struct TeamTable<DmTeam>;

SyncStores SyncStores::of(const std::vector<Discipline>& disciplines) {
  const Discipline& classicDiscipline = disciplineOf(disciplines, GameDiscipline::classic);
  const Discipline& dmDiscipline = disciplineOf(disciplines, GameDiscipline::doubleMixed);
  SyncStores s;
  s.classic = GameTables::of(classicDiscipline);
  s.doubleMixed = GameTables::of(dmDiscipline);
  s.classicTeams = TeamTable<Team>::of(classicDiscipline);
  s.dmTeams = TeamTable<DmTeam>::of(dmDiscipline);
  // The tactics boards and the deletion records of both disciplines are the classic store's.
  LocalStorage& classic = deviceStoreOf(classicDiscipline);
  s.loadTacticBoards = [&classic](bool strict) { return classic.tacticBoards().load(strict); };
  s.saveTacticBoards = [&classic](std::vector<TacticBoard> boards) {
    classic.tacticBoards().save(std::move(boards));
  };
  s.loadTacticBoardsVersioned = [&classic](bool strict, std::uint64_t& version) {
    return classic.tacticBoards().loadVersioned(strict, version);
  };
  s.encodeTacticBoards = &TacticBoardsTable::encode;
  s.saveEncodedTacticBoardsIfUnchanged = [&classic](std::uint64_t version,
                                                    std::vector<TacticBoard> boards,
                                                    EncodedList text) {
    return classic.tacticBoards().saveIfUnchanged(version, std::move(boards), std::move(text));
  };
  s.records = &classic;
  for (const Discipline& discipline : disciplines) {
    // The cast gives null for a preference store of another kind; it is left out, and its writes
    // are not batched. A store shared by both disciplines is listed once, so writeAsSync does not
    // nest a batch inside itself.
    auto* prefs = dynamic_cast<MappedPreferenceStore*>(&deviceStoreOf(discipline).preferences());
    if (prefs != nullptr && std::find(s.preferences.begin(), s.preferences.end(), prefs) ==
                                s.preferences.end()) {
      s.preferences.push_back(prefs);
    }
  }
  return s;
}

void GameTables::writeAsSync(const std::function<void()>& work) const {
  // Declared before the work runs so that its destructor ends the marking on return and on an
  // exception alike. Without change notices it stays empty and the work simply runs.
  std::optional<StoreChanges::SyncWrites> marked;
  if (changes != nullptr) marked.emplace(*changes);
  work();
}

// Builds the call from the inside out. For preference stores A and B, B's batch encloses A's,
// which encloses the work; the marks of both disciplines go around the whole. The batches thus
// store their changes while the marks still hold. With no preference stores, the work runs
// directly under the marks.
void SyncStores::writeAsSync(const std::function<void()>& work) const {
  std::function<void()> together = work;
  for (MappedPreferenceStore* store : preferences) {
    // The previous wrapper is moved into the new closure before the assignment replaces it.
    // Capturing it by reference would make the function call itself without end.
    together = [store, inner = std::move(together)] { store->writeTogether(inner); };
  }
  doubleMixed.writeAsSync([&] { classic.writeAsSync(together); });
}


}  // namespace brumora
