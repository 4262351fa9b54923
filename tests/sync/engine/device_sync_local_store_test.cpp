/*
 * Checks how DeviceSyncLocalStore turns the device's tables into sync entities and writes pulled
 * entities back. Most cases run once per discipline: they fill the tables through storeGame, apply
 * or delete an entity by its key, then look at the tables or at a new snapshot. The later cases
 * compare reads on a worker with plain snapshots and count how often lists are copied, which
 * depends on the digest cache shared between reads and on which earlier snapshots are still alive.
 */
#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "services/sync/protocol/sync_keys.h"
#include "sync/engine/sync_core_fixture.h"

#include "models/legacy_team_id.h"
#include "storage/storage_error.h"
#include "support/await_task.h"

#include <QFile>
#include <QThreadPool>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace brumora::test {
namespace {

// Runs every case over the classic and the mixed-doubles tables.
class DeviceStoreTest : public SyncCoreFixture, public ::testing::WithParamInterface<bool> {
 protected:
  [[nodiscard]] bool dm() const { return GetParam(); }
  [[nodiscard]] const GameTables& tables() const { return dm() ? _stores.doubleMixed : _stores.classic; }
  [[nodiscard]] QString discipline() const { return tables().discipline; }

  // Builds the JSON of a game with the given numbers of shots and stone sets, all in end 1, and
  // always one end score. A new generator on each call keeps one package from depending on those
  // built before it.
  [[nodiscard]] json::Object package(const QString& id, int shots, int stones) {
    SyncFixtureGenerator gen(7);
    Game g = gen.game(id, dm());
    std::vector<ShotRecord> s;
    std::vector<StonePosition> p;
    for (int i = 1; i <= shots; ++i) s.push_back(gen.shot(id, 1, i));
    for (int i = 1; i <= stones; ++i) {
      for (StonePosition& x : gen.stones(id, 1, i, 1)) p.push_back(x);
    }
    std::vector<EndScore> e{EndScore{id, 1, 1, 0}};
    return SyncPackages::gamePackage(discipline(), e, g, std::nullopt, s, p);
  }

  // Appends to what is stored: each list is loaded, extended and saved whole, so games stored
  // earlier stay in front. Storing "a" with 2 shots and then "b" with 3 leaves the shots as a, a,
  // b, b, b. The same id twice would leave its records twice.
  void storeGame(const QString& id, int shots) {
    const json::Object data = package(id, shots, shots);
    std::vector<Game> games = tables().loadGames(false);
    games.push_back(Game::fromJson(data));
    tables().saveGames(games);
    std::vector<ShotRecord> all = tables().loadShots(false);
    for (const auto& v : data.at("shots").as_array()) all.push_back(ShotRecord::fromJson(v.as_object()));
    tables().saveShots(all);
    std::vector<StonePosition> stones = tables().loadStonePositions(false);
    for (const auto& v : data.at("stones").as_array()) {
      stones.push_back(StonePosition::fromJson(v.as_object()));
    }
    tables().saveStonePositions(stones);
    std::vector<EndScore> scores = tables().loadEndScores();
    scores.push_back(EndScore{id, 1, 1, 0});
    tables().saveEndScores(scores);
  }

  // The key comes from `id` and not from the data, so a caller has to pass the id that the package
  // was built with.
  [[nodiscard]] LocalEntity gameEntity(const QString& id, json::Object data) const {
    return LocalEntity(SyncKeys::game(id), SyncKind::game, discipline(), std::move(data));
  }

  // Keeps order and repeats, so a comparison checks the position and the number of records at
  // once.
  [[nodiscard]] static QStringList gameIdsOf(const auto& records) {
    QStringList out;
    for (const auto& r : records) out.append(r.gameId);
    return out;
  }
};

TEST_P(DeviceStoreTest, ApplyingAGameReplacesExactlyItsRecords) {
  storeGame("a", 2);
  storeGame("b", 3);
  // Against the 2 shots and 2 stone sets stored for "a", one list grows and the other shrinks, so
  // records left over from the old version would show.
  json::Object pulled = package("a", 4, 1);
  pulled["lineups"] = dm() ? json::Value(DmActiveLineup{SyncFixtureGenerator(1).dmTeam(1, true),
                                                        SyncFixtureGenerator(1).dmTeam(2, true),
                                                        std::nullopt, std::nullopt}
                                             .toJson())
                           : json::parse(R"({"red":[{"firstName":"A","lastName":"B","positionNumber":1}]})");
  // Drops what the setup recorded, so that uploads() below speaks of the apply alone.
  _changes.clear();
  device().applyEntity(gameEntity("a", pulled));
  // The shots were a, a, b, b, b. Those of "a" are taken out and the four pulled ones go to the
  // end, while the records of "b" keep their order.
  EXPECT_EQ(gameIdsOf(tables().loadShots(true)), (QStringList{"b", "b", "b", "a", "a", "a", "a"}));
  EXPECT_EQ(gameIdsOf(tables().loadStonePositions(true)), (QStringList{"b", "b", "b", "a"}));
  EXPECT_EQ(gameIdsOf(tables().loadEndScores()), (QStringList{"b", "a"}));
  EXPECT_EQ(tables().loadGames(true).size(), 2u);
  EXPECT_EQ(tables().loadGames(true)[0].id, "a");  // replaced in place
  EXPECT_TRUE(tables().loadLineups("a").has_value());
  // The device's form of the pulled game is what it now reports.
  const SyncEntities all = device().snapshot();
  EXPECT_EQ(all.find("game:a")->shots(), 4);
  EXPECT_EQ(uploads(), 0);
  EXPECT_FALSE(marked());
}

TEST_P(DeviceStoreTest, PackageWithoutShotsLeavesTheGameWithoutShots) {
  storeGame("a", 2);
  json::Object pulled = package("a", 0, 0);
  // A missing list counts as an empty one: the two stored shots must go, not stay as if nothing
  // had been said about them.
  pulled.erase("shots");
  device().applyEntity(gameEntity("a", pulled));
  EXPECT_TRUE(tables().loadShots(true).empty());
}

TEST_P(DeviceStoreTest, UnreadableLineupsLeaveTheStoredOnes) {
  storeGame("a", 1);
  json::Object first = package("a", 1, 1);
  first["lineups"] = dm() ? json::Value(DmActiveLineup{SyncFixtureGenerator(1).dmTeam(1, true),
                                                       SyncFixtureGenerator(1).dmTeam(2, true),
                                                       std::nullopt, std::nullopt}
                                            .toJson())
                          : json::parse(R"({"red":[]})");
  device().applyEntity(gameEntity("a", first));
  const auto stored = tables().loadLineups("a");
  ASSERT_TRUE(stored.has_value());
  // An array, a text, and an object with a number where a list belongs. None of them may make
  // applyEntity throw, and each leaves the lineups as they were.
  for (const char* bad : {R"([1])", R"("text")", R"({"red":5})"}) {
    json::Object pulled = package("a", 1, 1);
    pulled["lineups"] = json::parse(bad);
    device().applyEntity(gameEntity("a", pulled));
    EXPECT_EQ(tables().loadLineups("a"), stored) << bad;
  }
}

TEST_P(DeviceStoreTest, DeletingAGameKeyRemovesItFromBothDisciplines) {
  _classic->games().save({Game::fromJson(package("g", 0, 0))});
  _dm->games().save({Game::fromJson(package("g", 0, 0))});
  // Comes after the two saves because it adds to the stored list, while each save writes a list of
  // one game.
  storeGame("other", 1);
  _changes.clear();
  device().deleteEntity("game:g");
  // A game key names no discipline, so one delete has to reach both tables. Of the three games
  // only "other" is left, in the discipline under test.
  EXPECT_TRUE(_classic->games().load(true).size() + _dm->games().load(true).size() == 1u);
  EXPECT_TRUE(_classic->deletions().getTombstoneDeletedGameIds().contains("g"));
  EXPECT_EQ(uploads(), 0);
}

TEST_P(DeviceStoreTest, PulledTeamReplacesTheLegacyTeamOfItsNameOrTheTeamOfItsId) {
  SyncFixtureGenerator gen(2);
  SyncFixtureShape shape;
  shape.games = 0;
  shape.teams = 3;  // the third is stored without id
  storeFixture(gen.make(shape), *_classic, *_dm);
  const QString prefix = dm() ? "team:dm:" : "team:classic:";
  const QString name = dm() ? "Pair 2" : "Classic 2";
  const QString renamed = dm() ? "team-d-0" : "team-c-0";
  const SyncEntities before = device().snapshot();
  // A team without an id is reported under a key worked out from its discipline and name. The
  // pulled copy has the same name but brings a real id, so only the name can match the two.
  json::Object byName = before.find(prefix + legacyTeamId(dm() ? u"dm" : u"classic", name))->data();
  byName["id"] = "server-id";
  // The opposite case: the id stays and the name changes, so the match must go by id.
  json::Object byId = before.find(prefix + renamed)->data();
  byId["name"] = "Renamed";
  DeviceSyncLocalStore store = device();
  const QString discipline = dm() ? "double_mixed" : "classic";
  store.applyEntity(LocalEntity(prefix + "server-id", SyncKind::team, discipline, byName));
  store.applyEntity(LocalEntity(prefix + renamed, SyncKind::team, discipline, byId));
  const SyncEntities after = device().snapshot();
  EXPECT_TRUE(after.contains(prefix + "server-id"));
  EXPECT_FALSE(after.contains(prefix + legacyTeamId(dm() ? u"dm" : u"classic", name)));
  EXPECT_EQ(after.find(prefix + renamed)->data().at("name"), "Renamed");
  // Still three teams: both pulled teams took the place of a stored one, and neither was appended.
  EXPECT_EQ(deviceCounts(after).at(dm() ? "team_dm" : "team_classic"), 3);
}

TEST_P(DeviceStoreTest, DeletingATeamThatIsNotStoredWritesNothing) {
  // No team was ever saved here, so the file does not exist yet and any write of the list would
  // create it.
  const QString file = path(dm() ? "dm_teams.json" : "teams.json");
  device().deleteEntity(QString(dm() ? "team:dm:" : "team:classic:") + "nobody");
  EXPECT_FALSE(QFile::exists(file));
}

TEST_P(DeviceStoreTest, PulledIntegerInARealFieldSettlesAfterOnePush) {
  json::Object pulled = package("g", 1, 1);
  // The number 1 and the number 1.0 are written differently in JSON and so digest differently,
  // although the stored coordinate is the same.
  pulled["stones"].as_array()[0].as_object()["x"] = 1;  // another client wrote 1, not 1.0
  pulled["buttonRadiusFeet"] = 2;
  DeviceSyncLocalStore store = device();
  store.applyEntity(gameEntity("g", pulled));
  const SyncEntities first = store.snapshot();
  // Refers into `first`, which is a named value for that reason and keeps what it read while the
  // store is written again below.
  const LocalEntity& mine = *first.find("game:g");
  EXPECT_NE(mine.etag(), QString::fromStdString(json::etagOf(pulled)));  // pushed once
  EXPECT_TRUE(mine.data().at("stones").as_array()[0].as_object().at("x").is_double());
  // The back end now holds the device's form; pulling it back changes nothing.
  store.applyEntity(gameEntity("g", mine.data()));
  EXPECT_EQ(store.snapshot().find("game:g")->etag(), mine.etag());
  // The etag an entity reports has to equal one worked out anew from its data, or the two sides
  // would never agree on the game.
  EXPECT_EQ(mine.etag(), QString::fromStdString(json::etagOf(mine.data())));
}

TEST_P(DeviceStoreTest, KindMustMatchTheKey) {
  try {
    // The key says tactic and the kind says team. The entity is refused, and marked() must be
    // false afterwards just as after an entity that was applied.
    device().applyEntity(LocalEntity("tactic:x", SyncKind::team, "", json::Object()));
    FAIL();
  } catch (const json::FormatError& e) {
    EXPECT_EQ(e.message(), "Kind does not match the key");
  }
  EXPECT_FALSE(marked());
}

TEST_P(DeviceStoreTest, AGameDeletedAndPulledAgainIsNoLongerATombstone) {
  storeGame("g", 1);
  // Deleted in both disciplines, because the tombstone key does not say which one it came from.
  // Pulling the game into either must leave no record that still yields the key.
  _classic->gameStore().deleteGame("g");
  _dm->gameStore().deleteGame("g");
  EXPECT_TRUE(device().legacyTombstoneKeys().contains("game:g"));
  device().applyEntity(gameEntity("g", package("g", 1, 1)));
  EXPECT_FALSE(device().legacyTombstoneKeys().contains("game:g"));
}

// Sorted by key, so two snapshots can be compared whatever the order of their entities.
std::map<QString, QString> etagsOf(const SyncEntities& entities) {
  std::map<QString, QString> out;
  for (const LocalEntity& e : entities) out[e.key] = e.etag();
  return out;
}

// Writes a file's own bytes again: a version the store has not read.
void touch(const QString& file) {
  QFile f(file);
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  f.close();
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

TEST_P(DeviceStoreTest, AWholeReadReadsTheListsOnAWorkerAndGivesWhatASnapshotGives) {
  storeGame("g1", 3);
  storeGame("g2", 2);
  const QString prefix = dm() ? "dm_" : "";
  // storeGame has just written these lists, so the store could answer without opening the files
  // and the hook would see nothing.
  touch(path(prefix + "shots.json"));
  touch(path(prefix + "stones.json"));
  // The hook is called on whichever thread reads, so the notes need a lock.
  std::mutex lock;
  std::vector<std::pair<QString, std::thread::id>> reads;
  const auto note = [&](const QString& name) {
    const std::lock_guard guard(lock);
    reads.emplace_back(name, std::this_thread::get_id());
  };
  _classic->listFiles().setReadHook(note);
  _dm->listFiles().setReadHook(note);

  // The store outlives the read: the task works on it after this line.
  DeviceSyncLocalStore store = device();
  QCoro::Task<SyncEntities> reading = store.snapshotAsync();
  const SyncEntities seen = awaitTask(std::move(reading));

  const std::thread::id here = std::this_thread::get_id();
  for (const QString& name : {prefix + "shots.json", prefix + "stones.json"}) {
    // Other reads may be noted too, on any thread; what counts is that each of the two lists was
    // read at least once away from this thread.
    EXPECT_TRUE(std::any_of(reads.begin(), reads.end(), [&](const auto& r) {
      return r.first == name && r.second != here;
    })) << name.toStdString();
  }
  EXPECT_EQ(etagsOf(seen), etagsOf(uncached().snapshot()));
  EXPECT_EQ(seen.size(), device().snapshot().size());
}

// The digests are worked out on a worker from a copy of the cache; the cache is brought up to
// date afterwards, so a later read reuses what is unchanged and digests what changed.
TEST_P(DeviceStoreTest, ReadsOnAWorkerKeepTheDigestCacheAsASnapshotDoes) {
  storeGame("g1", 3);
  storeGame("g2", 2);
  DeviceSyncLocalStore store = device();
  const SyncEntities first = awaitTask(store.snapshotAsync());
  EXPECT_EQ(etagsOf(first), etagsOf(uncached().snapshot()));
  EXPECT_EQ(_cache.size(), 2);

  // Together with the dropped shot this gives one new game, one changed game (g1) and one
  // unchanged game (g2) in a single read.
  storeGame("g3", 1);
  std::vector<ShotRecord> shots = tables().loadShots(false);
  // storeGame appends, so the first shot in the list belongs to the game stored first.
  shots.erase(shots.begin());  // one of g1's
  tables().saveShots(shots);
  const SyncEntities second = awaitTask(store.snapshotAsync());
  EXPECT_EQ(etagsOf(second), etagsOf(uncached().snapshot()));
  EXPECT_NE(etagsOf(second).at(SyncKeys::game("g1")), etagsOf(first).at(SyncKeys::game("g1")));
  // g3 adds a digest and the changed g1 replaces its own: 2 + 1 = 3.
  EXPECT_EQ(_cache.size(), 3);

  // A read of g2 alone must leave the digests of the games it did not look at, so the cache still
  // holds three.
  SyncChangedKeys g2;
  g2.add(StoreChange{.discipline = dm() ? GameDiscipline::doubleMixed : GameDiscipline::classic,
                     .list = StoreList::shots,
                     .keys = {"g2"}});
  const SyncEntities some = awaitTask(store.snapshotOfAsync(g2));
  EXPECT_EQ(etagsOf(some), etagsOf(uncached().snapshotOf(g2)));
  EXPECT_EQ(_cache.size(), 3);
}

// A whole read while the lists are the version an earlier snapshot read (and one of its entities
// still holds them) shares those records instead of copying the lists again; a list changed since
// is copied anew, and what an earlier snapshot read stays as it read it.
TEST_P(DeviceStoreTest, AWholeReadSharesTheRecordsOfTheLastWhileTheListsAreUnchanged) {
  storeGame("g1", 3);
  storeGame("g2", 2);
  int copies = 0;
  SyncStores counted = _stores;
  // The copies of this discipline's lists (the other's are empty).
  for (GameTables* t : {dm() ? &counted.doubleMixed : &counted.classic}) {
    // The capture copies the real loader before the member is replaced; calling the member from
    // inside the wrapper would call the wrapper again.
    t->loadShotsVersioned = [&copies, load = t->loadShotsVersioned](bool strict,
                                                                     std::uint64_t& version) {
      ++copies;
      return load(strict, version);
    };
    t->loadStonePositionsVersioned = [&copies, load = t->loadStonePositionsVersioned](
                                         bool strict, std::uint64_t& version) {
      ++copies;
      return load(strict, version);
    };
  }
  DeviceSyncLocalStore store(counted, &_cache);
  const QString g1 = SyncKeys::game("g1");

  // Held as optionals so that the test can let go of each snapshot below, and with it the records
  // its entities share.
  std::optional<SyncEntities> first = awaitTask(store.snapshotAsync());
  // One copy of the shots and one of the stones; the second read adds none.
  EXPECT_EQ(copies, 2);
  const json::Object before = first->find(g1)->data();
  std::optional<SyncEntities> second = awaitTask(store.snapshotAsync());
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(etagsOf(*second), etagsOf(uncached().snapshot()));
  EXPECT_EQ(second->find(g1)->data(), before);

  // One of g1's shots goes: this discipline's shots are copied again, the rest shared.
  std::vector<ShotRecord> shots = tables().loadShots(false);
  shots.erase(shots.begin());
  tables().saveShots(shots);
  std::optional<SyncEntities> third = awaitTask(store.snapshotAsync());
  // Only the shots have a new version: 2 + 1 = 3, and the stones are still shared with the earlier
  // snapshots.
  EXPECT_EQ(copies, 3);
  EXPECT_EQ(etagsOf(*third), etagsOf(uncached().snapshot()));
  EXPECT_NE(third->find(g1)->etag(), first->find(g1)->etag());
  // The first snapshot still gives the shot that has since been removed from the list.
  EXPECT_EQ(first->find(g1)->dataOnce(), before);

  // Records no entity holds any more are not kept: the lists are copied again (once the pool
  // freed what the window's thread let go of).
  first.reset();
  // All three have to go: the first two hold the old shots, the third the new ones, and all of
  // them the same stones.
  second.reset();
  third.reset();
  QThreadPool::globalInstance()->waitForDone();
  third = awaitTask(store.snapshotAsync());
  // Nothing is left to share, so both lists are copied: 3 + 2 = 5.
  EXPECT_EQ(copies, 5);
  EXPECT_EQ(etagsOf(*third), etagsOf(uncached().snapshot()));
  // `third` still holds its records here, yet both lists are copied again, 5 + 2 = 7: a read finds
  // records to share only through the cache.
  _cache.clear();
  (void)awaitTask(store.snapshotAsync());
  EXPECT_EQ(copies, 7);
}

TEST_P(DeviceStoreTest, AWholeReadOfADamagedListFailsAsASnapshotDoes) {
  storeGame("g1", 3);
  const QString stones = path(QString(dm() ? "dm_" : "") + "stones.json");
  QFile f(stones);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Cut off in the middle of a record, so the file is not valid JSON.
  f.write("[{\"gameId\":");
  f.close();
  std::string expected;
  try {
    (void)device().snapshot();
  } catch (const SyncStorageException& e) {
    expected = e.what();
  }
  // Makes sure that the plain snapshot did fail; otherwise there would be no message to compare
  // the worker's with.
  ASSERT_FALSE(expected.empty());
  // The store outlives the read: the task works on it after this line.
  DeviceSyncLocalStore store = device();
  QCoro::Task<SyncEntities> reading = store.snapshotAsync();
  try {
    (void)awaitTask(std::move(reading));
    ADD_FAILURE() << "no error";
  } catch (const SyncStorageException& e) {
    // The error arises in the task and must come out of awaitTask with its type and its text
    // unchanged.
    EXPECT_EQ(std::string(e.what()), expected);
  }
}

// false runs the classic tables and true the mixed-doubles ones; the names end up in the test
// names.
INSTANTIATE_TEST_SUITE_P(Disciplines, DeviceStoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DoubleMixed" : "Classic"; });

// Not run per discipline, because one call gives the keys of both.
TEST_F(SyncCoreFixture, LegacyTombstoneKeysOfTeamsAndOtherKinds) {
  // Has no id, so its key is worked out from its name, and the deletion of "Kept" below would hit
  // a team that is stored.
  Team kept{std::nullopt, "Kept", {}};
  _classic->teams().save({kept});
  _classic->deletions().markTeamDeleted("Gone", std::nullopt);
  _classic->deletions().markTeamDeleted("Kept", std::nullopt);
  _classic->deletions().markTeamDeleted("X", QString("id-x"));
  _classic->deletions().markTournamentDeleted("t");
  _classic->deletions().markTacticDeleted("b");
  const QSet<QString> keys = device().legacyTombstoneKeys();
  const QString goneC = legacyTeamId(u"classic", "Gone");
  const QString goneD = legacyTeamId(u"dm", "Gone");
  // A deletion record does not say which discipline it meant, so "Gone" gives two name-based ids
  // under two prefixes, 4 keys. "X" gives the same 4 and 2 more for its own id. "Kept" gives only
  // the 2 with the mixed-doubles id, since the classic one belongs to the stored team. With the
  // tournament and the tactic that makes 14.
  const QSet<QString> expected{
      "tournament:t", "tactic:b", "team:classic:id-x", "team:dm:id-x",
      "team:classic:" + goneC, "team:dm:" + goneC, "team:classic:" + goneD, "team:dm:" + goneD,
      "team:classic:" + legacyTeamId(u"dm", "Kept"), "team:dm:" + legacyTeamId(u"dm", "Kept"),
      "team:classic:" + legacyTeamId(u"classic", "X"),
      "team:dm:" + legacyTeamId(u"classic", "X"), "team:classic:" + legacyTeamId(u"dm", "X"),
      "team:dm:" + legacyTeamId(u"dm", "X")};
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace brumora::test
