/*
 * Ties the sync engine, the account guard and the scheduler to the app's stores, preferences and
 * sign-in. A local store change is counted and triggers the scheduler; manual runs and runs on
 * resume go through the same scheduler, which calls the engine and the guard. The parts behind it
 * are made at the first call of _scheduler, so code that uses _wiring calls that first or tests
 * for null. Coroutines that touch the service after a wait take a lifetime watch beforehand and
 * test it afterwards, since the service may be gone by then.
 */
#include "services/sync/service/cloud_sync_service.h"

#include "discipline/device_store.h"
#include "discipline/discipline.h"
#include "platform/clock.h"
#include "services/auth/auth_service.h"
#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/quiet_sync_device.h"
#include "services/sync/engine/sync_applier.h"
#include "services/sync/engine/sync_stores.h"
#include "services/sync/service/legacy_cloud_sync.h"
#include "services/sync/service/sync_scheduler.h"
#include "services/sync/protocol/sync_api_v3.h"
#include "services/sync/protocol/sync_keys.h"
#include "models/legacy_team_id.h"
#include "storage/deletion_records.h"
#include "storage/local_storage.h"
#include "storage/preference_store.h"
#include "storage/store_changes.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace brumora {

namespace {

// Whether the state lists a deletion record's entity as not yet deleted on the back end: live, or
// deleted here with the deletion not yet confirmed.
bool unsentIn(const SyncState& state, DeletionRecords::Of of, const QString& entry) {
  // One record can stand for several keys, and one unsent key among them is enough.
  QStringList keys;
  switch (of) {
    case DeletionRecords::Of::game:
      keys << SyncKeys::game(entry);
      break;
    case DeletionRecords::Of::tournament:
      keys << SyncKeys::tournament(entry);
      break;
    case DeletionRecords::Of::tactic:
      keys << QStringLiteral("tactic:") + entry;
      break;
    // The record does not say which discipline the team belonged to, so both keys are looked up.
    case DeletionRecords::Of::teamId:
      keys << QStringLiteral("team:classic:") + entry << QStringLiteral("team:dm:") + entry;
      break;
    // A name is first turned into an id, separately for each discipline, because the state is
    // keyed by id.
    case DeletionRecords::Of::teamName:
      keys << QStringLiteral("team:classic:") + legacyTeamId(kClassicDisciplineWord, entry)
           << QStringLiteral("team:dm:") + legacyTeamId(kDmDisciplineWord, entry);
      break;
  }
  return std::any_of(keys.cbegin(), keys.cend(), [&state](const QString& key) {
    // A key the state does not list counts as not unsent. A listed one that is deleted and dirty
    // gives true; deleted and no longer dirty gives false.
    const SyncEntryState* e = state.items.find(key);
    return e != nullptr && (!e->deleted || e->dirty);
  });
}

// The state file as stored, parsed again only when the file changed: the account check before
// every run reads it.
class CachedStateFile final : public SyncStateStore {
 public:
  explicit CachedStateFile(const QString& dataDir) : _file(dataDir) {}
  SyncState load() override {
    // Taken before the file is read: if the file changes during the read, the kept stamp is the
    // older one and the next load reads again.
    const QByteArray stamp = _stamp();
    if (!_state || stamp != _loadedStamp) {
      // When this throws, the stamp is not updated, so the next load tries the file again instead
      // of returning an outdated state.
      _state = _file.load();
      _loadedStamp = stamp;
    }
    return *_state;
  }
  void save(const SyncState& state) override {
    // Dropped before the write, so neither a failed save nor a write that leaves the stamp
    // unchanged can bring back the old copy.
    _state.reset();
    _file.save(state);
  }
  // The next load reads the file.
  void forget() { _state.reset(); }

 private:
  QByteArray _stamp() const {
    const QFileInfo info(_file.path());
    // A missing file has a stamp of its own, so its loaded state is cached too, until a file
    // appears.
    if (!info.exists()) return QByteArray("-");
    return QByteArray::number(info.size()) + ':' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ':' +
           QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch());
  }

  FileSyncStateStore _file;
  // Empty means that the next load must read the file, whatever the stamp says.
  std::optional<SyncState> _state;
  QByteArray _loadedStamp;
};

}  // namespace

// Everything behind the scheduler, made together at the first use.
struct CloudSyncService::Wiring {
  explicit Wiring(CloudSyncService& service);

  // Members are built in this order and later ones hold references to earlier ones: the cache
  // serves the device stores, the stores serve the engine, and the engine and guard serve the
  // scheduler. Moving a member can hand out a reference to something not yet built, or destroy it
  // while still in use.
  SyncDigestCache ownCache;
  // The cache passed in by the owner, or ownCache when none was given.
  SyncDigestCache& cache;
  SyncApiV3 api;
  AccountSyncStateStore states;
  DeviceSyncLocalStore device;
  QuietSyncDevice quiet;
  SyncApplyMarker marker;
  SyncEngineV3 engine;
  // The guard reads the file directly and not through states, because it must see the account the
  // file itself names.
  CachedStateFile guardStates;
  DeviceSyncLocalStore guardDevice;
  AccountSwitchGuard guard;
  SyncScheduler scheduler;
};

// The callbacks hold a reference to the service and ask it at each call, so a changed account or
// write count shows without building this again. The service owns this object, which keeps that
// reference valid.
CloudSyncService::Wiring::Wiring(CloudSyncService& s)
    : cache(s._deps.digestCache != nullptr ? *s._deps.digestCache : ownCache),
      api(s._deps.http, s._deps.auth.sessionTokenSource()),
      states(FileSyncStateStore(s._deps.dataDir), [&s] { return s._accountId(); }),
      device(SyncStores::of(s._deps.disciplines), &cache),
      quiet(QuietSyncDevice::Deps{
          .device = device,
          .states = states,
          .dataDir = s._deps.dataDir,
          .stamp = [&s] { return syncDeviceStamp(s._deps.dataDir, s._deps.preferences); },
          .writes = [&s] { return s._localWrites; },
          .account = [&s] { return s._accountId(); },
          .writesAtStart = 0}),
      marker(s._deps.dataDir),
      engine(quiet.stateStore(), quiet.localStore(), api, [&s] { return s._deps.clock.now().toMSecsSinceEpoch(); },
             s._deps.appVersion, &marker),
      guardStates(s._deps.dataDir),
      guardDevice(SyncStores::of(s._deps.disciplines), &cache),
      guard(AccountSwitchGuardDeps{
          .state = guardStates,
          .accountId = [&s] { return s._accountId(); },
          .acceptedFor = [&s] { return s._acceptedFor(); },
          .setAcceptedFor = [&s](const QString& account) { s._setAcceptedFor(account); },
          .device = guardDevice,
          .api = api,
          .clearDevice = [&s] { s._clearDevice(); },
          .exclusive = [this](std::function<QCoro::Task<>()> work) {
            return engine.exclusive(std::move(work));
          }}),
      scheduler(SyncSchedulerDeps{
          .run = [this](SyncRunGate gate) { return engine.run(std::move(gate)); },
          .detectOnly = [this](std::function<bool()> skip) { return engine.detectOnly(std::move(skip)); },
          .readToken = s._deps.auth.sessionTokenSource(),
          .fallback = [&s] { return s._syncV2(); },
          .syncing = s.syncing,
          .guard = guard,
          .onDecisionNeeded = [&s](const AccountSwitchInfo& info) { s._onDecisionNeeded(info); },
          .onRevision = [&s] { s._bumpRevision(); },
          .clock = s._deps.clock}) {}

CloudSyncService::CloudSyncService(CloudSyncServiceDeps deps)
    : _deps(std::move(deps)),
      _legacy(std::make_unique<LegacyCloudSync>(LegacyCloudSyncDeps{
          .http = _deps.http,
          .readToken = _deps.auth.sessionTokenSource(),
          .disciplines = _deps.disciplines,
          .syncing = syncing,
          .markSynced = [this] { _markSynced(); }})) {
  for (const Discipline& discipline : _deps.disciplines) {
    StoreChanges* changes = &discipline.store()->changes();
    // The change source is kept beside its subscription because the destructor needs both to
    // unsubscribe.
    _watched.emplace_back(changes, changes->subscribe([this](const StoreChange& change) { storeChanged(change); }));
  }
}

CloudSyncService::~CloudSyncService() {
  // Ended first, so a coroutine that resumes later finds its watch empty. The subscriptions go
  // next, because their callbacks hold this service.
  _lifetime.end();
  for (const auto& [changes, subscription] : _watched) changes->unsubscribe(subscription);
}

void CloudSyncService::init() {
  const std::optional<qint64> seconds = _deps.preferences.getInt(kLastSyncKey);
  // The preference holds whole seconds, as _markSynced writes them. Without one, lastSyncAt keeps
  // its initial value.
  if (seconds) lastSyncAt.set(QDateTime::fromSecsSinceEpoch(*seconds).toLocalTime());
}

SyncScheduler& CloudSyncService::_scheduler() {
  // Some callers use this call just for its effect of making _wiring.
  if (!_wiring) _defaultScheduler();
  return _wiring->scheduler;
}

void CloudSyncService::_defaultScheduler() { _wiring = std::make_unique<Wiring>(*this); }

std::optional<QString> CloudSyncService::_accountId() const {
  return _deps.auth.accountId();
}

std::optional<QString> CloudSyncService::_acceptedFor() const {
  return _deps.preferences.getString(kTransferAcceptedKey);
}

void CloudSyncService::_setAcceptedFor(const QString& account) {
  if (account.isEmpty()) {
    _deps.preferences.remove(kTransferAcceptedKey);
  } else {
    _deps.preferences.setString(kTransferAcceptedKey, account);
  }
}

void CloudSyncService::_clearDevice() {
  // Raised before the first store is cleared, so whoever watches the count learns of it before the
  // data goes.
  emptying.set(emptying() + 1);
  for (const Discipline& discipline : _deps.disciplines) deviceStoreOf(discipline).clearSyncableData();
  // Both disciplines' deletion records are the classic store's.
  deviceStoreOf(disciplineOf(_deps.disciplines, GameDiscipline::classic)).deletions().clearAllTombstones();
}

// Thins out the deletion records at sign-out by what the state file says of each. A record for
// "game:7" stays while the state has that game live, or deleted and dirty; once it is deleted and
// clean, the record goes.
void CloudSyncService::forgetSentDeletions() {
  // Both disciplines' deletion records are the classic store's.
  DeletionRecords& records = deviceStoreOf(disciplineOf(_deps.disciplines, GameDiscipline::classic)).deletions();
  SyncState state;
  try {
    state = FileSyncStateStore(_deps.dataDir).load();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[CloudSync] state unreadable at sign-out, deletion records forgotten:" << e.what();
    // Without the state, sent and unsent deletions cannot be told apart, so none is carried over
    // to the next account.
    records.clearAllTombstones();
    return;
  }
  records.keepTombstones(
      [&state](DeletionRecords::Of of, const QString& entry) { return unsentIn(state, of, entry); });
}

// Drops the deletions that the earlier account had not finished sending, before its data passes to
// the signed-in account. The test is the reverse of the one in forgetSentDeletions: a game deleted
// and still dirty loses its record, while one that is unlisted or confirmed keeps it.
void CloudSyncService::_forgetEarlierAccountDeletions() {
  SyncState state;
  try {
    state = FileSyncStateStore(_deps.dataDir).load();
  } catch (const std::exception& e) {
    // The run after the answer fails on the same file and sends nothing.
    qWarning().noquote() << "[CloudSync] state unreadable before a transfer:" << e.what();
    return;
  }
  const std::optional<QString> stateAccount = normalisedAccountId(state.account);
  // With no earlier account, or the same one, the pending deletions are the user's own and stay.
  if (!stateAccount || stateAccount == normalisedAccountId(_accountId())) return;
  deviceStoreOf(disciplineOf(_deps.disciplines, GameDiscipline::classic))
      .deletions()
      .keepTombstones(
          [&state](DeletionRecords::Of of, const QString& entry) { return !unsentIn(state, of, entry); });
}

void CloudSyncService::_markSynced() {
  const QDateTime t = _deps.clock.now().toLocalTime();
  lastSyncAt.set(t);
  // Division drops the milliseconds: 1999 ms is stored as 1. The value set above keeps them until
  // the next start.
  _deps.preferences.setInt(kLastSyncKey, t.toMSecsSinceEpoch() / 1000);
}

QCoro::Task<SyncPushResult> CloudSyncService::syncAllToCloud() { return _legacy->syncAllToCloud(); }

QCoro::Task<SyncPullResult> CloudSyncService::restoreAllFromCloud() { return _legacy->restoreAllFromCloud(); }

QCoro::Task<LegacySyncOutcome> CloudSyncService::_syncV2() {
  // A legacy service passed in takes over the scheduler's fallback; the two whole-data calls above
  // use the service's own one regardless.
  return _deps.legacy != nullptr ? _deps.legacy->syncV2() : _legacy->syncV2();
}

void CloudSyncService::storeChanged(const StoreChange& change) noexcept {
  // Writes made by a sync run do not trigger another, or each run that brought data would start
  // the next.
  if (!change.bySync) triggerAutoSync();
  // After the write was counted: the quiet device keeps the changed keys for the next detection.
  if (_wiring) _wiring->quiet.noteChange(change);
}

void CloudSyncService::triggerAutoSync() noexcept {
  // Counted ahead of the sign-in test, so writes made while signed out also reach the quiet
  // device, which reads this count through its writes callback.
  ++_localWrites;
  // Signed out for sure: nothing to arm, and nothing needs making.
  if (_deps.auth.isLoaded() && !_deps.auth.isLoggedIn()) return;
  // Nothing may leave this noexcept function, or the program would terminate; a failure costs the
  // automatic run and not the local write that caused it.
  try {
    _scheduler().trigger();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[CloudSync] automatic upload not scheduled:" << e.what();
  } catch (...) {
  }
}

QCoro::Task<SyncReport> CloudSyncService::syncNow() {
  // Taken before the wait, because afterwards even reading a member could touch a destroyed
  // service.
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<SyncReport> run = _scheduler().syncNow();
  SyncReport report = co_await std::move(run);
  // A report without a result stands for a good run; others leave the last sync time as it was.
  // The report is a local value and can be returned even when the service is gone.
  if (alive && !report.result) _markSynced();
  co_return report;
}

void CloudSyncService::startSync() {
  // Dropping the task does not stop it: a QCoro coroutine starts at the call and runs on without
  // its task object.
  QCoro::Task<> task = _detachedSync(this, _lifetime.watch());
  (void)task;
}

// The service and its watch come as parameters, so they are stored in the coroutine's frame. After
// the wait, self may dangle, which is why the handlers use the watch alone.
QCoro::Task<> CloudSyncService::_detachedSync(CloudSyncService* self, QPointer<const QObject> alive) {
  try {
    QCoro::Task<SyncReport> run = self->syncNow();
    co_await std::move(run);
  } catch (const std::exception& e) {
    // Failures that surface after the service has ended are not logged.
    if (alive) qWarning().noquote() << "[CloudSync] run failed:" << e.what();
  } catch (...) {
  }
}

void CloudSyncService::startResume() {
  QCoro::Task<> task = _detachedResume(this, _lifetime.watch());
  (void)task;
}

QCoro::Task<> CloudSyncService::_detachedResume(CloudSyncService* self, QPointer<const QObject> alive) {
  try {
    QCoro::Task<std::optional<SyncReport>> resumed = self->onAppResumed();
    co_await std::move(resumed);
  } catch (const std::exception& e) {
    if (alive) qWarning().noquote() << "[CloudSync] run on resume failed:" << e.what();
  } catch (...) {
  }
}

void CloudSyncService::Link::syncNow() { _service.startSync(); }

QCoro::Task<> CloudSyncService::Link::switchSession(std::function<QCoro::Task<>()> change) {
  // A whole-data exchange of the ending session stops here and brings nothing into the next one.
  _service._legacy->endExchanges();
  // Nothing was ever run while nothing behind the scheduler is made.
  if (!_service._wiring) {
    // The callable is a by-value parameter and so lives in this coroutine's frame until its task
    // has finished, which matters if it is a lambda with captures.
    QCoro::Task<> changing = change();
    co_await std::move(changing);
    co_return;
  }
  // Once an engine exists, the change is handed to it and not called here, because a run may be
  // under way.
  QCoro::Task<> switching = _service._wiring->engine.switchSession(std::move(change));
  co_await std::move(switching);
}

QCoro::Task<std::optional<SyncReport>> CloudSyncService::onAppResumed() {
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<std::optional<SyncReport>> resumed = _scheduler().onAppResumed();
  std::optional<SyncReport> report = co_await std::move(resumed);
  // An empty answer means that resuming led to no report, so the last sync time stays.
  if (alive && report && !report->result) _markSynced();
  co_return report;
}

QCoro::Task<SyncReport> CloudSyncService::acceptAccountTransfer() {
  const QPointer<const QObject> alive = _lifetime.watch();
  // Called to make _wiring, which is used directly below; the user may answer before anything else
  // has needed it.
  SyncScheduler& scheduler = _scheduler();
  (void)scheduler;
  // Must come before the run, while the state file still names the earlier account. Once it names
  // the signed-in one, this step finds no switch and drops nothing.
  _forgetEarlierAccountDeletions();
  QCoro::Task<> accept = _wiring->guard.acceptTransfer();
  co_await std::move(accept);
  // The service ended during the wait, so no member may be touched; the caller gets a network
  // result in place of a run.
  if (!alive) co_return SyncReport{.result = syncresult::network};
  // The question is closed before the run starts, so a new one raised by that run is not wiped
  // out.
  decision.set(std::nullopt);
  QCoro::Task<SyncReport> run = syncNow();
  SyncReport report = co_await std::move(run);
  // Raised after the run, when its data has been applied, whatever result the report carries.
  if (alive) reset.set(reset() + 1);
  co_return report;
}

QCoro::Task<SyncReport> CloudSyncService::declineAccountTransfer() {
  const QPointer<const QObject> alive = _lifetime.watch();
  SyncScheduler& scheduler = _scheduler();
  (void)scheduler;
  bool refused = false;
  // Clearing the device is decided on the file as it is now.
  _wiring->guardStates.forget();
  try {
    QCoro::Task<> decline = _wiring->guard.declineTransfer();
    co_await std::move(decline);
  } catch (const AccountSwitchRefused& e) {
    // A refusal is not passed on as an error: the device is unchanged, and the run below checks
    // the accounts again and can raise the question anew. Other errors leave this method with the
    // decision still set.
    qInfo().noquote() << "[CloudSync] keep apart refused:" << e.what();
    refused = true;
  }
  if (!alive) co_return SyncReport{.result = syncresult::network};
  decision.set(std::nullopt);
  QCoro::Task<SyncReport> run = syncNow();
  SyncReport report = co_await std::move(run);
  // After a refusal nothing was cleared, so no reset is announced.
  if (alive && !refused) reset.set(reset() + 1);
  co_return report;
}

}  // namespace brumora
