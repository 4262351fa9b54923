/*
 * Builds the text of a push from two stores, one per discipline, and adds a pulled set back into
 * them. For a push, each store is loaded into a `Side`, records are grouped by game, and a
 * `BodyWriter` appends everything to one string. For a pull, the steps run from boards to teams,
 * tournaments and finally games, and each step filters against what is stored, what was deleted
 * and what the set has already named. Boards and the deletion lists of both disciplines live in
 * the classic store alone. Read errors travel inside the pulled set and are rethrown only when the
 * merge reaches them.
 */
#include "services/sync/service/legacy_sync_data.h"

#include "models/dm_team.h"
#include "models/export_snapshot.h"
#include "storage/import_result.h"
#include "storage/local_storage.h"

#include <QDebug>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace brumora {

namespace {

constexpr const char* kClassicWord = "classic";
constexpr const char* kDoubleMixedWord = "double_mixed";

// The records of each game, in stored order (pointers into the loaded list).
template <typename T>
QHash<QString, std::vector<const T*>> byGame(const std::vector<T>& records) {
  // The pointers stay valid only while `records` is alive and not resized. Records whose game is
  // not in the store's game list are grouped too, but no package ever looks them up.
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

// The stored teams of the store whose records are `TeamT` (classic teams or pairs).
template <typename TeamT>
std::vector<TeamT> storedTeams(LocalStorage& store, bool strict) {
  // The two loaders yield different record types, so the choice has to be made at compile time;
  // with a plain `if` both returns would have to convert to the same vector.
  if constexpr (std::is_same_v<TeamT, DmTeam>) {
    return store.teams().loadDm(strict);
  } else {
    return store.teams().loadClassic(strict);
  }
}

// One discipline's lists as the push reads them, every one strictly.
template <typename TeamT>
struct Side {
  explicit Side(LocalStorage& store)
      : games(store.games().copy(true)),
        shots(store.deliveries().loadShots(true)),
        stones(store.deliveries().loadStonePositions(true)),
        endScores(store.endScores().load()),
        teams(storedTeams<TeamT>(store, true)),
        tournaments(store.tournaments().load(true)) {}

  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  std::vector<EndScore> endScores;
  std::vector<TeamT> teams;
  std::vector<Tournament> tournaments;
};

// The body is written as it is built, one record at a time, so a season of data never exists
// as one JSON tree beside its text.
class BodyWriter {
 public:
  explicit BodyWriter(std::string& out) : _out(out) { _out += '{'; }

  // Writes the comma before each key but the first, so no trailing comma has to be removed. The
  // name goes in without escaping, so it must be a plain literal.
  void key(std::string_view name) {
    if (_keys++ > 0) _out += ',';
    _out += '"';
    _out += name;
    _out += "\":";
  }
  // There is one item counter and it restarts here, so lists written through this class cannot be
  // nested. It keeps running until the next list opens, which lets two calls fill one list: two
  // classic games and then one double mixed game still get a comma between the second and the
  // third.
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

// Needs an open list and leaves it open, so both disciplines can share it. A game without shots,
// stones or end scores gets empty arrays, because `value` returns an empty vector for an unknown
// id.
template <typename TeamT>
void writePackages(BodyWriter& body, const Side<TeamT>& side, bool doubleMixed) {
  const auto shots = byGame(side.shots);
  const auto stones = byGame(side.stones);
  const auto endScores = byGame(side.endScores);
  for (const Game& game : side.games) {
    body.item(legacyGamePackage(game.toJson(), doubleMixed, jsonOf(shots.value(game.id)),
                                jsonOf(stones.value(game.id)), jsonOf(endScores.value(game.id))));
  }
}

// Both disciplines share one list here as well, and the added word is what tells their tournaments
// apart.
void writeTournaments(BodyWriter& body, const std::vector<Tournament>& tournaments, bool doubleMixed) {
  for (const Tournament& tournament : tournaments) {
    json::Object o = tournament.toJson();
    o["discipline"] = doubleMixed ? kDoubleMixedWord : kClassicWord;
    body.item(o);
  }
}

QSet<QString> setOf(const QStringList& texts) { return QSet<QString>(texts.begin(), texts.end()); }

// Teams or pairs: those whose name is neither stored nor deleted, each name taken once (a
// later one of a name taken is counted into `repeated`).
template <typename TeamType>
std::int64_t mergeTeams(LocalStorage& store, LegacyPulledList<TeamType>& received, const QSet<QString>& deletedNames,
                        int& repeated) {
  if (received.isEmpty()) return 0;
  // The local list is loaded before the received error is rethrown, so a damaged local list is the
  // one reported when both are bad. Either way nothing has been saved yet.
  auto teams = storedTeams<TeamType>(store, true);
  if (received.error) std::rethrow_exception(received.error);
  QSet<QString> names;
  for (const TeamType& team : teams) names.insert(team.name);
  QSet<QString> taken;
  std::int64_t added = 0;
  for (TeamType& team : received.records) {
    // `taken` holds only names added from this set, while `names` also holds the stored ones. With
    // "A" stored and A, B, B received, one team is added and `repeated` grows by one: the second B
    // counts, A does not.
    if (taken.contains(team.name)) ++repeated;
    if (names.contains(team.name) || deletedNames.contains(team.name)) continue;
    names.insert(team.name);
    taken.insert(team.name);
    teams.push_back(std::move(team));
    ++added;
  }
  if (added > 0) store.teams().save(teams);
  return added;
}

// The games one discipline takes from the pulled set, with their records.
struct Taken {
  // `stored` is a picture of the store before the merge and is not updated afterwards; ids
  // accepted from the set go to `taken`. Keeping them apart lets the caller count a repeated game
  // but pass silently over one the device already had.
  explicit Taken(LocalStorage& store) {
    const auto games = store.games().share(true);
    for (const Game& game : *games) stored.insert(game.id);
  }
  QSet<QString> stored;
  QSet<QString> taken;
  ExportSnapshot records;
  ImportResult result;
};

// No reserve per game: the lists grow by the thousand packages, and an exact reserve each time
// would copy them whole for every one.
template <typename T>
void appendTo(QList<T>& list, std::vector<T>& records) {
  // Moves the records out, so the pulled game's own lists must not be read after this.
  for (T& record : records) list.append(std::move(record));
}

// Appends the tournament unless one with its id is stored, saving the list at once.
template <typename Store>
bool appendTournament(Store& store, Tournament tournament) {
  // The list is loaded afresh for each tournament, so it includes those saved by earlier calls.
  // Saving one by one is what keeps them when a later record fails.
  std::vector<Tournament> stored = store.tournaments().load(true);
  const bool known = std::any_of(stored.begin(), stored.end(),
                                 [&](const Tournament& t) { return t.id == tournament.id; });
  if (known) return false;
  stored.push_back(std::move(tournament));
  store.tournaments().save(stored);
  return true;
}

// Stays silent when nothing was left out. Records skipped because they are stored or deleted are
// not part of these numbers.
void logLeftOut(const LegacyPullCounts& counts) {
  const ImportCounts& r = counts.repeated;
  if (!r.none() || counts.repeatedTactics > 0) {
    qInfo().noquote() << QStringLiteral(
                             "[LegacySync] pulled records named again, the first of each kept: games %1, "
                             "shots %2, stone positions %3, end scores %4, teams %5, tournaments %6, "
                             "tactics boards %7")
                             .arg(r.games)
                             .arg(r.shots)
                             .arg(r.stones)
                             .arg(r.endScores)
                             .arg(r.teams)
                             .arg(r.tournaments)
                             .arg(counts.repeatedTactics);
  }
  if (counts.stonesOfHeldDeliveries > 0) {
    qInfo().noquote() << QStringLiteral(
                             "[LegacySync] pulled stone positions of deliveries the device holds, "
                             "left out: %1")
                             .arg(counts.stonesOfHeldDeliveries);
  }
}

}  // namespace

json::Object legacyGamePackage(const json::Object& game, bool doubleMixed, json::Array shots,
                               json::Array stones, json::Array endScores) {
  // Works on a copy, so the caller's object is untouched, and a field of the same name in it is
  // replaced.
  json::Object package = game;
  package["discipline"] = doubleMixed ? kDoubleMixedWord : kClassicWord;
  package["shots"] = std::move(shots);
  package["stones"] = std::move(stones);
  package["endScores"] = std::move(endScores);
  return package;
}

LegacyPushSnapshot readLegacyPush(LocalStorage& classic, LocalStorage& dm) {
  // All lists are loaded before any text is written, so a load that throws leaves no half-built
  // body behind.
  const Side<Team> classicSide(classic);
  const Side<DmTeam> dmSide(dm);
  const std::vector<TacticBoard> boards = classic.tacticBoards().load(true);
  LegacyPushSnapshot snapshot;
  snapshot.deletions = PendingDeletions{
      .gameIds = classic.deletions().getPendingDeletedGameIds(),
      .tournamentIds = classic.deletions().getPendingDeletedTournamentIds(),
      .teamNames = classic.deletions().getPendingDeletedTeamNames(),
      .tacticIds = classic.deletions().getPendingDeletedTacticIds(),
  };
  snapshot.games = static_cast<std::int64_t>(classicSide.games.size() + dmSide.games.size());
  snapshot.teams = static_cast<std::int64_t>(classicSide.teams.size() + dmSide.teams.size());
  snapshot.tournaments = static_cast<std::int64_t>(classicSide.tournaments.size() + dmSide.tournaments.size());
  snapshot.tactics = static_cast<std::int64_t>(boards.size());

  // The writer keeps a reference to `snapshot.body`, so the text grows in place. The calls below
  // must stay paired and in this order, since the writer does not check that a list was closed
  // before the next key.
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

LegacyPullCounts mergeLegacyPull(const json::Object& answer, LocalStorage& classic, LocalStorage& dm) {
  return mergeLegacyPull(LegacyPullSet::fromAnswer(answer), classic, dm);
}

LegacyPullCounts mergeLegacyPull(LegacyPullSet set, LocalStorage& classic, LocalStorage& dm) {
  // The merge filters by the tombstone lists, whereas the push sends the pending ones. One set of
  // deleted ids and names serves both disciplines.
  const QSet<QString> deletedGames = setOf(classic.deletions().getTombstoneDeletedGameIds());
  const QSet<QString> deletedTournaments = setOf(classic.deletions().getTombstoneDeletedTournamentIds());
  const QSet<QString> deletedTeams = setOf(classic.deletions().getTombstoneDeletedTeamNames());
  const QSet<QString> deletedBoards = setOf(classic.deletions().getTombstoneDeletedTacticIds());
  LegacyPullCounts counts;
  // Written to the log however the merge ends: what it left out before a failure too.
  const auto logged = qScopeGuard([&counts] { logLeftOut(counts); });

  if (!set.tactics.isEmpty()) {
    std::vector<TacticBoard> stored = classic.tacticBoards().load(true);
    if (set.tactics.error) std::rethrow_exception(set.tactics.error);
    QSet<QString> ids;
    for (const TacticBoard& board : stored) ids.insert(board.id);
    QSet<QString> taken;
    // Taken before the loop so that the difference gives the boards added: 4 stored and 3
    // received, one of them deleted on the device, end as 6 - 4 = 2.
    const std::size_t before = stored.size();
    for (TacticBoard& board : set.tactics.records) {
      if (taken.contains(board.id)) ++counts.repeatedTactics;
      if (ids.contains(board.id) || deletedBoards.contains(board.id)) continue;
      ids.insert(board.id);
      taken.insert(board.id);
      stored.push_back(std::move(board));
    }
    counts.tactics = static_cast<std::int64_t>(stored.size() - before);
    if (counts.tactics > 0) classic.tacticBoards().save(std::move(stored));
  }

  // Names are compared within one store only, so a team and a pair may share a name. Repeats from
  // both calls add up in the same counter.
  counts.teams = mergeTeams(classic, set.teams, deletedTeams, counts.repeated.teams);
  counts.teams += mergeTeams(dm, set.dmTeams, deletedTeams, counts.repeated.teams);

  QSet<QString> classicCups;
  QSet<QString> dmCups;
  for (LegacyPulledTournament& pulled : set.tournaments.records) {
    if (deletedTournaments.contains(pulled.tournament.id)) continue;
    // Ids are tracked per discipline, so the same id may be added once to each store.
    QSet<QString>& appended = pulled.doubleMixed ? dmCups : classicCups;
    // Copied because the tournament is moved away before its id is recorded as appended.
    const QString id = pulled.tournament.id;
    if (appended.contains(id)) {
      ++counts.repeated.tournaments;
      continue;
    }
    const bool added = pulled.doubleMixed ? appendTournament(dm, std::move(pulled.tournament))
                                          : appendTournament(classic, std::move(pulled.tournament));
    if (added) {
      appended.insert(id);
      ++counts.tournaments;
    }
  }
  // The tournaments before the one that could not be read stay saved.
  if (set.tournaments.error) std::rethrow_exception(set.tournaments.error);

  if (!set.games.empty()) {
    using Fault = LegacyPulledGame::Fault;
    Taken classicTaken(classic);
    Taken dmTaken(dm);
    std::int64_t games = 0;
    for (LegacyPulledGame& pulled : set.games) {
      // Each fault is raised only once it matters. An unreadable id stops the merge at once, since
      // no check can be made without it; an unreadable discipline is ignored for a game the device
      // deleted; unreadable records are ignored for a game that is repeated or already stored.
      if (pulled.fault == Fault::id) std::rethrow_exception(pulled.error);
      if (deletedGames.contains(pulled.id)) continue;
      if (pulled.fault == Fault::discipline) std::rethrow_exception(pulled.error);
      Taken& side = pulled.doubleMixed ? dmTaken : classicTaken;
      if (side.taken.contains(pulled.id)) {
        ++counts.repeated.games;
        continue;
      }
      if (side.stored.contains(pulled.id)) continue;
      if (pulled.fault == Fault::records) std::rethrow_exception(pulled.error);
      // Reached only by games that passed every check, so a skipped game leaves no stray records.
      // Nothing is written inside this loop, which is why a fault in a later game leaves both
      // stores without any of the pulled games.
      appendTo(side.records.shots, pulled.shots);
      appendTo(side.records.stones, pulled.stones);
      appendTo(side.records.endScores, pulled.endScores);
      side.taken.insert(pulled.id);
      side.records.games.append(std::move(pulled.game));
      ++games;
    }
    // The games of both disciplines with their records land as one change: the next start finds
    // all of them or none.
    LocalStorage::addIncomingGames({classic, classicTaken.records, classicTaken.result},
                                   {dm, dmTaken.records, dmTaken.result});
    counts.games = games;
    // The loop above counts repeated games only; repeats among their records are found during the
    // write and read back from each side's result. Two repeated shots on one side and one on the
    // other give 3.
    for (const Taken* side : {&classicTaken, &dmTaken}) {
      counts.repeated.shots += side->result.repeated.shots;
      counts.repeated.stones += side->result.repeated.stones;
      counts.repeated.endScores += side->result.repeated.endScores;
      counts.stonesOfHeldDeliveries += side->result.stonesOfRecordedDeliveries;
    }
  }
  return counts;
}

}  // namespace brumora
