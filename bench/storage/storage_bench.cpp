// One delivery as the live screen stores it (addShot, addStonePositions with 16 positions,
// updateGame) against a history of N games, next to the floor: writing and flushing the bytes
// the delivery must write (the new tails of the shots and stones lists and the whole games list)
// and nothing else.
//
//   build/bench/storage_bench            (Release build recommended)
//
// BM_LiveDelivery stores deliveries the way the game screen does now (addShot,
// replaceStonePositions) and undoes the last one, counting flushes to storage; BM_OpenGameCold
// opens one game of a big history right after start, through the lists' indexes of games;
// BM_ActionsDuringReadAhead and BM_EditsDuringReadAhead time a coach's actions in the first
// seconds after start, while the lists are read behind the window.
//
// Counters: delivery_ms (mean wall time of one delivery), floor_ms (mean time of the floor),
// ratio (delivery / floor), written_KB (bytes the process wrote per delivery, from /proc),
// data_MB (size of the shots, stones and games files).

#include "support/resident_memory.h"
#include "support/fsync_counter.h"
#include "json/date_time.h"
#include "models/dm_team.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tactic_board.h"
#include "models/team.h"
#include "json/json.h"
#include "storage/data_paths.h"
#include "storage/game_runs_index.h"
#include "storage/legacy_coords_migration.h"
#include "storage/list_decoder.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/store_layout.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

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

Game makeGame(const QString& id) {
  Game g;
  g.id = id;
  g.createdAt = DateTime::local(2026, 3, 5, 14, 7, 9, 250);
  g.redTeamName = QStringLiteral("Команда А");
  g.yellowTeamName = QStringLiteral("Команда Б");
  g.status = GameStatus::completed;
  g.finalRedScore = 6;
  g.finalYellowScore = 4;
  return g;
}

// Bytes this process has handed to write(2) so far.
std::int64_t bytesWritten() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
  }
  return 0;
}

// Writes `bytes` and flushes them: the floor of one file's change.
void floorWrite(const std::string& path, const char* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) std::abort();
}

// A data folder holding `games` complete games in the files of the discipline's store.
struct History {
  explicit History(int gameCount, GameDiscipline discipline = GameDiscipline::classic) {
    std::mt19937 rng(42);
    std::vector<ShotRecord> shots;
    std::vector<StonePosition> stones;
    std::vector<Game> games;
    for (int g = 0; g < gameCount; ++g) {
      const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      games.push_back(makeGame(id));
      for (int e = 1; e <= kEnds; ++e) {
        for (int s = 1; s <= kShotsPerEnd; ++s) {
          shots.push_back(makeShot(id, e, s, rng));
          auto snapshot = makeSnapshot(id, e, s, rng);
          stones.insert(stones.end(), snapshot.begin(), snapshot.end());
        }
      }
    }
    LocalStorage seed(discipline, DataPaths(dir.path()), prefs);
    seed.deliveries().saveShots(std::move(shots));
    seed.deliveries().saveStonePositions(std::move(stones));
    seed.games().save(std::move(games));
  }
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
};

QByteArray readTail(const QString& path, std::int64_t from) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) std::abort();
  return f.readAll();
}

std::int64_t sizeOf(const QString& path) {
  return static_cast<std::int64_t>(std::filesystem::file_size(path.toStdString()));
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_Delivery(benchmark::State& state, GameDiscipline discipline, const char* shotsFile,
                 const char* stonesFile, const char* gamesFile) {
  const int games = static_cast<int>(state.range(0));
  History history(games, discipline);
  LocalStorage store(discipline, DataPaths(history.dir.path()), history.prefs);
  std::mt19937 rng(7);
  Game live = makeGame(QStringLiteral("live-game"));
  store.gameStore().addGame(live);
  int shotNumber = 0;
  auto deliver = [&] {
    ++shotNumber;
    const int end = (shotNumber - 1) / kShotsPerEnd + 1;
    const int shot = (shotNumber - 1) % kShotsPerEnd + 1;
    store.deliveries().addShot(makeShot(live.id, end, shot, rng));
    store.deliveries().addStonePositions(makeSnapshot(live.id, end, shot, rng));
    live.finalRedScore = shotNumber;
    store.games().update(live);
  };
  deliver();  // the first delivery after start reads and encodes the lists once

  const QString dir = history.dir.path() + "/";
  const QString shotsPath = dir + shotsFile;
  const QString stonesPath = dir + stonesFile;
  const QString gamesPath = dir + gamesFile;
  const std::string floorPath = (dir + "floor.bin").toStdString();
  double deliveryTotal = 0;
  double floorTotal = 0;
  std::int64_t written = 0;
  for (auto _ : state) {
    const std::int64_t shotsBefore = sizeOf(shotsPath);
    const std::int64_t stonesBefore = sizeOf(stonesPath);
    const std::int64_t wcharBefore = bytesWritten();
    const auto t0 = Clock::now();
    deliver();
    const auto t1 = Clock::now();
    written += bytesWritten() - wcharBefore;
    // What the delivery must write: each list's new tail (from its old closing bracket on) and
    // the whole games list.
    const QByteArray shotTail = readTail(shotsPath, shotsBefore - 1);
    const QByteArray stoneTail = readTail(stonesPath, stonesBefore - 1);
    const QByteArray gamesBytes = readTail(gamesPath, 0);
    const auto t2 = Clock::now();
    floorWrite(floorPath, shotTail.constData(), static_cast<std::size_t>(shotTail.size()));
    floorWrite(floorPath, stoneTail.constData(), static_cast<std::size_t>(stoneTail.size()));
    floorWrite(floorPath, gamesBytes.constData(), static_cast<std::size_t>(gamesBytes.size()));
    const auto t3 = Clock::now();
    deliveryTotal += ms(t1 - t0);
    floorTotal += ms(t3 - t2);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["delivery_ms"] = deliveryTotal / n;
  state.counters["floor_ms"] = floorTotal / n;
  state.counters["ratio"] = deliveryTotal / floorTotal;
  state.counters["written_KB"] = static_cast<double>(written) / n / 1e3;
  state.counters["data_MB"] =
      static_cast<double>(sizeOf(shotsPath) + sizeOf(stonesPath) + sizeOf(gamesPath)) / 1e6;
}

// One delivery as the live screen stores it (recordDelivery: the shot and its positions), then the
// undo of the last one (deleteShot) and its recording again, against a history of N games; the
// floor is writing and flushing the two new tails. Counters: delivery_ms, undo_ms, floor_ms,
// ratio (delivery / floor), fsyncs per delivery and per undo, written_KB per delivery.
void BM_LiveDelivery(benchmark::State& state) {
  const int games = static_cast<int>(state.range(0));
  History history(games);
  LocalStorage store(GameDiscipline::classic, DataPaths(history.dir.path()), history.prefs);
  std::mt19937 rng(11);
  const Game live = makeGame(QStringLiteral("live-game"));
  store.gameStore().addGame(live);
  int shotNumber = 0;
  auto deliver = [&] {
    ++shotNumber;
    const int end = (shotNumber - 1) / kShotsPerEnd + 1;
    const int shot = (shotNumber - 1) % kShotsPerEnd + 1;
    const ShotRecord record = makeShot(live.id, end, shot, rng);
    store.deliveries().recordDelivery(record, makeSnapshot(live.id, end, shot, rng));
    return std::pair{end, shot};
  };
  (void)deliver();  // the first delivery after start reads the lists once

  const QString dir = history.dir.path() + "/";
  const QString shotsPath = dir + "shots.json";
  const QString stonesPath = dir + "stones.json";
  const std::string floorPath = (dir + "floor.bin").toStdString();
  double deliveryTotal = 0, undoTotal = 0, floorTotal = 0;
  std::int64_t written = 0;
  int deliveryFsyncs = 0, undoFsyncs = 0;
  for (auto _ : state) {
    const std::int64_t shotsBefore = sizeOf(shotsPath);
    const std::int64_t stonesBefore = sizeOf(stonesPath);
    const std::int64_t wcharBefore = bytesWritten();
    int fsyncsBefore = test::fsyncCount();
    const auto t0 = Clock::now();
    const auto [end, shot] = deliver();
    const auto t1 = Clock::now();
    deliveryFsyncs += test::fsyncCount() - fsyncsBefore;
    written += bytesWritten() - wcharBefore;
    const QByteArray shotTail = readTail(shotsPath, shotsBefore - 1);
    const QByteArray stoneTail = readTail(stonesPath, stonesBefore - 1);
    const auto t2 = Clock::now();
    floorWrite(floorPath, shotTail.constData(), static_cast<std::size_t>(shotTail.size()));
    floorWrite(floorPath, stoneTail.constData(), static_cast<std::size_t>(stoneTail.size()));
    const auto t3 = Clock::now();
    fsyncsBefore = test::fsyncCount();
    store.deliveries().deleteShot(live.id, end, shot);
    const auto t4 = Clock::now();
    undoFsyncs += test::fsyncCount() - fsyncsBefore;
    --shotNumber;
    (void)deliver();  // recorded again, so that the history grows
    deliveryTotal += ms(t1 - t0);
    floorTotal += ms(t3 - t2);
    undoTotal += ms(t4 - t3);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["delivery_ms"] = deliveryTotal / n;
  state.counters["undo_ms"] = undoTotal / n;
  state.counters["floor_ms"] = floorTotal / n;
  state.counters["ratio"] = deliveryTotal / floorTotal;
  state.counters["fsyncs"] = deliveryFsyncs / n;
  state.counters["undo_fsyncs"] = undoFsyncs / n;
  state.counters["written_KB"] = static_cast<double>(written) / n / 1e3;
  state.counters["data_MB"] = static_cast<double>(sizeOf(shotsPath) + sizeOf(stonesPath)) / 1e6;
}

// Opening a game right after start, with nothing else loaded: its shots and its positions read
// alone through the lists' indexes (left by the store that wrote the history).
void BM_OpenGameCold(benchmark::State& state) {
  const int games = static_cast<int>(state.range(0));
  History history(games);
  QString someGame;
  {
    LocalStorage seed(GameDiscipline::classic, DataPaths(history.dir.path()), history.prefs);
    const std::vector<Game> all = seed.games().load();
    someGame = all[all.size() / 2].id;
  }
  double total = 0;
  std::size_t records = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    LocalStorage store(GameDiscipline::classic, DataPaths(history.dir.path()), history.prefs);
    records = store.deliveries().loadShotsOfGames({someGame}).size() + store.deliveries().loadStonePositionsOfGame(someGame).size();
    const auto t1 = Clock::now();
    total += ms(t1 - t0);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["open_ms"] = total / static_cast<double>(state.iterations());
  state.counters["records"] = static_cast<double>(records);
}

using bench::peakResidentBytes;
using bench::resetPeakResident;
using bench::residentBytes;

// What a coach should meet: the most memory held while the lists are read, per byte of them.
constexpr double kPeakPerDataGoal = 1.2;

// The first delivery after the application starts, once the lists have been read behind the
// window (start_ms: what opening the store costs the start itself; lists_read_ms: when the lists
// are there). Also the memory the loaded store holds, beside the size of its files.
void BM_FirstDeliveryAfterStart(benchmark::State& state) {
  const int games = static_cast<int>(state.range(0));
  std::int64_t dataBytes = 0;
  QString dir;
  auto history = std::make_unique<History>(games);
  dir = history->dir.path();
  for (const char* name : {"shots.json", "stones.json", "games.json"}) {
    dataBytes += sizeOf(dir + "/" + name);
  }
  std::mt19937 rng(9);
  int round = 0;
  double held = 0;
  double heldUntrimmed = 0;
  double startMs = 0;
  double loadedMs = 0;
  double peak = 0;
  for (auto _ : state) {
    ::malloc_trim(0);
    const std::int64_t before = residentBytes();
    resetPeakResident();
    const auto started = Clock::now();
    auto store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir), history->prefs);
    store->preload();
    startMs = ms(Clock::now() - started);
    // Waits for the lists read behind the window, copying none of them.
    (void)store->deliveries().loadShotsOfGames({QStringLiteral("cold")}, false);
    (void)store->deliveries().loadStonePositionsOfGames({QStringLiteral("cold")}, false);
    peak = std::max(peak, static_cast<double>(peakResidentBytes() - before));
    // The user opens a game: by then the lists have been read behind the window.
    (void)store->deliveries().loadShots();
    (void)store->deliveries().loadStonePositions();
    loadedMs = ms(Clock::now() - started);
    ++round;
    const auto t0 = Clock::now();
    store->deliveries().addShot(makeShot(QStringLiteral("cold"), round, 1, rng));
    store->deliveries().addStonePositions(makeSnapshot(QStringLiteral("cold"), round, 1, rng));
    (void)store->games().load();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    // What the program holds as it runs (the read-ahead leaves the parse's freed memory in the
    // heap for later reads), then after a trim of whatever is left.
    heldUntrimmed = static_cast<double>(residentBytes() - before);
    ::malloc_trim(0);
    held = static_cast<double>(residentBytes() - before);
  }
  state.counters["data_MB"] = static_cast<double>(dataBytes) / 1e6;
  state.counters["held_MB"] = held / 1e6;
  state.counters["held_per_data"] = held / static_cast<double>(dataBytes);
  state.counters["untrimmed_per_data"] = heldUntrimmed / static_cast<double>(dataBytes);
  // The most the process held while the lists were read, beside the most it should.
  state.counters["peak_per_data"] = peak / static_cast<double>(dataBytes);
  state.counters["goal_peak_per_data"] = kPeakPerDataGoal;
  state.counters["start_ms"] = startMs;
  state.counters["lists_read_ms"] = loadedMs;
}

// Flushes every file of the folder to the disk.
void flushFolder(const QString& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.toStdString())) {
    const int fd = ::open(entry.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    (void)::fsync(fd);
    ::close(fd);
  }
}

// One history per size, shared by the whole-list reads below.
History& sharedHistory(int games) {
  static std::map<int, std::unique_ptr<History>> histories;
  auto& slot = histories[games];
  if (!slot) slot = std::make_unique<History>(games);
  return *slot;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  return f.readAll();
}

// What a coach should meet: a whole list read at this speed at least.
constexpr double kWholeListGoalMBps = 400;

// The file's bytes read as `cat` reads them: in pieces into one small buffer, kept nowhere.
std::int64_t catBytes(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  if (fd < 0) std::abort();
  std::vector<char> buffer(std::size_t{128} << 10);
  std::int64_t total = 0;
  for (ssize_t n = 0; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
  ::close(fd);
  return total;
}

// This process's processor time in the kernel and in its own code, and its page faults, so far.
struct Usage {
  double userMs = 0;
  double systemMs = 0;
  double faults = 0;
  static Usage now() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const auto msOf = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {msOf(u.ru_utime), msOf(u.ru_stime), static_cast<double>(u.ru_minflt + u.ru_majflt)};
  }
  Usage operator-(const Usage& o) const {
    return {userMs - o.userMs, systemMs - o.systemMs, faults - o.faults};
  }
  Usage& operator+=(const Usage& o) {
    userMs += o.userMs;
    systemMs += o.systemMs;
    faults += o.faults;
    return *this;
  }
};

// A whole list read as a store reads it when it is not in memory: the file's bytes, the records,
// the check that the file holds our text (so that deliveries append in place), de-duplication,
// then the copy a caller gets and the list freed. MB/s over the file's size (read_MBps), with
// the parts: the list read into memory (load_ms), the caller's copy (copy_ms), both freed
// (free_ms). Floors in the same run: the file's bytes read as `cat` reads them (cat_MBps), read
// whole into memory (floor_MBps), and writing memory as big as the records for the first time
// (records_touch_ms: what holding the records costs at least on this machine). Where the read's
// time goes: processor time of all its threads in their own code (user_ms) and in the kernel
// (system_ms, mostly filling fresh memory), and its page faults (faults).
template <class T>
void BM_ReadWholeList(benchmark::State& state, const char* name) {
  History& history = sharedHistory(static_cast<int>(state.range(0)));
  ListFiles files{DataPaths(history.dir.path())};
  const QString path = history.dir.path() + "/" + name;
  const std::int64_t size = sizeOf(path);
  // The deliveries of a classic store over the history's folder ("shots.json", "stones.json"),
  // made anew for every read as a store at start makes them.
  MemoryPreferenceStore prefs;
  DeletionRecords deletions(prefs);
  StoreChanges changes(GameDiscipline::classic);
  StoreNotices notices(changes);
  const TableContext context{StoreLayout::classic(), files, prefs, deletions, notices};
  std::size_t records = 0;
  double readMs = 0, floorMs = 0, catMs = 0, loadMs = 0, copyMs = 0, freeMs = 0, touchMs = 0;
  Usage used;
  for (auto _ : state) {
    const Usage before = Usage::now();
    const auto t0 = Clock::now();
    Clock::time_point loaded, copied;
    {
      DeliveriesTable table(context, {});
      // The list read into memory (its version asked, nothing copied), then the caller's copy.
      if constexpr (std::is_same_v<T, ShotRecord>) {
        (void)table.shotsVersion(true);
      } else {
        (void)table.stonePositionsVersion(true);
      }
      loaded = Clock::now();
      std::vector<T> copy;
      if constexpr (std::is_same_v<T, ShotRecord>) {
        copy = table.loadShots(true);
      } else {
        copy = table.loadStonePositions(true);
      }
      records = copy.size();
      benchmark::DoNotOptimize(copy.data());
      copied = Clock::now();
    }
    const auto t1 = Clock::now();
    used += Usage::now() - before;
    // The floors: the file's bytes alone, whole as the read took them before and as `cat` does.
    benchmark::DoNotOptimize(fileBytes(path).size());
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(catBytes(path));
    const auto t3 = Clock::now();
    {
      std::unique_ptr<char[]> fresh(new char[records * sizeof(T)]);
      std::memset(fresh.get(), 1, records * sizeof(T));
      benchmark::DoNotOptimize(fresh.get());
    }
    touchMs += ms(Clock::now() - t3);
    readMs += ms(t1 - t0);
    loadMs += ms(loaded - t0);
    copyMs += ms(copied - loaded);
    freeMs += ms(t1 - copied);
    floorMs += ms(t2 - t1);
    catMs += ms(t3 - t2);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  ::malloc_trim(0);
  const double n = static_cast<double>(state.iterations());
  const double mb = static_cast<double>(size) / 1e6 * n;
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["records"] = static_cast<double>(records);
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["read_MBps"] = mb / (readMs / 1e3);
  state.counters["load_ms"] = loadMs / n;
  state.counters["copy_ms"] = copyMs / n;
  state.counters["free_ms"] = freeMs / n;
  state.counters["floor_MBps"] = mb / (floorMs / 1e3);
  state.counters["cat_MBps"] = mb / (catMs / 1e3);
  state.counters["records_touch_ms"] = touchMs / n;
  state.counters["user_ms"] = used.userMs / n;
  state.counters["system_ms"] = used.systemMs / n;
  state.counters["faults"] = used.faults / n;
  state.counters["goal_MBps"] = kWholeListGoalMBps;
}

// The records of a list's text alone: straight from the parser's events (`decoded`), or through
// the value tree as whole-list reads went before (`values`). MB/s over the text's size.
template <class T>
void BM_DecodeList(benchmark::State& state, const char* name, bool throughValues) {
  History& history = sharedHistory(static_cast<int>(state.range(0)));
  const QByteArray bytes = fileBytes(history.dir.path() + "/" + name);
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  for (auto _ : state) {
    std::vector<T> records;
    if (throughValues) {
      const json::Value value = json::parse(text, name);
      records.reserve(value.as_array().size());
      for (const json::Value& item : value.as_array()) {
        records.push_back(T::fromJson(json::asObject(item, "list element")));
      }
    } else {
      records = decodeList<T>(text, name);
    }
    benchmark::DoNotOptimize(records);
  }
  ::malloc_trim(0);
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadWholeShots(benchmark::State& state) { BM_ReadWholeList<ShotRecord>(state, "shots.json"); }
void BM_ReadWholeStones(benchmark::State& state) {
  BM_ReadWholeList<StonePosition>(state, "stones.json");
}
void BM_DecodeShots(benchmark::State& state) {
  BM_DecodeList<ShotRecord>(state, "shots.json", state.range(1) != 0);
}
void BM_DecodeStones(benchmark::State& state) {
  BM_DecodeList<StonePosition>(state, "stones.json", state.range(1) != 0);
}

// A delivery to a stored game stored right after the store opened, while the lists are read
// behind the window: its wait (delivery_ms) with the lists' indexes kept beside them (indexed 1)
// or gone, as at a first start (indexed 0); then quitting at once (quit_ms), which calls the
// reading off.
void BM_DeliveryRightAfterStart(benchmark::State& state) {
  const int games = static_cast<int>(state.range(0));
  const bool indexed = state.range(1) != 0;
  History history(games);
  const QString dir = history.dir.path();
  QString someGame;
  {
    LocalStorage seed(GameDiscipline::classic, DataPaths(dir), history.prefs);
    someGame = seed.games().load()[static_cast<std::size_t>(games / 2)].id;
  }
  std::mt19937 rng(5);
  int round = 0;
  double deliveryTotal = 0, quitTotal = 0;
  for (auto _ : state) {
    if (!indexed) {
      QFile::remove(dir + "/shots.json.index");
      QFile::remove(dir + "/stones.json.index");
    }
    auto store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir), history.prefs);
    store->preload();
    ++round;
    const auto t0 = Clock::now();
    store->deliveries().recordDelivery(makeShot(someGame, kEnds + round, 1, rng),
                          makeSnapshot(someGame, kEnds + round, 1, rng));
    const auto t1 = Clock::now();
    store.reset();
    const auto t2 = Clock::now();
    deliveryTotal += ms(t1 - t0);
    quitTotal += ms(t2 - t1);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["delivery_ms"] = deliveryTotal / n;
  state.counters["quit_ms"] = quitTotal / n;
  state.counters["lists_KB"] =
      static_cast<double>(sizeOf(dir + "/shots.json") + sizeOf(dir + "/stones.json")) / 1e3;
}

// The middle one of a run's figures; 0 for none.
double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// What a coach waits for in the first seconds after start, while the lists are read behind the
// window: opening a stored game (its shots and positions) and storing a delivery to it, again and
// again for 4.5 s from the store's opening on. Counters: the
// longest and the median wait of each (open_max_ms, open_median_ms, delivery_max_ms,
// delivery_median_ms), the first open and delivery right after start (first_ms), how many moments
// were tried, and against them the goal (goal_ms) and the floor: opening the game with nothing
// else going on (indexed: through the lists' indexes; without them: reading both files' bytes,
// the least a scan for the game must do). Floors of the same run once the lists are in memory and
// the read-ahead is over: the open (loaded_open_ms) and the delivery, whose flushes vary with the
// disk's other users (delivery_floor_ms, the median, and delivery_floor_max_ms).
// With the lists' indexes kept beside them (indexed 1) or gone, as at a first start after an
// upgrade (indexed 0: the goal is then for the first open and delivery).
void BM_ActionsDuringReadAhead(benchmark::State& state) {
  const int games = static_cast<int>(state.range(0));
  const bool indexed = state.range(1) != 0;
  History& history = sharedHistory(games);
  const QString dir = history.dir.path();
  // A coach's lists were written long before the start: the history just written goes to the
  // disk first, not behind the deliveries' flushes.
  flushFolder(dir);
  QString someGame;
  {
    LocalStorage seed(GameDiscipline::classic, DataPaths(dir), history.prefs);
    someGame = seed.games().load()[static_cast<std::size_t>(games / 2)].id;
  }
  const auto dropIndexes = [&] {
    if (indexed) return;
    QFile::remove(dir + "/shots.json.index");
    QFile::remove(dir + "/stones.json.index");
  };
  std::mt19937 rng(3);
  std::vector<double> opens, deliveries, loadedOpens, floorDeliveries;
  constexpr int kFloorMoments = 8;
  double firstMs = 0;
  double floorMs = 0;
  // Each moment stores a new delivery, also when the indexed and the unindexed runs share the
  // history: a delivery already in the file is an edit, which waits for the whole read.
  static int end = 1000;
  for (auto _ : state) {
    // The floor first, with nothing else going on.
    dropIndexes();
    {
      const auto t0 = Clock::now();
      if (indexed) {
        LocalStorage alone(GameDiscipline::classic, DataPaths(dir), history.prefs);
        benchmark::DoNotOptimize(alone.deliveries().loadShotsOfGames({someGame}).size() +
                                 alone.deliveries().loadStonePositionsOfGame(someGame).size());
      } else {
        benchmark::DoNotOptimize(fileBytes(dir + "/shots.json").size() +
                                 fileBytes(dir + "/stones.json").size());
      }
      floorMs += ms(Clock::now() - t0);
    }
    dropIndexes();
    auto store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir), history.prefs);
    const auto started = Clock::now();
    store->preload();
    bool first = true;
    while (ms(Clock::now() - started) < 4500) {
      const auto t0 = Clock::now();
      const std::size_t records = store->deliveries().loadShotsOfGames({someGame}).size() +
                                  store->deliveries().loadStonePositionsOfGame(someGame).size();
      const auto t1 = Clock::now();
      ++end;
      store->deliveries().recordDelivery(makeShot(someGame, end, 1, rng), makeSnapshot(someGame, end, 1, rng));
      const auto t2 = Clock::now();
      if (records == 0) state.SkipWithError("the game has no records");
      opens.push_back(ms(t1 - t0));
      deliveries.push_back(ms(t2 - t1));
      if (first) firstMs += ms(t2 - t0);
      first = false;
      if (!indexed) break;  // the first moment is the figure: the rest waits for no index
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    // The same actions once the lists are in memory and the read-ahead is over: the floor.
    (void)store->deliveries().loadShotsOfGames({someGame}, false);
    (void)store->deliveries().loadStonePositionsOfGames({someGame}, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int moment = 0; moment < kFloorMoments; ++moment) {
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(store->deliveries().loadShotsOfGames({someGame}).size() +
                               store->deliveries().loadStonePositionsOfGame(someGame).size());
      const auto t1 = Clock::now();
      ++end;
      store->deliveries().recordDelivery(makeShot(someGame, end, 1, rng), makeSnapshot(someGame, end, 1, rng));
      loadedOpens.push_back(ms(t1 - t0));
      floorDeliveries.push_back(ms(Clock::now() - t1));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    store.reset();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["open_max_ms"] = opens.empty() ? 0 : *std::max_element(opens.begin(), opens.end());
  state.counters["open_median_ms"] = median(opens);
  state.counters["delivery_max_ms"] =
      deliveries.empty() ? 0 : *std::max_element(deliveries.begin(), deliveries.end());
  state.counters["delivery_median_ms"] = median(deliveries);
  state.counters["first_ms"] = firstMs / n;
  state.counters["moments"] = static_cast<double>(opens.size());
  state.counters["floor_ms"] = floorMs / n;
  state.counters["loaded_open_ms"] = median(loadedOpens);
  state.counters["delivery_floor_ms"] = median(floorDeliveries);
  state.counters["delivery_floor_max_ms"] =
      floorDeliveries.empty() ? 0 : *std::max_element(floorDeliveries.begin(), floorDeliveries.end());
  state.counters["goal_ms"] = indexed ? 100 : 300;
}

// What a coach waits for when the first thing after start is a change to the game recorded
// last, whose deliveries were stored before the start and lie at the lists' end: a delivery
// recorded again (its shot and positions rewritten in place) and the last one undone, again and
// again for 4.5 s from the store's opening on, while the lists are read behind the window.
// Counters: the longest and the median wait of each (edit_max_ms, edit_median_ms, undo_max_ms,
// undo_median_ms), how many moments were tried, against the goal (goal_ms) and the floor: the
// same edit and undo in the same run once the lists are in memory and the read-ahead is over
// (edit_floor_ms, undo_floor_ms: medians; their flushes vary with the disk's other users, which
// edit_floor_max_ms and undo_floor_max_ms show).
void BM_EditsDuringReadAhead(benchmark::State& state) {
  History& history = sharedHistory(static_cast<int>(state.range(0)));
  const QString dir = history.dir.path();
  flushFolder(dir);
  QString someGame;
  {
    LocalStorage seed(GameDiscipline::classic, DataPaths(dir), history.prefs);
    someGame = seed.games().load()[static_cast<std::size_t>(state.range(0) / 2)].id;
  }
  std::mt19937 rng(11);
  // More deliveries than the moments of 4.5 s and the floor's take off.
  constexpr int kStored = 48;
  constexpr int kFloorMoments = 8;
  std::vector<double> edits, undos, floorEdits, floorUndos;
  // An end of its own in every round: the deliveries stored before the start are new ones.
  static int end = 5000;
  for (auto _ : state) {
    ++end;
    {
      // The last session's deliveries, stored while its read-ahead went on (then called off).
      LocalStorage last(GameDiscipline::classic, DataPaths(dir), history.prefs);
      last.preload();
      for (int shot = 1; shot <= kStored; ++shot) {
        last.deliveries().recordDelivery(makeShot(someGame, end, shot, rng), makeSnapshot(someGame, end, shot, rng));
      }
    }
    flushFolder(dir);
    int left = kStored;
    // The delivery before the last recorded again, then the last one undone.
    const auto editAndUndo = [&](LocalStorage& store, std::vector<double>& editMs,
                                 std::vector<double>& undoMs) {
      const auto t0 = Clock::now();
      store.deliveries().recordDelivery(makeShot(someGame, end, left - 1, rng),
                           makeSnapshot(someGame, end, left - 1, rng));
      const auto t1 = Clock::now();
      store.deliveries().deleteShot(someGame, end, left);
      const auto t2 = Clock::now();
      --left;
      editMs.push_back(ms(t1 - t0));
      undoMs.push_back(ms(t2 - t1));
    };
    auto store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir), history.prefs);
    const auto started = Clock::now();
    store->preload();
    while (ms(Clock::now() - started) < 4500 && left > kFloorMoments + 1) {
      editAndUndo(*store, edits, undos);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    (void)store->deliveries().loadShotsOfGames({someGame}, false);
    (void)store->deliveries().loadStonePositionsOfGames({someGame}, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int moment = 0; moment < kFloorMoments && left > 1; ++moment) {
      editAndUndo(*store, floorEdits, floorUndos);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    store.reset();
  }
  const auto longest = [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
  };
  state.counters["edit_max_ms"] = longest(edits);
  state.counters["edit_median_ms"] = median(edits);
  state.counters["undo_max_ms"] = longest(undos);
  state.counters["undo_median_ms"] = median(undos);
  state.counters["moments"] = static_cast<double>(edits.size());
  state.counters["edit_floor_ms"] = median(floorEdits);
  state.counters["undo_floor_ms"] = median(floorUndos);
  state.counters["edit_floor_max_ms"] = longest(floorEdits);
  state.counters["undo_floor_max_ms"] = longest(floorUndos);
  state.counters["goal_ms"] = 100;
}

// Where each game's records lie, found from a list file's bytes alone (as at a first start
// without an index): MB/s of the scan (scan_MBps) against the floor of the same run, reading the
// file through a buffer of the same size with nothing else done (floor_MBps).
void BM_ScanGameRuns(benchmark::State& state, const char* name) {
  History& history = sharedHistory(static_cast<int>(state.range(0)));
  const QString path = history.dir.path() + "/" + name;
  const std::int64_t size = sizeOf(path);
  double scanMs = 0, floorMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      QFile file(path);
      std::string buffer(std::size_t{1} << 20, ' ');
      if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("cannot open the list");
      while (file.read(buffer.data(), static_cast<qint64>(buffer.size())) > 0) {
        benchmark::DoNotOptimize(buffer.data());
      }
    }
    const auto t1 = Clock::now();
    std::optional<GameRunsIndex> index = GameRunsIndex::forFile(path);
    if (!index || !index->scanRuns(path)) state.SkipWithError("the scan gave up");
    const auto t2 = Clock::now();
    floorMs += ms(t1 - t0);
    scanMs += ms(t2 - t1);
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double mb = static_cast<double>(size) / 1e6 * static_cast<double>(state.iterations());
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["scan_MBps"] = mb / (scanMs / 1e3);
  state.counters["floor_MBps"] = mb / (floorMs / 1e3);
}
void BM_ScanShots(benchmark::State& state) { BM_ScanGameRuns(state, "shots.json"); }
void BM_ScanStones(benchmark::State& state) { BM_ScanGameRuns(state, "stones.json"); }

// A damaged list as the store meets it: "[" and then `range(1)` MB of zero bytes (a file cut
// off by a crash, a disk that lost its blocks), read by a lenient load, which finds it damaged
// and gives no records; with after=1 the coordinate conversion of a first start reads the lists
// first, with after=2 the long lists are read ahead first. peak_per_file: the most memory the
// process held meanwhile, per byte of the file (goal: 1.5 at most, as for any list); load_ms:
// how long it took.
void BM_ReadDamagedList(benchmark::State& state, const char* name) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/" + name;
  const std::int64_t size = 1 + state.range(0) * 1000 * 1000;
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("[") != 1 || !file.resize(size)) {
      state.SkipWithError("cannot write the file");
      return;
    }
  }
  MemoryPreferenceStore prefs;
  double peak = 0;
  double loadMs = 0;
  for (auto _ : state) {
    ::malloc_trim(0);
    const std::int64_t before = residentBytes();
    resetPeakResident();
    const auto t0 = Clock::now();
    std::size_t records = 0;
    {
      LocalStorage classic(GameDiscipline::classic, DataPaths(dir.path()), prefs);
      LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
      const int mode = static_cast<int>(state.range(1));
      if (mode == 1) {
        prefs.remove(QStringLiteral("coords_meters_migrated_v1"));
        LegacyCoordsMigration(prefs, LegacyCoordsStore::of(classic.deliveries()), LegacyCoordsStore::of(dm.deliveries()))
            .runSafely();
      }
      if (mode == 2) {
        classic.preload();
        (void)classic.deliveries().loadShotsOfGames({QStringLiteral("g")}, false);
      }
      const std::string list = name;
      if (list == "games.json") records = classic.games().load().size();
      if (list == "shots.json") records = classic.deliveries().loadShots().size();
      if (list == "stones.json") records = classic.deliveries().loadStonePositions().size();
      if (list == "teams.json") records = classic.teams().loadClassic().size();
      if (list == "tactic_boards.json") records = classic.tacticBoards().load().size();
    }
    const auto t1 = Clock::now();
    if (records != 0) state.SkipWithError("the damaged list gave records");
    peak = std::max(peak, static_cast<double>(peakResidentBytes() - before));
    loadMs += ms(t1 - t0);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_file"] = peak / static_cast<double>(size);
  state.counters["load_ms"] = loadMs / static_cast<double>(state.iterations());
}
void BM_ReadDamagedGames(benchmark::State& state) { BM_ReadDamagedList(state, "games.json"); }
void BM_ReadDamagedShots(benchmark::State& state) { BM_ReadDamagedList(state, "shots.json"); }
void BM_ReadDamagedStones(benchmark::State& state) { BM_ReadDamagedList(state, "stones.json"); }
void BM_ReadDamagedTeams(benchmark::State& state) { BM_ReadDamagedList(state, "teams.json"); }
void BM_ReadDamagedBoards(benchmark::State& state) {
  BM_ReadDamagedList(state, "tactic_boards.json");
}

// ---- Lists of records with nested values, whole or damaged late ----

// Records as the program writes them: games of a season, teams of five players, pairs, and
// tactics boards with their stones, strokes and a small preview picture.
Game benchGame(int i, std::mt19937& rng) {
  Game g;
  g.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  g.redTeamName = QStringLiteral("Team %1").arg(rng() % 400);
  g.yellowTeamName = QStringLiteral("Team %1").arg(rng() % 400);
  g.createdAt = DateTime::local(2026, 1 + i % 12, 1 + i % 28, 10, i % 60, 0);
  g.ends = 8;
  if (i % 3 != 0) {
    g.status = GameStatus::completed;
    g.finalRedScore = rng() % 11;
    g.finalYellowScore = rng() % 11;
    g.winnerTeamName = g.redTeamName;
  }
  if (i % 4 == 0) g.tournamentId = QStringLiteral("tournament-%1").arg(i % 40);
  return g;
}
Team benchTeam(int i, std::mt19937& rng) {
  Team t;
  t.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  t.name = QStringLiteral("Curling club %1").arg(i);
  for (int p = 1; p <= 5; ++p) {
    t.players.append(Player{QStringLiteral("First%1").arg(rng() % 1000),
                            QStringLiteral("Last%1").arg(rng() % 1000), p});
  }
  return t;
}
DmTeam benchPair(int i, std::mt19937& rng) {
  DmTeam t;
  t.storedId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  t.name = QStringLiteral("Pair %1").arg(i);
  t.lead = DmPlayer{QStringLiteral("First%1").arg(rng() % 1000), QStringLiteral("Last%1").arg(rng() % 1000)};
  t.second = DmPlayer{QStringLiteral("First%1").arg(rng() % 1000), QStringLiteral("Last%1").arg(rng() % 1000)};
  return t;
}
TacticBoard benchBoard(int i, std::mt19937& rng) {
  TacticBoard b;
  b.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  b.name = QStringLiteral("Board %1").arg(i);
  b.createdAt = DateTime::local(2026, 2, 1 + i % 28);
  std::uniform_real_distribution<double> at(0.0, 1.0);
  for (int k = 0; k < 6; ++k) {
    b.stones.append(TacticStone{at(rng), at(rng), k % 2 ? QStringLiteral("red") : QStringLiteral("yellow")});
  }
  for (int k = 0; k < 2; ++k) {
    TacticStroke stroke{{}, QStringLiteral("#ff202020"), 3.0, k == 1};
    for (int p = 0; p < 8; ++p) stroke.pts.append(QPointF(at(rng), at(rng)));
    b.strokes.append(stroke);
  }
  // A small preview picture's text: about 2 kB of Base64.
  QByteArray picture(1500, '\0');
  for (char& c : picture) c = static_cast<char>(rng());
  b.preview = QString::fromLatin1(picture.toBase64());
  return b;
}

// Writes a list of about `bytes` bytes of `make`'s records, a block of records at a time.
template <class T, class Make>
std::int64_t writeBenchList(const QString& path, std::int64_t bytes, Make make) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return 0;
  std::mt19937 rng(17);
  std::int64_t written = 1;
  file.write("[");
  for (int i = 0; written < bytes;) {
    std::vector<T> block;
    for (int k = 0; k < 2000; ++k) block.push_back(make(i++, rng));
    std::string text = encodeRecordList(block);
    text = text.substr(1, text.size() - 2);
    if (written > 1) text.insert(0, ",");
    file.write(text.data(), static_cast<qint64>(text.size()));
    written += static_cast<std::int64_t>(text.size());
  }
  file.write("]");
  return written + 1;
}

// A list of games, teams, pairs or tactics boards of `range(0)` MB read by a load, whole
// (damaged=0), or with a byte replaced near its end (damaged=1: a lenient load finds it damaged
// and gives no records); with store=1 through the store's load (which may copy what it reads),
// with store=0 the list's own read alone (games). peak_per_file: the most memory the
// process held meanwhile, per byte of the file (goal: 1.5 at most, as for any list);
// held_per_file: what the loaded records hold.
void BM_ReadValueList(benchmark::State& state, const char* name) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/" + name;
  const std::int64_t target = state.range(0) * 1000 * 1000;
  const std::string list = name;
  std::int64_t size = 0;
  if (list == "games.json") size = writeBenchList<Game>(path, target, benchGame);
  if (list == "teams.json") size = writeBenchList<Team>(path, target, benchTeam);
  if (list == "dm_teams.json") size = writeBenchList<DmTeam>(path, target, benchPair);
  if (list == "tactic_boards.json") size = writeBenchList<TacticBoard>(path, target, benchBoard);
  const bool damaged = state.range(1) != 0;
  if (damaged) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(size - size / 20) || file.write("\x01") != 1) {
      state.SkipWithError("cannot damage the file");
      return;
    }
  }
  MemoryPreferenceStore prefs;
  double peak = 0;
  double held = 0;
  double loadMs = 0;
  std::size_t records = 0;
  for (auto _ : state) {
    ::malloc_trim(0);
    const std::int64_t before = residentBytes();
    resetPeakResident();
    const auto t0 = Clock::now();
    std::optional<std::int64_t> peakOfRead;
    if (state.range(2) == 0) {
      // The games list's own read: the table reads it into its list without handing a copy out;
      // the records are counted once its peak is known.
      LocalStorage classic(GameDiscipline::classic, DataPaths(dir.path()), prefs);
      (void)classic.games().version(false);
      ::malloc_trim(0);
      held = static_cast<double>(residentBytes() - before);
      peakOfRead = peakResidentBytes();
      records = classic.games().load().size();
    } else {
      LocalStorage classic(GameDiscipline::classic, DataPaths(dir.path()), prefs);
      LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
      if (list == "games.json") records = classic.games().load().size();
      if (list == "teams.json") records = classic.teams().loadClassic().size();
      if (list == "dm_teams.json") records = dm.teams().loadDm().size();
      if (list == "tactic_boards.json") records = classic.tacticBoards().load().size();
      ::malloc_trim(0);
      held = static_cast<double>(residentBytes() - before);
    }
    const auto t1 = Clock::now();
    if ((records == 0) != damaged) state.SkipWithError("the list read wrongly");
    peak = std::max(peak, static_cast<double>(peakOfRead.value_or(peakResidentBytes()) - before));
    loadMs += ms(t1 - t0);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["records"] = static_cast<double>(records);
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_file"] = peak / static_cast<double>(size);
  state.counters["held_per_file"] = held / static_cast<double>(size);
  state.counters["load_ms"] = loadMs / static_cast<double>(state.iterations());
}
void BM_ReadGamesList(benchmark::State& state) { BM_ReadValueList(state, "games.json"); }
void BM_ReadTeamsList(benchmark::State& state) { BM_ReadValueList(state, "teams.json"); }
void BM_ReadPairsList(benchmark::State& state) { BM_ReadValueList(state, "dm_teams.json"); }
void BM_ReadBoardsList(benchmark::State& state) { BM_ReadValueList(state, "tactic_boards.json"); }

void BM_DeliveryClassic(benchmark::State& state) {
  BM_Delivery(state, GameDiscipline::classic, "shots.json", "stones.json", "games.json");
}
void BM_DeliveryDoubleMixed(benchmark::State& state) {
  BM_Delivery(state, GameDiscipline::doubleMixed, "dm_shots.json", "dm_stones.json", "dm_games.json");
}

BENCHMARK(BM_DeliveryClassic)
    ->Arg(10)->Arg(100)->Arg(1000)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeliveryDoubleMixed)
    ->Arg(10)->Arg(100)
    ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveDelivery)
    ->Arg(10)->Arg(1000)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGameCold)
    ->Arg(1000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// Old (1) and new (0) decoding alternate, as the machine's load varies.
BENCHMARK(BM_DecodeShots)
    ->ArgNames({"games", "values"})
    ->Args({100, 1})->Args({100, 0})->Args({1000, 1})->Args({1000, 0})
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeStones)
    ->ArgNames({"games", "values"})
    ->Args({100, 1})->Args({100, 0})->Args({1000, 1})->Args({1000, 0})
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeShots)
    ->Arg(100)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeStones)
    ->Arg(100)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanShots)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanStones)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeliveryRightAfterStart)
    ->Args({1, 0})->Args({1000, 1})->Args({1000, 0})
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActionsDuringReadAhead)
    ->ArgNames({"games", "indexed"})
    ->Args({1000, 1})->Args({1000, 0})
    ->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditsDuringReadAhead)
    ->ArgNames({"games"})
    ->Arg(1000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstDeliveryAfterStart)
    ->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
// Files of 200 MB: big enough that the list's own memory shows beside the program's.
BENCHMARK(BM_ReadDamagedGames)
    ->ArgNames({"MB", "after"})->Args({200, 0})->Args({200, 1})->Args({200, 2})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDamagedShots)
    ->ArgNames({"MB", "after"})->Args({200, 0})->Args({200, 1})->Args({200, 2})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDamagedStones)
    ->ArgNames({"MB", "after"})->Args({200, 0})->Args({200, 1})->Args({200, 2})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDamagedTeams)
    ->ArgNames({"MB", "after"})->Args({200, 0})->Args({200, 1})->Args({200, 2})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDamagedBoards)
    ->ArgNames({"MB", "after"})->Args({200, 0})->Args({200, 1})->Args({200, 2})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// Lists of 100 MB, whole and damaged late.
BENCHMARK(BM_ReadGamesList)
    ->ArgNames({"MB", "damaged", "store"})
    ->Args({100, 0, 1})->Args({100, 1, 1})->Args({100, 0, 0})->Args({100, 1, 0})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTeamsList)
    ->ArgNames({"MB", "damaged", "store"})->Args({100, 0, 1})->Args({100, 1, 1})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPairsList)
    ->ArgNames({"MB", "damaged", "store"})->Args({100, 0, 1})->Args({100, 1, 1})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBoardsList)
    ->ArgNames({"MB", "damaged", "store"})->Args({100, 0, 1})->Args({100, 1, 1})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
