/*
 * Runs SyncEngineV3 against in-memory stores and a scripted transport, and checks the report, the
 * saved state, the device's entities and the requests that went out. Tests seed the doubles, run
 * the engine on the event loop and then read the same doubles back, so each test builds its own
 * set. A table covers how a first run settles one key held by the device, the server or both.
 * Later tests cover how runs fail, and how calls made during a run are queued. For those, a slow
 * transport holds the manifest open so that other calls can arrive.
 */
#include "services/sync/engine/sync_engine_v3.h"
#include "services/sync/engine/sync_packages.h"
#include "support/await_task.h"
#include "support/scripted_sync_transport.h"
#include "sync/engine/sync_rules_support.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace brumora::test {
namespace {

using namespace std::chrono_literals;

// The engine's clock returns this fixed value, so a second run in the same test sees no time pass.
constexpr std::int64_t kNow = 50000;

class MemoryStateStore final : public SyncStateStore {
 public:
  SyncState state;
  // The throw comes before the counter and the copy, so `saves` counts completed saves and `state`
  // keeps its previous value after a failure.
  bool saveFails = false;
  int saves = 0;
  SyncState load() override { return state; }
  void save(const SyncState& s) override {
    if (saveFails) throw std::runtime_error("disk full");
    ++saves;
    state = s;
  }
};

// A transport whose manifest waits on the event loop, so calls can arrive during a run.
class SlowTransport final : public SyncTransport {
 public:
  ScriptedSyncTransport inner;
  // Counted before the wait, so it is the number of manifests asked for; the queue tests read it
  // as the number of cycles run.
  int manifests = 0;
  QCoro::Task<std::vector<SyncItem>> manifest() override {
    ++manifests;
    // Suspends here, which hands control back to the caller of `run` while the run is still
    // unfinished. Without this wait the calls that follow might find no run in progress.
    co_await QCoro::sleepFor(30ms);
    QCoro::Task<std::vector<SyncItem>> t = inner.manifest();
    co_return co_await std::move(t);
  }
  QCoro::Task<std::vector<SyncItem>> get(QStringList keys) override { return inner.get(keys); }
  QCoro::Task<std::vector<PushResult>> push(std::vector<SyncItem> items, std::int64_t now) override {
    return inner.push(std::move(items), now);
  }
  bool stallReport = false;
  // Goes up when a report gets past its stall, not when it is sent; `inner.reports` already holds
  // the body by then.
  int reportsEnded = 0;
  QCoro::Task<> report(json::Object body) override {
    inner.reports.push_back(std::move(body));
    if (stallReport) {
      // Stalls for 2 s unless the reports are abandoned first.
      auto stall = std::make_shared<QTimer>();
      stall->setSingleShot(true);
      stall->start(2s);
      // The timer has two owners: the suspended coroutine needs it until it resumes, and the
      // transport needs it to cut the stall short.
      _stalls.push_back(stall);
      // The timer's own awaiter: the signal awaiter would bind timeout()'s private argument.
      co_await stall.get();
    }
    ++reportsEnded;
  }
  // Restarting a timer with 0 makes it fire on a later turn of the event loop. The reports have
  // therefore not ended when this returns, and the caller must keep the loop turning.
  void abandonReports() override {
    for (const auto& stall : _stalls) stall->start(0);
  }

 private:
  std::vector<std::shared_ptr<QTimer>> _stalls;
};

// The engine is declared last because it takes references to the members above it, and so it is
// also destroyed first. Two lambdas capture `this`, so a rig must stay where it was built.
struct EngineRig {
  MemoryStateStore states;
  MemorySyncLocalStore device;
  ScriptedSyncTransport transport;
  std::int64_t now = kNow;
  SyncEngineV3 engine{states, device, transport, [this] { return now; }, "1.2.3+45"};

  // Accepted pushes are listed by later manifests, as the back end would.
  EngineRig() {
    transport.verdicts = [this](const std::vector<SyncItem>& items) {
      std::vector<PushResult> out;
      for (const SyncItem& sent : items) {
        // The older listing of the key goes first, so a key pushed twice is still listed once,
        // with the version sent last.
        std::erase_if(transport.manifestItems, [&](const SyncItem& i) { return i.key == sent.key; });
        transport.manifestItems.push_back(listed(sent));
        out.push_back(ScriptedSyncTransport::result(sent.key, PushStatus::ok));
      }
      return out;
    };
  }

  SyncReport run() {
    QCoro::Task<SyncReport> task = engine.run();
    return awaitTask(std::move(task));
  }
};

std::string resultOf(const json::Object& report) { return std::string(report.at("result").as_string()); }

// ---- first-run merge outcome table

struct FirstRunCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  // A case needs a device entity or a server item, since the key is read from the server item when
  // the device has none.
  std::optional<LocalEntity> device;
  std::optional<SyncItem> server;  // with data; the manifest lists it without
  bool tombstone = false;
  // Expected: device entity's etag afterwards (none: gone), the key pushed, counts.
  std::optional<QString> deviceEtag;
  bool pushed = false;
  SyncCounts counts{};
};

const LocalEntity kGame20 = gameEntity("g", 20, 1);
// This game and the next share key and shot count but differ in content, which gives the table its
// tie: neither side has more shots, and the server's version is kept.
const LocalEntity kGame15 = gameEntity("g", 15, 2);
const LocalEntity kGame15b = gameEntity("g", 15, 3);
const LocalEntity kTeamA = teamEntity("t", 1);
const LocalEntity kTeamB = teamEntity("t", 2);

class FirstRunTable : public ::testing::TestWithParam<FirstRunCase> {};

// Seeds both sides with one key, runs once and compares what is left. With 20 shots on the device
// and 15 on the server, the device keeps its etag, the key is pushed and the count is pushed = 1.
// With the sides swapped, the device ends with the 20-shot etag, nothing is pushed and the count
// is pulled = 1.
TEST_P(FirstRunTable, DecidesWhichSideSurvives) {
  const FirstRunCase& c = GetParam();
  EngineRig rig;
  if (c.device) rig.device.entities.put(*c.device);
  const QString key = c.device ? c.device->key : c.server->key;
  if (c.tombstone) rig.device.tombstones.insert(key);
  if (c.server) {
    // The server item is set up twice: the manifest lists it without its data, and `stored` holds
    // the full item for a fetch.
    rig.transport.manifestItems.push_back(listed(*c.server));
    rig.transport.stored.insert(key, *c.server);
  }
  const SyncReport report = rig.run();
  EXPECT_EQ(report.result, std::nullopt);
  EXPECT_EQ(report.counts(), c.counts);
  const LocalEntity* now = rig.device.entities.find(key);
  EXPECT_EQ(now ? std::optional<QString>(now->etag()) : std::nullopt, c.deviceEtag);
  EXPECT_EQ(rig.transport.pushedKeys().contains(key), c.pushed);
  EXPECT_TRUE(rig.states.state.migrated);
  const SyncEntryState* entry = rig.states.state.items.find(key);
  // The entry must exist even where the entity is gone, as after a deletion, and it must be clean
  // whichever side won.
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->dirty);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FirstRunTable,
    ::testing::Values(
        FirstRunCase{"DeviceOnlyPushed", kTeamA, std::nullopt, false, kTeamA.etag(), true, {.pushed = 1}},
        FirstRunCase{"ServerOnlyFetched", std::nullopt, serverItem(kGame15, 900), false, kGame15.etag(),
                     false, {.pulled = 1}},
        FirstRunCase{"TombstonePushesDeletion", std::nullopt, serverItem(kTeamA, 900), true,
                     std::nullopt, true, {.pushed = 1}},
        FirstRunCase{"ServerDeletionConfirmed", std::nullopt, serverDeletion("game:g", 900), false,
                     std::nullopt, false, {}},
        FirstRunCase{"ServerDeletionDeletesDevice", kGame20, serverDeletion("game:g", 900), false,
                     std::nullopt, false, {.deleted = 1}},
        FirstRunCase{"SameContentInSync", kTeamA, serverItem(kTeamA, 900), false, kTeamA.etag(), false, {}},
        FirstRunCase{"GameWithMoreShotsOnDeviceWins", kGame20, serverItem(kGame15, 900), false,
                     kGame20.etag(), true, {.pushed = 1}},
        FirstRunCase{"GameWithEqualShotsGoesToServer", kGame15b, serverItem(kGame15, 900), false,
                     kGame15.etag(), false, {.pulled = 1}},
        FirstRunCase{"GameWithMoreShotsOnServerWins", kGame15, serverItem(kGame20, 900), false,
                     kGame20.etag(), false, {.pulled = 1}},
        FirstRunCase{"DifferentTeamDeviceWins", kTeamA, serverItem(kTeamB, 900), false, kTeamA.etag(),
                     true, {.pushed = 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A first run needs the manifest before it may push, because it cannot yet tell which side wins.
// `migrated` stays false, so the next run is a first run again, yet the state is still saved once.
TEST(FirstRun, ManifestFailureKeepsMigratedFalseAndReportsNetwork) {
  EngineRig rig;
  rig.device.entities.put(kTeamA);
  rig.transport.manifestFails = true;
  const SyncReport report = rig.run();
  EXPECT_EQ(report.result, syncresult::network);
  EXPECT_FALSE(rig.states.state.migrated);
  EXPECT_EQ(rig.states.saves, 1);
  EXPECT_TRUE(rig.transport.pushes.empty());
}

// Without the deletion records the first-run merge cannot finish, so `migrated` stays false. The
// entities were readable, and the state is saved, unlike when the snapshot itself fails.
TEST(FirstRun, TombstonesUnreadableEndsStorageWithStateSaved) {
  EngineRig rig;
  rig.device.tombstonesFail = true;
  rig.device.entities.put(kTeamA);
  const SyncReport report = rig.run();
  EXPECT_EQ(report.result, syncresult::storage);
  EXPECT_FALSE(rig.states.state.migrated);
  EXPECT_EQ(rig.states.saves, 1);
}

// ---- run outcomes

TEST(EngineRun, SuccessfulRunReportsCountsOfTheEntitiesAfterApplying) {
  EngineRig rig;
  rig.device.entities.put(kTeamA);
  rig.transport.manifestItems.push_back(listed(serverItem(kGame15, 900)));
  rig.transport.stored.insert(kGame15.key, serverItem(kGame15, 900));
  const SyncReport report = rig.run();
  EXPECT_EQ(report, (SyncReport{.pushed = 1, .pulled = 1}));
  ASSERT_EQ(rig.transport.reports.size(), 1U);
  const json::Object& body = rig.transport.reports[0];
  EXPECT_EQ(resultOf(body), "ok");
  EXPECT_EQ(std::string(body.at("app_version").as_string()), "1.2.3+45");
  // Compared with the device as it is after the run, so the counts must include the game just
  // pulled as well as the team that was there before.
  EXPECT_EQ(body.at("counts"), json::Value(deviceCounts(rig.device.entities)));
}

TEST(EngineRun, RunThatOnlyDeletesReportsCountsWithoutTheDeletedGame) {
  EngineRig rig;
  rig.device.entities.put(kTeamA);
  rig.device.entities.put(kGame15);
  // State and device agree at the start, so the deletion set up below is the one change the run
  // has to find.
  rig.states.state = syncedState(rig.device.entities);
  rig.states.state.migrated = true;
  for (const LocalEntity& e : rig.device.entities)
    rig.transport.manifestItems.push_back(listed(serverItem(e, 1000)));
  // The live listing of the game is removed first, so that the manifest holds the key once, as a
  // deletion with the later time 2000 against 1000.
  std::erase_if(rig.transport.manifestItems, [](const SyncItem& i) { return i.key == kGame15.key; });
  rig.transport.manifestItems.push_back(serverDeletion(kGame15.key, 2000));
  rig.transport.stored.insert(kGame15.key, serverDeletion(kGame15.key, 2000));
  const SyncReport report = rig.run();
  EXPECT_EQ(report, (SyncReport{.deleted = 1}));
  EXPECT_FALSE(rig.device.entities.contains(kGame15.key));
  ASSERT_EQ(rig.transport.reports.size(), 1U);
  const json::Object& counts = rig.transport.reports[0].at("counts").as_object();
  // A kind with no entities left is still sent, as 0; `at` would throw if the key were missing.
  EXPECT_EQ(counts.at("game_classic").as_int64(), 0);
  EXPECT_EQ(counts.at("team_classic").as_int64(), 1);
}

TEST(EngineRun, NoSessionIsUnauthorizedWithStateSavedAndNoReport) {
  EngineRig rig;
  rig.device.entities.put(kTeamA);
  // Fails the first push with a 401. The run ends as unauthorized with nothing counted, and no
  // report is sent, though the state is still saved.
  rig.transport.failingPush = 0;
  rig.transport.failure = SyncApiException(401, QStringLiteral("no session"));
  const SyncReport report = rig.run();
  EXPECT_EQ(report, (SyncReport{.result = syncresult::unauthorized}));
  EXPECT_EQ(rig.states.saves, 1);
  EXPECT_TRUE(rig.transport.reports.empty());
}

// Once `migrated` is true, a run pushes before it asks for the manifest. The team is therefore
// accepted and marked clean before the 404 ends the run, and the report still counts it.
TEST(EngineRun, ManifestNotFoundKeepsEarlierPushes) {
  EngineRig rig;
  rig.states.state.migrated = true;
  rig.device.entities.put(kTeamA);
  rig.transport.manifestFails = true;
  rig.transport.failure = SyncApiException(404, std::nullopt);
  const SyncReport report = rig.run();
  EXPECT_EQ(report.result, syncresult::notSupported);
  EXPECT_EQ(report.pushed, 1);
  EXPECT_FALSE(rig.states.state.items.find(kTeamA.key)->dirty);
  EXPECT_TRUE(rig.transport.reports.empty());
}

// With no snapshot there is nothing to count or to compare with the state, so the report goes out
// without counts and the saved state is left alone.
TEST(EngineRun, UnreadableDeviceReportsStorageWithoutCountsOrSave) {
  EngineRig rig;
  rig.device.failingSnapshot = 0;
  const SyncReport report = rig.run();
  EXPECT_EQ(report.result, syncresult::storage);
  EXPECT_EQ(rig.states.saves, 0);
  ASSERT_EQ(rig.transport.reports.size(), 1U);
  EXPECT_EQ(resultOf(rig.transport.reports[0]), "storage");
  EXPECT_FALSE(rig.transport.reports[0].contains("counts"));
}

// The state knows ten games and the device suddenly shows five. The engine refuses to read that as
// five deletions and ends the run before saving or pushing.
TEST(EngineRun, SuspiciousSnapshotSavesNothingPushesNothingAndRepeats) {
  EngineRig rig;
  for (int i = 0; i < 10; ++i) rig.device.entities.put(gameEntity(QString::number(i), 3));
  rig.states.state = syncedState(rig.device.entities);
  SyncEntities half;
  int n = 0;
  for (const LocalEntity& e : rig.device.entities)
    if (n++ % 2 == 0) half.put(e);
  rig.device.entities = half;
  // Since nothing was saved, the second round compares against the same ten entries and must end
  // the same way; saving the halved set would have let it through.
  for (int round = 0; round < 2; ++round) {
    const SyncReport report = rig.run();
    EXPECT_EQ(report.result, syncresult::suspiciousSnapshot);
  }
  EXPECT_EQ(rig.states.saves, 0);
  EXPECT_TRUE(rig.transport.pushes.empty());
  ASSERT_EQ(rig.transport.reports.size(), 2U);
  EXPECT_FALSE(rig.transport.reports[1].contains("counts"));
}

// An exception from the state store passes through the task to the caller instead of becoming a
// storage result, so callers of `run` must be ready for it.
TEST(EngineRun, FailedStateSaveEscapesTheRun) {
  EngineRig rig;
  rig.states.saveFails = true;
  QCoro::Task<SyncReport> task = rig.engine.run();
  EXPECT_THROW((void)awaitTask(std::move(task)), std::runtime_error);
}

TEST(EngineRun, SteadyStateAsksOnlyTheManifest) {
  EngineRig rig;
  rig.device.entities.put(kTeamA);
  (void)rig.run();
  // Lists the team exactly as the first run pushed it, so the second run finds both sides equal.
  rig.transport.manifestItems = {listed(serverItem(kTeamA, kNow))};
  rig.transport.pushes.clear();
  rig.transport.gets.clear();
  const SyncReport report = rig.run();
  EXPECT_EQ(report, SyncReport{});
  EXPECT_TRUE(rig.transport.pushes.empty());
  EXPECT_TRUE(rig.transport.gets.empty());
  // The reports were not cleared, so this is one for each run: a run that changed nothing still
  // reports.
  EXPECT_EQ(rig.transport.reports.size(), 2U);
}

// ---- coalescing and the queue

// The first run has read the device when `run` returns; the team added then is the follow-up's.
QCoro::Task<std::vector<SyncReport>> threeDuringOne(SyncEngineV3& engine,
                                                    MemorySyncLocalStore& device) {
  // A QCoro task starts when it is called, so this run goes as far as the manifest's wait before
  // the next line asks for another.
  QCoro::Task<SyncReport> first = engine.run();
  QCoro::Task<SyncReport> second = engine.run();
  QCoro::Task<SyncReport> third = engine.run();
  QCoro::Task<SyncReport> fourth = engine.run();
  device.entities.put(kTeamA);
  std::vector<SyncReport> out;
  out.push_back(co_await std::move(first));
  out.push_back(co_await std::move(second));
  out.push_back(co_await std::move(third));
  out.push_back(co_await std::move(fourth));
  co_return out;
}

TEST(EngineQueue, CallsDuringARunShareOneFollowUp) {
  MemoryStateStore states;
  states.state.migrated = true;
  MemorySyncLocalStore device;
  SlowTransport transport;
  SyncEngineV3 engine(states, device, transport, [] { return kNow; }, "");
  QCoro::Task<std::vector<SyncReport>> task = threeDuringOne(engine, device);
  const std::vector<SyncReport> reports = awaitTask(std::move(task));
  ASSERT_EQ(reports.size(), 4U);
  // Four calls make two cycles: the first run, and one follow-up shared by the other three.
  EXPECT_EQ(transport.manifests, 2);
  EXPECT_EQ(states.saves, 2);
  // The three later calls share the follow-up's own report; one report is sent per cycle.
  EXPECT_EQ(reports[0], SyncReport{});
  // The team was added after the first run had read the device, so the first report is empty and
  // the follow-up pushes it.
  EXPECT_GT(reports[1].pushed, 0);
  EXPECT_EQ(reports[2], reports[1]);
  EXPECT_EQ(reports[3], reports[1]);
  EXPECT_EQ(transport.inner.reports.size(), 2U);
  // A run asked after the follow-up completed is a run of its own.
  QCoro::Task<SyncReport> later = engine.run();
  (void)awaitTask(std::move(later));
  EXPECT_EQ(transport.manifests, 3);
}

QCoro::Task<QStringList> detectDuringRun(SyncEngineV3& engine, MemoryStateStore& states) {
  QStringList order;
  QCoro::Task<SyncReport> run = engine.run();
  QCoro::Task<> detect = engine.detectOnly();
  // Awaited before the run, although it was asked for later, so the line records the save count at
  // the moment detection ends.
  co_await std::move(detect);
  order.append(QStringLiteral("detect saves=%1").arg(states.saves));
  co_await std::move(run);
  co_return order;
}

TEST(EngineQueue, DetectOnlyWaitsForTheRun) {
  MemoryStateStore states;
  states.state.migrated = true;
  MemorySyncLocalStore device;
  SlowTransport transport;
  SyncEngineV3 engine(states, device, transport, [] { return kNow; }, "");
  QCoro::Task<QStringList> task = detectDuringRun(engine, states);
  // The run saves once and detection once, so 2 means detection came second. Had it not waited, it
  // would have ended during the manifest's wait with a lower count.
  EXPECT_EQ(awaitTask(std::move(task)), QStringList{"detect saves=2"});
}

TEST(EngineQueue, StalledReportDoesNotDelayTheResult) {
  MemoryStateStore states;
  MemorySyncLocalStore device;
  SlowTransport transport;
  transport.stallReport = true;
  SyncEngineV3 engine(states, device, transport, [] { return kNow; }, "");
  QElapsedTimer timer;
  timer.start();
  QCoro::Task<SyncReport> task = engine.run();
  (void)awaitTask(std::move(task));
  // The limit lies between the manifest's 30 ms wait and the report's 2 s stall, so a run that
  // waited for its report would exceed it.
  EXPECT_LT(timer.elapsed(), 1500);
  EXPECT_EQ(engine.pendingReports(), 1);
  // The stalled report ends while the transport it runs on is still here.
  transport.abandonReports();
  // Abandoning only restarts the timer, so the loop must turn before the report can end; the 5 s
  // bound keeps a failure from hanging the test.
  while (transport.reportsEnded == 0 && timer.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(transport.reportsEnded, 1);
}

TEST(EngineQueue, ReportsInFlightEndWithTheEngine) {
  MemoryStateStore states;
  MemorySyncLocalStore device;
  SlowTransport transport;
  transport.stallReport = true;
  QElapsedTimer timer;
  timer.start();
  {
    // The engine lives in an inner block while the transport stays outside, because the report
    // still runs on the transport after the engine is destroyed.
    SyncEngineV3 engine(states, device, transport, [] { return kNow; }, "");
    QCoro::Task<SyncReport> task = engine.run();
    (void)awaitTask(std::move(task));
    ASSERT_EQ(engine.pendingReports(), 1);
    // Shows that the report is still stalled here, so its end below comes from the engine's
    // destruction.
    EXPECT_EQ(transport.reportsEnded, 0);
  }
  // The engine is gone: its report ends on the next turns of the event loop, not after its stall.
  while (transport.reportsEnded == 0 && timer.elapsed() < 1500)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(transport.reportsEnded, 1);
  // Ending under 1.5 s rules out the timer simply running its full 2 s.
  EXPECT_LT(timer.elapsed(), 1500);
}

}  // namespace
}  // namespace brumora::test
