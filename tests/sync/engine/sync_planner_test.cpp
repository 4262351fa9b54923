/*
 * Checks the rules that decide what a sync run sends and fetches, using in-memory state and
 * entities. Detection compares the device's entities with the entries in `SyncState` and marks
 * differences dirty; the guard judges whether too much disappeared at once; `dirtyItems` turns
 * dirty entries into items to send; `keysToFetch` and `markMissingOnServer` compare the entries
 * with the server's manifest. These steps communicate through the entry fields, mainly the two
 * etags, the version time and the dirty and deleted flags, so most tests prepare a state, run one
 * step and compare the entries afterwards.
 */
#include "services/sync/engine/sync_planner.h"
#include "sync/engine/sync_rules_support.h"

#include <gtest/gtest.h>

namespace brumora::test {
namespace {

TEST(SyncPlannerDetect, UnchangedDeviceMarksNothingTheSecondTime) {
  const SyncEntities entities = entitiesOf({gameEntity("g1", 3), teamEntity("t1")});
  SyncState state;
  EXPECT_EQ(SyncPlanner::detect(state, entities, 100),
            (QStringList{"game:g1", "team:classic:t1"}));
  const SyncState once = state;
  // The result lists what changed in this call, not what is dirty: both entries are still dirty
  // from the first call. The state must also stay equal, so their version time remains 100 and
  // doesn't move to 200.
  EXPECT_TRUE(SyncPlanner::detect(state, entities, 200).isEmpty());
  EXPECT_EQ(state, once);
}

TEST(SyncPlannerDetect, NewEntityIsDirtyAtNowWithoutServerVersion) {
  SyncState state;
  const LocalEntity game = gameEntity("g1", 12);
  SyncPlanner::detect(state, entitiesOf({game, teamEntity("t1")}), 4000);
  // Comparing the whole entry also proves that `serverEtag` is still unset, which tells a version
  // the server has yet to confirm from one it has.
  EXPECT_EQ(*state.items.find("game:g1"),
            (SyncEntryState{.baseEtag = game.etag(), .updatedAt = 4000, .dirty = true, .shots = 12}));
  // Teams have no shot count. An empty optional keeps them apart from a game with 0 shots.
  EXPECT_EQ(state.items.find("team:classic:t1")->shots, std::nullopt);
}

// The new time is the larger of now and the previous time plus one. With the entry at 5000 and the
// clock at 4000 that gives 5001. Taking the clock as it is would make the newer edit look older
// than the version it replaces.
TEST(SyncPlannerDetect, VersionTimeOnlyGrowsWhenTheClockIsBehind) {
  SyncEntities entities = entitiesOf({gameEntity("g1", 3)});
  SyncState state = syncedState(entities, 5000);
  entities.put(gameEntity("g1", 4));
  EXPECT_EQ(SyncPlanner::detect(state, entities, 4000), QStringList{"game:g1"});
  const SyncEntryState& e = *state.items.find("game:g1");
  EXPECT_EQ(e.updatedAt, 5001);
  EXPECT_TRUE(e.dirty);
  EXPECT_EQ(e.shots, 4);
  // `baseEtag` moves to the new content while `serverEtag` stays on the version last seen at the
  // server. The gap between them is what later tells a local edit from a server change.
  EXPECT_EQ(e.baseEtag, gameEntity("g1", 4).etag());
  EXPECT_EQ(e.serverEtag, gameEntity("g1", 3).etag());
  EXPECT_EQ(bumpedVersionTime(3999, 4000), 4000);
  EXPECT_EQ(bumpedVersionTime(4000, 4000), 4001);
}

// Once the entity is gone, the entry is the only record of it, so the deletion keeps the old etags
// and shot count and changes just the time and the two flags.
TEST(SyncPlannerDetect, VanishedEntryBecomesADirtyDeletionKeepingWhatItKnew) {
  const SyncEntities before = entitiesOf({gameEntity("g1", 3), teamEntity("t1")});
  SyncState state = syncedState(before);
  EXPECT_EQ(SyncPlanner::detect(state, entitiesOf({teamEntity("t1")}), 9000),
            QStringList{"game:g1"});
  EXPECT_EQ(*state.items.find("game:g1"), (SyncEntryState{.baseEtag = gameEntity("g1", 3).etag(),
                                                          .serverEtag = gameEntity("g1", 3).etag(),
                                                          .updatedAt = 9000,
                                                          .dirty = true,
                                                          .deleted = true,
                                                          .shots = 3}));
}

TEST(SyncPlannerDetect, EntityRecreatedWithTheSameContentIsLiveAndDirtyAgain) {
  const SyncEntities entities = entitiesOf({gameEntity("g1", 3)});
  SyncState state = syncedState(entities);
  SyncPlanner::detect(state, SyncEntities(), 2000);
  ASSERT_TRUE(state.items.find("game:g1")->deleted);
  // The content is the same, so its etag still equals `baseEtag` and comparing digests alone would
  // find no change. The deleted flag has to count as a difference, or the restored game would stay
  // deleted.
  EXPECT_EQ(SyncPlanner::detect(state, entities, 3000), QStringList{"game:g1"});
  const SyncEntryState& e = *state.items.find("game:g1");
  EXPECT_FALSE(e.deleted);
  EXPECT_TRUE(e.dirty);
  EXPECT_EQ(e.updatedAt, 3000);
}

// The guard over `live` games of 12 shots of which `vanished` disappear and `emptied` lose every
// shot; `tombstoned` of the vanished ones were deleted by the user.
struct GuardCase {
  const char* name;
  int live;
  int vanished;
  int tombstoned;
  bool suspicious;
  // Games that go from 12 shots to 0. They are taken from the ids right after the zero-shot games,
  // so they don't overlap the vanished ones at the end.
  int emptied = 0;
  int zeroShotGames = 0;  // live games of 0 shots, stored again with 0 shots and changed
  // Makes the lookup of user deletions fail, so the guard can't excuse any vanished game.
  bool tombstonesFail = false;
};

class SnapshotGuardTable : public ::testing::TestWithParam<GuardCase> {};

TEST_P(SnapshotGuardTable, Decides) {
  const GuardCase& c = GetParam();
  SyncEntities before;
  for (int i = 0; i < c.live; ++i) before.put(gameEntity(QString::number(i), i < c.zeroShotGames ? 0 : 12));
  SyncState state = syncedState(before);
  SyncEntities now;
  MemorySyncLocalStore device;
  device.tombstonesFail = c.tombstonesFail;
  for (int i = 0; i < c.live; ++i) {
    const QString id = QString::number(i);
    // Vanished games are the highest ids and tombstones cover the last of those. With 20 live, 5
    // vanished and 1 tombstoned, ids 15 to 19 are missing and only 19 was deleted by the user,
    // which leaves 4 unexplained.
    if (i >= c.live - c.vanished) {
      if (i >= c.live - c.tombstoned) device.tombstones.insert("game:" + id);
      continue;
    }
    if (i < c.zeroShotGames) {
      // The third argument changes the content but not the shot count, so the game gets a new etag
      // and must still not count as a loss.
      now.put(gameEntity(id, 0, 1));
    } else if (i < c.zeroShotGames + c.emptied) {
      now.put(gameEntity(id, 0));
    } else {
      now.put(gameEntity(id, 12));
    }
  }
  EXPECT_EQ(detectGuarded(state, now, device, [] { return std::int64_t{7000}; }), c.suspicious);
}

// Neither the count nor the share decides alone: 3 of 10 passes at 30 percent while 5 of 20 is
// suspicious at 25, and 5 of 30 passes although 5 of 20 doesn't. An emptied game counts like a
// vanished one, so 3 vanished and 1 emptied make 4 of 10. Unreadable tombstones excuse nothing,
// which turns the fully tombstoned 5 of 20 suspicious, but 3 of 10 stays below the limit either
// way.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotGuardTable,
    ::testing::Values(GuardCase{"EmptyState", 0, 0, 0, false},
                      GuardCase{"ThreeOfTen", 10, 3, 0, false},
                      GuardCase{"FourOfTen", 10, 4, 0, true},
                      GuardCase{"FiveOfThirty", 30, 5, 0, false},
                      GuardCase{"SevenOfThirty", 30, 7, 0, true},
                      GuardCase{"FiveOfTwentyAllTombstoned", 20, 5, 5, false},
                      GuardCase{"FiveOfTwentyWithoutTombstones", 20, 5, 0, true},
                      GuardCase{"FiveOfTwentyOneTombstonedIsFourOfTwenty", 20, 5, 1, false},
                      GuardCase{"FiveOfTwentyTombstonesUnreadable", 20, 5, 5, true, 0, 0, true},
                      GuardCase{"TwelveToZeroShotsCountsAsLost", 10, 3, 0, true, 1},
                      GuardCase{"ZeroToZeroShotsIsNoLoss", 10, 3, 0, false, 0, 4},
                      GuardCase{"ThreeOfTenWithUnreadableTombstonesNeverAsks", 10, 3, 0, false, 0, 0,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// The deleted game is left out, and the team stays with an empty shot count rather than 0.
TEST(SnapshotGuard, LiveBeforeHoldsTheShotsOfLiveEntriesInOrder) {
  SyncState state = syncedState(entitiesOf({gameEntity("a", 12), teamEntity("t"), gameEntity("b", 0)}));
  state.items.find("game:b")->deleted = true;
  EXPECT_EQ(SnapshotGuard::liveBefore(state),
            (SyncLiveBefore{{"game:a", 12}, {"team:classic:t", std::nullopt}}));
}

TEST(SyncPlannerDirtyItems, CarriesDataForLiveEntriesAndDeletionsForDeletedOnes) {
  const SyncEntities entities = entitiesOf({gameEntity("g1", 2), teamEntity("t1"), gameEntity("g2", 1)});
  SyncState state = syncedState(entities, 500);
  state.items.find("team:classic:t1")->dirty = true;
  state.items.set("team:dm:x", SyncEntryState{.updatedAt = 600, .dirty = true, .deleted = true});
  // No kind matches the prefix "gone", so no item can be made and the entry is skipped.
  state.items.set("gone:x", SyncEntryState{.updatedAt = 600, .dirty = true, .deleted = true});
  // Dirty and not deleted, but there is no entity to take data from. It is skipped too; sending it
  // as a deletion would remove a game nobody deleted.
  state.items.set("game:notOnDevice", SyncEntryState{.updatedAt = 600, .dirty = true});
  const std::vector<SyncItem> items = SyncPlanner::dirtyItems(state, entities);
  ASSERT_EQ(items.size(), 2U);
  EXPECT_EQ(items[0], serverItem(teamEntity("t1"), 500));
  // With no entity left, kind and discipline come from the key: "team:dm:" gives a team of
  // "double_mixed". The etag of a deletion is the fixed word "deleted".
  EXPECT_EQ(items[1], (SyncItem{.key = "team:dm:x",
                                .kind = SyncKind::team,
                                .discipline = "double_mixed",
                                .updatedAt = 600,
                                .etag = "deleted",
                                .deleted = true}));
  // The optional filter narrows the dirty entries to the given keys; clean entries aren't added by
  // naming them.
  const QSet<QString> only{"team:dm:x"};
  EXPECT_EQ(SyncPlanner::dirtyItems(state, entities, &only).size(), 1U);
}

TEST(SyncPlannerDirtyItems, BuildsNoEntityDataForCleanEntries) {
  int builds = 0;
  SyncEntities entities;
  // The etag is passed in, and the data comes from a callback that runs on demand. Both steps must
  // work from the etag alone for a clean entry, so the counter has to stay at 0.
  entities.put(LocalEntity("game:g1", SyncKind::game, "classic", "etag-1", 3, [&builds] {
    ++builds;
    return json::Object();
  }));
  SyncState state;
  state.items.set("game:g1", SyncEntryState{.baseEtag = "etag-1", .serverEtag = "etag-1"});
  EXPECT_TRUE(SyncPlanner::detect(state, entities, 10).isEmpty());
  EXPECT_TRUE(SyncPlanner::dirtyItems(state, entities).empty());
  EXPECT_EQ(builds, 0);
}

// One entry (or none) against one manifest item.
struct FetchCase {
  const char* name;
  std::optional<SyncEntryState> entry;
  SyncItem item;
  bool fetched;
};

class KeysToFetchTable : public ::testing::TestWithParam<FetchCase> {};

TEST_P(KeysToFetchTable, Decides) {
  const FetchCase& c = GetParam();
  SyncState state;
  if (c.entry) state.items.set(c.item.key, *c.entry);
  const QStringList keys = SyncPlanner::keysToFetch(state, {c.item});
  EXPECT_EQ(keys, c.fetched ? QStringList{c.item.key} : QStringList{});
  if (c.entry) {
    // A known entry is left as it was even when its key is to be fetched.
    EXPECT_EQ(*state.items.find(c.item.key), *c.entry);
  }
}

SyncItem manifestItem(const char* etag, std::int64_t at, bool deleted = false) {
  return SyncItem{.key = "game:g", .kind = SyncKind::game, .updatedAt = at, .etag = etag, .deleted = deleted};
}

// For a clean entry a different etag is enough, even if the server's time is older, as with 90
// against 100. A dirty entry also needs a strictly newer server time: 200 beats 199 but not 200.
// The deletion case has equal etags and times, so only the deleted flag makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeysToFetchTable,
    ::testing::Values(
        FetchCase{"CleanSameVersion", SyncEntryState{.serverEtag = "e1", .updatedAt = 100},
                  manifestItem("e1", 100), false},
        FetchCase{"CleanServerChanged", SyncEntryState{.serverEtag = "e1", .updatedAt = 100},
                  manifestItem("e2", 90), true},
        FetchCase{"DirtyDeviceNewer", SyncEntryState{.serverEtag = "e1", .updatedAt = 300, .dirty = true},
                  manifestItem("e2", 200), false},
        FetchCase{"DirtyTieGoesToTheDevice",
                  SyncEntryState{.serverEtag = "e1", .updatedAt = 200, .dirty = true},
                  manifestItem("e2", 200), false},
        FetchCase{"DirtyServerNewer", SyncEntryState{.serverEtag = "e1", .updatedAt = 199, .dirty = true},
                  manifestItem("e2", 200), true},
        FetchCase{"DirtyServerUnchanged",
                  SyncEntryState{.serverEtag = "e1", .updatedAt = 1, .dirty = true},
                  manifestItem("e1", 200), false},
        FetchCase{"DeletionFlagChanged", SyncEntryState{.serverEtag = "deleted", .updatedAt = 100},
                  manifestItem("deleted", 100, true), true},
        FetchCase{"UnknownLive", std::nullopt, manifestItem("e1", 100), true}),
    [](const auto& info) { return std::string(info.param.name); });

// A deletion of something this device never had holds no data worth requesting. It is recorded at
// once as clean and deleted, in the same form that `confirmedDeletion` gives.
TEST(SyncPlannerKeysToFetch, UnknownDeletionIsRecordedConfirmedWithoutFetching) {
  SyncState state;
  const SyncItem deletion = manifestItem("deleted", 777, true);
  EXPECT_TRUE(SyncPlanner::keysToFetch(state, {deletion}).isEmpty());
  EXPECT_EQ(*state.items.find("game:g"), (SyncEntryState{.serverEtag = "deleted", .updatedAt = 777,
                                                         .deleted = true}));
  EXPECT_EQ(SyncPlanner::confirmedDeletion(deletion), *state.items.find("game:g"));
}

TEST(SyncPlannerMarkMissing, MarksOnlyCleanLiveEntriesOnTheDeviceThatTheManifestLacks) {
  const SyncEntities entities = entitiesOf({gameEntity("listed", 1), gameEntity("missing", 1),
                                            gameEntity("dirty", 1)});
  // Of the five entries just "missing" qualifies. The others are listed, already dirty, deleted,
  // or not on the device and so without data to send.
  SyncState state = syncedState(entities, 5000);
  state.items.find("game:dirty")->dirty = true;
  state.items.set("game:deleted", SyncEntryState{.updatedAt = 5000, .deleted = true});
  state.items.set("game:notOnDevice", SyncEntryState{.updatedAt = 5000});
  const std::vector<SyncItem> manifest{listed(serverItem(gameEntity("listed", 1), 5000))};
  EXPECT_TRUE(SyncPlanner::markMissingOnServer(state, entities, manifest, 4000));
  // The clock says 4000 but the entry holds 5000, so the time is bumped to 5001, as for a local
  // edit.
  EXPECT_EQ(state.items.find("game:missing")->updatedAt, 5001);
  EXPECT_TRUE(state.items.find("game:missing")->dirty);
  EXPECT_FALSE(state.items.find("game:listed")->dirty);
  EXPECT_FALSE(state.items.find("game:deleted")->dirty);
  EXPECT_FALSE(state.items.find("game:notOnDevice")->dirty);
  // The first call made the missing entry dirty, so a second one finds nothing to mark and reports
  // no change.
  EXPECT_FALSE(SyncPlanner::markMissingOnServer(state, entities, manifest, 4000));
}

}  // namespace
}  // namespace brumora::test
