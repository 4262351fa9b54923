// Whole synchronisation runs of the engine against the in-memory back end on 127.0.0.1. The back
// end answers in this process and thread, so its own work (building the manifest, checking pushed
// etags) counts in the wall times; each run says how much of them it was.
//
//   build/bench/sync_run_bench            (Release build recommended)
//   build/bench/sync_run_bench --window   (part 1 and the figures only)
//   build/bench/sync_run_bench --first    (part 2 only)
//
// 1. Nothing changed: a device holding a season (2,000 games, a fifth mixed doubles, 25 teams per
//    discipline, 100 tournaments, 100 tactics boards with previews) whose first run is done runs
//    again. Such a run must send one manifest request and one report, and push and fetch nothing;
//    otherwise the program prints FAIL and exits with 1. Then one delivery is recorded: the
//    detection pass that follows it, the run that sends it, a run with nothing changed after it,
//    and the first run after the program starts again, in a process of its own over the same
//    folder (it must not read the device's entities).
// 2. First run, 1,000 entities each way: another device has put 1,000 entities into the account;
//    a device with 1,000 entities of its own runs for the first time, pushes its own and fetches
//    the others. Its peak memory is measured on a copy of it that makes the same run alone in a
//    process of its own (the in-process back end keeps every pushed entity as parsed JSON).
//
// Each run prints its wall time (until the run's result; then until its report was answered) and,
// per route, the requests, the bytes each way as the server counted them (request bytes the device
// sent, answer bytes it received, HTTP heads included) and the time the back end took to answer;
// the device's work (the wall time without the back end's answers); the UI thread's processor
// time without the back end's (work on other threads does not count), how long its event loop was
// kept from waiting and the longest stretch (wall times: on a loaded machine they include the
// time the thread waited for a processor); and the device's share: reading its entities, writing server
// versions, the sync state. At the end, the three figures a coach's window depends on (detection
// after one delivery, a run with nothing to exchange, the first run after a start) against their
// budget: at most 30 ms on the UI thread and 1 s in all. The first run of part 2 also lists its
// longest stretches of the UI thread: when, the event that took longest in each (its receiver's
// class and the event's type) and the calls of the device's store in it.

#include "support/resident_memory.h"
#include "net/backend_settings.h"
#include "net/http_client.h"
#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/quiet_sync_device.h"
#include "services/sync/engine/sync_applier.h"
#include "services/sync/engine/sync_engine_v3.h"
#include "services/sync/engine/sync_state.h"
#include "services/sync/engine/sync_stores.h"
#include "services/sync/protocol/sync_api_v3.h"
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "storage/store_changes.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/sync_fixture_data.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QTemporaryDir>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brumora {
namespace {

using test::FakeBackend;
using test::FakeHttpServer;
using test::FakeTraffic;

using Clock = std::chrono::steady_clock;

const QString kAccount = QStringLiteral("1001");
const QString kManifest = QStringLiteral("GET /sync/v3/manifest");
const QString kReport = QStringLiteral("POST /sync/v3/report");
const QString kPush = QStringLiteral("POST /sync/v3/push");
const QString kGet = QStringLiteral("POST /sync/v3/get");

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of the calling thread so far.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The in-process back end's time answering so far (ms); nothing where it answers elsewhere.
using ElsewhereMs = std::function<double()>;

// The event the UI thread spent longest on in the stretch under way, and the device's calls in
// it: where a long stretch went.
struct StretchEvent {
  double ms = 0;
  std::string what;
};
StretchEvent& longestEvent() {
  static StretchEvent event;
  return event;
}
std::string& callsInStretch() {
  static std::string calls;
  return calls;
}

// Names a call of the device's store in the stretch under way.
void noteDeviceCall(const char* what) {
  std::string& calls = callsInStretch();
  if (calls.find(what) != std::string::npos) return;
  if (!calls.empty()) calls += ", ";
  calls += what;
}

// Times every event the UI thread handles, outermost only, naming it by its receiver's class and
// the event's type (a queued call or a resumed coroutine is a meta call to an object).
class BenchApplication final : public QCoreApplication {
 public:
  BenchApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override {
    if (_depth > 0 || QThread::currentThread() != thread()) {
      return QCoreApplication::notify(receiver, event);
    }
    ++_depth;
    // The receiver may be gone afterwards (a deferred delete).
    const char* receiverClass = receiver->metaObject()->className();
    const int type = static_cast<int>(event->type());
    const auto start = Clock::now();
    bool done = false;
    try {
      done = QCoreApplication::notify(receiver, event);
    } catch (...) {
      --_depth;
      throw;
    }
    --_depth;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (ms > longestEvent().ms) {
      longestEvent().ms = ms;
      longestEvent().what = std::string(receiverClass) + " event " + std::to_string(type);
    }
    return done;
  }

 private:
  int _depth = 0;
};

// How long the thread's event loop was kept from waiting: the time between waking up and
// blocking again, summed and the longest stretch. Work moved to other threads does not count;
// the in-process back end's answers do (the caller subtracts them), except in the longest
// stretch of the device's own work, which leaves out what `elsewhere` counted meanwhile.
class UiThreadWatch {
 public:
  explicit UiThreadWatch(ElsewhereMs elsewhere = {})
      : _elsewhere(std::move(elsewhere)), _awakeAt(Clock::now()), _cpuAtStart(threadCpuMs()) {
    _elsewhereAtAwake = elsewhereMs();
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    _toBlock = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
      const auto now = Clock::now();
      if (!_blocked) stretch(now);
      _blocked = true;
      _blockedAt = now;
    });
    _awake = QObject::connect(d, &QAbstractEventDispatcher::awake, [this] {
      if (!_blocked) return;
      _blocked = false;
      _awakeAt = Clock::now();
      longestEvent() = {};
      callsInStretch().clear();
      _elsewhereAtAwake = elsewhereMs();
    });
  }
  ~UiThreadWatch() {
    QObject::disconnect(_toBlock);
    QObject::disconnect(_awake);
  }
  UiThreadWatch(const UiThreadWatch&) = delete;
  UiThreadWatch& operator=(const UiThreadWatch&) = delete;

  // Ends the watch; busy and longest are final afterwards.
  void stop() {
    if (!_blocked) stretch(Clock::now());
    _blocked = true;
    cpuMs = threadCpuMs() - _cpuAtStart;
  }
  double busyMs = 0;
  double longestMs = 0;
  double longestOwnMs = 0;  // without the back end's answers
  // The longest stretches without the back end's answers, longest first: when they began (ms
  // after the watch began), how long they were, the longest event in each and the device's calls
  // they held.
  struct Stretch {
    double atMs = 0;
    double ms = 0;
    double ownMs = 0;  // without the back end's answers
    std::string event;
    std::string calls;
  };
  std::vector<Stretch> longest;
  static constexpr std::size_t kStretchesKept = 6;
  // The thread's processor time: its work, whatever else the machine runs.
  double cpuMs = 0;

 private:
  [[nodiscard]] double elsewhereMs() const { return _elsewhere ? _elsewhere() : 0.0; }
  void stretch(Clock::time_point now) {
    const double ms = std::chrono::duration<double, std::milli>(now - _awakeAt).count();
    keep({std::chrono::duration<double, std::milli>(_awakeAt - _startedAt).count(), ms,
          ms - (elsewhereMs() - _elsewhereAtAwake),
          longestEvent().what + " (" + std::to_string(static_cast<int>(longestEvent().ms)) + " ms)",
          callsInStretch()});
    longestEvent() = {};
    callsInStretch().clear();
    busyMs += ms;
    longestMs = std::max(longestMs, ms);
    longestOwnMs = std::max(longestOwnMs, ms - (elsewhereMs() - _elsewhereAtAwake));
  }

  void keep(Stretch s) {
    if (longest.size() == kStretchesKept && longest.back().ownMs >= s.ownMs) return;
    longest.push_back(std::move(s));
    std::sort(longest.begin(), longest.end(),
              [](const Stretch& a, const Stretch& b) { return a.ownMs > b.ownMs; });
    if (longest.size() > kStretchesKept) longest.pop_back();
  }

  ElsewhereMs _elsewhere;
  double _elsewhereAtAwake = 0;
  Clock::time_point _startedAt = Clock::now();

  QMetaObject::Connection _toBlock;
  QMetaObject::Connection _awake;
  bool _blocked = false;
  Clock::time_point _awakeAt;
  Clock::time_point _blockedAt;
  double _cpuAtStart = 0;
};

// Where a run's time went on the device, besides the back end's answers.
struct DeviceTimes {
  int reads = 0;
  double readMs = 0;   // reading the device's entities
  double writeMs = 0;  // writing server versions and deletions
  double stateMs = 0;  // loading and saving the sync state
};

// Adds the time until it goes out of scope.
class Stopwatch {
 public:
  explicit Stopwatch(double& ms) : _ms(ms) {}
  ~Stopwatch() { _ms += msSince(_start); }
  Stopwatch(const Stopwatch&) = delete;
  Stopwatch& operator=(const Stopwatch&) = delete;

 private:
  double& _ms;
  Clock::time_point _start = Clock::now();
};

class TimedLocalStore final : public SyncLocalStore {
 public:
  TimedLocalStore(SyncLocalStore& inner, DeviceTimes& times) : _inner(inner), _times(times) {}
  SyncEntities snapshot() override {
    noteDeviceCall("snapshot");
    ++_times.reads;
    Stopwatch watch(_times.readMs);
    return _inner.snapshot();
  }
  // Until the entities are read, also while lists are read on another thread.
  QCoro::Task<SyncEntities> snapshotAsync() override {
    noteDeviceCall("snapshotAsync");
    ++_times.reads;
    const auto start = Clock::now();
    QCoro::Task<SyncEntities> reading = _inner.snapshotAsync();
    SyncEntities entities = co_await std::move(reading);
    _times.readMs += msSince(start);
    co_return entities;
  }
  void applyEntity(const LocalEntity& entity) override {
    noteDeviceCall("applyEntity");
    Stopwatch watch(_times.writeMs);
    _inner.applyEntity(entity);
  }
  void deleteEntity(const QString& key) override {
    noteDeviceCall("deleteEntity");
    Stopwatch watch(_times.writeMs);
    _inner.deleteEntity(key);
  }
  SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) override {
    noteDeviceCall("applyEntities");
    Stopwatch watch(_times.writeMs);
    return _inner.applyEntities(ops);
  }
  QSet<QString> legacyTombstoneKeys() override {
    noteDeviceCall("legacyTombstoneKeys");
    ++_times.reads;
    Stopwatch watch(_times.readMs);
    return _inner.legacyTombstoneKeys();
  }
  QSet<QString> legacyTombstoneKeysOf(const SyncEntities& onDevice) override {
    noteDeviceCall("legacyTombstoneKeysOf");
    return _inner.legacyTombstoneKeysOf(onDevice);
  }
  QCoro::Task<std::shared_ptr<SyncPreparedPass>> prepareEntities(std::vector<SyncApplyOp> ops) override {
    noteDeviceCall("prepareEntities");
    return _inner.prepareEntities(std::move(ops));
  }
  SyncApplyOutcome writePrepared(SyncPreparedPass& pass,
                                 const std::function<bool(std::size_t)>& keep) override {
    noteDeviceCall("writePrepared");
    Stopwatch watch(_times.writeMs);
    return _inner.writePrepared(pass, keep);
  }
  QCoro::Task<bool> saveListsAhead(std::shared_ptr<SyncPreparedPass> pass) override {
    noteDeviceCall("saveListsAhead");
    return _inner.saveListsAhead(std::move(pass));
  }
  std::unique_ptr<SyncWriteWatch> watchUserWrites() override { return _inner.watchUserWrites(); }

 private:
  SyncLocalStore& _inner;
  DeviceTimes& _times;
};

class TimedStateStore final : public SyncStateStore {
 public:
  TimedStateStore(SyncStateStore& inner, DeviceTimes& times) : _inner(inner), _times(times) {}
  SyncState load() override {
    noteDeviceCall("state load");
    Stopwatch watch(_times.stateMs);
    return _inner.load();
  }
  void save(const SyncState& state) override {
    noteDeviceCall("state save");
    Stopwatch watch(_times.stateMs);
    _inner.save(state);
  }
  // Until the state is read or written, also while it happens on another thread.
  QCoro::Task<SyncState> loadAsync() override {
    const auto start = Clock::now();
    QCoro::Task<SyncState> loading = _inner.loadAsync();
    SyncState state = co_await std::move(loading);
    _times.stateMs += msSince(start);
    co_return state;
  }
  QCoro::Task<> saveAsync(const SyncState& state) override {
    const auto start = Clock::now();
    QCoro::Task<> saving = _inner.saveAsync(state);
    co_await std::move(saving);
    _times.stateMs += msSince(start);
  }

 private:
  SyncStateStore& _inner;
  DeviceTimes& _times;
};

// One device of the account as the application puts it together: its own data folder and
// preference file, stores, state file, apply marker, HTTP client and session.
class BenchDevice {
 public:
  BenchDevice(FakeHttpServer& server, FakeBackend& backend, const QString& name)
      : BenchDevice(server.baseAddress(), QStringLiteral("session-") + name, QString()) {
    backend.addSession(_token, kAccount);
    _elsewhere = [&server] {
      qint64 ns = 0;
      for (const FakeTraffic& route : server.traffic()) ns += route.handlerNs;
      return static_cast<double>(ns) / 1e6;
    };
  }
  // Over the data folder `folder` (a fresh temporary one when empty), with a session the back end
  // at `baseAddress` knows.
  BenchDevice(const QString& baseAddress, const QString& token, const QString& folder)
      : _path(folder.isEmpty() ? _dir.path() : folder),
        _prefs(_path + "/preferences.json"),
        _classic(GameDiscipline::classic, DataPaths(_path, _path + "/preferences.json"), _prefs),
        _dm(GameDiscipline::doubleMixed, DataPaths(_path, _path + "/preferences.json"), _prefs),
        _device(SyncStores::of(test::disciplinesOver(_classic, _dm)), &_cache),
        _states(FileSyncStateStore(_path), [] { return std::optional<QString>(kAccount); }),
        _quiet({.device = _device,
                .states = _states,
                .dataDir = _path,
                .stamp = [this] { return syncDeviceStamp(_path, _prefs); },
                .writes = [this] { return _writes; },
                .account = [] { return std::optional<QString>(kAccount); }}),
        _timedDevice(_quiet.localStore(), _times),
        _timedStates(_quiet.stateStore(), _times),
        _marker(_path),
        _client(BackendSettings::forLoopback(baseAddress), {.noProxy = true}),
        _token(token),
        _api(_client, [this] { return tokenTask(_token); }),
        _engine(_timedStates, _timedDevice, _api,
                [] { return QDateTime::currentMSecsSinceEpoch(); }, QStringLiteral("1.0.0+1"),
                &_marker) {
    // Writes outside synchronisation, as the application's service counts them.
    for (StoreChanges* changes : {&_classic.changes(), &_dm.changes()}) {
      changes->subscribe([this](const StoreChange& change) {
        if (!change.bySync) ++_writes;
        Stopwatch watch(_noteMs);
        _quiet.noteChange(change);
      });
    }
  }

  [[nodiscard]] const QString& folder() const { return _path; }
  [[nodiscard]] const QString& token() const { return _token; }
  [[nodiscard]] bool lastReadQuiet() const { return _quiet.lastSnapshotQuiet(); }
  [[nodiscard]] bool lastReadPartial() const { return _quiet.lastSnapshotPartial(); }
  // One more delivery of the first classic game, stored as the live screen stores it; answers the
  // time of the store's write.
  double recordDelivery() {
    const std::vector<Game> games = _classic.games().load();
    const std::vector<ShotRecord> shots = _classic.deliveries().loadShots();
    ShotRecord shot = shots.front();
    shot.gameId = games.front().id;
    shot.endNumber = 99;
    shot.shotNumber = 1;
    const auto start = Clock::now();
    _noteMs = 0;
    _classic.deliveries().addShot(shot);
    return msSince(start);
  }
  // The time the last delivery's notes took.
  [[nodiscard]] double noteMs() const { return _noteMs; }

  void store(const test::SyncFixtureData& data) { test::storeFixture(data, _classic, _dm); }
  // The bytes of the device's data folder (its lists, preferences and sync state).
  [[nodiscard]] std::int64_t dataBytes() const {
    std::int64_t bytes = 0;
    QDirIterator it(_path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) bytes += it.nextFileInfo().size();
    return bytes;
  }
  // Counted with a digest cache of its own: the next run still starts without one, as after the
  // application has started.
  [[nodiscard]] qsizetype entityCount() {
    SyncDigestCache scratch;
    return DeviceSyncLocalStore(SyncStores::of(test::disciplinesOver(_classic, _dm)), &scratch).snapshot().size();
  }

  struct Timed {
    SyncReport report;
    double runMs = 0;      // until the run's result
    double settledMs = 0;  // until its report was answered too
    double uiBusyMs = 0;     // the event loop kept from waiting, until the result
    double uiLongestMs = 0;  // its longest stretch
    double uiLongestOwnMs = 0;  // the same without the back end's answers in it
    double uiCpuMs = 0;      // the UI thread's processor time, until the result
    std::vector<UiThreadWatch::Stretch> stretches;  // the longest, longest first
    DeviceTimes device;
  };
  // A detection pass, as the scheduler starts it 2 s after a change.
  Timed detect() {
    Timed t;
    _times = {};
    const auto start = Clock::now();
    UiThreadWatch ui(_elsewhere);
    QCoro::Task<> task = _engine.detectOnly();
    test::awaitTask(std::move(task));
    ui.stop();
    t.runMs = t.settledMs = msSince(start);
    t.uiBusyMs = ui.busyMs;
    t.uiLongestMs = ui.longestMs;
    t.uiLongestOwnMs = ui.longestOwnMs;
    t.uiCpuMs = ui.cpuMs;
    t.device = _times;
    return t;
  }
  Timed run() {
    Timed t;
    _times = {};
    const auto start = Clock::now();
    UiThreadWatch ui(_elsewhere);
    QCoro::Task<SyncReport> task = _engine.run();
    t.report = test::awaitTask(std::move(task));
    ui.stop();
    t.runMs = msSince(start);
    t.uiBusyMs = ui.busyMs;
    t.uiLongestMs = ui.longestMs;
    t.uiLongestOwnMs = ui.longestOwnMs;
    t.uiCpuMs = ui.cpuMs;
    t.stretches = ui.longest;
    while (_engine.pendingReports() > 0)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    t.settledMs = msSince(start);
    t.device = _times;
    return t;
  }

 private:
  static QCoro::Task<std::optional<QString>> tokenTask(QString token) { co_return token; }

  ElsewhereMs _elsewhere;
  QTemporaryDir _dir;
  QString _path;
  JsonFilePreferenceStore _prefs;
  LocalStorage _classic;
  LocalStorage _dm;
  SyncDigestCache _cache;
  std::int64_t _writes = 0;
  double _noteMs = 0;  // noting the keys of the stores' writes
  DeviceSyncLocalStore _device;
  DeviceTimes _times;
  AccountSyncStateStore _states;
  QuietSyncDevice _quiet;
  TimedLocalStore _timedDevice;
  TimedStateStore _timedStates;
  SyncApplyMarker _marker;
  HttpClient _client;
  QString _token;
  SyncApiV3 _api;
  SyncEngineV3 _engine;
};

// The account's back end. The server's log of every request read, bodies included, would hold
// hundreds of megabytes here: it is dropped as the requests are answered.
struct BenchBackend {
  BenchBackend() {
    backend.alterReply = [this](const test::FakeRequest&, test::FakeReply&) {
      server.clearRequests();
    };
  }
  FakeHttpServer server;
  FakeBackend backend{server};
};

std::string text(const QString& s) { return s.toStdString(); }

std::string resultOf(const SyncReport& r) { return r.result ? text(*r.result) : "ok"; }

void print(const char* what, const BenchDevice::Timed& t,
           const QMap<QString, FakeTraffic>& traffic) {
  const SyncReport& r = t.report;
  FakeTraffic total;
  for (const FakeTraffic& route : traffic) {
    total.requests += route.requests;
    total.bytesIn += route.bytesIn;
    total.bytesOut += route.bytesOut;
    total.handlerNs += route.handlerNs;
    total.handlerCpuNs += route.handlerCpuNs;
  }
  std::printf("\n%s\n", what);
  std::printf("  result %s: pushed %lld, pulled %lld, deleted %lld, stale %lld\n",
              resultOf(r).c_str(), static_cast<long long>(r.pushed),
              static_cast<long long>(r.pulled), static_cast<long long>(r.deleted),
              static_cast<long long>(r.stale));
  std::printf("  wall time %.1f ms to the result (the back end's answers %.1f ms of it), "
              "%.1f ms with the report answered\n",
              t.runMs, total.handlerNs / 1e6, t.settledMs);
  std::printf("  the device's work: %.1f ms; on the UI thread %.1f ms of processor time without "
              "the back end's (its event loop kept from waiting %.1f ms, longest stretch %.1f ms, "
              "answers included; %.1f ms without them)\n",
              t.runMs - total.handlerNs / 1e6, t.uiCpuMs - total.handlerCpuNs / 1e6, t.uiBusyMs,
              t.uiLongestMs, t.uiLongestOwnMs);
  const DeviceTimes& d = t.device;
  std::printf("  device: %d reads of its entities %.1f ms, writes %.1f ms, sync state %.1f ms; "
              "the rest (bodies, HTTP) %.1f ms\n",
              d.reads, d.readMs, d.writeMs, d.stateMs,
              t.runMs - total.handlerNs / 1e6 - d.readMs - d.writeMs - d.stateMs);
  std::printf("  %-24s %8s %14s %14s %12s\n", "route", "requests", "bytes sent", "bytes received",
              "back end ms");
  const auto row = [](const std::string& route, const FakeTraffic& f) {
    std::printf("  %-24s %8d %14lld %14lld %12.1f\n", route.c_str(), f.requests,
                static_cast<long long>(f.bytesIn), static_cast<long long>(f.bytesOut),
                f.handlerNs / 1e6);
  };
  for (auto it = traffic.cbegin(); it != traffic.cend(); ++it) row(text(it.key()), *it);
  row("all", total);
}

// Runs `device` once and prints what went over the wire.
BenchDevice::Timed measure(const char* what, BenchDevice& device, FakeHttpServer& server,
                           QMap<QString, FakeTraffic>* traffic = nullptr) {
  server.clearTraffic();
  BenchDevice::Timed t = device.run();
  print(what, t, server.traffic());
  if (traffic) *traffic = server.traffic();
  return t;
}

bool check(bool ok, const std::string& what) {
  if (!ok) std::printf("FAIL: %s\n", what.c_str());
  return ok;
}

int requestsTo(const QMap<QString, FakeTraffic>& traffic, const QString& route) {
  return traffic.value(route).requests;
}

// A season's data set of 2,000 games.
test::SyncFixtureData season() {
  test::SyncFixtureShape shape;
  shape.games = 2000;
  shape.teams = 25;
  shape.tournaments = 100;
  shape.tactics = 100;
  shape.previewBytes = 30000;
  return test::SyncFixtureGenerator(1).make(shape);
}

// 1,000 entities (800 games, 50 teams, 75 tournaments, 75 tactics boards) whose keys no other
// `side` shares: the generator numbers everything but games from 0.
test::SyncFixtureData side(std::uint32_t seed, const QString& tag) {
  test::SyncFixtureShape shape;
  shape.games = 800;
  shape.teams = 25;
  shape.tournaments = 75;
  shape.tactics = 75;
  shape.previewBytes = 30000;
  shape.seed = seed;
  test::SyncFixtureData data = test::SyncFixtureGenerator(seed).make(shape);
  const QString suffix = u'-' + tag;
  for (test::SyncFixtureDiscipline* d : {&data.classic, &data.dm}) {
    for (Tournament& t : d->tournaments) t.id += suffix;
    for (Game& g : d->games) {
      if (g.tournamentId) *g.tournamentId += suffix;
    }
  }
  for (TacticBoard& b : data.tactics) b.id += suffix;
  for (Team& t : data.classicTeams) {
    if (t.id) *t.id += suffix;
    t.name += suffix;
  }
  for (DmTeam& t : data.dmTeams) {
    if (t.storedId) *t.storedId += suffix;
    t.name += suffix;
  }
  return data;
}

// A figure the window depends on: the UI thread's share and the wall time.
struct Figure {
  const char* what;
  double uiMs = -1;
  double wallMs = -1;
};

double handlerMs(const QMap<QString, FakeTraffic>& traffic, bool cpu) {
  double ms = 0;
  for (const FakeTraffic& route : traffic) ms += (cpu ? route.handlerCpuNs : route.handlerNs) / 1e6;
  return ms;
}

Figure figureOf(const char* what, const BenchDevice::Timed& t, const QMap<QString, FakeTraffic>& traffic) {
  return {what, t.uiCpuMs - handlerMs(traffic, true), t.runMs - handlerMs(traffic, false)};
}

std::vector<Figure>& figures() {
  static std::vector<Figure> all;
  return all;
}

bool nothingChanged() {
  std::printf("== 1. Nothing changed on either side, 2,000 games\n");
  BenchBackend account;
  FakeHttpServer& server = account.server;
  FakeBackend& backend = account.backend;
  BenchDevice device(server, backend, QStringLiteral("season"));
  std::printf("writing the fixture...\n");
  device.store(season());
  const qsizetype entities = device.entityCount();
  std::printf("%lld entities on the device\n", static_cast<long long>(entities));

  bool ok = true;
  const BenchDevice::Timed first =
      measure("first run into an empty account (set-up)", device, server);
  ok &= check(!first.report.result && first.report.pushed == entities,
              "the first run ends " + resultOf(first.report) + " having pushed " +
                  std::to_string(first.report.pushed) + " of " + std::to_string(entities));

  for (int i = 1; i <= 3; ++i) {
    QMap<QString, FakeTraffic> traffic;
    const std::string what = "run " + std::to_string(i) + " with nothing changed";
    const BenchDevice::Timed t = measure(what.c_str(), device, server, &traffic);
    if (i == 3) figures().push_back(figureOf("a run with nothing to exchange", t, traffic));
    ok &= check(t.report == SyncReport{},
                what + ": result " + resultOf(t.report) + ", counts not all 0");
    const auto expect = [&](const QString& route, int requests) {
      const int sent = requestsTo(traffic, route);
      ok &= check(sent == requests, what + ": " + std::to_string(sent) + " requests " +
                                        text(route) + " instead of " + std::to_string(requests));
    };
    expect(kManifest, 1);
    expect(kReport, 1);
    expect(kPush, 0);
    expect(kGet, 0);
    int all = 0;
    for (const FakeTraffic& route : traffic) all += route.requests;
    ok &= check(all == 2, what + ": " + std::to_string(all) + " requests in all");
    ok &= check(!backend.reports.isEmpty() &&
                    json::string(backend.reports.back(), "result") == QStringLiteral("ok"),
                what + ": the back end got no report \"ok\"");
  }

  // A change: one delivery recorded, then the detection the scheduler starts 2 s later.
  const double recordMs = device.recordDelivery();
  std::printf("\nrecording one delivery: %.1f ms (the store's write and, %.1f ms of it, the note of "
              "its key)\n",
              recordMs, device.noteMs());
  BenchDevice::Timed t = device.detect();
  print("detection after one recorded delivery", t, {});
  figures().push_back(figureOf("detection after one delivery", t, {}));
  ok &= check(device.lastReadPartial(), "the detection after one delivery read the whole device");
  t = measure("the run that sends it", device, server);
  ok &= check(!t.report.result && t.report.pushed == 1,
              "the run after one delivery ends " + resultOf(t.report) + " having pushed " +
                  std::to_string(t.report.pushed));
  t = measure("run with nothing changed after it", device, server);
  ok &= check(t.report == SyncReport{} && device.lastReadQuiet(),
              "the run after the delivery's run read the device again");

  // The first run after the program starts again, in a process of its own over the same folder.
  std::printf("\nfirst run after a start with nothing changed (a fresh process)\n");
  server.clearTraffic();
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--after-start"), device.folder(), server.baseAddress(), device.token()});
  QByteArray childOutput;
  while (child.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    childOutput += child.readAllStandardOutput();
  }
  childOutput += child.readAllStandardOutput();
  Figure afterStart{"the first run after a start"};
  for (const QByteArray& line : childOutput.split('\n')) {
    if (line.startsWith("figure ")) {
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() == 3) {
        afterStart.uiMs = parts[1].toDouble();
        afterStart.wallMs = parts[2].toDouble();
      }
      continue;
    }
    if (!line.isEmpty()) std::printf("%s\n", line.constData());
  }
  figures().push_back(afterStart);
  FakeTraffic total;
  for (const FakeTraffic& route : server.traffic()) {
    total.requests += route.requests;
    total.handlerNs += route.handlerNs;
  }
  std::printf("  the back end answered %d requests in %.1f ms (subtract from the wall time for "
              "the device's work)\n",
              total.requests, total.handlerNs / 1e6);
  ok &= check(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
              "the run after a start failed");
  return ok;
}

// The child of the run after a start: the device over `folder`, as the program opens it.
int afterStart(const QString& folder, const QString& baseAddress, const QString& token) {
  const auto start = Clock::now();
  BenchDevice device(baseAddress, token, folder);
  const double openMs = msSince(start);
  const BenchDevice::Timed t = device.run();
  std::printf("  opening the device %.1f ms; run: result %s, pushed %lld, pulled %lld, "
              "read the device: %s\n",
              openMs, resultOf(t.report).c_str(), static_cast<long long>(t.report.pushed),
              static_cast<long long>(t.report.pulled), device.lastReadQuiet() ? "no" : "yes");
  const DeviceTimes& d = t.device;
  std::printf("  wall time %.1f ms to the result, %.1f ms with the report answered; device: %d "
              "reads of its entities %.1f ms, sync state %.1f ms\n",
              t.runMs, t.settledMs, d.reads, d.readMs, d.stateMs);
  std::printf("  on the UI thread %.1f ms of processor time (its event loop kept from waiting "
              "%.1f ms, longest stretch %.1f ms; the back end answers in the other process)\n",
              t.uiCpuMs, t.uiBusyMs, t.uiLongestMs);
  std::printf("figure %.3f %.3f\n", t.uiCpuMs, t.runMs);
  return t.report == SyncReport{} && device.lastReadQuiet() ? 0 : 1;
}

// What a coach should meet on a first run: no stretch of the UI thread longer than this, and no
// more memory than this many times the data.
constexpr double kStretchGoalMs = 50;
constexpr double kPeakPerDataGoal = 2.0;

using bench::peakResidentBytes;
using bench::resetPeakResident;
using bench::residentBytes;

// The copy of a data folder: the same device in the same state, for a second process.
bool copyFolder(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + file.mid(from.size());
    if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target)) return false;
  }
  return true;
}

// The child of the first run's memory figure: the device over `folder` runs for the first time,
// alone in its process (the back end answers from the parent's), and prints its peak memory.
int firstRunAlone(const QString& folder, const QString& baseAddress, const QString& token) {
  BenchDevice device(baseAddress, token, folder);
  // Its lists in memory, as the application holds them after its start; what that reading freed
  // goes back to the system, so that the peak counts the run alone.
  const qsizetype entities = device.entityCount();
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  const std::int64_t residentBefore = residentBytes();
  resetPeakResident();
  const BenchDevice::Timed t = device.run();
  const double peakMb = static_cast<double>(peakResidentBytes() - residentBefore) / 1e6;
  const double dataMb = static_cast<double>(device.dataBytes()) / 1e6;
  std::printf("  result %s: pushed %lld, pulled %lld; wall time %.1f ms\n", resultOf(t.report).c_str(),
              static_cast<long long>(t.report.pushed), static_cast<long long>(t.report.pulled),
              t.runMs);
  std::printf("peak %.3f %.3f\n", peakMb, dataMb);
  return entities == 1000 && !t.report.result && t.report.pushed == 1000 && t.report.pulled == 1000
             ? 0
             : 1;
}

// Runs the device over `folder` for the first time in a process of its own (`firstRunAlone`)
// while this one answers as the back end; its peak memory and data in MB, or nothing.
std::optional<std::pair<double, double>> firstRunInAChild(FakeHttpServer& server, const QString& folder,
                                                          const QString& token) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--first-alone"), folder, server.baseAddress(), token});
  QByteArray output;
  while (child.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    output += child.readAllStandardOutput();
  }
  output += child.readAllStandardOutput();
  std::optional<std::pair<double, double>> figures;
  for (const QByteArray& line : output.split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() == 3 && parts[0] == "peak") {
      figures.emplace(parts[1].toDouble(), parts[2].toDouble());
    } else if (!line.isEmpty()) {
      std::printf("%s\n", line.constData());
    }
  }
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return std::nullopt;
  return figures;
}

bool firstRunBothWays() {
  std::printf("\n== 2. First run, 1,000 entities each way\n");
  BenchBackend account;
  FakeHttpServer& server = account.server;
  FakeBackend& backend = account.backend;
  std::printf("writing the fixtures...\n");
  BenchDevice other(server, backend, QStringLiteral("other"));
  other.store(side(11, QStringLiteral("other")));
  const qsizetype theirs = other.entityCount();
  const BenchDevice::Timed put = measure("the other device's first run (set-up)", other, server);

  BenchDevice device(server, backend, QStringLiteral("fresh"));
  device.store(side(12, QStringLiteral("fresh")));
  const qsizetype ours = device.entityCount();
  std::printf("\n%lld entities on the device, %lld on the back end\n", static_cast<long long>(ours),
              static_cast<long long>(backend.entities.value(kAccount).size()));

  bool ok = check(theirs == 1000 && ours == 1000, "the sides hold " + std::to_string(theirs) +
                                                      " and " + std::to_string(ours) + " entities");
  ok &= check(!put.report.result && put.report.pushed == theirs,
              "the other device's first run ends " + resultOf(put.report));
  // The device's memory, measured where nothing else is: the same first run over a copy of its
  // folder, in a process of its own; then the back end is put back as it was.
  {
    std::printf("\nthe device's first run alone in its process (the back end answers from this "
                "one)\n");
    QTemporaryDir again;
    const QString token = QStringLiteral("session-alone");
    backend.addSession(token, kAccount);
    std::optional<std::pair<double, double>> alone;
    // Only the keys: a copy of the stored entities would be copied whole by the first push.
    QSet<QString> onServer;
    for (const QString& key : backend.entities.value(kAccount).keys()) onServer.insert(key);
    if (copyFolder(device.folder(), again.path())) alone = firstRunInAChild(server, again.path(), token);
    QMap<QString, json::Object>& stored = backend.entities[kAccount];
    for (auto it = stored.begin(); it != stored.end();) {
      it = onServer.contains(it.key()) ? std::next(it) : stored.erase(it);
    }
    ok &= check(alone.has_value(), "the device's first run in a process of its own failed");
    ok &= check(backend.etagMismatches.isEmpty(),
                "the back end found pushed etags that do not match their data");
    if (alone) {
      const auto [peak, data] = *alone;
      std::printf("first run, 1,000 entities each way: the device's peak memory %.1f MB over its "
                  "start, %.2fx its %.1f MB of data afterwards (goal <= %.1fx): %s\n",
                  peak, peak / data, data, kPeakPerDataGoal,
                  peak / data <= kPeakPerDataGoal ? "met" : "NOT MET");
    }
  }
  const std::int64_t residentBefore = residentBytes();
  resetPeakResident();
  const BenchDevice::Timed t =
      measure("the device's first run: pushes 1,000, fetches 1,000", device, server);
  const double peakMb = static_cast<double>(peakResidentBytes() - residentBefore) / 1e6;
  const double dataMb = static_cast<double>(device.dataBytes()) / 1e6;
  // What a coach should meet. The back end answers on the same thread here: its answers are in
  // the stretches.
  std::printf("\nfirst run, 1,000 entities each way: longest stretch of the UI thread %.1f ms "
              "(goal <= %.0f ms): %s; %.1f ms without the in-process back end's answers in it: "
              "%s; peak memory of the process, the in-process back end's included, %.1f MB over "
              "the start, %.2fx the device's %.1f MB of data afterwards\n",
              t.uiLongestMs, kStretchGoalMs, t.uiLongestMs <= kStretchGoalMs ? "met" : "NOT MET",
              t.uiLongestOwnMs, t.uiLongestOwnMs <= kStretchGoalMs ? "met" : "NOT MET",
              peakMb, peakMb / dataMb, dataMb);
  std::printf("where the longest stretches of the UI thread went:\n");
  for (const UiThreadWatch::Stretch& s : t.stretches) {
    std::printf("  %9.1f ms (%.1f ms without the back end's answers) at %9.1f ms: longest event "
                "%s; device calls: %s\n",
                s.ms, s.ownMs, s.atMs, s.event.c_str(), s.calls.empty() ? "none" : s.calls.c_str());
  }
  ok &= check(!t.report.result && t.report.pushed == ours && t.report.pulled == theirs,
              "the first run ends " + resultOf(t.report) + ", pushed " +
                  std::to_string(t.report.pushed) + ", pulled " + std::to_string(t.report.pulled));
  ok &= check(device.entityCount() == ours + theirs,
              "the device holds " + std::to_string(device.entityCount()) + " entities afterwards");
  ok &= check(backend.etagMismatches.isEmpty(),
              "the back end found pushed etags that do not match their data");

  return ok;
}

// The three figures against their budget; timing alone never fails the bench.
void summary() {
  std::printf("\n== What the window feels, with 2,000 games (budget: 30 ms of the UI thread's "
              "processor time, 1 s in all; without the back end's answers)\n");
  for (const Figure& f : figures()) {
    const bool within = f.uiMs >= 0 && f.uiMs <= 30 && f.wallMs <= 1000;
    std::printf("  %-34s UI thread %7.1f ms, in all %7.1f ms  %s\n", f.what, f.uiMs, f.wallMs,
                within ? "within budget" : "OVER BUDGET");
  }
}

int run(bool windowOnly, bool firstOnly) {
  bool ok = true;
  if (!firstOnly) {
    ok &= nothingChanged();
    summary();
  }
  if (!windowOnly) ok &= firstRunBothWays();
  std::printf("\n%s\n", ok ? "all checks passed" : "FAIL: see above");
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  // The plain event dispatcher says when it waits, for the UI thread's share.
  qputenv("QT_NO_GLIB", "1");
  brumora::BenchApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 5 && args[1] == QStringLiteral("--after-start"))
    return brumora::afterStart(args[2], args[3], args[4]);
  if (args.size() == 5 && args[1] == QStringLiteral("--first-alone"))
    return brumora::firstRunAlone(args[2], args[3], args[4]);
  return brumora::run(args.contains(QStringLiteral("--window")),
                      args.contains(QStringLiteral("--first")));
}
