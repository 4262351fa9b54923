#pragma once

#include "discipline/discipline.h"
#include "platform/lifetime.h"
#include "services/auth/auth_links.h"
#include "services/sync/engine/sync_engine_v3.h"
#include "services/sync/service/account_switch_guard.h"
#include "services/sync/service/legacy_sync.h"
#include "services/sync/service/observable.h"
#include "storage/preference_keys.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brumora {

class AuthService;
class Clock;
class HttpClient;
class LegacyCloudSync;
class PreferenceStore;
class StoreChanges;
struct StoreChange;
class SyncScheduler;
class SyncDigestCache;

struct CloudSyncServiceDeps {
  PreferenceStore& preferences;
  AuthService& auth;
  // The process's client of the back end.
  HttpClient& http;
  // The device's disciplines, one of each kind, over its stores (Discipline::both).
  std::vector<Discipline> disciplines;
  // The time of the last-sync mark, the scheduler's clock and its timers.
  Clock& clock;
  // The folder of the state file.
  QString dataDir;
  // Version and build joined by "+"; "" when unknown.
  QString appVersion;
  // The older whole-data exchange; none: the service's own (syncAllToCloud, restoreAllFromCloud).
  LegacySync* legacy = nullptr;
  // Digests kept between runs; none: the service's own.
  SyncDigestCache* digestCache = nullptr;
};

// The one object through which the program asks for synchronisation and learns about it: it
// listens to both stores' change notices and asks for an upload after every write of the user's,
// start-up, resume, sign-in and "Sync Now" start runs, and screens listen to the five observable
// values. The scheduler, engine, transport, stores and guard behind it are made at their first
// use.
class CloudSyncService {
 public:
  static inline const QString kLastSyncKey = QString::fromLatin1(prefkey::kCloudLastSyncTimestamp);
  static inline const QString kTransferAcceptedKey = QString::fromLatin1(prefkey::kSyncAccountTransferOk);

  // Starts listening to both stores' change notices; the stores must outlive the service.
  explicit CloudSyncService(CloudSyncServiceDeps deps);
  // Stops listening to the stores.
  ~CloudSyncService();
  CloudSyncService(const CloudSyncService&) = delete;
  CloudSyncService& operator=(const CloudSyncService&) = delete;

  // Restores `lastSyncAt` from its preference; makes nothing else. Preference failures throw.
  void init();
  // One change of a store: asks for an upload unless the write was the synchronisation's own.
  void storeChanged(const StoreChange& change) noexcept;
  // Asks for an automatic upload (arms the scheduler's timers when an account may be signed in).
  // Returns at once and never throws.
  void triggerAutoSync() noexcept;
  // Upload requests since the service was made: store writes of the user's in this process.
  [[nodiscard]] std::int64_t autoSyncRequests() const { return _localWrites; }
  // A run; a good one marks the time. Fails only when the state file cannot be saved.
  [[nodiscard]] QCoro::Task<SyncReport> syncNow();
  // `syncNow` without waiting (start-up, sign-in); a failure is only logged.
  void startSync();
  // None when the resume was ignored.
  [[nodiscard]] QCoro::Task<std::optional<SyncReport>> onAppResumed();
  // `onAppResumed` without waiting (the window came back to the foreground).
  void startResume();
  // The account-switch dialog's two data choices.
  [[nodiscard]] QCoro::Task<SyncReport> acceptAccountTransfer();
  [[nodiscard]] QCoro::Task<SyncReport> declineAccountTransfer();

  // The older whole-data exchange of back ends without the per-entity protocol: every record
  // of both disciplines and the pending deletions up, then what the device lacks down. Failures
  // are results, never errors.
  [[nodiscard]] QCoro::Task<SyncPushResult> syncAllToCloud();
  [[nodiscard]] QCoro::Task<SyncPullResult> restoreAllFromCloud();

  // Sign-out's forgetting of the device's deletion records: those the synchronisation state still
  // lists as not yet sent (the record live there, or its deletion not confirmed) stay, so that the
  // same account's next run sends them; the rest go. When the state cannot be read, all go.
  void forgetSentDeletions();

  // What sign-in and sign-out call: a run started without waiting, and the pending decision
  // dropped.
  [[nodiscard]] AccountSyncLink& accountLink() { return _link; }

  // A pending account-switch question.
  Observable<std::optional<AccountSwitchInfo>> decision;
  // Raised after a run that received or deleted entities.
  Observable<int> revision{0};
  // Raised after an account-transfer decision and the switch prompt's sign-out.
  Observable<int> reset{0};
  // Raised just before the device's data is emptied for another account ("Don't transfer"):
  // every screen that edits data closes then, before anything it holds can be written.
  Observable<int> emptying{0};
  Observable<bool> syncing{false};
  // Local time of the last good run.
  Observable<std::optional<QDateTime>> lastSyncAt;

  // The wired scheduler (made on first use).
  [[nodiscard]] SyncScheduler& scheduler() { return _scheduler(); }
  // Whether the scheduler and what is behind it were made yet.
  [[nodiscard]] bool wired() const { return _wiring != nullptr; }

 private:
  struct Wiring;
  class Link final : public AccountSyncLink {
   public:
    explicit Link(CloudSyncService& service) : _service(service) {}
    void syncNow() override;
    void clearDecision() override { _service.decision.set(std::nullopt); }
    QCoro::Task<> switchSession(std::function<QCoro::Task<>()> change) override;

   private:
    CloudSyncService& _service;
  };

  SyncScheduler& _scheduler();
  void _defaultScheduler();
  [[nodiscard]] std::optional<QString> _accountId() const;
  [[nodiscard]] std::optional<QString> _acceptedFor() const;
  void _setAcceptedFor(const QString& account);
  void _clearDevice();
  // Before a transfer into another account: the earlier account's unsent deletions are its own
  // and are forgotten, so that the transfer deletes nothing of the new account.
  void _forgetEarlierAccountDeletions();
  void _bumpRevision() { revision.set(revision() + 1); }
  void _onDecisionNeeded(const AccountSwitchInfo& info) { decision.set(info); }
  void _markSynced();
  // The scheduler's legacy path: the push, then the pull.
  [[nodiscard]] QCoro::Task<LegacySyncOutcome> _syncV2();
  // A run nobody waits for; its failure is only logged.
  static QCoro::Task<> _detachedSync(CloudSyncService* self, QPointer<const QObject> alive);
  static QCoro::Task<> _detachedResume(CloudSyncService* self, QPointer<const QObject> alive);

  CloudSyncServiceDeps _deps;
  // Writes of synchronised data noted in this process (synchronisation's own not counted).
  std::int64_t _localWrites = 0;
  Link _link{*this};
  std::unique_ptr<LegacyCloudSync> _legacy;
  std::unique_ptr<Wiring> _wiring;
  std::vector<std::pair<StoreChanges*, std::uint64_t>> _watched;
  Lifetime _lifetime;
};

}  // namespace brumora
