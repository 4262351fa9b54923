/*
 * Checks how server versions and deletions are written to a device and recorded in its sync state,
 * and what is left of a pass that fails or is cut short. The first tests bring a memory device and
 * a state into step, hand items to the applier, then compare entities, state, counts and marker.
 * The marker names the keys being written until stateSaved() says that the state is stored; keys
 * left half written stay in it. Recovery from it has to come before the next detection, or
 * half-written data would pass for the user's edit. The last suite plays this through with real
 * stores and a scripted back end.
 */
#include "services/sync/engine/sync_applier.h"
#include "services/sync/engine/sync_pusher.h"
#include "support/await_task.h"
#include "support/scripted_sync_transport.h"
#include "sync/engine/sync_core_fixture.h"
#include "sync/engine/sync_rules_support.h"

#include "storage/storage_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brumora::test {
namespace {

QStringList keysOf(const std::vector<SyncItem>& items) {
  QStringList out;
  for (const SyncItem& i : items) out.append(i.key);
  return out;
}

// The memory device in step with the state, a marker in a fresh folder and an applier over both.
class SyncApplierTest : public ::testing::Test {
 protected:
  // Nothing is pending at the start: the state is made from these entities, so their digests are
  // its bases. The number given to gameEntity is its count of shots; a further number makes a
  // different version.
  void SetUp() override {
    device.entities = entitiesOf({gameEntity("g1", 3), gameEntity("g2", 4), teamEntity("t1")});
    state = syncedState(device.entities);
  }

  // Without a list of its own, a test asks for exactly the items it hands over. The applier is new
  // at each call, so what carries over from one pass to the next is in the device, state, counts
  // and marker. No value means that the pass wrote nothing it could record.
  std::optional<SyncEntities> apply(const std::vector<SyncItem>& items,
                                    std::optional<QStringList> asked = std::nullopt) {
    SyncApplier applier(device, &marker);
    return applier.apply(state, asked.value_or(keysOf(items)), items, counts);
  }

  // Declared before the marker, which takes its path from it.
  QTemporaryDir dir;
  SyncApplyMarker marker{dir.path()};
  MemorySyncLocalStore device;
  SyncState state;
  SyncCounts counts;
};

TEST_F(SyncApplierTest, WritesNewerServerVersionsAndRecordsThem) {
  const SyncItem newer = serverItem(gameEntity("g1", 5, 1), 9000);
  const SyncItem fresh = serverItem(teamEntity("new"), 9100);
  const std::optional<SyncEntities> after = apply({newer, fresh});
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->find("game:g1")->etag(), newer.etag);
  EXPECT_EQ(counts, SyncCounts{.pulled = 2});
  // The time is the server's, and the shots are counted from the written game: five here. The
  // entry is clean, so the next run does not send the game back.
  EXPECT_EQ(*state.items.find("game:g1"), (SyncEntryState{.baseEtag = newer.etag, .serverEtag = newer.etag,
                                                          .updatedAt = 9000, .shots = 5}));
  EXPECT_EQ(state.items.find("team:classic:new")->shots, std::nullopt);
  // The keys stay until the state is saved. If the program ended now, the saved state would still
  // hold the old bases, and the new versions would look like the user's edits.
  EXPECT_EQ(marker.leftover(), (QStringList{"game:g1", "team:classic:new"}));
  marker.stateSaved();
  EXPECT_FALSE(QFile::exists(marker.path()));
}

TEST_F(SyncApplierTest, ServerVersionReplacesAPendingChangeMadeBeforeDetection) {
  device.entities.put(gameEntity("g1", 3, 7));
  SyncPlanner::detect(state, device.entities, 8000);
  const SyncItem newer = serverItem(gameEntity("g1", 6, 2), 8500);
  // The later change wins: the edit was detected at 8000 and the server's version is from 8500, so
  // it is fetched although the entry is dirty.
  ASSERT_EQ(SyncPlanner::keysToFetch(state, {listed(newer)}), QStringList{"game:g1"});
  ASSERT_TRUE(apply({newer}).has_value());
  EXPECT_EQ(device.entities.find("game:g1")->etag(), newer.etag);
  // Had the entry stayed dirty, the next push would send the server its own version.
  EXPECT_FALSE(state.items.find("game:g1")->dirty);
}

TEST_F(SyncApplierTest, EditBetweenDetectionAndApplySurvives) {
  const SyncState detected = state;
  const LocalEntity edited = gameEntity("g1", 4, 9);
  device.entities.put(edited);
  const SyncItem newer = serverItem(gameEntity("g1", 5, 1), 9000);
  // The state says that g1 is clean, but the device's digest no longer equals the base. That is an
  // edit nobody has detected yet, so the item is left out and nothing remains to write.
  EXPECT_EQ(apply({newer}), std::nullopt);
  EXPECT_EQ(device.entities.find("game:g1")->etag(), edited.etag());
  EXPECT_EQ(state, detected);
  EXPECT_EQ(counts, SyncCounts{});
  // The device is not even asked to write, so the edit is at no moment at risk.
  EXPECT_EQ(device.passes, 0);
  // The next detection finds the user's edit and pushes it.
  EXPECT_EQ(SyncPlanner::detect(state, device.entities, 9500), QStringList{"game:g1"});
}

TEST_F(SyncApplierTest, EntityCreatedMeanwhileUnderAnUnknownKeyIsNotOverwritten) {
  device.entities.put(teamEntity("new", 1));
  // The state has no entry for this key and the device has an entity: that too is a change not yet
  // detected.
  EXPECT_EQ(apply({serverItem(teamEntity("new", 2), 9000)}), std::nullopt);
  EXPECT_EQ(device.entities.find("team:classic:new")->etag(), teamEntity("new", 1).etag());
}

TEST_F(SyncApplierTest, WrongKindAndUnreadableRecordsAreSkippedAlone) {
  SyncItem wrongKind = serverItem(gameEntity("g1", 5, 1), 9000);
  // The key still names a game, so the kind contradicts it.
  wrongKind.kind = SyncKind::team;
  LocalEntity broken = gameEntity("g2", 1, 1);
  json::Object data = broken.data();
  data["unreadable"] = true;
  // Built from the altered data, so that the digest fits it and the record is refused for its
  // content alone.
  const SyncItem unreadable = serverItem(LocalEntity("game:g2", SyncKind::game, "classic", data), 9000);
  const SyncItem good = serverItem(teamEntity("t1", 5), 9000);
  const SyncState before = state;
  ASSERT_TRUE(apply({wrongKind, unreadable, good}).has_value());
  EXPECT_EQ(counts, SyncCounts{.pulled = 1});
  // Skipped items leave their entries as they were, server digest included. Recording them would
  // claim versions that the device does not have.
  EXPECT_EQ(*state.items.find("game:g1"), *before.items.find("game:g1"));
  EXPECT_EQ(*state.items.find("game:g2"), *before.items.find("game:g2"));
  EXPECT_EQ(state.items.find("team:classic:t1")->serverEtag, good.etag);
  EXPECT_EQ(device.entities.find("game:g2")->etag(), gameEntity("g2", 4).etag());
}

TEST_F(SyncApplierTest, UnaskedItemIsDroppedAndTheFirstOfTwoItemsWithOneKeyCounts) {
  const SyncItem first = serverItem(gameEntity("g1", 5, 1), 9000);
  const SyncItem second = serverItem(gameEntity("g1", 6, 2), 9100);
  const SyncItem unasked = serverItem(gameEntity("g2", 9, 9), 9000);
  // The second item for g1 is newer, 9100 against 9000, and still loses: position decides, not
  // time.
  ASSERT_TRUE(apply({unasked, first, second}, QStringList{"game:g1"}).has_value());
  EXPECT_EQ(counts, SyncCounts{.pulled = 1});
  EXPECT_EQ(device.entities.find("game:g1")->etag(), first.etag);
  EXPECT_EQ(device.entities.find("game:g2")->etag(), gameEntity("g2", 4).etag());
}

TEST_F(SyncApplierTest, ItemWithoutDataWritesNothing) {
  // An item as the manifest lists it has a digest but no data, so there is nothing to store and it
  // must not be recorded as pulled.
  EXPECT_EQ(apply({listed(serverItem(gameEntity("g1", 5, 1), 9000))}), std::nullopt);
  EXPECT_EQ(counts, SyncCounts{});
}

TEST_F(SyncApplierTest, DeletionIsAppliedAndRecordedClean) {
  // Copied before the pass, which rewrites the entry. The base outlives the deletion, while the
  // server digest becomes the word deleted and the shot count goes.
  const std::optional<QString> base = state.items.find("game:g1")->baseEtag;
  // The device's entities after the deletion are answered without reading the device again.
  const std::optional<SyncEntities> after = apply({serverDeletion("game:g1", 9000)});
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->keys(), device.entities.keys());
  EXPECT_FALSE(device.entities.contains("game:g1"));
  EXPECT_EQ(counts, SyncCounts{.deleted = 1});
  EXPECT_EQ(*state.items.find("game:g1"), (SyncEntryState{.baseEtag = base, .serverEtag = "deleted",
                                                          .updatedAt = 9000, .deleted = true}));
}

TEST_F(SyncApplierTest, DeletionsFromTheBackEndAreNotGuarded) {
  // Deletions made on another device must arrive, however many.
  SyncEntities many;
  for (int i = 0; i < 10; ++i) many.put(gameEntity(QString::number(i), 12));
  device.entities = many;
  state = syncedState(many);
  std::vector<SyncItem> manifest;
  for (const LocalEntity& e : many) manifest.push_back(serverDeletion(e.key, 9000));
  const QStringList keys = SyncPlanner::keysToFetch(state, manifest);
  EXPECT_EQ(keys.size(), 10);
  const std::optional<SyncEntities> after =
      SyncApplier(device, &marker).apply(state, keys, manifest, counts);
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(after->empty());
  EXPECT_TRUE(device.entities.empty());
  EXPECT_EQ(counts.deleted, 10);
  // All ten games are gone from the device, which could look like a mass deletion by the user. The
  // pass recorded them as deleted, so detection finds nothing new and nothing is sent back.
  EXPECT_FALSE(detectGuarded(state, device.entities, device, [] { return std::int64_t{9500}; }));
  EXPECT_TRUE(SyncPlanner::dirtyItems(state, device.entities).empty());
}

TEST_F(SyncApplierTest, BaseDigestComesFromTheDevicesStoredForm) {
  // Stands for a store that keeps a record in a form of its own, so what is read back differs from
  // what was written.
  device.stored = [](json::Object data) {
    data["storedForm"] = true;
    return data;
  };
  const SyncItem newer = serverItem(gameEntity("g1", 5, 1), 9000);
  ASSERT_TRUE(apply({newer}).has_value());
  const SyncEntryState& e = *state.items.find("game:g1");
  // With the server's digest as the base, the next detection would see a difference that no user
  // made and push the game.
  EXPECT_NE(e.baseEtag, newer.etag);
  EXPECT_EQ(e.baseEtag, device.entities.find("game:g1")->etag());
  EXPECT_TRUE(SyncPlanner::detect(state, device.entities, 9500).isEmpty());
}

TEST_F(SyncApplierTest, SnapshotFailingBeforeApplyingRaisesAndWritesNothing) {
  // Counts snapshots from zero: the pass takes one before it writes and one after, and this fails
  // the first.
  device.failingSnapshot = 0;
  const SyncState before = state;
  EXPECT_THROW((void)apply({serverItem(gameEntity("g1", 5, 1), 9000)}), SyncStorageException);
  EXPECT_EQ(device.passes, 0);
  EXPECT_EQ(state, before);
  // The marker is begun after the first snapshot, so a pass that never wrote leaves nothing to
  // recover.
  EXPECT_TRUE(marker.leftover().isEmpty());
}

TEST_F(SyncApplierTest, SnapshotFailingAfterApplyingRecordsFirstAndKeepsTheMarker) {
  device.failingSnapshot = 1;
  const SyncItem newer = serverItem(gameEntity("g1", 5, 1), 9000);
  try {
    (void)apply({newer});
    FAIL() << "no failure";
  } catch (const SyncStorageException& e) {
    EXPECT_EQ(e.message(), "snapshot after apply");
  }
  EXPECT_EQ(counts, SyncCounts{.pulled = 1});
  // The server digest is recorded, since the game was written, but not the base: that is read from
  // the device, and the reading failed.
  EXPECT_EQ(*state.items.find("game:g1"),
            (SyncEntryState{.serverEtag = newer.etag, .updatedAt = 9000, .shots = 5}));
  marker.stateSaved();
  // The state is saved without a base for g1, so the key has to stay until recovery can take the
  // base from the device.
  EXPECT_EQ(marker.leftover(), QStringList{"game:g1"});
}

TEST_F(SyncApplierTest, FailedWriteSkipsTheWholePassAndTheNextCycleFetchesAgain) {
  device.writeFails = true;
  device.beforeWrite = [this] { device.entities.put(gameEntity("g1", 2, 5)); };  // half written
  const SyncState before = state;
  const SyncItem newer = serverItem(gameEntity("g1", 5, 1), 9000);
  EXPECT_EQ(apply({newer, serverDeletion("game:g2", 9000), serverItem(teamEntity("t1", 2), 9000)}),
            std::nullopt);
  EXPECT_EQ(state, before);
  // The three items count as not stored together, though just one of them was touched: a pass is
  // recorded whole or not at all.
  EXPECT_EQ(counts, SyncCounts{.notStored = 3});
  marker.stateSaved();
  // The entities the pass left as they were are no business of the marker.
  EXPECT_EQ(marker.leftover(), QStringList{"game:g1"});

  device.writeFails = false;
  EXPECT_TRUE(marker.recoverInterruptedApply(state, device.entities));
  // Recovery takes the half-written game, with its two shots, as the base and leaves the server
  // digest empty. Detection then finds no edit, and the server's version differs from what is
  // recorded, so it is fetched again.
  EXPECT_EQ(*state.items.find("game:g1"),
            (SyncEntryState{.baseEtag = gameEntity("g1", 2, 5).etag(), .updatedAt = 1000, .shots = 2}));
  EXPECT_TRUE(SyncPlanner::detect(state, device.entities, 9500).isEmpty());
  EXPECT_TRUE(SyncPlanner::dirtyItems(state, device.entities).empty());
  EXPECT_EQ(SyncPlanner::keysToFetch(state, {listed(newer), serverDeletion("game:g2", 9000)}),
            (QStringList{"game:g1", "game:g2"}));
}

// A pass that failed without writing anything: a change the user makes before the next cycle is
// the device's own, detected and pushed, not taken for a half-written server version.
TEST_F(SyncApplierTest, FailedWriteThatWroteNothingLeavesTheUsersNextChangeToBePushed) {
  device.writeFails = true;
  const SyncItem newer = serverItem(gameEntity("g1", 5, 1), 9000);
  EXPECT_EQ(apply({newer}), std::nullopt);
  marker.stateSaved();
  // The device still equals the state, so the failed pass left nothing half written and the marker
  // goes.
  EXPECT_FALSE(QFile::exists(marker.path()));

  device.writeFails = false;
  device.entities.put(gameEntity("g1", 6, 7));
  // If the key were still marked, recovery would take the user's edit as the base and it would
  // never be sent.
  EXPECT_FALSE(marker.recoverInterruptedApply(state, device.entities));
  EXPECT_EQ(SyncPlanner::detect(state, device.entities, 9500), QStringList{"game:g1"});
  ASSERT_EQ(SyncPlanner::dirtyItems(state, device.entities).size(), 1U);
  // The edit is detected at 9500 and the server's version is from 9000, so the edit wins and the
  // item is not fetched.
  EXPECT_TRUE(SyncPlanner::keysToFetch(state, {listed(newer)}).isEmpty());
}

TEST(SyncApplyMarker, NoFileOrAnUnreadableOneLeavesNothing) {
  QTemporaryDir dir;
  SyncApplyMarker marker(dir.path());
  SyncState state;
  EXPECT_FALSE(marker.recoverInterruptedApply(state, SyncEntities()));
  QFile f(marker.path());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Cut off in the middle of the list: the key that can still be made out does not count.
  f.write("{\"keys\": [\"game:a\", 3");
  f.close();
  EXPECT_TRUE(marker.leftover().isEmpty());
  marker.begin({"game:a"});
  // A second begin adds to the keys already there and repeats none, so what an earlier pass left
  // is not lost.
  marker.begin({"game:b", "game:a"});
  EXPECT_EQ(marker.leftover(), (QStringList{"game:a", "game:b"}));
  EXPECT_TRUE(marker.recoverInterruptedApply(state, SyncEntities()));
  // A marked key that the device does not hold is recorded as deleted and clean, so its absence is
  // not sent as the user's deletion.
  EXPECT_EQ(*state.items.find("game:b"), (SyncEntryState{.deleted = true}));
}

// Real stores: a pass whose stone list cannot be written after the game and shot lists were, or
// that is cut there as by a crash; the next cycle fetches those games again without pushing them.
class SyncApplierInterruptedPass : public SyncCoreFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(SyncApplierInterruptedPass, NextCycleFetchesTheGamesAgainAndEndsEqualToTheBackEnd) {
  const bool crash = GetParam();
  SyncFixtureShape shape;
  shape.games = 6;
  shape.dmEvery = 0;
  shape.ends = 2;
  storeFixture(SyncFixtureGenerator(3).make(shape), *_classic, *_dm);
  bool failStones = false;
  // The real function is kept by value, so the wrapper can pass the list on while failStones is
  // false. The flag is held by reference and can be switched during the test.
  const auto saveStones = _stores.classic.saveStonePositions;
  _stores.classic.saveStonePositions = [&failStones, saveStones](std::vector<StonePosition> v) {
    if (failStones) throw StorageError("disk full");
    saveStones(std::move(v));
  };
  DeviceSyncLocalStore store = device();
  const SyncEntities entities = store.snapshot();
  SyncState state = syncedState(entities);

  // The back end holds two games with a shot fewer each.
  ScriptedSyncTransport backEnd;
  QStringList changed;
  for (const LocalEntity& e : entities) {
    SyncItem item = serverItem(e, 1000);
    if (e.kind == SyncKind::game && changed.size() < 2) {
      json::Object data = e.data();
      // Losing its last shot gives the game another digest, and 5000 is later than the 1000 of the
      // rest. The other items equal the device's, so these two alone are fetched.
      data["shots"].as_array().pop_back();
      item = serverItem(LocalEntity(e.key, e.kind, e.discipline, data), 5000);
      changed.append(e.key);
    }
    backEnd.stored.insert(item.key, item);
    backEnd.manifestItems.push_back(listed(item));
  }
  ASSERT_EQ(SyncPlanner::keysToFetch(state, backEnd.manifestItems), changed);

  auto applyKeys = [&](SyncState& s, SyncApplyMarker& m, SyncCounts& counts, const QStringList& keys) {
    QCoro::Task<std::vector<SyncItem>> fetching = backEnd.get(keys);
    const std::vector<SyncItem> items = awaitTask(std::move(fetching));
    return SyncApplier(store, &m).apply(s, keys, items, counts);
  };

  auto marker = std::make_unique<SyncApplyMarker>(_dir.path());
  // The pass works on a copy. In the crash case the copy is dropped and the next cycle starts from
  // the state as it was before the pass.
  SyncState running = state;
  SyncCounts counts;
  failStones = true;
  EXPECT_EQ(applyKeys(running, *marker, counts, changed), std::nullopt);
  failStones = false;
  EXPECT_EQ(counts, SyncCounts{.notStored = 2});
  if (crash) {
    // A new marker over the same folder knows only what is in its file. The keys must have been
    // written there before the stores were touched.
    marker = std::make_unique<SyncApplyMarker>(_dir.path());  // the process ended; nothing saved
  } else {
    EXPECT_EQ(running, state);
    // The state is saved, but both games differ from it on the device, so their keys must stay.
    marker->stateSaved();
  }
  ASSERT_EQ(marker->leftover(), changed);

  // The next cycle.
  const SyncEntities halfWritten = store.snapshot();
  // Makes sure that the failed pass did change the device; without that, the recovery below would
  // have nothing to prove.
  ASSERT_NE(halfWritten.find(changed[0])->etag(), entities.find(changed[0])->etag());
  // Must come before the detection: at 6000 the half-written games would count as edits later than
  // the server's 5000, and would be pushed over it.
  EXPECT_TRUE(marker->recoverInterruptedApply(state, halfWritten));
  EXPECT_FALSE(detectGuarded(state, halfWritten, store, [] { return std::int64_t{6000}; }));
  EXPECT_TRUE(SyncPlanner::dirtyItems(state, halfWritten).empty());
  const QStringList again = SyncPlanner::keysToFetch(state, backEnd.manifestItems);
  EXPECT_EQ(again, changed);
  SyncCounts next;
  // The stone list can be written again, so the same two items now go through from the recovered
  // state.
  const std::optional<SyncEntities> after = applyKeys(state, *marker, next, again);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(next, SyncCounts{.pulled = 2});
  marker->stateSaved();
  EXPECT_FALSE(QFile::exists(marker->path()));
  for (const QString& key : changed) {
    // Equal digests mean that no part of the interrupted write is left in either game.
    EXPECT_EQ(after->find(key)->etag(), backEnd.stored.value(key).etag) << key.toStdString();
  }
  // The cycle has come to rest: there is nothing to send and nothing to fetch.
  EXPECT_TRUE(SyncPlanner::detect(state, *after, 7000).isEmpty());
  EXPECT_TRUE(SyncPlanner::keysToFetch(state, backEnd.manifestItems).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncApplierInterruptedPass, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CutAsByACrash" : "WriteFails"; });

}  // namespace
}  // namespace brumora::test
