// The device side of the older whole-data exchange over a season of data (the shape of
// sync_bench: 2,000 games, a fifth mixed doubles, 50 teams, 100 tournaments, 100 tactics boards
// with previews).
//
//   build/bench/sync_legacy_bench     (Release build recommended)
//
// Prints the stores' first strict reads of games, shots and stone positions, then the push over
// the read lists: every list again and the body's text (time and size); and the pull: merging that data set into an empty device (time and bytes
// written), then merging it again into the device that now holds it all (nothing to add).

#include "services/sync/service/legacy_sync_data.h"
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/local_storage.h"
#include "support/sync_fixture_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace brumora {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

qint64 folderBytes(const QString& dir) {
  qint64 total = 0;
  for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files)) total += info.size();
  return total;
}

int run() {
  QTemporaryDir source;
  const QString sourcePrefs = source.path() + "/preferences.json";
  {
    JsonFilePreferenceStore prefs(sourcePrefs);
    LocalStorage classic(GameDiscipline::classic, DataPaths(source.path(), sourcePrefs), prefs);
    LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(source.path(), sourcePrefs), prefs);
    test::SyncFixtureShape shape;
    shape.games = 2000;
    shape.teams = 25;
    shape.tournaments = 100;
    shape.tactics = 100;
    shape.previewBytes = 30000;
    std::printf("writing the fixture...\n");
    test::storeFixture(test::SyncFixtureGenerator(1).make(shape), classic, dm);
  }

  json::Object dataSet;
  {
    JsonFilePreferenceStore prefs(sourcePrefs);
    LocalStorage classic(GameDiscipline::classic, DataPaths(source.path(), sourcePrefs), prefs);
    LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(source.path(), sourcePrefs), prefs);
    auto start = Clock::now();
    std::size_t records = classic.games().load(true).size() + classic.deliveries().loadShots(true).size() +
                          classic.deliveries().loadStonePositions(true).size() + dm.games().load(true).size() +
                          dm.deliveries().loadShots(true).size() + dm.deliveries().loadStonePositions(true).size();
    std::printf("first strict reads %8.1f ms (%zu records)\n", msSince(start), records);
    start = Clock::now();
    const LegacyPushSnapshot snapshot = readLegacyPush(classic, dm);
    std::printf("push: reads and body text %8.1f ms, %.1f MB (%lld games)\n", msSince(start),
                snapshot.body.size() / 1e6, static_cast<long long>(snapshot.games));
    dataSet = json::asObject(json::parse(snapshot.body));
  }

  QTemporaryDir device;
  const QString devicePrefs = device.path() + "/preferences.json";
  JsonFilePreferenceStore prefs(devicePrefs);
  LocalStorage classic(GameDiscipline::classic, DataPaths(device.path(), devicePrefs), prefs);
  LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(device.path(), devicePrefs), prefs);
  auto start = Clock::now();
  LegacyPullCounts added = mergeLegacyPull(dataSet, classic, dm);
  std::printf("pull into an empty device %8.1f ms, %.1f MB written (%lld games added)\n", msSince(start),
              folderBytes(device.path()) / 1e6, static_cast<long long>(added.games));
  start = Clock::now();
  added = mergeLegacyPull(dataSet, classic, dm);
  std::printf("pull, nothing new         %8.1f ms (%lld games added)\n", msSince(start),
              static_cast<long long>(added.games));
  return 0;
}

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return brumora::run();
}
