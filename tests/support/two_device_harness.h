#pragma once

// Two devices of one account against one FakeBackend on 127.0.0.1: each has its own data folder,
// preferences, stores, state file, apply marker, HTTP client, session and clock. A sign-in ends the
// account's other sessions, so each device signs in before its turn (`run`); `runAsIs` keeps the
// session as it is. The engine sees the stores through fault wrappers (`localFaults`,
// `stateFaults`) that pass everything through until a test switches a fault on.

#include "net/backend_settings.h"
#include "net/http_client.h"
#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/quiet_sync_device.h"
#include "services/sync/engine/sync_applier.h"
#include "services/sync/engine/sync_engine_v3.h"
#include "services/sync/engine/sync_stores.h"
#include "services/sync/protocol/sync_api_v3.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/store_changes.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/faulty_sync_stores.h"
#include "support/sync_fixture_data.h"

#include <QDateTime>
#include <QMap>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace brumora::test {

inline const QString kHarnessAccount = QStringLiteral("1001");

// Store writes made outside synchronisation in this process, by any device; only grows.
inline std::int64_t& harnessWrites() {
  static std::int64_t writes = 0;
  return writes;
}

class SyncDevice {
 public:
  // `answerLimit`: how long a request waits for an answer to start; generous by default, so a
  // loaded machine does not turn a slow answer into a network failure.
  SyncDevice(FakeHttpServer& server, FakeBackend& backend, const QString& name,
             std::chrono::milliseconds answerLimit = std::chrono::seconds(5))
      : _backend(backend),
        _name(name),
        _classic(GameDiscipline::classic, DataPaths(_dir.path()), prefs),
        _dm(GameDiscipline::doubleMixed, DataPaths(_dir.path()), prefs),
        stores(SyncStores::of(disciplinesOver(_classic, _dm))),
        device(stores, &_cache),
        states(FileSyncStateStore(_dir.path()), [] { return std::optional<QString>(kHarnessAccount); }),
        quiet({.device = device,
               .states = states,
               .dataDir = _dir.path(),
               .stamp = [this] { return syncDeviceStamp(_dir.path(), prefs); },
               .writes = [] { return harnessWrites(); },
               .account = [] { return std::optional<QString>(kHarnessAccount); }}),
        marker(_dir.path()),
        client(BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true}),
        api(client, [this] { return tokenTask(token); },
            {.timeout = answerLimit, .reportLimit = std::chrono::milliseconds(500)}),
        engine(stateFaults, localFaults, api, [this] { return QDateTime::currentMSecsSinceEpoch() + clockOffsetMs; },
               QStringLiteral("1.0.0+1"), &marker) {
    prefs.setString(QStringLiteral("device_id"), name);
    for (StoreChanges* changes : {&_classic.changes(), &_dm.changes()}) {
      changes->subscribe([this](const StoreChange& change) {
        if (!change.bySync) ++harnessWrites();
        quiet.noteChange(change);
      });
    }
    signIn();
  }

  // A new session for this device; the account's other sessions end, as on the real back end.
  void signIn() { token = _backend.signIn(kHarnessAccount, _name); }

  // The device's turn: it signs in, then runs.
  SyncReport run() {
    signIn();
    return runAsIs();
  }
  // A run with whatever session the device holds.
  SyncReport runAsIs() {
    QCoro::Task<SyncReport> task = engine.run();
    SyncReport report = awaitTask(std::move(task));
    return report;
  }
  // Waits until the reports the engine sent have finished.
  void settleReports() {
    for (int i = 0; i < 200 && engine.pendingReports() > 0; ++i) {
      QCoro::Task<> pause = pauseTask();
      awaitTask(std::move(pause));
    }
  }
  // Sync key -> etag of every entity on the device.
  QMap<QString, QString> digests() {
    QMap<QString, QString> out;
    for (const LocalEntity& e : device.snapshot()) out.insert(e.key, e.etag());
    return out;
  }
  [[nodiscard]] LocalStorage& classic() { return _classic; }
  [[nodiscard]] LocalStorage& dm() { return _dm; }
  // The data folder, for the stores as the next start opens them.
  [[nodiscard]] QString folder() const { return _dir.path(); }
  [[nodiscard]] SyncState state() { return states.load(); }
  [[nodiscard]] QString stateFile() const { return _dir.path() + "/" + FileSyncStateStore::kFileName; }

  std::optional<QString> token;
  std::int64_t clockOffsetMs = 0;

 private:
  static QCoro::Task<std::optional<QString>> tokenTask(std::optional<QString> t);
  static QCoro::Task<> pauseTask();

  FakeBackend& _backend;
  QString _name;
  QTemporaryDir _dir;

 public:
  MemoryPreferenceStore prefs;

 private:
  LocalStorage _classic;
  LocalStorage _dm;
  SyncDigestCache _cache;

 public:
  SyncStores stores;
  DeviceSyncLocalStore device;
  AccountSyncStateStore states;
  // Spares runs the reading of the device while nothing changed, as in the application.
  QuietSyncDevice quiet;
  // What the engine sees of the two stores: pass-through until a test switches a fault on.
  FaultySyncLocalStore localFaults{quiet.localStore()};
  FaultySyncStateStore stateFaults{quiet.stateStore()};
  SyncApplyMarker marker;
  HttpClient client;
  SyncApiV3 api;
  SyncEngineV3 engine;
};

}  // namespace brumora::test
