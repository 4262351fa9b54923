// Behaviour both stores share, run over each of them.

#include "json/json.h"
#include "models/legacy_team_id.h"
#include "records.h"
#include "storage/storage_error.h"
#include "store_kinds.h"
#include "storage_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

// The base class depends on the template parameter, so the test bodies must reach its members
// through "this->".
template <class Kind>
class StoreSuite : public test::BothStores<Kind> {};
TYPED_TEST_SUITE(StoreSuite, test::StoreKinds, test::KindNames);

// Missing and blank files count as an empty list even in strict mode. Strictness matters when the
// text is valid JSON but not a list: "{}" reads as empty leniently and throws strictly. The store
// is reopened after each write, so every read starts from the new file and not from a list loaded
// earlier.
TYPED_TEST(StoreSuite, ListFilesReadLenientlyOrStrictly) {
  const QString shots = this->layout().shotsFile;
  EXPECT_TRUE(this->_store->deliveries().loadShots(true).empty());  // missing
  writeBytes(this->path(shots), " \n ");
  EXPECT_TRUE(this->reopen()->deliveries().loadShots(true).empty());
  writeBytes(this->path(shots), "{}");
  EXPECT_TRUE(this->reopen()->deliveries().loadShots(false).empty());
  // Written as try and catch because the message and the source are checked too; the source names
  // the file that did not read.
  try {
    (void)this->reopen()->deliveries().loadShots(true);
    ADD_FAILURE() << "no error";
  } catch (const json::FormatError& e) {
    EXPECT_EQ(e.message(), "Not a JSON list");
    EXPECT_EQ(QString::fromStdString(e.source()), shots);
  }
  // Leniency stops at the outer shape: a list whose entry is not an object throws in lenient mode
  // as well.
  writeBytes(this->path(this->layout().stonesFile), "[1]");
  EXPECT_THROW((void)this->reopen()->deliveries().loadStonePositions(false), json::TypeError);
  // Tournaments come from the preferences, so the error names the preference key where the file
  // lists name their file.
  this->_prefs.setString(this->layout().tournamentsKey, "{}");
  EXPECT_TRUE(this->_store->tournaments().load().empty());
  try {
    (void)this->_store->tournaments().load(true);
    ADD_FAILURE() << "no error";
  } catch (const json::FormatError& e) {
    EXPECT_EQ(QString::fromStdString(e.source()), this->layout().tournamentsKey);
  }
  // Text that does not parse at all throws even without strict mode; it is not taken for an empty
  // list.
  this->_prefs.setString(this->layout().endScoresKey, "[{");
  EXPECT_THROW((void)this->_store->endScores().load(), json::FormatError);
}

// Games, shots, stones and teams go to files; tournaments, end scores and lineups go to preference
// keys, with the lineup key made of a prefix and the game id. Each of the seven writes asks for
// one upload.
TYPED_TEST(StoreSuite, RecordsGoToTheStoresOwnFilesAndKeys) {
  this->_store->gameStore().addGame(test::game("g"));
  this->_store->deliveries().addShot(test::shot("g", 1, 1));
  this->_store->deliveries().addStonePositions({test::stone("g", 1, 1, 0.1)});
  this->_store->tournaments().add(test::tournament("t"));
  this->_store->endScores().upsert({"g", 1, 1, 0});
  TypeParam::saveLineup(*this->_store, "g");
  this->_store->teams().save({TypeParam::team("A")});
  for (const QString& f : {this->layout().gamesFile, this->layout().shotsFile,
                           this->layout().stonesFile, this->layout().teamsFile}) {
    EXPECT_TRUE(QFile::exists(this->path(f))) << f.toStdString();
  }
  for (const QString& k : {this->layout().tournamentsKey, this->layout().endScoresKey,
                           this->layout().lineupKeyPrefix + "g"}) {
    EXPECT_TRUE(this->_prefs.containsKey(k)) << k.toStdString();
  }
  EXPECT_EQ(this->uploads(), 7);
  auto fresh = this->reopen();
  EXPECT_EQ(fresh->games().load().size(), 1u);
  EXPECT_EQ(fresh->deliveries().loadShots().size(), 1u);
  EXPECT_TRUE(TypeParam::hasLineup(*fresh, "g"));
}

TYPED_TEST(StoreSuite, ShotsOfGamesKeepStoredOrderAndSkipOtherGames) {
  for (const char* g : {"a", "b", "c"}) this->_store->deliveries().addShot(test::shot(g, 1, 1));
  this->_store->deliveries().addShot(test::shot("a", 1, 2));
  // The stored order is a/1, b/1, c/1, a/2, so the result is a/1, c/1, a/2: filtered in place, not
  // grouped by the ids asked for. An id without shots adds nothing.
  const std::vector<ShotRecord> shots = this->reopen()->deliveries().loadShotsOfGames({"a", "c", "gone"});
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].gameId, "a");
  EXPECT_EQ(shots[1].gameId, "c");
  EXPECT_EQ(shots[2].shotNumber, 2);
  // No ids means no shots, not "no filter".
  EXPECT_TRUE(this->_store->deliveries().loadShotsOfGames({}).empty());
}

TYPED_TEST(StoreSuite, TeamsWithoutIdGetTheLegacyIdOfTheStoresWord) {
  writeBytes(this->path(this->layout().teamsFile),
             R"([{"name":"Ice","extra":true},{"id":"","name":"Ice"}])");
  // Loading is what fills in the missing id, and it writes the list back, hence the single upload
  // although nothing was saved explicitly. The rewrite keeps fields the model does not know, such
  // as "extra".
  const auto teams = TypeParam::loadTeams(*this->_store);
  ASSERT_EQ(teams.size(), 2u);
  EXPECT_EQ(TypeParam::storedId(teams[0]), legacyTeamId(this->layout().teamDisciplineWord, "Ice"));
  // Both teams are called Ice, so an id derived from the name would be the same for both; the team
  // with the empty id must not end up sharing it.
  EXPECT_NE(TypeParam::storedId(teams[1]), TypeParam::storedId(teams[0]));
  const json::Array stored = json::parse(readBytes(this->path(this->layout().teamsFile)).toStdString()).as_array();
  EXPECT_TRUE(stored[0].as_object().contains("extra"));
  EXPECT_EQ(this->uploads(), 1);
}

// ---- Cascades ----

template <class Kind>
void seedGame(typename Kind::Store& s, const QString& id, std::optional<QString> tournament = {}) {
  // Leaves one game, two shots, two stone positions, one end score and one lineup, so a test can
  // tell from the counts whether a single game's data survived.
  s.gameStore().addGame(test::game(id, std::move(tournament)));
  s.deliveries().addShot(test::shot(id, 1, 1));
  s.deliveries().addShot(test::shot(id, 1, 2));
  s.deliveries().addStonePositions({test::stone(id, 1, 1, 0.1), test::stone(id, 1, 2, 0.2)});
  s.endScores().upsert({id, 1, 1, 0});
  Kind::saveLineup(s, id);
}

TYPED_TEST(StoreSuite, DeleteGameRemovesEverythingOfThatGameOnly) {
  seedGame<TypeParam>(*this->_store, "g1");
  seedGame<TypeParam>(*this->_store, "g2");
  // The seeding asks for uploads as well; clearing the log leaves only those of the deletion.
  this->_changes.clear();
  this->_store->gameStore().deleteGame("g1");
  EXPECT_EQ(this->uploads(), 5);  // games, shots, stones, end scores, lineup

  auto fresh = this->reopen();
  for (const Game& g : fresh->games().load(true)) EXPECT_EQ(g.id, QString("g2"));
  // Two shots, two positions and one end score are exactly what seedGame() stored for g2.
  EXPECT_EQ(fresh->deliveries().loadShots(true).size(), 2u);
  EXPECT_EQ(fresh->deliveries().loadStonePositions(true).size(), 2u);
  EXPECT_EQ(fresh->endScores().load().size(), 1u);
  EXPECT_FALSE(TypeParam::hasLineup(*fresh, "g1"));
  EXPECT_TRUE(TypeParam::hasLineup(*fresh, "g2"));
  // A deletion is entered in two lists, the tombstones and the pending ids. Recording it adds no
  // upload of its own, which is why the count above stays at five.
  EXPECT_EQ(this->_records->deletions().getTombstoneDeletedGameIds(), QStringList{"g1"});
  EXPECT_EQ(this->_records->deletions().getPendingDeletedGameIds(), QStringList{"g1"});
}

// A deletion is one change: stopped by a list that does not read, it leaves the game whole,
// its lists, lineups and deletion records as they were.
TYPED_TEST(StoreSuite, DeleteGameStoppedByDamagedEndScoresLeavesTheGameWhole) {
  seedGame<TypeParam>(*this->_store, "g1");
  // Cut off in the middle of an object, so reading the end scores throws and the deletion cannot
  // complete.
  this->_prefs.setString(this->layout().endScoresKey, "[{\"gameId\":");
  EXPECT_THROW(this->_store->gameStore().deleteGame("g1"), json::FormatError);
  auto fresh = this->reopen();
  // The open store shows whether its lists in memory were put back, the fresh one whether the disk
  // was. Checking only one of them could miss a half-undone deletion.
  for (auto* store : {this->_store.get(), fresh.get()}) {
    ASSERT_EQ(store->games().load(true).size(), 1u);
    EXPECT_EQ(store->deliveries().loadShots(true).size(), 2u);
    EXPECT_FALSE(store->deliveries().loadStonePositions(true).empty());
    EXPECT_TRUE(TypeParam::hasLineup(*store, "g1"));
  }
  // The damaged text must stay exactly as it was; replacing it with an empty list would lose
  // whatever could still be recovered from it.
  EXPECT_EQ(this->_prefs.getString(this->layout().endScoresKey), QString("[{\"gameId\":"));
  EXPECT_TRUE(this->_records->deletions().getTombstoneDeletedGameIds().isEmpty());
  // No backup or journal file may remain once the deletion has been undone.
  EXPECT_TRUE(QDir(this->_dir.path()).entryList({"*.before-*", "*.journal"}, QDir::Files).isEmpty());
}

TYPED_TEST(StoreSuite, DeleteTournamentWithGamesCleansEveryDependentList) {
  // The game to keep is stored between those of the tournament, so removal has to pick games by
  // their tournament and not cut out a run of neighbours.
  seedGame<TypeParam>(*this->_store, "a", "t");
  seedGame<TypeParam>(*this->_store, "keep");
  seedGame<TypeParam>(*this->_store, "b", "t");
  seedGame<TypeParam>(*this->_store, "c", "t");
  this->_store->tournaments().add(test::tournament("t"));
  this->_store->tournaments().add(test::tournament("other"));
  this->_store->gameStore().deleteTournamentWithGames("t");

  auto fresh = this->reopen();
  const auto games = fresh->games().load(true);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].id, QString("keep"));
  for (const auto& s : fresh->deliveries().loadShots(true)) EXPECT_EQ(s.gameId, QString("keep"));
  for (const auto& p : fresh->deliveries().loadStonePositions(true)) EXPECT_EQ(p.gameId, QString("keep"));
  for (const auto& e : fresh->endScores().load()) EXPECT_EQ(e.gameId, QString("keep"));
  EXPECT_EQ(fresh->deliveries().loadShots(true).size(), 2u);
  for (const char* id : {"a", "b", "c"}) EXPECT_FALSE(TypeParam::hasLineup(*fresh, id));
  EXPECT_TRUE(TypeParam::hasLineup(*fresh, "keep"));
  const auto tournaments = fresh->tournaments().load(true);
  ASSERT_EQ(tournaments.size(), 1u);
  EXPECT_EQ(tournaments[0].id, QString("other"));
  // The deleted ids are recorded in the order in which the games were stored.
  EXPECT_EQ(this->_records->deletions().getTombstoneDeletedGameIds(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(this->_records->deletions().getTombstoneDeletedTournamentIds(), QStringList{"t"});
}

TYPED_TEST(StoreSuite, DeleteTournamentAloneKeepsItsGames) {
  seedGame<TypeParam>(*this->_store, "a", "t");
  this->_store->tournaments().add(test::tournament("t"));
  // Removing only the tournament leaves its game in place, still pointing at "t". That is the
  // difference from deleteTournamentWithGames().
  this->_store->tournaments().remove("t");
  EXPECT_TRUE(this->_store->tournaments().load(true).empty());
  ASSERT_EQ(this->_store->games().load(true).size(), 1u);
  EXPECT_EQ(this->_store->games().load()[0].tournamentId, QString("t"));
  EXPECT_EQ(this->_records->deletions().getPendingDeletedTournamentIds(), QStringList{"t"});
  // Adding the same id again withdraws the recorded deletion; otherwise the tournament would be
  // both stored and listed as deleted.
  this->_store->tournaments().add(test::tournament("t"));
  EXPECT_TRUE(this->_records->deletions().getTombstoneDeletedTournamentIds().isEmpty());
}

TYPED_TEST(StoreSuite, ReAddingADeletedGameUnrecordsIt) {
  this->_store->gameStore().addGame(test::game("g"));
  this->_store->gameStore().deleteGame("g");
  // The game is already gone, so this second deletion must neither fail nor enter the id twice.
  this->_store->gameStore().deleteGame("g");
  EXPECT_EQ(this->_records->deletions().getTombstoneDeletedGameIds(), QStringList{"g"});
  this->_store->gameStore().addGame(test::game("g"));
  EXPECT_TRUE(this->_records->deletions().getPendingDeletedGameIds().isEmpty());
  EXPECT_TRUE(this->_records->deletions().getTombstoneDeletedGameIds().isEmpty());
}

// ---- Team deletions from two lists ----

struct TeamChangeCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> stored;  // (name, id or nullptr)
  std::vector<std::pair<const char*, const char*>> saved;
  QStringList deletedNames;
  QStringList deletedIds;  // "legacy:<name>" stands for the store's legacy id of that name
};

// Names and ids are compared separately. Renaming A to A2 under id 1 drops the name but not the
// id, so only "A" is recorded. Giving A the new id 9 drops id 1 but keeps the name, so only "1" is
// recorded. A team stored without an id is recorded under the legacy id made from its name.
const TeamChangeCase kTeamChanges[] = {
    {"Removed", {{"A", "1"}, {"B", "2"}}, {{"A", "1"}}, {"B"}, {"2"}},
    {"Renamed", {{"A", "1"}}, {{"A2", "1"}}, {"A"}, {}},
    {"NewIdSameName", {{"A", "1"}}, {{"A", "9"}}, {}, {"1"}},
    {"RemovedWithoutId", {{"A", nullptr}, {"B", "2"}}, {{"B", "2"}}, {"A"}, {"legacy:A"}},
    {"Unchanged", {{"A", "1"}}, {{"A", "1"}}, {}, {}},
};

TYPED_TEST(StoreSuite, SavingTeamsRecordsWhatTheNewListDrops) {
  for (const TeamChangeCase& c : kTeamChanges) {
    SCOPED_TRACE(c.name);
    // The cases share one store and its records, so the entries of the previous case have to go
    // first.
    this->_records->deletions().clearAllTombstones();
    std::vector<typename TypeParam::TeamT> stored;
    for (const auto& [n, id] : c.stored) {
      stored.push_back(TypeParam::team(n, id ? std::optional<QString>(id) : std::nullopt));
    }
    std::vector<typename TypeParam::TeamT> saved;
    for (const auto& [n, id] : c.saved) {
      saved.push_back(TypeParam::team(n, id ? std::optional<QString>(id) : std::nullopt));
    }
    // Stored without going through the comparison, as a previous version left them.
    QByteArray text = "[";
    for (const auto& t : stored) {
      json::Object o = t.toJson();
      // Takes the key out altogether, so the file holds a team without an id and not one with an
      // empty id.
      if (!TypeParam::storedId(t)) o.erase("id");
      // The text starts as "[", so a size above 1 means a team is already in it and a comma is
      // due.
      text += (text.size() > 1 ? "," : "") + QByteArray::fromStdString(json::write(o));
    }
    // The comparison must use the file as it now stands. After the Renamed case the store last
    // saved A2, while the next case has A on disk; compared with the older list, A2 would be
    // recorded as deleted where no name is expected.
    writeBytes(this->path(this->layout().teamsFile), text + "]");
    this->_store->teams().save(saved);

    QStringList ids;
    for (const QString& id : c.deletedIds) {
      // The prefix "legacy:" is seven characters long, so mid(7) turns "legacy:A" into "A".
      ids << (id.startsWith("legacy:") ? legacyTeamId(this->layout().teamDisciplineWord, id.mid(7)) : id);
    }
    EXPECT_EQ(this->_records->deletions().getPendingDeletedTeamNames(), c.deletedNames);
    EXPECT_EQ(this->_records->deletions().getTombstoneDeletedTeamNames(), c.deletedNames);
    EXPECT_EQ(this->_records->deletions().getTombstoneDeletedTeamIds(), ids);
  }
}

TYPED_TEST(StoreSuite, SavingATeamAgainUnrecordsItsNameAndId) {
  this->_store->teams().save({TypeParam::team("A", "1"), TypeParam::team("B", "2")});
  this->_store->teams().save({TypeParam::team("A", "1")});
  ASSERT_EQ(this->_records->deletions().getTombstoneDeletedTeamNames(), QStringList{"B"});
  // Putting B back into the saved list withdraws both records of its deletion, the name and the
  // id.
  this->_store->teams().save({TypeParam::team("A", "1"), TypeParam::team("B", "2")});
  EXPECT_TRUE(this->_records->deletions().getTombstoneDeletedTeamNames().isEmpty());
  EXPECT_TRUE(this->_records->deletions().getTombstoneDeletedTeamIds().isEmpty());
}

// ---- One team against the stored list ----

struct OneTeamCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> stored;  // as in TeamChangeCase
  // With a null name the case performs no put() and only its removal runs.
  std::pair<const char*, const char*> saved;                // name, id; none when name is null
  const char* removedId;                                    // or null
  // Order counts: an edited team keeps its place, a new one goes to the end.
  QStringList storedAfter;
  QStringList deletedNames;
  QStringList deletedIds;
};

// "Imported" stands for a team the caller never saw: stored by an import or a sync run.
const OneTeamCase kOneTeamChanges[] = {
    {"EditKeepsATeamStoredMeanwhile", {{"A", "1"}, {"Imported", "2"}}, {"A2", "1"}, nullptr,
     {"A2", "Imported"}, {"A"}, {}},
    {"NewTeamGoesAfterTheStoredOnes", {{"A", "1"}, {"Imported", "2"}}, {"C", "3"}, nullptr,
     {"A", "Imported", "C"}, {}, {}},
    {"EditOfATeamWithoutIdFindsItByItsLegacyId", {{"Imported", "2"}, {"A", nullptr}}, {"A2", "legacy:A"},
     nullptr, {"Imported", "A2"}, {"A"}, {}},
    {"RemoveDropsOnlyThatTeam", {{"A", "1"}, {"Imported", "2"}}, {nullptr, nullptr}, "1", {"Imported"},
     {"A"}, {"1"}},
    {"RemoveOfAnUnknownIdChangesNothing", {{"A", "1"}}, {nullptr, nullptr}, "9", {"A"}, {}, {}},
};

TYPED_TEST(StoreSuite, OneTeamChangeKeepsTheOtherStoredTeams) {
  // A null text means a team without an id, and "legacy:A" becomes the id the store derives for a
  // team named A. This lets the table, shared by both disciplines, name an id that differs between
  // them.
  const auto id = [this](const char* text) -> std::optional<QString> {
    if (text == nullptr) return std::nullopt;
    const QString s = QString::fromUtf8(text);
    return s.startsWith("legacy:") ? legacyTeamId(this->layout().teamDisciplineWord, s.mid(7)) : s;
  };
  for (const OneTeamCase& c : kOneTeamChanges) {
    SCOPED_TRACE(c.name);
    this->_records->deletions().clearAllTombstones();
    std::vector<typename TypeParam::TeamT> stored;
    for (const auto& [n, i] : c.stored) stored.push_back(TypeParam::team(n, id(i)));
    this->_store->teams().save(stored);
    // Saving the starting list is itself compared with what the previous case left and may record
    // deletions, so the records are cleared again before the change under test.
    this->_records->deletions().clearAllTombstones();
    // put() finds the team by its id, or by its legacy id if none is stored. In the legacy case A
    // is replaced by A2 in second place: the name A is recorded as deleted, while the id lives on
    // and is not.
    if (c.saved.first != nullptr) this->_store->teams().put(TypeParam::team(c.saved.first, id(c.saved.second)));
    if (c.removedId != nullptr) this->_store->teams().remove(QString::fromUtf8(c.removedId));

    QStringList names;
    // Read strictly from a fresh store, so the check covers what was written and not the list in
    // memory.
    for (const auto& t : TypeParam::loadTeams(*this->reopen(), true)) names << t.name;
    EXPECT_EQ(names, c.storedAfter);
    EXPECT_EQ(this->_records->deletions().getTombstoneDeletedTeamNames(), c.deletedNames);
    EXPECT_EQ(this->_records->deletions().getPendingDeletedTeamNames(), c.deletedNames);
    EXPECT_EQ(this->_records->deletions().getTombstoneDeletedTeamIds(), c.deletedIds);
  }
}

// ---- Clearing ----

TYPED_TEST(StoreSuite, ClearSyncableDataEmptiesEverythingAndAsksForNoUpload) {
  seedGame<TypeParam>(*this->_store, "g");
  this->_store->teams().save({TypeParam::team("A", "1")});
  this->_store->tournaments().add(test::tournament("t"));
  // Set up to survive the clearing, together with the salt, the locale and the other discipline's
  // values: a recorded deletion is not part of the data that gets emptied.
  this->_records->deletions().markGameDeleted("old");
  this->_prefs.setString(kImportSaltKey, "salt");
  this->_prefs.setString(kLocaleKey, "en");
  // The other discipline's values.
  const StoreLayout& other = &this->layout() == &StoreLayout::classic() ? StoreLayout::doubleMixed()
                                                                        : StoreLayout::classic();
  // These values may be empty lists because the test only asks whether they are still present
  // afterwards.
  this->_prefs.setString(other.lineupKeyPrefix + "g", "{}");
  this->_prefs.setString(other.endScoresKey, "[]");
  this->_prefs.setString(other.tournamentsKey, "[]");
  writeBytes(this->path(other.gamesFile), "[]");
  this->_changes.clear();

  this->_store->clearSyncableData();
  EXPECT_EQ(this->uploads(), 0);
  // Announced as the synchronisation's own writes, and the marker is off again.
  EXPECT_FALSE(this->_changes.changes().empty());
  EXPECT_FALSE(this->_store->changes().syncWrites());
  // The cached list has to exist and be empty. If the old one stayed cached, the open store would
  // go on showing games that are gone from the disk.
  ASSERT_TRUE(this->_store->games().cached().has_value());
  EXPECT_TRUE(this->_store->games().cached()->empty());
  auto fresh = this->reopen();
  EXPECT_TRUE(fresh->games().load(true).empty());
  EXPECT_TRUE(fresh->deliveries().loadShots(true).empty());
  EXPECT_TRUE(fresh->deliveries().loadStonePositions(true).empty());
  EXPECT_TRUE(TypeParam::loadTeams(*fresh, true).empty());
  EXPECT_TRUE(fresh->tournaments().load(true).empty());
  EXPECT_TRUE(fresh->endScores().load().empty());
  // The preference values are removed outright, while the games file stays and holds an empty
  // list.
  EXPECT_FALSE(this->_prefs.containsKey(this->layout().endScoresKey));
  EXPECT_FALSE(this->_prefs.containsKey(this->layout().lineupKeyPrefix + "g"));
  EXPECT_EQ(readBytes(this->path(this->layout().gamesFile)), "[]");
  // Removing the teams wholesale records no team deletion.
  EXPECT_TRUE(this->_records->deletions().getTombstoneDeletedTeamNames().isEmpty());
  EXPECT_EQ(this->_records->deletions().getTombstoneDeletedGameIds(), QStringList{"old"});
  for (const QString& k : {kImportSaltKey, kLocaleKey, other.lineupKeyPrefix + "g",
                           other.endScoresKey, other.tournamentsKey}) {
    EXPECT_TRUE(this->_prefs.containsKey(k)) << k.toStdString();
  }
  EXPECT_TRUE(QFile::exists(this->path(other.gamesFile)));
}

TYPED_TEST(StoreSuite, ClearSyncableDataFailingAtTheTeamsKeepsTheRestAndRestoresTheFlag) {
  // The second round starts inside a sync span that the test opened. A failed clearing must
  // restore the marker as it found it, not simply switch it off.
  for (const bool applyingBefore : {false, true}) {
    SCOPED_TRACE(applyingBefore);
    seedGame<TypeParam>(*this->_store, "g");
    this->_store->tournaments().add(test::tournament("t"));
    // The optional lets the span begin in one round only and end at a chosen point, before the
    // final clearing.
    std::optional<StoreChanges::SyncWrites> marked;
    if (applyingBefore) marked.emplace(this->_store->changes());
    this->_changes.clear();
    const QString blocker = this->path(this->layout().teamsFile + ".tmp/blocker");
    // A folder with something in it now occupies the teams file's name plus ".tmp", which makes
    // writing the teams fail with a StorageError.
    ASSERT_TRUE(QDir().mkpath(blocker));
    EXPECT_THROW(this->_store->clearSyncableData(), StorageError);
    EXPECT_EQ(this->_store->changes().syncWrites(), applyingBefore);
    EXPECT_EQ(this->uploads(), 0);
    auto fresh = this->reopen();
    // The clearing goes through games, shots and stones before it reaches the teams. Those three
    // are empty already, while tournaments, end scores and lineups come later and keep their data.
    EXPECT_TRUE(fresh->games().load(true).empty());
    EXPECT_TRUE(fresh->deliveries().loadShots(true).empty());
    EXPECT_TRUE(fresh->deliveries().loadStonePositions(true).empty());
    EXPECT_EQ(fresh->tournaments().load(true).size(), 1u);
    EXPECT_EQ(fresh->endScores().load().size(), 1u);
    EXPECT_TRUE(TypeParam::hasLineup(*fresh, "g"));
    // With the blocker gone and the span closed, the last call can finish. It empties the store,
    // so the next round again counts one tournament and one end score.
    ASSERT_TRUE(QDir(this->path(this->layout().teamsFile + ".tmp")).removeRecursively());
    marked.reset();
    this->_store->clearSyncableData();
  }
}

}  // namespace
}  // namespace brumora
