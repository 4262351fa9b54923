/*
 * Drives SyncScheduler with fakes and a clock that the tests move by hand, so delays of seconds
 * and minutes are checked to the millisecond without waiting. The rig wires an engine, a guard, a
 * token and a legacy run into the scheduler and records what comes back through its callbacks. A
 * run needs a token first, then the guard's answer, then goes to the engine, or to the legacy run
 * once the engine has reported that it is not supported. The tests follow that path and check at
 * which step it stops, and what the caller, the syncing flag and the revision count see of it.
 */
#include "services/sync/service/sync_scheduler.h"

#include "platform/fake_clock.h"
#include "services/sync/protocol/sync_api_exception.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "support/await_task.h"
#include "sync/service/sync_service_fakes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>

namespace brumora::test {
namespace {

using std::chrono::milliseconds;

// The callbacks capture this, so a rig must stay where it was built. The scheduler is declared
// last: the members it uses exist before it and are destroyed after it.
struct SchedulerRig {
  FakeClock clock;
  FakeEngine engine;
  FakeDecisionGuard guard;
  Observable<bool> syncing{false};
  std::optional<QString> token = QStringLiteral("token");
  bool legacyOk = true;
  std::int64_t legacyPulled = 0;
  int legacyRuns = 0;
  std::vector<AccountSwitchInfo> decisions;
  int revisions = 0;
  // Holds changes only; the initial false is not in it, so an empty list means the flag was never
  // raised.
  std::vector<bool> syncingSeen;
  SyncScheduler scheduler{SyncSchedulerDeps{
      .run = [this](SyncRunGate gate) { return engine.run(std::move(gate)); },
      .detectOnly = [this](std::function<bool()> skip) { return engine.detectOnly(std::move(skip)); },
      .readToken = [this] { return tokenTask(token); },
      .fallback = [this] { return legacyTask(this); },
      .syncing = syncing,
      .guard = guard,
      .onDecisionNeeded = [this](const AccountSwitchInfo& info) { decisions.push_back(info); },
      .onRevision = [this] { ++revisions; },
      .clock = clock}};

  SchedulerRig() {
    QObject::connect(&syncing, &ObservableSignal::changed, [this] { syncingSeen.push_back(syncing()); });
  }

  static QCoro::Task<std::optional<QString>> tokenTask(std::optional<QString> t) { co_return t; }
  // A static coroutine with the rig as a parameter: the pointer is copied into the coroutine's
  // frame, while captures of a lambda coroutine would die with the lambda.
  static QCoro::Task<LegacySyncOutcome> legacyTask(SchedulerRig* rig) {
    ++rig->legacyRuns;
    co_return LegacySyncOutcome{.success = rig->legacyOk, .pulled = rig->legacyOk ? rig->legacyPulled : 0};
  }
  SyncReport syncNow() {
    QCoro::Task<SyncReport> task = scheduler.syncNow();
    return awaitTask(std::move(task));
  }
  // An empty answer means the resume was ignored, which differs from an empty report of a run that
  // went well.
  std::optional<SyncReport> resume() {
    QCoro::Task<std::optional<SyncReport>> task = scheduler.onAppResumed();
    return awaitTask(std::move(task));
  }
  void advance(int ms) { clock.advance(milliseconds(ms)); }
};

SyncReport withResult(const QString& word) { return SyncReport{.result = word}; }

// ---- timers

TEST(SchedulerTimers, TwoChangesASecondApartGiveOneDetectionAndOneRun) {
  SchedulerRig rig;
  // The first change sets both deadlines, and the second must not move them. At 1000 + 999 = 1999
  // ms nothing has happened yet; at 2000 + 12999 = 14999 ms the run is still to come.
  rig.scheduler.trigger();
  rig.advance(1000);
  rig.scheduler.trigger();
  rig.advance(999);
  EXPECT_EQ(rig.engine.detections, 0);
  rig.advance(1);  // 2 s after the first change
  EXPECT_EQ(rig.engine.detections, 1);
  rig.advance(12999);
  EXPECT_EQ(rig.engine.runs, 0);
  rig.advance(1);  // 15 s after the first change
  EXPECT_EQ(rig.engine.runs, 1);
  // Long enough for timers of the second change to show, had it started its own.
  rig.advance(60000);
  EXPECT_EQ(rig.engine.detections, 1);
  EXPECT_EQ(rig.engine.runs, 1);
  EXPECT_EQ(rig.clock.pendingCount(), 0);
}

TEST(SchedulerTimers, AChangeAfterTheTimersFiredArmsThemAgain) {
  SchedulerRig rig;
  rig.scheduler.trigger();
  // One step of 15 s passes both deadlines, the detection's at 2 s and the run's at 15 s.
  rig.advance(15000);
  rig.scheduler.trigger();
  rig.advance(15000);
  EXPECT_EQ(rig.engine.detections, 2);
  EXPECT_EQ(rig.engine.runs, 2);
}

TEST(SchedulerTimers, SignedOutArmsNothing) {
  // A missing token and an empty one both count as signed out. The guard is not even asked, as its
  // count of checks stays at zero.
  for (const std::optional<QString>& token : {std::optional<QString>(), std::optional<QString>("")}) {
    SchedulerRig rig;
    rig.token = token;
    rig.scheduler.trigger();
    EXPECT_EQ(rig.clock.pendingCount(), 0);
    EXPECT_EQ(rig.syncNow(), withResult(syncresult::unauthorized));
    EXPECT_EQ(rig.engine.runs, 0);
    EXPECT_EQ(rig.guard.checks, 0);
  }
}

TEST(SchedulerTimers, ATokenThatCannotBeReadIsNoSession) {
  SchedulerRig rig;
  // Needs a scheduler of its own, since the rig's token reader cannot fail. It shares the rig's
  // clock and engine so their counts can still be read.
  SyncScheduler scheduler{SyncSchedulerDeps{
      .run = [&rig](SyncRunGate gate) { return rig.engine.run(std::move(gate)); },
      .detectOnly = [&rig](std::function<bool()> skip) { return rig.engine.detectOnly(std::move(skip)); },
      .readToken = []() -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("credential store unavailable");
        // Never reached, but it makes the lambda a coroutine, so the exception comes out when the
        // task is awaited and not from the call itself.
        co_return std::nullopt;
      },
      .fallback = [&rig] { return SchedulerRig::legacyTask(&rig); },
      .syncing = rig.syncing,
      .guard = rig.guard,
      .onDecisionNeeded = [](const AccountSwitchInfo&) {},
      .onRevision = [] {},
      .clock = rig.clock}};
  scheduler.trigger();
  EXPECT_EQ(rig.clock.pendingCount(), 0);
  QCoro::Task<SyncReport> task = scheduler.syncNow();
  EXPECT_EQ(awaitTask(std::move(task)), withResult(syncresult::unauthorized));
  EXPECT_EQ(rig.engine.runs, 0);
}

TEST(SchedulerTimers, DetectionSkipsAnotherAccountsState) {
  SchedulerRig rig;
  rig.guard.mismatch = true;
  rig.scheduler.trigger();
  // Stops at the detection's deadline, well before the run's at 15 s, so only the detection is
  // tested.
  rig.advance(2000);
  EXPECT_EQ(rig.engine.detections, 0);
}

// ---- resume window

TEST(SchedulerResume, OncePerMinuteAndIgnoredResumesDoNotMoveTheWindow) {
  SchedulerRig rig;
  EXPECT_TRUE(rig.resume());
  EXPECT_EQ(rig.engine.runs, 1);
  rig.advance(59999);
  EXPECT_EQ(rig.resume(), std::nullopt);
  EXPECT_EQ(rig.engine.runs, 1);
  rig.advance(1);  // 60,000 ms after the resume that ran
  EXPECT_EQ(rig.resume(), SyncReport{});
  EXPECT_EQ(rig.engine.runs, 2);
  // This resume, 30 s after the last run, is ignored. The next one comes 60 s after that run and
  // goes through; if the ignored one had restarted the window, only 30 s would have passed.
  rig.advance(30000);
  EXPECT_EQ(rig.resume(), std::nullopt);
  rig.advance(30000);
  EXPECT_TRUE(rig.resume());
  EXPECT_EQ(rig.engine.runs, 3);
}

// ---- the account decision and its errors

TEST(SchedulerDecision, APendingDecisionBlocksEveryRunAndIsPublishedEachTime) {
  SchedulerRig rig;
  const AccountSwitchInfo info{.games = 3, .tactics = 1};
  rig.guard.answer = [info] { return info; };
  EXPECT_EQ(rig.syncNow(), withResult(syncresult::accountDecision));
  EXPECT_EQ(rig.decisions.size(), 1U);
  EXPECT_EQ(rig.guard.pendingReports, 1);
  EXPECT_EQ(rig.syncNow(), withResult(syncresult::accountDecision));
  EXPECT_EQ(rig.decisions, (std::vector<AccountSwitchInfo>{info, info}));
  EXPECT_EQ(rig.engine.runs, 0);
  EXPECT_EQ(rig.guard.cyclesOk, 0);
  // The block comes before the syncing flag is raised, so nothing watching the flag sees a run.
  EXPECT_TRUE(rig.syncingSeen.empty());
}

struct CheckErrorCase {
  const char* name;
  // Has to throw. The value returned after it in the guard's answer only gives that lambda the
  // right type.
  std::function<void()> fail;
  std::optional<QString> result;  // none: the run goes on
};

class SchedulerCheckErrors : public ::testing::TestWithParam<CheckErrorCase> {};

TEST_P(SchedulerCheckErrors, BecomeResultWords) {
  SchedulerRig rig;
  rig.guard.answer = [this] {
    GetParam().fail();
    return std::optional<AccountSwitchInfo>();
  };
  const SyncReport report = rig.syncNow();
  if (GetParam().result) {
    EXPECT_EQ(report, withResult(*GetParam().result));
    EXPECT_EQ(rig.engine.runs, 0);
  } else {
    EXPECT_EQ(report, SyncReport{});
    EXPECT_EQ(rig.engine.runs, 1);
  }
  // A check that failed has decided nothing, so no question about the account may be published.
  EXPECT_TRUE(rig.decisions.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SchedulerCheckErrors,
    ::testing::Values(
        CheckErrorCase{"NotFoundLetsTheRunGoOn", [] { throw SyncApiException(404, std::nullopt); },
                       std::nullopt},
        CheckErrorCase{"Unauthorized", [] { throw SyncApiException(401, std::nullopt); },
                       syncresult::unauthorized},
        CheckErrorCase{"ServerError", [] { throw SyncApiException(500, std::nullopt); },
                       syncresult::network},
        CheckErrorCase{"Storage", [] { throw SyncStorageException(QStringLiteral("x")); },
                       syncresult::storage},
        CheckErrorCase{"AccountNotKnownYet",
                       [] { throw std::runtime_error("signed-in account not known yet"); },
                       syncresult::network}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- runs

TEST(SchedulerRuns, GoodRunsEndTheAcceptanceAndRaiseTheRevisionOnlyWhenDataCame) {
  struct Case {
    SyncReport engine;
    int cyclesOk;
    int revisions;
  };
  // Pushing 2 records changes nothing on the device, so no revision is raised. The fourth case
  // pulled 1 record before the network failed: the revision goes up, but the run does not count as
  // a good cycle.
  for (const Case& c : {Case{SyncReport{.pushed = 2}, 1, 0}, Case{SyncReport{.pulled = 1}, 1, 1},
                        Case{SyncReport{.deleted = 1}, 1, 1},
                        Case{SyncReport{.pulled = 1, .result = syncresult::network}, 0, 1},
                        Case{withResult(syncresult::storage), 0, 0}}) {
    SchedulerRig rig;
    rig.engine.answer = c.engine;
    EXPECT_EQ(rig.syncNow(), c.engine);
    EXPECT_EQ(rig.guard.cyclesOk, c.cyclesOk);
    EXPECT_EQ(rig.revisions, c.revisions);
  }
}

TEST(SchedulerRuns, FirstNotSupportedSwitchesToTheLegacyPairInTheSameCall) {
  SchedulerRig rig;
  rig.engine.answer = withResult(syncresult::notSupported);
  // The caller sees the outcome of the legacy run, not the notSupported that led to it.
  EXPECT_EQ(rig.syncNow(), SyncReport{});
  EXPECT_EQ(rig.engine.runs, 1);
  EXPECT_EQ(rig.legacyRuns, 1);
  EXPECT_TRUE(rig.scheduler.v3Unsupported());
  EXPECT_EQ(rig.guard.cyclesOk, 1);

  rig.legacyOk = false;
  // The engine's count stays at 1 from here on: after the first refusal, runs go straight to the
  // legacy pair, and its failure is reported as a network result.
  EXPECT_EQ(rig.syncNow(), withResult(syncresult::network));
  EXPECT_EQ(rig.engine.runs, 1);
  EXPECT_EQ(rig.legacyRuns, 2);

  // A change still arms the timers. The detection at 2 s is skipped, and the run at 2 + 13 = 15 s
  // is a legacy one.
  rig.scheduler.trigger();
  rig.advance(2000);
  EXPECT_EQ(rig.engine.detections, 0);
  rig.advance(13000);
  EXPECT_EQ(rig.engine.runs, 1);
  EXPECT_EQ(rig.legacyRuns, 3);
}

TEST(SchedulerRuns, ALegacyRunThatAddedRecordsRaisesTheRevision) {
  SchedulerRig rig;
  rig.engine.answer = withResult(syncresult::notSupported);
  EXPECT_EQ(rig.syncNow(), SyncReport{});
  EXPECT_EQ(rig.revisions, 0);

  rig.legacyPulled = 3;
  EXPECT_EQ(rig.syncNow(), SyncReport{.pulled = 3});
  EXPECT_EQ(rig.revisions, 1);
  // Both legacy runs count as good cycles, though only the second brought records.
  EXPECT_EQ(rig.guard.cyclesOk, 2);
}

TEST(SchedulerRuns, SyncingStaysTrueUntilTheLastOfTwoOverlappingRunsEnds) {
  SchedulerRig rig;
  rig.engine.hold = true;
  // Both tasks run up to the held engine as soon as they are called. Awaiting one here would
  // block, as the engine is released only further down.
  QCoro::Task<SyncReport> first = rig.scheduler.syncNow();
  QCoro::Task<SyncReport> second = rig.scheduler.syncNow();
  ASSERT_EQ(rig.engine.waiting(), 2U);
  EXPECT_TRUE(rig.syncing());
  EXPECT_EQ(rig.scheduler.activeRuns(), 2);
  rig.engine.finishOne();
  EXPECT_TRUE(rig.syncing());
  rig.engine.finishOne();
  EXPECT_FALSE(rig.syncing());
  // Just two changes: neither the start of the second run nor the end of the first touches the
  // flag.
  EXPECT_EQ(rig.syncingSeen, (std::vector<bool>{true, false}));
  EXPECT_EQ(awaitTask(std::move(first)), SyncReport{});
  EXPECT_EQ(awaitTask(std::move(second)), SyncReport{});
}

TEST(SchedulerRuns, AFailedStateSaveReachesTheCallerWithSyncingCleared) {
  SchedulerRig rig;
  struct Throwing {
    static QCoro::Task<SyncReport> run() {
      throw std::runtime_error("state not saved");
      co_return SyncReport{};
    }
  };
  SyncScheduler scheduler{SyncSchedulerDeps{
      .run = [](SyncRunGate) { return Throwing::run(); },
      .detectOnly = [&rig](std::function<bool()> skip) { return rig.engine.detectOnly(std::move(skip)); },
      .readToken = [] { return SchedulerRig::tokenTask(QStringLiteral("t")); },
      .fallback = [&rig] { return SchedulerRig::legacyTask(&rig); },
      .syncing = rig.syncing,
      .guard = rig.guard,
      .onDecisionNeeded = [](const AccountSwitchInfo&) {},
      .onRevision = [] {},
      .clock = rig.clock}};
  QCoro::Task<SyncReport> task = scheduler.syncNow();
  EXPECT_THROW(awaitTask(std::move(task)), std::runtime_error);
  // The flag and the count of runs must be restored even when the run ends in an exception, or the
  // app would show a sync that never finishes.
  EXPECT_FALSE(rig.syncing());
  EXPECT_EQ(scheduler.activeRuns(), 0);
}

}  // namespace
}  // namespace brumora::test
