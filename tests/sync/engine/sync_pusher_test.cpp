/*
 * Runs the pusher against a scripted transport and checks how each answer changes the sync state.
 * A push collects the dirty entries, sends them in batches, and writes the verdicts back into the
 * caller's state, the counts and the set of keys to fetch. The scripts cover accepted, stale, too
 * large, invalid, missing and repeated results as well as a failing request. Dirty flags carry the
 * work from one run to the next: an entry that isn't confirmed keeps its flag and is offered
 * again.
 */
#include "services/sync/engine/sync_pusher.h"
#include "support/await_task.h"
#include "support/scripted_sync_transport.h"
#include "sync/engine/sync_rules_support.h"

#include <gtest/gtest.h>

namespace brumora::test {
namespace {

// A fixed clock lets the tests check both the time sent with a request and the version time of
// re-marked entries.
constexpr std::int64_t kPusherNow = 50000;

// Counts and fetch keys add up over the pushes of one instance, so a test that wants the numbers
// of a single run makes a new one.
struct PushRun {
  ScriptedSyncTransport transport;
  SyncCounts counts;
  SyncFetchSet fetch;

  void push(SyncState& state, const SyncEntities& entities) {
    SyncPusher pusher(transport, [] { return kPusherNow; });
    // The coroutine works on the local pusher and on references, so it has to finish before this
    // function returns. An exception from the push reaches the test through the wait.
    QCoro::Task<> task = pusher.push(state, entities, counts, fetch);
    awaitTask(std::move(task));
  }
};

// What the back end answers for the one dirty entity "game:g" in each pass.
using Script = std::function<std::vector<PushResult>(const SyncItem& sent, int pass)>;

// `updatedAt` defaults to 2000, the time the entry starts with, so a case names it only when the
// verdict is expected to move it.
struct VerdictCase {
  const char* name;
  Script script;
  bool dirty;
  SyncCounts counts;
  int passes;
  std::int64_t updatedAt = 2000;
  bool fetched = false;
};

// This etag equals the entry's `serverEtag`: the server still holds the version the device last
// saw, and the push was refused only because 2500 is later than 2000. The other item has an etag
// the device doesn't know, which means a real change on the server.
const SyncItem kServerSeen{.key = "game:g", .updatedAt = 2500, .etag = "seen"};
const SyncItem kServerOther{.key = "game:g", .updatedAt = 2500, .etag = "other"};

class PushVerdictTable : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(PushVerdictTable, RecordsTheVerdict) {
  const VerdictCase& c = GetParam();
  const LocalEntity game = gameEntity("g", 2, 1);
  const SyncEntities entities = entitiesOf({game});
  SyncState state;
  state.items.set("game:g", SyncEntryState{.baseEtag = game.etag(), .serverEtag = "seen",
                                           .updatedAt = 2000, .dirty = true});
  PushRun run;
  run.transport.verdicts = [&](const std::vector<SyncItem>& items) {
    // The transport has already recorded the current request when it asks for verdicts, so the
    // first pass is number 1.
    return c.script(items.at(0), static_cast<int>(run.transport.pushes.size()));
  };
  run.push(state, entities);
  const SyncEntryState& e = *state.items.find("game:g");
  EXPECT_EQ(e.dirty, c.dirty);
  // Only a confirmed push moves `serverEtag` to the sent content. While the entry is dirty it must
  // keep "seen", or the next stale answer could no longer be told from a clock problem.
  EXPECT_EQ(e.serverEtag, c.dirty ? std::optional<QString>("seen") : std::optional<QString>(game.etag()));
  EXPECT_EQ(e.updatedAt, c.updatedAt);
  EXPECT_EQ(run.counts, c.counts);
  EXPECT_EQ(static_cast<int>(run.transport.pushes.size()), c.passes);
  EXPECT_EQ(run.fetch.contains("game:g"), c.fetched);
  EXPECT_EQ(run.transport.pushes.at(0).clientNowMs, kPusherNow);
  if (c.passes == 2) {
    // The repeat has to be newer than the server's 2500, so it goes out as 2501.
    EXPECT_EQ(run.transport.pushes[1].items.at(0).updatedAt, 2501);
  }
}

using S = ScriptedSyncTransport;

INSTANTIATE_TEST_SUITE_P(
    Cases, PushVerdictTable,
    ::testing::Values(
        VerdictCase{"Ok", [](const SyncItem& i, int) { return std::vector{S::result(i.key, PushStatus::ok)}; },
                    false, {.pushed = 1}, 1},
        VerdictCase{"Stale",
                    [](const SyncItem& i, int) {
                      // The server has a different version, so the entry stays dirty and its key
                      // is queued for fetching. The same is expected when the stale answer brings
                      // no server item.
                      return std::vector{S::result(i.key, PushStatus::stale, kServerOther)};
                    },
                    true, {.stale = 1}, 1, 2000, true},
        VerdictCase{"StaleWithoutServerItem",
                    [](const SyncItem& i, int) { return std::vector{S::result(i.key, PushStatus::stale)}; },
                    true, {.stale = 1}, 1, 2000, true},
        VerdictCase{"ClockArtefactRetriedOnceWithoutCounting",
                    [](const SyncItem& i, int pass) {
                      // Just the outcome of the repeat is counted: one pushed, none stale.
                      return std::vector{pass == 1 ? S::result(i.key, PushStatus::stale, kServerSeen)
                                                   : S::result(i.key, PushStatus::ok)};
                    },
                    false, {.pushed = 1}, 2, 2501},
        VerdictCase{"SecondClockArtefactLeftDirty",
                    [](const SyncItem& i, int pass) {
                      SyncItem server = kServerSeen;
                      // The server's time rises between the passes, so the repeat at 2501 is
                      // refused as well. The entry moves on to 2601 and stays dirty for a later
                      // run; there is no third request, which keeps the loop finite, and nothing
                      // is counted.
                      server.updatedAt = pass == 1 ? 2500 : 2600;
                      return std::vector{S::result(i.key, PushStatus::stale, server)};
                    },
                    true, {}, 2, 2601},
        VerdictCase{"TooLargeStaysDirtyAndCounts",
                    [](const SyncItem& i, int) { return std::vector{S::result(i.key, PushStatus::tooLarge)}; },
                    true, {.tooLarge = 1}, 1},
        VerdictCase{"UnknownStatusIsInvalid",
                    [](const SyncItem& i, int) { return std::vector{S::result(i.key, PushStatus::invalid)}; },
                    true, {.invalid = 1}, 1},
        VerdictCase{"MissingResultLeavesItDirtyUncounted", [](const SyncItem&, int) { return std::vector<PushResult>{}; },
                    true, {}, 1},
        VerdictCase{"RepeatedResultCountsOnce",
                    [](const SyncItem& i, int) {
                      // The first result for a key wins. The later "ok" must not raise the count
                      // to 2, and the "invalid" must not undo the confirmation.
                      return std::vector{S::result(i.key, PushStatus::ok), S::result(i.key, PushStatus::ok),
                                         S::result(i.key, PushStatus::invalid)};
                    },
                    false, {.pushed = 1}, 1},
        VerdictCase{"ResultsForUnsentOrUnknownKeysIgnored",
                    [](const SyncItem&, int) {
                      // Neither key was sent, so these results change nothing, and the entity that
                      // was sent stays dirty as if unanswered.
                      return std::vector{S::result("game:other", PushStatus::ok),
                                         S::result("team:classic:nobody", PushStatus::invalid)};
                    },
                    true, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncPusher, OneBatchMixingOkStaleAndTooLarge) {
  const SyncEntities entities = entitiesOf({gameEntity("a", 1), gameEntity("b", 1), gameEntity("c", 1),
                                            gameEntity("clean", 1)});
  SyncState state = syncedState(entities);
  for (const char* k : {"game:a", "game:b", "game:c"}) state.items.find(k)->dirty = true;
  // A deletion travels in the same batch as live entities, although it has no entity on the
  // device.
  state.items.set("game:gone", SyncEntryState{.serverEtag = "s", .updatedAt = 3000, .dirty = true, .deleted = true});
  PushRun run;
  run.transport.verdicts = [](const std::vector<SyncItem>& items) {
    return std::vector{S::result("game:a", PushStatus::ok), S::result("game:b", PushStatus::stale, kServerOther),
                       S::result("game:c", PushStatus::tooLarge), S::result("game:gone", PushStatus::ok),
                       S::result("game:clean", PushStatus::invalid)};
  };
  run.push(state, entities);
  ASSERT_EQ(run.transport.pushes.size(), 1U);
  EXPECT_EQ(run.transport.pushedKeys(), (QStringList{"game:a", "game:b", "game:c", "game:gone"}));
  // The two pushed items are "game:a" and the deletion.
  EXPECT_EQ(run.counts, (SyncCounts{.pushed = 2, .stale = 1, .tooLarge = 1}));
  EXPECT_EQ(run.fetch.keys(), QStringList{"game:b"});
  EXPECT_FALSE(state.items.find("game:a")->dirty);
  EXPECT_TRUE(state.items.find("game:b")->dirty);
  EXPECT_TRUE(state.items.find("game:c")->dirty);
  const SyncEntryState& gone = *state.items.find("game:gone");
  EXPECT_FALSE(gone.dirty);
  // A confirmed deletion keeps its entry, now clean with the etag "deleted", so the device still
  // knows that the server has recorded it.
  EXPECT_TRUE(gone.deleted);
  EXPECT_EQ(gone.serverEtag, "deleted");
  EXPECT_FALSE(state.items.find("game:clean")->dirty);
}

// Nothing marks an entity as hopeless: its dirty flag stays, so each run sends it again and
// reports it again, even though the content hasn't changed.
TEST(SyncPusher, TooLargeEntityIsSentAndCountedEveryRun) {
  const SyncEntities entities = entitiesOf({gameEntity("big", 1)});
  SyncState state;
  SyncPlanner::detect(state, entities, 10);
  for (int runNo = 0; runNo < 2; ++runNo) {
    PushRun run;
    run.transport.verdicts = [](const std::vector<SyncItem>& items) {
      return std::vector{S::result(items.at(0).key, PushStatus::tooLarge)};
    };
    run.push(state, entities);
    EXPECT_EQ(run.transport.pushedKeys(), QStringList{"game:big"});
    EXPECT_EQ(run.counts, SyncCounts{.tooLarge = 1});
  }
}

TEST(SyncPusher, BatchesConfirmedBeforeAFailureStayRecordedAndAreNotSentAgain) {
  SyncEntities entities;
  for (int i = 0; i < 120; ++i) entities.put(gameEntity(QString::number(i), 1));
  SyncState state;
  SyncPlanner::detect(state, entities, 10);
  PushRun run;
  // The index starts at 0, so the second batch fails. The 120 entities would make batches of 50,
  // 50 and 20.
  run.transport.failingPush = 1;
  EXPECT_THROW(run.push(state, entities), SyncApiException);
  ASSERT_EQ(run.transport.pushes.size(), 2U);
  EXPECT_EQ(run.transport.pushes[0].items.size(), 50U);
  // Verdicts are written after each batch into the caller's own state and counts, so the 50
  // confirmed entities survive the exception.
  EXPECT_EQ(run.counts.pushed, 50);
  int dirty = 0;
  for (const auto& [key, e] : state.items) dirty += e.dirty ? 1 : 0;
  // The failed batch of 50 and the 20 that were not yet sent.
  EXPECT_EQ(dirty, 70);

  PushRun again;
  again.push(state, entities);
  EXPECT_EQ(again.transport.pushedKeys().size(), 70);
  // This game was in the first batch, and its cleared flag keeps it out of the new run.
  EXPECT_FALSE(again.transport.pushedKeys().contains("game:0"));
  EXPECT_EQ(again.counts.pushed, 70);
}

TEST(SyncPusher, EntityTheBackEndLostIsMarkedAndPushedAgain) {
  const SyncEntities entities = entitiesOf({gameEntity("kept", 1), gameEntity("lost", 1)});
  SyncState state = syncedState(entities, 100);
  const std::vector<SyncItem> manifest{listed(serverItem(gameEntity("kept", 1), 100))};
  PushRun run;
  run.push(state, entities);
  // A clean state leads to no request at all, not to an empty one.
  EXPECT_TRUE(run.transport.pushes.empty());
  // Being clean, the lost game would not be sent on its own; comparing with the manifest makes it
  // dirty again. The clock is far ahead of the entry's 100, so its new time is simply the clock's.
  ASSERT_TRUE(SyncPlanner::markMissingOnServer(state, entities, manifest, kPusherNow));
  run.push(state, entities);
  EXPECT_EQ(run.transport.pushedKeys(), QStringList{"game:lost"});
  EXPECT_EQ(run.transport.pushes[0].items[0].updatedAt, kPusherNow);
  EXPECT_FALSE(state.items.find("game:lost")->dirty);
}

TEST(SyncPusher, TieGoesToTheDevice) {
  // The device and the back end changed one entity with the same version time: the device's
  // version is pushed and the server's is not fetched.
  const LocalEntity mine = gameEntity("g", 3, 1);
  const SyncEntities entities = entitiesOf({mine});
  SyncState state;
  state.items.set("game:g", SyncEntryState{.baseEtag = mine.etag(), .serverEtag = "old",
                                           .updatedAt = 4000, .dirty = true});
  PushRun run;
  run.push(state, entities);
  EXPECT_EQ(run.transport.pushedKeys(), QStringList{"game:g"});
  const SyncItem theirs{.key = "game:g", .updatedAt = 4000, .etag = "theirs"};
  // A second state is needed because the push has cleared the dirty flag in the first. A clean
  // entry fetches whenever the etag differs, so the tie can only be tested on the entry as it was
  // before the push.
  SyncState beforePush;
  beforePush.items.set("game:g", SyncEntryState{.baseEtag = mine.etag(), .serverEtag = "old",
                                                .updatedAt = 4000, .dirty = true});
  EXPECT_TRUE(SyncPlanner::keysToFetch(beforePush, {theirs}).isEmpty());
}

}  // namespace
}  // namespace brumora::test
