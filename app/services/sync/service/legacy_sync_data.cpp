#include "services/sync/service/legacy_sync_data.h"

#include "models/dm_team.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace brumora {

namespace {

constexpr const char* kClassicWord = "classic";
constexpr const char* kDoubleMixedWord = "double_mixed";

// The records of each game, in stored order (pointers into the loaded list).
template <typename T>
QHash<QString, std::vector<const T*>> byGame(const std::vector<T>& records) {
  QHash<QString, std::vector<const T*>> grouped;
  for (const T& record : records) grouped[record.gameId].push_back(&record);
  return grouped;
}

template <typename T>
json::Array jsonOf(const std::vector<const T*>& records) {
  json::Array array;
  array.reserve(records.size());
  for (const T* record : records) array.emplace_back(record->toJson());
  return array;
}

// One discipline's lists as the push reads them, every one strictly.
template <typename Store>
struct Side {
  explicit Side(Store& store)
      : games(store.loadGames(true)),
        shots(store.loadShots(true)),
        stones(store.loadStonePositions(true)),
        endScores(store.loadEndScores()),
        teams(store.loadTeams(true)),
        tournaments(store.loadTournaments(true)) {}

  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  std::vector<EndScore> endScores;
  decltype(std::declval<Store&>().loadTeams(true)) teams;
  std::vector<Tournament> tournaments;
};

// The body is written as it is built, one record at a time, so a season of data never exists
// as one JSON tree beside its text.
class BodyWriter {
 public:
  explicit BodyWriter(std::string& out) : _out(out) { _out += '{'; }

  void key(std::string_view name) {
    if (_keys++ > 0) _out += ',';
    _out += '"';
    _out += name;
    _out += "\":";
  }
  void openList() {
    _out += '[';
    _items = 0;
  }
  void item(const json::Value& value) {
    if (_items++ > 0) _out += ',';
    json::writeTo(_out, value);
  }
  void closeList() { _out += ']'; }
  void close() { _out += '}'; }

  template <typename T>
  void list(std::string_view name, const std::vector<T>& records) {
    key(name);
    openList();
    for (const T& record : records) item(record.toJson());
    closeList();
  }
  void strings(std::string_view name, const QStringList& texts) {
    key(name);
    openList();
    for (const QString& text : texts) item(json::str(text));
    closeList();
  }

 private:
  std::string& _out;
  int _keys = 0;
  std::size_t _items = 0;
};

template <typename Store>
void writePackages(BodyWriter& body, const Side<Store>& side, bool doubleMixed) {
  const auto shots = byGame(side.shots);
  const auto stones = byGame(side.stones);
  const auto endScores = byGame(side.endScores);
  for (const Game& game : side.games) {
    body.item(legacyGamePackage(game.toJson(), doubleMixed, jsonOf(shots.value(game.id)),
                                jsonOf(stones.value(game.id)), jsonOf(endScores.value(game.id))));
  }
}

void writeTournaments(BodyWriter& body, const std::vector<Tournament>& tournaments, bool doubleMixed) {
  for (const Tournament& tournament : tournaments) {
    json::Object o = tournament.toJson();
    o["discipline"] = doubleMixed ? kDoubleMixedWord : kClassicWord;
    body.item(o);
  }
}

// The array under `key` of the pulled data set; missing or null reads as empty.
const json::Array& listOf(const json::Object& answer, std::string_view key) {
  static const json::Array kEmpty;
  const json::Array* array = json::optArray(answer, key);
  return array != nullptr ? *array : kEmpty;
}

QSet<QString> setOf(const QStringList& texts) { return QSet<QString>(texts.begin(), texts.end()); }

bool isDoubleMixed(const json::Object& record) {
  return json::optString(record, "discipline") == QLatin1String(kDoubleMixedWord);
}

// Teams or pairs: those whose name is neither stored nor deleted, each name taken once.
template <typename Store>
std::int64_t mergeTeams(Store& store, const json::Array& received, const QSet<QString>& deletedNames) {
  using TeamType = typename decltype(store.loadTeams(true))::value_type;
  if (received.empty()) return 0;
  auto teams = store.loadTeams(true);
  QSet<QString> names;
  for (const TeamType& team : teams) names.insert(team.name);
  std::int64_t added = 0;
  for (const json::Value& value : received) {
    TeamType team = TeamType::fromJson(json::asObject(value, "team"));
    if (names.contains(team.name) || deletedNames.contains(team.name)) continue;
    names.insert(team.name);
    teams.push_back(std::move(team));
    ++added;
  }
  if (added > 0) store.saveTeams(teams);
  return added;
}

template <typename T>
void readOwnRecords(const json::Object& package, std::string_view key, const QString& gameId,
                    std::vector<T>& into) {
  if (const json::Array* array = json::optArray(package, key)) {
    for (const json::Value& value : *array) {
      T record = T::fromJson(json::asObject(value, key));
      // A package carries its own game's records only: anything else would change a stored game.
      if (record.gameId == gameId) into.push_back(std::move(record));
    }
  }
}

// The games one discipline takes from the pulled set, with their records.
struct Taken {
  std::vector<Game> games;
  QSet<QString> ids;
  std::size_t storedCount = 0;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  std::vector<EndScore> endScores;
};

template <typename T>
std::vector<T> appended(std::vector<T> stored, std::vector<T>& added) {
  stored.reserve(stored.size() + added.size());
  for (T& record : added) stored.push_back(std::move(record));
  return stored;
}

template <typename Store>
void saveTaken(Store& store, Taken& taken) {
  if (taken.games.size() == taken.storedCount) return;
  store.saveGames(std::move(taken.games));
  if (!taken.shots.empty()) store.saveShots(appended(store.loadShots(true), taken.shots));
  if (!taken.stones.empty()) {
    store.saveStonePositions(appended(store.loadStonePositions(true), taken.stones));
  }
  if (!taken.endScores.empty()) store.saveEndScores(appended(store.loadEndScores(), taken.endScores));
}

// Appends the tournament unless one with its id is stored, saving the list at once.
template <typename Store>
bool appendTournament(Store& store, Tournament tournament) {
  std::vector<Tournament> stored = store.loadTournaments(true);
  const bool known = std::any_of(stored.begin(), stored.end(),
                                 [&](const Tournament& t) { return t.id == tournament.id; });
  if (known) return false;
  stored.push_back(std::move(tournament));
  store.saveTournaments(stored);
  return true;
}

template <typename Store>
Taken storedGames(Store& store) {
  Taken taken;
  taken.games = store.loadGames(true);
  taken.storedCount = taken.games.size();
  for (const Game& game : taken.games) taken.ids.insert(game.id);
  return taken;
}

}  // namespace

json::Object legacyGamePackage(const json::Object& game, bool doubleMixed, json::Array shots,
                               json::Array stones, json::Array endScores) {
  json::Object package = game;
  package["discipline"] = doubleMixed ? kDoubleMixedWord : kClassicWord;
  package["shots"] = std::move(shots);
  package["stones"] = std::move(stones);
  package["endScores"] = std::move(endScores);
  return package;
}

LegacyPushSnapshot readLegacyPush(LocalStorage& classic, LocalStorageDm& dm) {
  const Side<LocalStorage> classicSide(classic);
  const Side<LocalStorageDm> dmSide(dm);
  const std::vector<TacticBoard> boards = classic.loadTacticBoards(true);
  LegacyPushSnapshot snapshot;
  snapshot.deletions = PendingDeletions{
      .gameIds = classic.getPendingDeletedGameIds(),
      .tournamentIds = classic.getPendingDeletedTournamentIds(),
      .teamNames = classic.getPendingDeletedTeamNames(),
      .tacticIds = classic.getPendingDeletedTacticIds(),
  };
  snapshot.games = static_cast<std::int64_t>(classicSide.games.size() + dmSide.games.size());
  snapshot.teams = static_cast<std::int64_t>(classicSide.teams.size() + dmSide.teams.size());
  snapshot.tournaments = static_cast<std::int64_t>(classicSide.tournaments.size() + dmSide.tournaments.size());
  snapshot.tactics = static_cast<std::int64_t>(boards.size());

  BodyWriter body(snapshot.body);
  body.key("games");
  body.openList();
  writePackages(body, classicSide, false);
  writePackages(body, dmSide, true);
  body.closeList();
  body.list("teams", classicSide.teams);
  body.list("dm_teams", dmSide.teams);
  body.key("tournaments");
  body.openList();
  writeTournaments(body, classicSide.tournaments, false);
  writeTournaments(body, dmSide.tournaments, true);
  body.closeList();
  body.list("tactics", boards);
  body.strings("deleted_game_ids", snapshot.deletions.gameIds);
  body.strings("deleted_tournament_ids", snapshot.deletions.tournamentIds);
  // Teams are deleted by name in this exchange, under the key of the ids.
  body.strings("deleted_team_ids", snapshot.deletions.teamNames);
  body.strings("deleted_tactic_ids", snapshot.deletions.tacticIds);
  body.close();
  return snapshot;
}

LegacyPullCounts mergeLegacyPull(const json::Object& answer, LocalStorage& classic, LocalStorageDm& dm) {
  // Read every list of the answer before the first write, so a wrong type fails cleanly.
  const json::Array& boards = listOf(answer, "tactics");
  const json::Array& teams = listOf(answer, "teams");
  const json::Array& pairs = listOf(answer, "dm_teams");
  const json::Array& tournaments = listOf(answer, "tournaments");
  const json::Array& packages = listOf(answer, "games");

  const QSet<QString> deletedGames = setOf(classic.getTombstoneDeletedGameIds());
  const QSet<QString> deletedTournaments = setOf(classic.getTombstoneDeletedTournamentIds());
  const QSet<QString> deletedTeams = setOf(classic.getTombstoneDeletedTeamNames());
  const QSet<QString> deletedBoards = setOf(classic.getTombstoneDeletedTacticIds());
  LegacyPullCounts counts;

  if (!boards.empty()) {
    std::vector<TacticBoard> stored = classic.loadTacticBoards(true);
    QSet<QString> ids;
    for (const TacticBoard& board : stored) ids.insert(board.id);
    const std::size_t before = stored.size();
    for (const json::Value& value : boards) {
      TacticBoard board = TacticBoard::fromJson(json::asObject(value, "tactics"));
      if (ids.contains(board.id) || deletedBoards.contains(board.id)) continue;
      ids.insert(board.id);
      stored.push_back(std::move(board));
    }
    counts.tactics = static_cast<std::int64_t>(stored.size() - before);
    if (counts.tactics > 0) classic.saveTacticBoards(std::move(stored));
  }

  counts.teams = mergeTeams(classic, teams, deletedTeams);
  counts.teams += mergeTeams(dm, pairs, deletedTeams);

  for (const json::Value& value : tournaments) {
    const json::Object& record = json::asObject(value, "tournaments");
    Tournament tournament = Tournament::fromJson(record);
    if (deletedTournaments.contains(tournament.id)) continue;
    const bool added = isDoubleMixed(record) ? appendTournament(dm, std::move(tournament))
                                             : appendTournament(classic, std::move(tournament));
    if (!added) continue;
    ++counts.tournaments;
  }

  if (!packages.empty()) {
    Taken classicTaken = storedGames(classic);
    Taken dmTaken = storedGames(dm);
    for (const json::Value& value : packages) {
      const json::Object& package = json::asObject(value, "games");
      const QString id = json::requireString(package, "id");
      if (deletedGames.contains(id)) continue;
      Taken& side = isDoubleMixed(package) ? dmTaken : classicTaken;
      if (side.ids.contains(id)) continue;
      Game game = Game::fromJson(package);
      readOwnRecords(package, "shots", id, side.shots);
      readOwnRecords(package, "stones", id, side.stones);
      readOwnRecords(package, "endScores", id, side.endScores);
      side.ids.insert(id);
      side.games.push_back(std::move(game));
      ++counts.games;
    }
    saveTaken(classic, classicTaken);
    saveTaken(dm, dmTaken);
  }
  return counts;
}

}  // namespace brumora
