#include "services/sync/engine/sync_stores.h"

#include "models/dm_active_lineup.h"
#include "models/legacy_team_id.h"
#include "services/sync/protocol/sync_keys.h"
#include "storage/lineup_codec.h"
#include "storage/local_storage.h"
#include "storage/mapped_preference_store.h"

#include <algorithm>
#include <exception>

namespace brumora {

namespace {

template <class Store>
GameTables commonTables(Store& store) {
  GameTables t;
  t.loadGames = [&store](bool strict) { return store.loadGames(strict); };
  t.saveGames = [&store](std::vector<Game> games) { store.saveGames(std::move(games)); };
  t.loadShots = [&store](bool strict) { return store.loadShots(strict); };
  t.saveShots = [&store](std::vector<ShotRecord> shots) { store.saveShots(std::move(shots)); };
  t.loadStonePositions = [&store](bool strict) { return store.loadStonePositions(strict); };
  t.saveStonePositions = [&store](std::vector<StonePosition> positions) {
    store.saveStonePositions(std::move(positions));
  };
  t.encodeShots = &Store::encodeShots;
  t.saveEncodedShots = [&store](std::vector<ShotRecord> shots, EncodedList text) {
    store.saveShots(std::move(shots), std::move(text));
  };
  t.encodeStonePositions = &Store::encodeStonePositions;
  t.saveEncodedStonePositions = [&store](std::vector<StonePosition> positions, EncodedList text) {
    store.saveStonePositions(std::move(positions), std::move(text));
  };
  t.loadShotsVersioned = [&store](bool strict, std::uint64_t& version) {
    return store.loadShotsVersioned(strict, version);
  };
  t.saveEncodedShotsIfUnchanged = [&store](std::uint64_t version, std::vector<ShotRecord> shots,
                                           EncodedList text) {
    return store.saveShotsIfUnchanged(version, std::move(shots), std::move(text));
  };
  t.loadStonePositionsVersioned = [&store](bool strict, std::uint64_t& version) {
    return store.loadStonePositionsVersioned(strict, version);
  };
  t.saveEncodedStonePositionsIfUnchanged = [&store](std::uint64_t version,
                                                    std::vector<StonePosition> positions,
                                                    EncodedList text) {
    return store.saveStonePositionsIfUnchanged(version, std::move(positions), std::move(text));
  };
  t.shotsVersion = [&store](bool strict) { return store.shotsVersion(strict); };
  t.stonePositionsVersion = [&store](bool strict) { return store.stonePositionsVersion(strict); };
  t.loadShotsOfGames = [&store](const QSet<QString>& ids, bool strict) {
    return store.loadShotsOfGames(ids, strict);
  };
  t.loadStonePositionsOfGames = [&store](const QSet<QString>& ids, bool strict) {
    return store.loadStonePositionsOfGames(ids, strict);
  };
  t.loadEndScores = [&store] { return store.loadEndScores(); };
  t.saveEndScores = [&store](const std::vector<EndScore>& scores) { store.saveEndScores(scores); };
  t.loadGamesVersioned = [&store](bool strict, std::uint64_t& version) {
    return store.loadGamesVersioned(strict, version);
  };
  t.gamesVersion = [&store](bool strict) { return store.gamesVersion(strict); };
  t.encodeGames = &Store::encodeGames;
  t.saveEncodedGames = [&store](std::vector<Game> games, EncodedList text) {
    store.saveGames(std::move(games), std::move(text));
  };
  t.prepareGames = [&store](const EncodedList& text) { return store.prepareGames(text); };
  t.endScoresUtf8 = [&store] { return store.endScoresUtf8(); };
  t.encodeEndScores = &Store::encodeEndScores;
  t.saveEndScoresOver = [&store](std::string_view stored, std::vector<EndScore> scores,
                                 QString text, std::string_view utf8) {
    return store.saveEndScoresOver(stored, std::move(scores), std::move(text), utf8);
  };
  t.prepareEndScoresText = [&store](const QString& text) {
    store.preferences().prepareString(text);
  };
  t.writeLineupTexts = [&store](const GameTables::LineupTextWrites& lineups) { store.writeLineupTexts(lineups); };
  t.loadTournaments = [&store](bool strict) { return store.loadTournaments(strict); };
  t.saveTournaments = [&store](const std::vector<Tournament>& tournaments) {
    store.saveTournaments(tournaments);
  };
  return t;
}

// A stored lineups text read as `read` reads lineups: nothing when it does not parse, or is not
// lineups of that discipline.
decltype(GameTables::lineupsFromText) lineupsFromTextVia(decltype(GameTables::readLineups) read) {
  return [read = std::move(read)](const QString& text) -> std::optional<json::Object> {
    json::Value value;
    try {
      value = json::parse(text, "lineup");
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return read(value);
  };
}

const std::optional<QString>& storedIdOf(const Team& team) { return team.id; }
const std::optional<QString>& storedIdOf(const DmTeam& team) { return team.storedId; }
void setStoredId(Team& team, const QString& id) { team.id = id; }
void setStoredId(DmTeam& team, const QString& id) { team.storedId = id; }

}  // namespace

GameTables GameTables::classic(LocalStorage& store) {
  GameTables t = commonTables(store);
  t.discipline = QString::fromLatin1(kDisciplineClassic);
  t.layout = BankLayout::classic;
  t.loadLineups = [&store](const QString& gameId) -> std::optional<json::Object> {
    const std::optional<ClassicLineups> lineups = store.loadActiveLineups(gameId);
    if (!lineups) return std::nullopt;
    return classicLineupsToJson(*lineups);
  };
  t.loadLineupText = [&store](const QString& gameId) { return store.loadLineupText(gameId); };
  t.readLineups = [](const json::Value& value) -> std::optional<json::Object> {
    if (!value.is_object()) return std::nullopt;
    try {
      return classicLineupsToJson(classicLineupsFromJson(value.get_object()));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  t.lineupsFromText = lineupsFromTextVia(t.readLineups);
  t.saveLineups = [&store](const QString& gameId, const json::Object& lineups) {
    store.saveActiveLineups(gameId, classicLineupsFromJson(lineups));
  };
  t.deleteLineups = [&store](const QString& gameId) { store.deleteActiveLineups(gameId); };
  t.writeLineups = [&store](const LineupWrites& given) {
    LocalStorage::LineupWrites lineups;
    lineups.reserve(given.size());
    for (const auto& [gameId, value] : given) {
      if (value) {
        lineups.emplace_back(gameId, classicLineupsToJson(classicLineupsFromJson(*value)));
      } else {
        lineups.emplace_back(gameId, std::nullopt);
      }
    }
    store.writeLineupObjects(lineups);
  };
  t.encodeLineups = [](const json::Object& lineups) {
    return QString::fromStdString(json::write(classicLineupsToJson(classicLineupsFromJson(lineups))));
  };
  t.changes = &store.changes();
  return t;
}

GameTables GameTables::doubleMixed(LocalStorage& store) {
  GameTables t = commonTables(store);
  t.discipline = QString::fromLatin1(kDisciplineDoubleMixed);
  t.layout = BankLayout::doubleMixed;
  t.loadLineups = [&store](const QString& gameId) -> std::optional<json::Object> {
    const std::optional<DmActiveLineup> lineup = store.loadDmActiveLineup(gameId);
    if (!lineup) return std::nullopt;
    return lineup->toJson();
  };
  t.loadLineupText = [&store](const QString& gameId) { return store.loadLineupText(gameId); };
  t.readLineups = [](const json::Value& value) -> std::optional<json::Object> {
    if (!value.is_object()) return std::nullopt;
    try {
      return DmActiveLineup::fromJson(value.get_object()).toJson();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  t.lineupsFromText = lineupsFromTextVia(t.readLineups);
  t.saveLineups = [&store](const QString& gameId, const json::Object& lineup) {
    store.saveDmActiveLineup(gameId, DmActiveLineup::fromJson(lineup));
  };
  t.deleteLineups = [&store](const QString& gameId) { store.deleteActiveLineups(gameId); };
  t.writeLineups = [&store](const LineupWrites& given) {
    LocalStorage::LineupWrites lineups;
    lineups.reserve(given.size());
    for (const auto& [gameId, value] : given) {
      if (value) {
        lineups.emplace_back(gameId, DmActiveLineup::fromJson(*value).toJson());
      } else {
        lineups.emplace_back(gameId, std::nullopt);
      }
    }
    store.writeLineupObjects(lineups);
  };
  t.encodeLineups = [](const json::Object& lineup) {
    return QString::fromStdString(json::write(DmActiveLineup::fromJson(lineup).toJson()));
  };
  t.changes = &store.changes();
  return t;
}

template <class T>
QString TeamTable<T>::idOf(const T& team) const {
  return storedIdOf(team).value_or(legacyTeamId(disciplineWord, team.name));
}

template <class T>
bool TeamTable<T>::isLegacy(const T& team) const {
  return idOf(team) == legacyTeamId(disciplineWord, team.name);
}

template <class T>
T TeamTable<T>::read(const QString& id, const json::Object& data) const {
  json::Object withId = data;
  withId["id"] = json::str(id);
  T team = T::fromJson(withId);
  // The reader drops an empty id; the key's id is what the team is stored under.
  setStoredId(team, id);
  return team;
}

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

template <class T>
void TeamTable<T>::apply(const QString& id, const json::Object& data) const {
  const T team = read(id, data);
  std::vector<T> teams = load(true);
  put(teams, team);
  save(teams);
}

template <class T>
bool TeamTable<T>::remove(const QString& id) const {
  std::vector<T> teams = load(true);
  const auto removed = std::erase_if(teams, [&](const T& t) { return idOf(t) == id; });
  if (removed == 0) return false;
  save(teams);
  return true;
}

template struct TeamTable<Team>;
template struct TeamTable<DmTeam>;

SyncStores SyncStores::of(LocalStorage& classic, LocalStorage& doubleMixed) {
  SyncStores s;
  s.classic = GameTables::classic(classic);
  s.doubleMixed = GameTables::doubleMixed(doubleMixed);
  s.classicTeams = {
      .disciplineWord = kClassicDisciplineWord,
      .load = [&classic](bool strict) { return classic.loadTeams(strict); },
      .save = [&classic](const std::vector<Team>& teams) { classic.saveTeams(teams); },
      .write = [&classic](const std::vector<Team>& teams) { classic.writeTeamList(teams); },
      .prepare = [&classic](const std::vector<Team>& teams) {
        return classic.prepareTeamList(teams);
      },
  };
  s.dmTeams = {
      .disciplineWord = kDmDisciplineWord,
      .load = [&doubleMixed](bool strict) { return doubleMixed.loadDmTeams(strict); },
      .save = [&doubleMixed](const std::vector<DmTeam>& teams) { doubleMixed.saveTeams(teams); },
      .write = [&doubleMixed](const std::vector<DmTeam>& teams) {
        doubleMixed.writeTeamList(teams);
      },
      .prepare = [&doubleMixed](const std::vector<DmTeam>& teams) {
        return doubleMixed.prepareTeamList(teams);
      },
  };
  s.loadTacticBoards = [&classic](bool strict) { return classic.loadTacticBoards(strict); };
  s.saveTacticBoards = [&classic](std::vector<TacticBoard> boards) {
    classic.saveTacticBoards(std::move(boards));
  };
  s.loadTacticBoardsVersioned = [&classic](bool strict, std::uint64_t& version) {
    return classic.loadTacticBoardsVersioned(strict, version);
  };
  s.encodeTacticBoards = &LocalStorage::encodeTacticBoards;
  s.saveEncodedTacticBoardsIfUnchanged = [&classic](std::uint64_t version,
                                                    std::vector<TacticBoard> boards,
                                                    EncodedList text) {
    return classic.saveTacticBoardsIfUnchanged(version, std::move(boards), std::move(text));
  };
  s.records = &classic;
  for (LocalStorage* store : {&classic, &doubleMixed}) {
    auto* prefs = dynamic_cast<MappedPreferenceStore*>(&store->preferences());
    if (prefs != nullptr && std::find(s.preferences.begin(), s.preferences.end(), prefs) ==
                                s.preferences.end()) {
      s.preferences.push_back(prefs);
    }
  }
  return s;
}

void GameTables::writeAsSync(const std::function<void()>& work) const {
  std::optional<StoreChanges::SyncWrites> marked;
  if (changes != nullptr) marked.emplace(*changes);
  work();
}

void SyncStores::writeAsSync(const std::function<void()>& work) const {
  std::function<void()> together = work;
  for (MappedPreferenceStore* store : preferences) {
    together = [store, inner = std::move(together)] { store->writeTogether(inner); };
  }
  doubleMixed.writeAsSync([&] { classic.writeAsSync(together); });
}


}  // namespace brumora
