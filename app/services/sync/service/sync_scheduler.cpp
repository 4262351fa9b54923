/*
 * Turns local changes, requests and app resumes into synchronisation runs. A change arms two
 * timers; the short one leads to `_detect`, the long one to `syncNow`, which resumes and direct
 * requests use too. From there `_syncUnblocked` tries the engine, whose gate makes the account
 * check, and turns to the fallback when the protocol is not supported. A coroutine can resume
 * after the scheduler is destroyed, so a lifetime watch is taken before suspending and tested
 * before members are used again.
 */
#include "services/sync/service/sync_scheduler.h"

#include "platform/clock.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "services/sync/protocol/sync_api_exception.h"

#include <QDebug>

#include <utility>

namespace brumora {

namespace {

// A report with a `result` is a failure; `syncNow` treats one without it as success.
SyncReport failed(const QString& result) { return SyncReport{.result = result}; }

// The gate of a run whose scheduler is gone.
QCoro::Task<std::optional<SyncReport>> gateClosed() { co_return failed(syncresult::network); }

}  // namespace

SyncScheduler::SyncScheduler(SyncSchedulerDeps deps) : _deps(std::move(deps)) {}

// Runs before the members are destroyed, so coroutines that hold a watch see the end first.
SyncScheduler::~SyncScheduler() { _lifetime.end(); }

std::int64_t SyncScheduler::_nowMs() const { return _deps.clock.now().toMSecsSinceEpoch(); }

QCoro::Task<bool> SyncScheduler::_signedIn() {
  // A token that cannot be read is no session.
  std::optional<QString> token;
  try {
    QCoro::Task<std::optional<QString>> read = _deps.readToken();
    token = co_await std::move(read);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[SyncScheduler] session not read:" << e.what();
  }
  // A missing token and an empty one both count as signed out.
  co_return token && !token->isEmpty();
}

void SyncScheduler::trigger() {
  // QCoro starts a task at once and lets it continue after its handle is dropped, so this returns
  // at the first suspension.
  QCoro::Task<> task = _triggerSignedIn();
  (void)task;
}

QCoro::Task<> SyncScheduler::_triggerSignedIn() {
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<bool> signedIn = _signedIn();
  const bool in = co_await std::move(signedIn);
  if (!alive || !in) co_return;
  // Pending timers are never restarted: the delays run from the first change since they fired.
  if (!_detectPending) {
    _detectPending = true;
    _detectTimer = _deps.clock.callAfter(kDetectDelay, [this] {
      // Cleared before the work starts, so a change made while it runs arms a new timer.
      _detectPending = false;
      QCoro::Task<> task = _detect();
      (void)task;
    });
  }
  // The two delays run independently. Changes at 0 s and 10 s give detections at 2 s and 12 s but
  // a single run at 15 s.
  if (!_syncPending) {
    _syncPending = true;
    _syncTimer = _deps.clock.callAfter(kSyncDelay, [this] {
      _syncPending = false;
      QCoro::Task<> task = _timedRun();
      (void)task;
    });
  }
}

QCoro::Task<> SyncScheduler::_detect() {
  if (_v3Unsupported) co_return;
  const QPointer<const QObject> alive = _lifetime.watch();
  // Asked again because the user may have signed out during the delay.
  QCoro::Task<bool> signedIn = _signedIn();
  const bool in = co_await std::move(signedIn);
  if (!alive || !in) co_return;
  // Nothing is stamped on another account's entries.
  SyncDecisionGuard& guard = _deps.guard;
  QCoro::Task<> detection = _deps.detectOnly([&guard] {
    try {
      return guard.accountMismatch();
    } catch (...) {
      // A check that fails counts as a mismatch, so the detection is skipped.
      return true;
    }
  });
  co_await std::move(detection);
}

QCoro::Task<> SyncScheduler::_timedRun() {
  // Nobody sees the report of a timed run; a state that could not be saved is only logged.
  try {
    QCoro::Task<SyncReport> run = syncNow();
    co_await std::move(run);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[SyncScheduler] timed run failed:" << e.what();
  } catch (...) {
    qWarning().noquote() << "[SyncScheduler] timed run failed";
  }
}

QCoro::Task<SyncReport> SyncScheduler::syncNow() {
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<bool> signedIn = _signedIn();
  const bool in = co_await std::move(signedIn);
  if (!alive) co_return failed(syncresult::network);
  if (!in) co_return failed(syncresult::unauthorized);
  QCoro::Task<SyncReport> unblocked = _syncUnblocked();
  SyncReport report = co_await std::move(unblocked);
  if (!alive) co_return report;
  if (!report.result) _deps.guard.onCycleOk();
  // Tested apart from the result, so records received by a run that then failed are still
  // announced.
  if (report.pulled > 0 || report.deleted > 0) _deps.onRevision();
  co_return report;
}

// An empty answer lets the run go on; a report stops it and becomes its outcome.
QCoro::Task<std::optional<SyncReport>> SyncScheduler::_decisionBlock() {
  std::optional<AccountSwitchInfo> info;
  try {
    QCoro::Task<std::optional<AccountSwitchInfo>> check = _deps.guard.check();
    info = co_await std::move(check);
  } catch (const SyncApiException& e) {
    // A 404 lets the run go on, so the engine meets it too and the legacy switch happens.
    if (e.status() == 404) co_return std::nullopt;
    co_return failed(e.status() == 401 ? syncresult::unauthorized : syncresult::network);
  } catch (const SyncStorageException&) {
    co_return failed(syncresult::storage);
  } catch (...) {
    co_return failed(syncresult::network);
  }
  if (!info) co_return std::nullopt;
  _deps.onDecisionNeeded(*info);
  // Started but not awaited, so the blocked run ends without waiting for it.
  QCoro::Task<> pending = _deps.guard.reportPending();
  (void)pending;
  co_return failed(syncresult::accountDecision);
}

QCoro::Task<SyncReport> SyncScheduler::_syncUnblocked() {
  if (!_v3Unsupported) {
    // The engine asks the account check as the run starts.
    QCoro::Task<SyncReport> engine = _runEngine();
    SyncReport report = co_await std::move(engine);
    // A successful report has no result and so also differs from `notSupported`. Only that one
    // value falls through to the fallback, in the same run and without a second account check, as
    // the gate has made it.
    if (report.result != syncresult::notSupported) co_return report;
    _v3Unsupported = true;
  } else {
    const QPointer<const QObject> alive = _lifetime.watch();
    QCoro::Task<std::optional<SyncReport>> block = _decisionBlock();
    std::optional<SyncReport> blocked = co_await std::move(block);
    if (!alive) co_return failed(syncresult::network);
    if (blocked) co_return *blocked;
  }
  QCoro::Task<SyncReport> legacy = _runFallback();
  co_return co_await std::move(legacy);
}

QCoro::Task<SyncReport> SyncScheduler::_runEngine() {
  const QPointer<const QObject> alive = _lifetime.watch();
  // Counted from when the account check lets the run go on: a run waiting for the user's
  // decision never shows as syncing.
  const auto counted = std::make_shared<bool>(false);
  std::exception_ptr error;
  SyncReport report;
  try {
    QCoro::Task<SyncReport> run =
        _deps.run([this, alive, counted]() -> QCoro::Task<std::optional<SyncReport>> {
          // Tested here because `_gate` is a member and cannot be called once the scheduler is
          // gone.
          if (!alive) return gateClosed();
          return _gate(counted);
        });
    report = co_await std::move(run);
  } catch (...) {
    error = std::current_exception();
  }
  // Done before the rethrow, so a failed run is uncounted too. With two counted runs the first to
  // end takes the count from 2 to 1 and `syncing` stays true; the second clears it. A blocked run
  // was never counted and changes nothing.
  if (alive && *counted && --_activeRuns == 0) _deps.syncing.set(false);
  if (error) std::rethrow_exception(error);
  co_return report;
}

QCoro::Task<std::optional<SyncReport>> SyncScheduler::_gate(std::shared_ptr<bool> counted) {
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<std::optional<SyncReport>> block = _decisionBlock();
  std::optional<SyncReport> blocked = co_await std::move(block);
  if (!alive) co_return failed(syncresult::network);
  // The flag keeps a run from being counted twice if its gate is asked again.
  if (!blocked && !*counted) {
    *counted = true;
    ++_activeRuns;
    _deps.syncing.set(true);
  }
  co_return blocked;
}

QCoro::Task<SyncReport> SyncScheduler::_runFallback() {
  LegacySyncOutcome outcome;
  try {
    QCoro::Task<LegacySyncOutcome> legacy = _deps.fallback();
    outcome = co_await std::move(legacy);
  } catch (...) {
    outcome = LegacySyncOutcome{};
  }
  if (!outcome.success) co_return failed(syncresult::network);
  // What the pull added counts as received, so the shell reloads what it shows.
  co_return SyncReport{.pulled = outcome.pulled};
}

QCoro::Task<std::optional<SyncReport>> SyncScheduler::onAppResumed() {
  const std::int64_t t = _nowMs();
  // After a run at 0 ms, a resume at 59999 ms is dropped and one at 60000 ms runs. Dropped resumes
  // do not move the window; it is set before the run, so a failed run uses it up as well.
  if (_lastResumeMs && t - *_lastResumeMs < kResumeWindowMs) co_return std::nullopt;
  _lastResumeMs = t;
  QCoro::Task<SyncReport> run = syncNow();
  co_return co_await std::move(run);
}

}  // namespace brumora
