#pragma once

#include "platform/lifetime.h"
#include "services/sync/engine/sync_engine_v3.h"
#include "services/sync/protocol/sync_api_v3.h"
#include "services/sync/service/account_switch_guard.h"
#include "services/sync/service/legacy_sync.h"
#include "services/sync/service/observable.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace brumora {

class Clock;
class ClockTimer;

struct SyncSchedulerDeps {
  // One run of the current protocol (SyncEngineV3::run), asking the gate as it starts, and a
  // detection pass (detectOnly), skipped when the check given answers true as it starts.
  std::function<QCoro::Task<SyncReport>(SyncRunGate)> run;
  std::function<QCoro::Task<>(std::function<bool()>)> detectOnly;
  SessionTokenSource readToken;
  // The legacy push and pull.
  std::function<QCoro::Task<LegacySyncOutcome>()> fallback;
  // True while at least one engine run is in flight.
  Observable<bool>& syncing;
  SyncDecisionGuard& guard;
  std::function<void(const AccountSwitchInfo&)> onDecisionNeeded;
  std::function<void()> onRevision;
  // The time of `nowMs` and the timers.
  Clock& clock;
};

// Decides when a synchronisation run happens and which protocol carries it: a detection 2 s and
// a run 15 s after the first local change, runs on request and on resume (at most once a minute),
// the account-switch check before every run, and the legacy protocol for the rest of the process
// once the back end answers the current one with 404. The account check of a run is made as the
// run starts, after the run before it has saved its state.
class SyncScheduler {
 public:
  static constexpr std::chrono::milliseconds kDetectDelay{2000};
  static constexpr std::chrono::milliseconds kSyncDelay{15000};
  static constexpr std::int64_t kResumeWindowMs = 60000;

  explicit SyncScheduler(SyncSchedulerDeps deps);
  ~SyncScheduler();
  SyncScheduler(const SyncScheduler&) = delete;
  SyncScheduler& operator=(const SyncScheduler&) = delete;

  // After a local change: arms the detection and the run when they are not pending (signed in
  // only). Returns at once.
  void trigger();
  // Fails only when the engine cannot save its state.
  [[nodiscard]] QCoro::Task<SyncReport> syncNow();
  // None when the resume came within a minute of the last one that started a run.
  [[nodiscard]] QCoro::Task<std::optional<SyncReport>> onAppResumed();

  [[nodiscard]] int activeRuns() const { return _activeRuns; }
  [[nodiscard]] bool v3Unsupported() const { return _v3Unsupported; }

 private:
  [[nodiscard]] QCoro::Task<bool> _signedIn();
  QCoro::Task<> _triggerSignedIn();
  QCoro::Task<> _detect();
  QCoro::Task<> _timedRun();
  [[nodiscard]] QCoro::Task<std::optional<SyncReport>> _decisionBlock();
  [[nodiscard]] QCoro::Task<SyncReport> _syncUnblocked();
  [[nodiscard]] QCoro::Task<SyncReport> _runEngine();
  // The account check of an engine run, made as the run starts; a run it lets go on is counted
  // in `activeRuns` from then on.
  [[nodiscard]] QCoro::Task<std::optional<SyncReport>> _gate(std::shared_ptr<bool> counted);
  [[nodiscard]] QCoro::Task<SyncReport> _runFallback();
  [[nodiscard]] std::int64_t _nowMs() const;

  SyncSchedulerDeps _deps;
  // A fired timer's handle stays until the next one replaces it (never freed from its own call).
  std::unique_ptr<ClockTimer> _detectTimer;
  std::unique_ptr<ClockTimer> _syncTimer;
  bool _detectPending = false;
  bool _syncPending = false;
  std::optional<std::int64_t> _lastResumeMs;
  int _activeRuns = 0;
  bool _v3Unsupported = false;
  Lifetime _lifetime;
};

}  // namespace brumora
