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

template <typename T>
json::Array jsonList(const std::vector<T>& records) {
  json::Array array;
  array.reserve(records.size());
  for (const T& record : records) array.emplace_back(record.toJson());
  return array;
}

json::Array jsonStrings(const QStringList& texts) {
  json::Array array;
  array.reserve(static_cast<std::size_t>(texts.size()));
  for (const QString& text : texts) array.emplace_back(json::str(text));
  return array;
}

// Records of each game, in stored order.
template <typename T>
QHash<QString, json::Array> byGame(const std::vector<T>& records) {
  QHash<QString, json::Array> grouped;
  for (const T& record : records) grouped[record.gameId].emplace_back(record.toJson());
  return grouped;
}

// One discipline's games, tournaments and teams as the push carries them.
struct Side {
  std::vector<Game> games;
  QHash<QString, json::Array> shots;
  QHash<QString, json::Array> stones;
  QHash<QString, json::Array> endScores;
  std::vector<Tournament> tournaments;
};

template <typename Store>
Side readSide(Store& store, json::Array& teams, std::int64_t& teamCount) {
  Side side;
  side.games = store.loadGames(true);
  side.shots = byGame(store.loadShots(true));
  side.stones = byGame(store.loadStonePositions(true));
  side.endScores = byGame(store.loadEndScores());
  const auto storedTeams = store.loadTeams(true);
  teamCount += static_cast<std::int64_t>(storedTeams.size());
  teams = jsonList(storedTeams);
  side.tournaments = store.loadTournaments(true);
  return side;
}

void addPackages(json::Array& packages, Side& side, bool doubleMixed) {
  for (const Game& game : side.games) {
    packages.emplace_back(legacyGamePackage(game.toJson(), doubleMixed, side.shots.take(game.id),
                                            side.stones.take(game.id), side.endScores.take(game.id)));
  }
}

void addTournaments(json::Array& list, const std::vector<Tournament>& tournaments, bool doubleMixed) {
  for (const Tournament& tournament : tournaments) {
    json::Object o = tournament.toJson();
    o["discipline"] = doubleMixed ? kDoubleMixedWord : kClassicWord;
    list.emplace_back(std::move(o));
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
  LegacyPushSnapshot snapshot;
  json::Array classicTeams;
  json::Array dmTeams;
  Side classicSide = readSide(classic, classicTeams, snapshot.teams);
  Side dmSide = readSide(dm, dmTeams, snapshot.teams);
  const std::vector<TacticBoard> boards = classic.loadTacticBoards(true);
  snapshot.deletions = PendingDeletions{
      .gameIds = classic.getPendingDeletedGameIds(),
      .tournamentIds = classic.getPendingDeletedTournamentIds(),
      .teamNames = classic.getPendingDeletedTeamNames(),
      .tacticIds = classic.getPendingDeletedTacticIds(),
  };

  json::Array games;
  games.reserve(classicSide.games.size() + dmSide.games.size());
  addPackages(games, classicSide, false);
  addPackages(games, dmSide, true);
  json::Array tournaments;
  tournaments.reserve(classicSide.tournaments.size() + dmSide.tournaments.size());
  addTournaments(tournaments, classicSide.tournaments, false);
  addTournaments(tournaments, dmSide.tournaments, true);

  snapshot.games = static_cast<std::int64_t>(games.size());
  snapshot.tournaments = static_cast<std::int64_t>(tournaments.size());
  snapshot.tactics = static_cast<std::int64_t>(boards.size());

  json::Object& body = snapshot.body;
  body.reserve(9);
  body["games"] = std::move(games);
  body["teams"] = std::move(classicTeams);
  body["dm_teams"] = std::move(dmTeams);
  body["tournaments"] = std::move(tournaments);
  body["tactics"] = jsonList(boards);
  body["deleted_game_ids"] = jsonStrings(snapshot.deletions.gameIds);
  body["deleted_tournament_ids"] = jsonStrings(snapshot.deletions.tournamentIds);
  // Teams are deleted by name in this exchange, under the key of the ids.
  body["deleted_team_ids"] = jsonStrings(snapshot.deletions.teamNames);
  body["deleted_tactic_ids"] = jsonStrings(snapshot.deletions.tacticIds);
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
