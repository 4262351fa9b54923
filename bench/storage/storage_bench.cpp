// One delivery (addShot, then addStonePositions with 16 positions) against a history of
// N games, next to the floor: writing the same bytes with write + fsync + rename and nothing else.
//
//   build/bench/storage_bench            (Release build recommended)
//
// Counters: delivery_ms (mean wall time of one delivery), floor_ms (mean time of the floor),
// ratio (delivery / floor), stones_MB (size of "stones.json").

#include "json/date_time.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "storage/memory_preference_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace brumora {
namespace {

constexpr int kEnds = 10;
constexpr int kShotsPerEnd = 16;
constexpr int kStonesPerDelivery = 16;

using Clock = std::chrono::steady_clock;

ShotRecord makeShot(const QString& gameId, int end, int number, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  ShotRecord s;
  s.gameId = gameId;
  s.endNumber = end;
  s.shotNumber = number;
  s.team = number % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
  s.shotCategory = QStringLiteral("draw");
  s.difficulty = 2;
  s.scorePercent = 75;
  s.playerName = QStringLiteral("Player %1").arg((number - 1) / 4 + 1);
  s.targetX = unit(rng);
  s.targetY = unit(rng);
  s.stoneEndX = unit(rng);
  s.stoneEndY = unit(rng);
  s.throwingStoneNumber = (number - 1) / 2 + 1;
  s.targetXm = unit(rng) * 4 - 2;
  s.targetYm = unit(rng) * 6;
  s.stoneEndXm = unit(rng) * 4 - 2;
  s.stoneEndYm = unit(rng) * 6;
  return s;
}

std::vector<StonePosition> makeSnapshot(const QString& gameId, int end, int shot, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<StonePosition> out;
  for (int i = 0; i < kStonesPerDelivery; ++i) {
    StonePosition p;
    p.gameId = gameId;
    p.endNumber = end;
    p.shotNumber = shot;
    p.team = i % 2 == 0 ? QStringLiteral("red") : QStringLiteral("yellow");
    p.x = unit(rng);
    p.y = unit(rng);
    p.stoneNumber = i / 2 + 1;
    p.xm = unit(rng) * 4 - 2;
    p.ym = unit(rng) * 6;
    out.push_back(p);
  }
  return out;
}

// A data folder holding `games` complete games in the files of `Store`.
template <class Store>
struct History {
  explicit History(int games) {
    std::mt19937 rng(42);
    std::vector<ShotRecord> shots;
    std::vector<StonePosition> stones;
    for (int g = 0; g < games; ++g) {
      const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      for (int e = 1; e <= kEnds; ++e) {
        for (int s = 1; s <= kShotsPerEnd; ++s) {
          shots.push_back(makeShot(id, e, s, rng));
          auto snapshot = makeSnapshot(id, e, s, rng);
          stones.insert(stones.end(), snapshot.begin(), snapshot.end());
        }
      }
    }
    Store seed(DataPaths(dir.path()), prefs);
    seed.saveShots(std::move(shots));
    seed.saveStonePositions(std::move(stones));
  }
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
};

// Writes `bytes` as the store does at its floor: temporary file, fsync, rename.
void floorWrite(const std::string& path, const QByteArray& bytes) {
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n <= 0) std::abort();
    p += n;
    left -= n;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) std::abort();
  if (std::rename(tmp.c_str(), path.c_str()) != 0) std::abort();
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  return f.readAll();
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <class Store>
void BM_Delivery(benchmark::State& state, const char* shotsFile, const char* stonesFile) {
  const int games = static_cast<int>(state.range(0));
  History<Store> history(games);
  Store store(DataPaths(history.dir.path()), history.prefs);
  std::mt19937 rng(7);
  const QString gameId = QStringLiteral("live-game");
  int shotNumber = 0;
  auto deliver = [&] {
    ++shotNumber;
    const int end = (shotNumber - 1) / kShotsPerEnd + 1;
    const int shot = (shotNumber - 1) % kShotsPerEnd + 1;
    store.addShot(makeShot(gameId, end, shot, rng));
    store.addStonePositions(makeSnapshot(gameId, end, shot, rng));
  };
  deliver();  // the first delivery after start reads and encodes the lists once

  const QString shotsPath = history.dir.path() + "/" + shotsFile;
  const QString stonesPath = history.dir.path() + "/" + stonesFile;
  const std::string floorShots = (history.dir.path() + "/floor_shots.json").toStdString();
  const std::string floorStones = (history.dir.path() + "/floor_stones.json").toStdString();
  double deliveryTotal = 0;
  double floorTotal = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    deliver();
    const auto t1 = Clock::now();
    const QByteArray shotBytes = readAll(shotsPath);
    const QByteArray stoneBytes = readAll(stonesPath);
    const auto t2 = Clock::now();
    floorWrite(floorShots, shotBytes);
    floorWrite(floorStones, stoneBytes);
    const auto t3 = Clock::now();
    deliveryTotal += ms(t1 - t0);
    floorTotal += ms(t3 - t2);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["delivery_ms"] = deliveryTotal / n;
  state.counters["floor_ms"] = floorTotal / n;
  state.counters["ratio"] = deliveryTotal / floorTotal;
  state.counters["stones_MB"] =
      static_cast<double>(std::filesystem::file_size(stonesPath.toStdString())) / 1e6;
}

// The first delivery after the application starts: the lists are read, parsed and encoded once.
void BM_FirstDeliveryAfterStart(benchmark::State& state) {
  const int games = static_cast<int>(state.range(0));
  History<LocalStorage> history(games);
  std::mt19937 rng(9);
  int round = 0;
  for (auto _ : state) {
    LocalStorage store(DataPaths(history.dir.path()), history.prefs);
    ++round;
    const auto t0 = Clock::now();
    store.addShot(makeShot(QStringLiteral("cold"), round, 1, rng));
    store.addStonePositions(makeSnapshot(QStringLiteral("cold"), round, 1, rng));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

void BM_DeliveryClassic(benchmark::State& state) {
  BM_Delivery<LocalStorage>(state, "shots.json", "stones.json");
}
void BM_DeliveryDoubleMixed(benchmark::State& state) {
  BM_Delivery<LocalStorageDm>(state, "dm_shots.json", "dm_stones.json");
}

BENCHMARK(BM_DeliveryClassic)
    ->Arg(10)->Arg(50)->Arg(100)->Arg(200)
    ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeliveryDoubleMixed)
    ->Arg(10)->Arg(100)
    ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstDeliveryAfterStart)
    ->Arg(100)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
