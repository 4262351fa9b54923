/*
 * Holds the device store and the memory store, each for classic and for mixed doubles, to the same
 * behaviour tests. A table tells how to make each store and how to save teams in it; the fixture
 * makes one per test over its own folder and preferences and logs the change notices it sends.
 * Tests write through the GameStore interface and compare what is read back. A second table lists
 * writes that the read-only wrapper must refuse while the store behind it stays unchanged and
 * silent. The last two tests cover a damaged team file and teams of the wrong discipline.
 */
#include "models/discipline_teams.h"
#include "models/dm_active_lineup.h"
#include "records.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_game_store.h"
#include "storage/memory_preference_store.h"
#include "storage/read_only_game_store.h"
#include "storage/store_layout.h"
#include "support/store_change_log.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace brumora {
namespace {

// Every GameStore, classic and mixed doubles, over fresh data.
struct StoreMaker {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest demands.
  const char* name;
  GameDiscipline discipline;
  // The preferences come by reference, so the caller has to keep them alive as long as the store.
  // The memory stores use neither argument.
  std::function<std::shared_ptr<GameStore>(const QString& dir, PreferenceStore& prefs)> make;
  // Stores teams of these names (ids "id-<name>") through the store's own team write.
  std::function<void(GameStore& store, const QStringList& names)> saveTeams;
};

// Each team gets exactly one player; the team test tells classic teams from pairs by that count.
// "Ice" becomes the team with id "id-Ice" and name "Ice".
std::vector<Team> classicTeams(const QStringList& names) {
  std::vector<Team> teams;
  for (const QString& name : names) teams.push_back(Team{"id-" + name, name, {Player{"A", name, 1}}});
  return teams;
}

// The mixed doubles counterpart of classicTeams, with the same ids and names, so that one
// expectation serves both; only the two players per team differ.
std::vector<DmTeam> pairs(const QStringList& names) {
  std::vector<DmTeam> teams;
  for (const QString& name : names) {
    teams.push_back(DmTeam{"id-" + name, name, DmPlayer{"L", name}, DmPlayer{"S", name}});
  }
  return teams;
}

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const StoreMaker& m, std::ostream* os) { *os << m.name; }

const StoreMaker kStores[] = {
    {"Classic", GameDiscipline::classic,
     [](const QString& dir, PreferenceStore& prefs) {
       // The returned pointer points at the game store but shares ownership of the whole
       // LocalStorage. A pointer owning nothing would dangle as soon as this function returned and
       // the device went away.
       auto device = std::make_shared<LocalStorage>(GameDiscipline::classic, DataPaths(dir), prefs);
       return std::shared_ptr<GameStore>(device, &device->gameStore());
     },
     [](GameStore& s, const QStringList& names) {
       // Teams are saved through the device behind the store, which DeviceGameStore gives access
       // to. The cast to a reference throws std::bad_cast if the table pairs this function with
       // another kind of store.
       dynamic_cast<DeviceGameStore&>(s).device().teams().save(classicTeams(names));
     }},
    {"DoubleMixed", GameDiscipline::doubleMixed,
     [](const QString& dir, PreferenceStore& prefs) {
       auto device = std::make_shared<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(dir), prefs);
       return std::shared_ptr<GameStore>(device, &device->gameStore());
     },
     [](GameStore& s, const QStringList& names) {
       dynamic_cast<DeviceGameStore&>(s).device().teams().save(pairs(names));
     }},
    {"MemoryClassic", GameDiscipline::classic,
     [](const QString&, PreferenceStore&) {
       return std::make_unique<MemoryGameStore>(GameDiscipline::classic);
     },
     [](GameStore& s, const QStringList& names) {
       // The memory store takes teams wrapped in DisciplineTeams, and the wrapped kind must match
       // the store's discipline: a classic list given to a mixed doubles store throws
       // std::invalid_argument.
       dynamic_cast<MemoryGameStore&>(s).saveDisciplineTeams(DisciplineTeams(classicTeams(names)));
     }},
    {"MemoryDoubleMixed", GameDiscipline::doubleMixed,
     [](const QString&, PreferenceStore&) {
       return std::make_unique<MemoryGameStore>(GameDiscipline::doubleMixed);
     },
     [](GameStore& s, const QStringList& names) {
       dynamic_cast<MemoryGameStore&>(s).saveDisciplineTeams(DisciplineTeams(pairs(names)));
     }},
};

// Keeps the order and the repeats of the records, so a comparison with the result also checks how
// many there are: two shots of game "h" give {"h", "h"}.
QStringList gameIdsOf(const auto& records) {
  QStringList ids;
  for (const auto& r : records) ids.append(r.gameId);
  return ids;
}

QStringList idsOf(const auto& records) {
  QStringList ids;
  for (const auto& r : records) ids.append(r.id);
  return ids;
}

// Also the expected value when lineups are read back, so it has to survive a save and a load
// unchanged.
const ClassicLineups kClassicLineups{{"red", {Player{"A", "B", 1}}}};
const DmActiveLineup kDmLineup{DmTeam{QString("r"), "R", {}, {}}, DmTeam{QString("y"), "Y", {}, {}},
                               std::nullopt, std::nullopt};

// Members are destroyed in reverse order: the change log first, then the store, and only then the
// preferences and the folder the store was made over. Keep the declarations in this order.
class GameStoreContract : public ::testing::TestWithParam<StoreMaker> {
 protected:
  void SetUp() override {
    // A failed assertion here ends SetUp and GoogleTest skips the test body, so no test runs with
    // a null store.
    ASSERT_TRUE(_dir.isValid());
    _store = GetParam().make(_dir.path(), _prefs);
    // Watching starts before the test's first write, so the log also holds the notices of seed().
    // A test that checks the notices of one later write has to clear the log first.
    _changes.watch(_store->changes());
  }

  [[nodiscard]] bool classic() const { return GetParam().discipline == GameDiscipline::classic; }

  // A game with two shots in end 1, a position after each, an end score and lineups.
  void seed(const QString& id, std::optional<QString> tournamentId = std::nullopt) {
    _store->addGame(test::game(id, std::move(tournamentId)));
    _store->addShot(test::shot(id, 1, 1));
    _store->addShot(test::shot(id, 1, 2));
    _store->addStonePositions({test::stone(id, 1, 1, 0.1), test::stone(id, 1, 2, 0.2)});
    _store->upsertEndScore({id, 1, 1, 0});
    // Both forms are saved whatever the discipline; the store keeps its own and passes over the
    // other without raising, so seed() needs no branch.
    _store->saveActiveLineups(id, kClassicLineups);
    _store->saveDmActiveLineup(id, kDmLineup);
  }
  // Asks for both forms, so a false answer means that nothing is left of either one.
  [[nodiscard]] bool hasLineups(const QString& id) {
    return _store->loadActiveLineups(id).has_value() || _store->loadDmActiveLineup(id).has_value();
  }

  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  std::shared_ptr<GameStore> _store;
  test::StoreChangeLog _changes;
};

TEST_P(GameStoreContract, DeletingAGameRemovesEverythingOfItAndNothingElse) {
  EXPECT_EQ(_store->discipline(), GetParam().discipline);
  seed("g");
  seed("h");
  // Drops the notices of both seeds; those for "h" would otherwise fail the check of the keys
  // below.
  _changes.clear();
  _store->deleteGame("g");
  EXPECT_EQ(idsOf(_store->loadGames()), QStringList{"h"});
  EXPECT_EQ(gameIdsOf(_store->loadShots()), (QStringList{"h", "h"}));
  EXPECT_EQ(gameIdsOf(_store->loadStonePositions()), (QStringList{"h", "h"}));
  EXPECT_EQ(gameIdsOf(_store->loadEndScores()), QStringList{"h"});
  EXPECT_FALSE(hasLineups("g"));
  EXPECT_TRUE(hasLineups("h"));
  // Without this the loop would pass on an empty log, and a store that deletes without telling
  // anyone would go unnoticed.
  ASSERT_FALSE(_changes.changes().empty());
  for (const StoreChange& c : _changes.changes()) {
    EXPECT_EQ(c.keys, QStringList{"g"});
    EXPECT_EQ(c.discipline, GetParam().discipline);
  }
}

TEST_P(GameStoreContract, ADeliveryIsStoredOnceAndLeavesWithItsPositions) {
  seed("g");
  // Same game, end and shot number as a seeded shot, so it takes that one's place: the count stays
  // at two and the note becomes "again".
  _store->addShot(test::shot("g", 1, 2, "again"));
  const std::vector<ShotRecord> shots = _store->loadShotsOfGames({"g"});
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[1].note, std::optional<QString>("again"));

  // The single seeded position of shot 2 becomes two, then one again. With the position of shot 1
  // that makes two in the end; a replace that removed only one old record per call would leave
  // more.
  _store->replaceStonePositions("g", 1, 2, {test::stone("g", 1, 2, 0.7), test::stone("g", 1, 2, 0.8)});
  _store->replaceStonePositions("g", 1, 2, {test::stone("g", 1, 2, 0.9)});
  std::vector<StonePosition> stones = _store->loadStonePositionsOfGame("g");
  ASSERT_EQ(stones.size(), 2u);
  EXPECT_EQ(stones[1].x, 0.9);

  // Only the shot is deleted by name; its position at 0.9 has to go with it, which leaves the one
  // of shot 1.
  _store->deleteShot("g", 1, 2);
  EXPECT_EQ(_store->loadShots().size(), 1u);
  stones = _store->loadStonePositionsOfGame("g");
  ASSERT_EQ(stones.size(), 1u);
  EXPECT_EQ(stones[0].shotNumber, 1);
}

TEST_P(GameStoreContract, SharedShotsAreTheStoredOnesAndStayAsTheyWereAfterAWrite) {
  seed("g");
  _store->addShot(test::shot("g", 1, 2, "second"));
  // Taken after shot 2 was written over, so the shared list must already hold the note "second"
  // and not the seeded shot.
  const std::shared_ptr<const std::vector<ShotRecord>> shared = _store->shareShots();
  ASSERT_EQ(shared->size(), 2u);
  EXPECT_EQ((*shared)[1].note, std::optional<QString>("second"));

  // One shot added and one deleted while the shared list is still held: a store that changed its
  // list in place would change the holder's copy too.
  _store->addShot(test::shot("g", 1, 3, "third"));
  _store->deleteShot("g", 1, 1);
  EXPECT_EQ(shared->size(), 2u);
  // The size alone proves little, since 2 + 1 - 1 is 2 again. The first shot number tells the
  // lists apart: 1 in the old list, 2 in the new one.
  EXPECT_EQ((*shared)[0].shotNumber, 1);
  const std::shared_ptr<const std::vector<ShotRecord>> now = _store->shareShots();
  ASSERT_EQ(now->size(), 2u);
  EXPECT_EQ((*now)[1].note, std::optional<QString>("third"));
}

TEST_P(GameStoreContract, EndScoresAreKeptOnePerEnd) {
  _store->upsertEndScore({"g", 1, 1, 0});
  _store->upsertEndScore({"g", 2, 0, 2});
  // End 1 a second time: the score is replaced where it stands, so the list still has two entries
  // and the first now has 3 for yellow.
  _store->upsertEndScore({"g", 1, 0, 3});
  std::vector<EndScore> scores = _store->loadEndScores();
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_EQ(scores[0].yellowScore, 3);
  _store->deleteEndScore("g", 1);
  scores = _store->loadEndScores();
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].endNumber, 2);
}

TEST_P(GameStoreContract, LineupsAreKeptInTheFormOfTheStoresDiscipline) {
  _store->saveActiveLineups("g", kClassicLineups);
  _store->saveDmActiveLineup("g", kDmLineup);
  if (classic()) {
    EXPECT_EQ(_store->loadActiveLineups("g"), kClassicLineups);
    EXPECT_FALSE(_store->loadDmActiveLineup("g").has_value());
  } else {
    EXPECT_FALSE(_store->loadActiveLineups("g").has_value());
    ASSERT_TRUE(_store->loadDmActiveLineup("g").has_value());
    EXPECT_EQ(_store->loadDmActiveLineup("g")->yellow.name, QString("Y"));
  }
  // One notice: the other form is not stored.
  EXPECT_EQ(_changes.changes().size(), 1u);
  // One call deletes either form, so callers need not know the store's discipline.
  _store->deleteActiveLineups("g");
  EXPECT_FALSE(hasLineups("g"));
}

TEST_P(GameStoreContract, ATournamentGoesWithItsGamesOnly) {
  _store->addTournament(test::tournament("t"));
  _store->addTournament(test::tournament("u"));
  _store->updateTournament(test::tournament("t", "Renamed"));
  // Updating a tournament or a game that is not stored must add nothing. The count of two
  // tournaments and the exact lists of game ids below would show an added one.
  _store->updateTournament(test::tournament("missing"));
  _store->updateGame(test::game("missing"));
  seed("in", "t");
  seed("out", "u");
  seed("free");
  ASSERT_EQ(_store->loadTournaments().size(), 2u);
  EXPECT_EQ(_store->loadTournaments()[0].name, "Renamed");

  // Takes game "in" with its end score and lineups; "out" belongs to another tournament and "free"
  // to none, so both stay.
  _store->deleteTournamentWithGames("t");
  EXPECT_EQ(idsOf(_store->loadTournaments()), QStringList{"u"});
  EXPECT_EQ(idsOf(_store->loadGames()), (QStringList{"out", "free"}));
  EXPECT_EQ(gameIdsOf(_store->loadEndScores()), (QStringList{"out", "free"}));
  EXPECT_FALSE(hasLineups("in"));

  // The plain delete removes the tournament alone: "out" stays stored although its tournament is
  // gone.
  _store->deleteTournament("u");
  EXPECT_TRUE(_store->loadTournaments().empty());
  EXPECT_EQ(idsOf(_store->loadGames()), (QStringList{"out", "free"}));
}

TEST_P(GameStoreContract, TeamsAreReadAsTheStoresDisciplineKeepsThem) {
  // Even with nothing saved the result carries the store's discipline, so isDm() can be relied on
  // for an empty list.
  const DisciplineTeams none = _store->loadDisciplineTeams();
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(none.isDm(), !classic());

  GetParam().saveTeams(*_store, {"Ice", "Rock"});
  // Read strictly, so a list that cannot be read raises here and is not mistaken for an empty one.
  const DisciplineTeams teams = _store->loadDisciplineTeams(true);
  EXPECT_EQ(teams.isDm(), !classic());
  EXPECT_EQ(teams.names(), (QStringList{"Ice", "Rock"}));
  EXPECT_EQ(teams.classicTeams().size(), classic() ? 2u : 0u);
  EXPECT_EQ(teams.pairs().size(), classic() ? 0u : 2u);
  // Every team read as a classic one, pairs with both players and their id.
  const std::vector<Team> asClassic = teams.asClassicTeams();
  ASSERT_EQ(asClassic.size(), 2u);
  EXPECT_EQ(asClassic[1].name, "Rock");
  EXPECT_EQ(asClassic[1].players.size(), classic() ? 1u : 2u);
  EXPECT_EQ(asClassic[1].id, std::optional<QString>("id-Rock"));
}

INSTANTIATE_TEST_SUITE_P(Stores, GameStoreContract, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

// Every write of a read-only store.
struct RefusedWrite {
  // Used as the end of the test's name, under the same rules as the names of the stores above.
  const char* name;
  std::function<void(GameStore&)> run;
};

void PrintTo(const RefusedWrite& w, std::ostream* os) { *os << w.name; }

// Updates and deletes name the game "g" and the tournament "t", which the test stores beforehand,
// so a write that slipped through would find something to change. A write added to GameStore is
// tested only once it has an entry here.
const RefusedWrite kRefusedWrites[] = {
    {"AddGame", [](GameStore& s) { s.addGame(test::game("n")); }},
    {"UpdateGame", [](GameStore& s) { s.updateGame(test::game("g")); }},
    {"DeleteGame", [](GameStore& s) { s.deleteGame("g"); }},
    {"AddShot", [](GameStore& s) { s.addShot(test::shot("g", 1, 3)); }},
    {"DeleteShot", [](GameStore& s) { s.deleteShot("g", 1, 1); }},
    {"AddStones", [](GameStore& s) { s.addStonePositions({test::stone("g", 1, 3, 0.3)}); }},
    {"ReplaceStones", [](GameStore& s) { s.replaceStonePositions("g", 1, 1, {}); }},
    {"UpsertEndScore", [](GameStore& s) { s.upsertEndScore({"g", 2, 1, 0}); }},
    {"DeleteEndScore", [](GameStore& s) { s.deleteEndScore("g", 1); }},
    {"SaveLineups", [](GameStore& s) { s.saveActiveLineups("g", {}); }},
    {"SaveDmLineup", [](GameStore& s) { s.saveDmActiveLineup("g", kDmLineup); }},
    {"DeleteLineups", [](GameStore& s) { s.deleteActiveLineups("g"); }},
    {"AddTournament", [](GameStore& s) { s.addTournament(test::tournament("n")); }},
    {"UpdateTournament", [](GameStore& s) { s.updateTournament(test::tournament("t", "X")); }},
    {"DeleteTournament", [](GameStore& s) { s.deleteTournament("t"); }},
    {"DeleteTournamentWithGames", [](GameStore& s) { s.deleteTournamentWithGames("t"); }},
};

class ReadOnlyGameStoreTest : public ::testing::TestWithParam<RefusedWrite> {};

TEST_P(ReadOnlyGameStoreTest, RefusesTheWriteLoudlyAndLeavesTheStoreBehindAsItWas) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  MemoryPreferenceStore prefs;
  LocalStorage stored(GameDiscipline::classic, DataPaths(dir.path()), prefs);
  // The data goes in through the writable device store, since the wrapper under test could not
  // store it.
  stored.tournaments().add(test::tournament("t"));
  stored.gameStore().addGame(test::game("g", "t"));
  stored.deliveries().addShot(test::shot("g", 1, 1));
  stored.deliveries().addStonePositions({test::stone("g", 1, 1, 0.1)});
  stored.endScores().upsert({"g", 1, 1, 0});
  stored.lineups().saveClassic("g", kClassicLineups);
  stored.teams().save(classicTeams({"Ice"}));
  test::StoreChangeLog changes;
  // Watching starts after the data is stored, so the log is empty until a refused write gets
  // through.
  changes.watch(stored.changes());
  // Compares which keys exist, not their values.
  const QStringList keysBefore = prefs.keys();

  ReadOnlyGameStore readOnly(stored.gameStore());
  // The exception is part of the contract: a write that was silently dropped would leave the store
  // unchanged as well, but the caller would believe it was stored.
  EXPECT_THROW(GetParam().run(readOnly), ReadOnlyStoreError);
  EXPECT_TRUE(changes.changes().empty());
  EXPECT_EQ(prefs.keys(), keysBefore);
  // Reads still go through to what is stored.
  EXPECT_EQ(idsOf(readOnly.loadGames()), QStringList{"g"});
  EXPECT_EQ(readOnly.loadShots().size(), 1u);
  EXPECT_EQ(readOnly.loadStonePositionsOfGame("g").size(), 1u);
  EXPECT_EQ(readOnly.loadEndScores().size(), 1u);
  EXPECT_EQ(readOnly.loadActiveLineups("g"), kClassicLineups);
  // The refused update would have renamed the tournament to "X".
  EXPECT_EQ(readOnly.loadTournaments()[0].name, "Cup");
  EXPECT_EQ(readOnly.discipline(), GameDiscipline::classic);
  EXPECT_EQ(readOnly.loadDisciplineTeams().names(), QStringList{"Ice"});
}

INSTANTIATE_TEST_SUITE_P(Writes, ReadOnlyGameStoreTest, ::testing::ValuesIn(kRefusedWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// The device stores read their own team file; a damaged one reads as no teams, or raises when
// read strictly, and stays as it was.
TEST(DeviceStoreTeams, ADamagedTeamListReadsAsNoneOrRaisesWhenStrict) {
  for (const bool mixed : {false, true}) {
    SCOPED_TRACE(mixed ? "mixed doubles" : "classic");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MemoryPreferenceStore prefs;
    LocalStorage classicStore(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    LocalStorage dmStore(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
    GameStore& store = mixed ? dmStore.gameStore() : classicStore.gameStore();
    // The file name comes from the layout of the store's own discipline, so the damage hits the
    // list this store reads and not that of the other one in the same folder.
    const QString file = DataPaths(dir.path()).filePath(StoreLayout::of(store.discipline()).teamsFile);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Cut off after a key, with the value, the object and the list all left open, so it cannot be
    // parsed as JSON.
    out.write("[{\"name\": ");
    // QFile buffers what is written; closing puts the bytes on disk before the store reads them.
    out.close();

    const DisciplineTeams lenient = store.loadDisciplineTeams();
    EXPECT_EQ(lenient.count(), 0);
    EXPECT_EQ(lenient.isDm(), mixed);
    EXPECT_ANY_THROW((void)store.loadDisciplineTeams(true));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Neither read may rewrite the file, for instance as an empty list: the damaged bytes are all
    // that is left of the user's teams.
    EXPECT_EQ(in.readAll(), QByteArray("[{\"name\": "));
  }
}

TEST(MemoryGameStoreTeams, TakesTeamsOfItsOwnDisciplineOnlyAndAnnouncesThem) {
  MemoryGameStore store(GameDiscipline::doubleMixed);
  test::StoreChangeLog changes;
  changes.watch(store.changes());
  // Refused before anything is stored or announced: the log stays empty and the store still
  // answers as a mixed doubles one.
  EXPECT_THROW(store.saveDisciplineTeams(DisciplineTeams(classicTeams({"Ice"}))), std::invalid_argument);
  EXPECT_TRUE(changes.changes().empty());
  EXPECT_TRUE(store.loadDisciplineTeams().isDm());

  store.saveDisciplineTeams(DisciplineTeams(pairs({"Ice"})));
  EXPECT_EQ(store.loadDisciplineTeams().names(), QStringList{"Ice"});
  // Exactly one notice per save; stopping here on failure also keeps the index below within the
  // list.
  ASSERT_EQ(changes.changes().size(), 1u);
  EXPECT_EQ(changes.changes()[0].list, StoreList::teams);
  EXPECT_EQ(changes.changes()[0].discipline, GameDiscipline::doubleMixed);
}

}  // namespace
}  // namespace brumora
