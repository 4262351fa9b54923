#pragma once

#include "platform/lifetime.h"
#include "services/sync/engine/sync_applier.h"
#include "services/sync/engine/sync_planner.h"
#include "services/sync/engine/sync_pusher.h"
#include "services/sync/engine/sync_report.h"
#include "services/sync/protocol/sync_transport.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

// What the account's first run does with each key.
struct FirstRunPlan {
  QStringList fetch;
  QStringList compare;
  QStringList serverDeleted;
};

// Decides, with no history, which side's version of each entity survives an account's first run.
class FirstRunPlanner {
 public:
  // Changes the entries it decides; the state already holds an entry for every device entity.
  static FirstRunPlan plan(SyncState& state, const SyncEntities& entities,
                           const std::vector<SyncItem>& manifest,
                           const QSet<QString>& explicitDeletions, std::int64_t now);
  // The device's version wins: pushed with a fresh version time, above the back end's version
  // time when one is given (a device clock running behind would otherwise lose the push as stale
  // and have the back end's version fetched over the device's).
  static void markDirty(SyncState& state, const QString& key, std::int64_t now,
                        std::optional<std::int64_t> serverUpdatedAt = std::nullopt);
};

// Asked as a run starts, once the run before it has saved its state: a report ends the run there
// (an account decision is pending, say); none lets it go on.
using SyncRunGate = std::function<QCoro::Task<std::optional<SyncReport>>()>;

// One synchronisation of the device with the signed-in account: detect, merge on the first run,
// push, fetch, apply, save, report. Runs and detections take turns; calls during a run share one
// follow-up run.
class SyncEngineV3 {
 public:
  // `marker` may be null. `appVersion` is "" when unknown.
  SyncEngineV3(SyncStateStore& stateStore, SyncLocalStore& localStore, SyncTransport& api,
               SyncClock clock, QString appVersion, SyncApplyMarker* marker = nullptr);
  ~SyncEngineV3();
  SyncEngineV3(const SyncEngineV3&) = delete;
  SyncEngineV3& operator=(const SyncEngineV3&) = delete;

  // One run, coalesced with the current one. Fails only when the state cannot be saved. Every
  // request of a run, its report included, carries the session the run began with.
  [[nodiscard]] QCoro::Task<SyncReport> run(SyncRunGate gate = {});
  // Change detection and state save only; never fails. Skipped when `skip` answers true as the
  // detection starts.
  [[nodiscard]] QCoro::Task<> detectOnly(std::function<bool()> skip = {});
  // For a sign-out or sign-in: ends the work in progress (a run's requests end, and it reports
  // "unauthorized" once it has saved its state), then makes `change` while nothing else works.
  // Runs and detections asked for meanwhile start after it, under the new session.
  [[nodiscard]] QCoro::Task<> switchSession(std::function<QCoro::Task<>()> change);
  // Runs `work` when everything queued before it has finished.
  [[nodiscard]] QCoro::Task<> exclusive(std::function<QCoro::Task<>()> work);

  // Reports sent and not yet finished.
  [[nodiscard]] int pendingReports() const { return _reportsInFlight; }

  // A result several callers wait for.
  struct Shared {
    bool done = false;
    std::optional<SyncReport> report;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };

 private:
  [[nodiscard]] QCoro::Task<SyncReport> _reportedCycle(SyncRunGate gate);
  [[nodiscard]] QCoro::Task<SyncReport> _gatedCycle(const SyncRunGate& gate);
  [[nodiscard]] QCoro::Task<SyncReport> _cycle(std::optional<SyncEntities>& handedOut);
  [[nodiscard]] QCoro::Task<std::optional<SyncEntities>> _normal(SyncState& state,
                                                                 const SyncEntities& entities,
                                                                 SyncCounts& counts);
  [[nodiscard]] QCoro::Task<SyncEntities> _firstRun(SyncState& state, const SyncEntities& entities,
                                                    SyncCounts& counts);
  // The back end wins a game both sides changed unless the device's has more shots.
  [[nodiscard]] static bool _localWins(const SyncItem& item, const SyncEntities& entities);
  [[nodiscard]] static QString _apiError(const std::optional<int>& status);
  // Called as the run's work resumes from a worker thread; throws once the session is ending.
  [[nodiscard]] std::function<void()> _checkpoint();
  void _sendReport(const SyncReport& report, const std::optional<SyncEntities>& entities);
  struct Turn;
  [[nodiscard]] Turn _turn();
  void _release();
  QCoro::Task<> _drive(std::shared_ptr<Shared> slot, SyncRunGate gate);
  QCoro::Task<> _forward(std::shared_ptr<Shared> slot, SyncRunGate gate);
  QCoro::Task<> _report(json::Object body);
  static QCoro::Task<SyncReport> _await(std::shared_ptr<Shared> slot);
  static void _settle(const std::shared_ptr<Shared>& slot);

  SyncStateStore& _stateStore;
  SyncLocalStore& _local;
  SyncTransport& _api;
  SyncClock _clock;
  QString _appVersion;
  SyncApplyMarker* _marker;
  SyncApplier _applier;
  SyncPusher _pusher;

  bool _busy = false;
  std::deque<std::coroutine_handle<>> _queue;
  std::shared_ptr<Shared> _current;
  std::shared_ptr<Shared> _followUp;
  SyncRunGate _followUpGate;
  // A session switch waits for its turn: the work before it ends as it starts.
  bool _sessionEnding = false;
  int _reportsInFlight = 0;
  Lifetime _lifetime;
};

}  // namespace brumora
