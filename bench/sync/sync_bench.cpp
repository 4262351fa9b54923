// The device side of synchronisation over a season of data: 2,000 games (8 ends x 16 deliveries,
// about 7 stone positions per delivery, a fifth mixed doubles), 50 teams, 100 tournaments and
// 100 tactics boards with previews.
//
//   build/bench/sync_bench            (Release build recommended)
//
// Prints the snapshot right after the stores are opened (every digest computed), with nothing
// changed, and after one added shot, each split into store reads, packaging and digests; change
// detection (snapshot, detection with the data-loss guard, the items to push) on the same; then
// one apply pass of 200 pulled games (time and bytes written, the preferences file included).

#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/sync_planner.h"
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "support/sync_fixture_data.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace brumora {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* what, double totalMs, const SyncCollectTimes& t) {
  std::printf("%-28s %8.1f ms  (reads %7.1f, packaging %7.1f, digests %7.1f; digested %d, reused %d)\n",
              what, totalMs, t.storeReadsNs / 1e6, t.packagingNs / 1e6, t.digestsNs / 1e6,
              t.gamesDigested, t.gamesReused);
}

int run() {
  QTemporaryDir dir;
  const QString prefsPath = dir.path() + "/preferences.json";
  {
    JsonFilePreferenceStore prefs(prefsPath);
    LocalStorage classic(GameDiscipline::classic, DataPaths(dir.path(), prefsPath), prefs);
    LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir.path(), prefsPath), prefs);
    test::SyncFixtureShape shape;
    shape.games = 2000;
    shape.teams = 25;
    shape.tournaments = 100;
    shape.tactics = 100;
    shape.previewBytes = 30000;
    std::printf("writing the fixture...\n");
    test::storeFixture(test::SyncFixtureGenerator(1).make(shape), classic, dm);
  }
  std::printf("stones.json %.1f MB, shots.json %.1f MB, preferences %.1f MB\n",
              QFileInfo(dir.path() + "/stones.json").size() / 1e6,
              QFileInfo(dir.path() + "/shots.json").size() / 1e6,
              QFileInfo(prefsPath).size() / 1e6);

  JsonFilePreferenceStore prefs(prefsPath);
  LocalStorage classic(GameDiscipline::classic, DataPaths(dir.path(), prefsPath), prefs);
  LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir.path(), prefsPath), prefs);
  SyncDigestCache cache;
  DeviceSyncLocalStore device(SyncStores::of(test::disciplinesOver(classic, dm)), &cache);

  SyncCollectTimes times;
  auto start = Clock::now();

  SyncEntities entities = device.snapshot(&times);
  print("snapshot after loading", msSince(start), times);

  start = Clock::now();
  entities = device.snapshot(&times);
  print("snapshot, nothing changed", msSince(start), times);

  // A state in step with the device, as after a completed run.
  SyncState state;
  SyncPlanner::detect(state, entities, 1000);
  for (auto& [key, entry] : state.items) {
    entry.dirty = false;
    entry.serverEtag = entry.baseEtag;
  }
  const SyncClock clock = [] { return std::int64_t{2000}; };
  const auto detection = [&](const char* what) {
    const auto t0 = Clock::now();
    const SyncEntities now = device.snapshot(&times);
    const bool suspicious = detectGuarded(state, now, device, clock);
    const std::size_t dirty = SyncPlanner::dirtyItems(state, now).size();
    std::printf("%-28s %8.1f ms  (%lld entities, %zu to push%s)\n", what, msSince(t0),
                static_cast<long long>(now.size()), dirty, suspicious ? ", suspicious" : "");
  };
  detection("detection, nothing changed");

  const Game first = classic.games().load().front();
  test::SyncFixtureGenerator gen(5);
  classic.deliveries().addShot(gen.shot(first.id, 8, 17));
  classic.deliveries().addStonePositions(gen.stones(first.id, 8, 17, 7));
  start = Clock::now();
  entities = device.snapshot(&times);
  print("snapshot after one shot", msSince(start), times);
  detection("detection after one shot");

  // 200 pulled games: every tenth game of the device with a changed shot list and lineups.
  std::vector<SyncApplyOp> ops;
  int i = 0;
  for (const LocalEntity& e : entities) {
    if (e.kind != SyncKind::game || i++ % 10 != 0) continue;
    json::Object data = e.data();
    json::Array& shots = data["shots"].as_array();
    if (!shots.empty()) shots.erase(shots.begin());
    data["redTeamName"] = "Pulled";
    ops.push_back(SyncApplyOp::write(LocalEntity(e.key, e.kind, e.discipline, std::move(data))));
  }
  std::int64_t bytes = 0;
  SyncStores stores = SyncStores::of(test::disciplinesOver(classic, dm));
  const auto sizeOf = [&](const QString& name) { return QFileInfo(dir.path() + "/" + name).size(); };
  for (GameTables* t : {&stores.classic, &stores.doubleMixed}) {
    const QString p = t == &stores.classic ? "" : "dm_";
    t->saveGames = [&, p, f = t->saveGames](std::vector<Game> v) {
      f(std::move(v));
      bytes += sizeOf(p + "games.json");
    };
    t->saveShots = [&, p, f = t->saveShots](std::vector<ShotRecord> v) {
      f(std::move(v));
      bytes += sizeOf(p + "shots.json");
    };
    t->saveStonePositions = [&, p, f = t->saveStonePositions](std::vector<StonePosition> v) {
      f(std::move(v));
      bytes += sizeOf(p + "stones.json");
    };
  }
  const int prefWritesBefore = prefs.writeCount();
  start = Clock::now();
  const SyncApplyOutcome outcome = DeviceSyncLocalStore(stores, &cache).applyEntities(ops);
  const double applyMs = msSince(start);
  const int prefWrites = prefs.writeCount() - prefWritesBefore;
  const std::int64_t prefBytes = static_cast<std::int64_t>(prefWrites) * QFileInfo(prefsPath).size();
  std::printf("apply pass of %zu games      %8.1f ms  (list files %.1f MB, preference file %d writes, %.1f MB)\n",
              outcome.failures.size(), applyMs, bytes / 1e6, prefWrites, prefBytes / 1e6);

  start = Clock::now();
  entities = device.snapshot(&times);
  print("snapshot after the pass", msSince(start), times);
  return 0;
}

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return brumora::run();
}
