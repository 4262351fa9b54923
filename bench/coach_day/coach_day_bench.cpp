// A coach's day over a history of stored games, step by step, each step's time and bytes next to
// its floor (the work itself: reading and parsing the records a step needs, or writing and
// flushing the bytes it must change):
//   start (the store opened, the coordinate migration's look at data already in metres, the lists
//   read behind the window, the games listed), open a game,
//   16 deliveries as the game screen stores them, an undo, an end score with the game's score,
//   the summary's reads, the review's reads, the game's statistics, quit.
//
//   build/bench/coach_day_bench [--games N] [--old-format]   (Release build; N is 1000 unless given)
//
// With --old-format the history is stored as an older version left it (stones and shot points in
// fractions of the board only), so that the start is a first start of this version: the
// coordinate migration converts every game behind the window while the coach opens a game of the
// history (read converted on the fly) and stores deliveries; its end is a step of its own.
//
// Columns: ms (wall time), floor_ms, read_KB and written_KB (what the process read and wrote,
// from /proc/self/io), fsyncs (flushes to storage).

#include "support/fsync_counter.h"
#include "json/date_time.h"
#include "json/json.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "stats/player_stats_rows.h"
#include "storage/data_paths.h"
#include "storage/legacy_coords_migration.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/legacy_snapshot_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace brumora {
namespace {

constexpr int kEnds = 10;
constexpr int kShotsPerEnd = 16;
constexpr int kStonesPerDelivery = 16;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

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
  s.targetXm = unit(rng) * 4 - 2;
  s.targetYm = unit(rng) * 6;
  s.stoneEndXm = unit(rng) * 4 - 2;
  s.stoneEndYm = unit(rng) * 6;
  s.throwingStoneNumber = (number - 1) / 2 + 1;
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
    p.stoneNumber = i / 2 + 1;
    p.xm = unit(rng) * 4 - 2;
    p.ym = unit(rng) * 6;
    out.push_back(p);
  }
  return out;
}

// A shot as an older version stored it: points in fractions of the board only.
ShotRecord makeOldShot(const QString& gameId, int end, int number, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  ShotRecord s = makeShot(gameId, end, number, rng);
  s.targetXm.reset();
  s.targetYm.reset();
  s.stoneEndXm.reset();
  s.stoneEndYm.reset();
  s.targetX = unit(rng);
  s.targetY = unit(rng) * 0.3;
  s.stoneEndX = unit(rng);
  s.stoneEndY = unit(rng) * 0.3;
  return s;
}

Game makeGame(const QString& id, bool completed) {
  Game g;
  g.id = id;
  g.createdAt = DateTime::local(2026, 3, 5, 14, 7, 9, 250);
  g.redTeamName = QStringLiteral("Команда А");
  g.yellowTeamName = QStringLiteral("Команда Б");
  g.status = completed ? GameStatus::completed : GameStatus::ongoing;
  return g;
}

struct Io {
  std::int64_t read = 0;
  std::int64_t written = 0;
};

Io ioNow() {
  Io io;
  QFile file(QStringLiteral("/proc/self/io"));
  if (!file.open(QIODevice::ReadOnly)) return io;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith("rchar:")) io.read = line.mid(6).trimmed().toLongLong();
    if (line.startsWith("wchar:")) io.written = line.mid(6).trimmed().toLongLong();
  }
  return io;
}

// Writes and flushes `bytes` once per list the step changes: the floor of a write.
double floorWrite(const QString& dir, const std::vector<std::string>& changes) {
  const auto t0 = Clock::now();
  const std::string path = (dir + "/floor.bin").toStdString();
  for (const std::string& bytes : changes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0) {
      std::abort();
    }
  }
  return msSince(t0);
}

// Parses the text the records would have alone: the floor of a read.
template <class T>
double floorRead(const std::vector<T>& records) {
  const std::string text = encodeRecordList(records);
  const auto t0 = Clock::now();
  const json::Value value = json::parse(text);
  std::vector<T> out;
  for (const json::Value& item : value.as_array()) out.push_back(T::fromJson(item.as_object()));
  return msSince(t0);
}

// What a coach should wait at most for a first start over old-format games (the conversion then
// runs behind the window).
constexpr double kOldFormatStartGoalMs = 3000;

struct Step {
  const char* name;
  double ms = 0;
  double floorMs = 0;
  Io io;
  int fsyncs = 0;
};

std::vector<Step> gSteps;

// Runs `work` as a step; `floor` is then asked for its floor.
void step(const char* name, const std::function<void()>& work, const std::function<double()>& floor) {
  Step s{name};
  const Io before = ioNow();
  const int fsyncsBefore = test::fsyncCount();
  const auto t0 = Clock::now();
  work();
  s.ms = msSince(t0);
  const Io after = ioNow();
  s.io = {after.read - before.read, after.written - before.written};
  s.fsyncs = test::fsyncCount() - fsyncsBefore;
  s.floorMs = floor ? floor() : 0;
  gSteps.push_back(s);
}

int run(int gameCount, bool oldFormat) {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::mt19937 rng(42);
  QString someGame;
  std::int64_t dataBytes = 0;
  {
    std::vector<ShotRecord> shots;
    std::vector<StonePosition> stones;
    std::vector<Game> games;
    for (int g = 0; g < gameCount; ++g) {
      const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      games.push_back(makeGame(id, true));
      if (oldFormat) {
        // Recorded on the board shape whose aspects the fit can tell.
        games.back().createdAt = DateTime::local(2026, 11, 1, 10);
        // Every end on a board half as wide as high, the unthrown stones on their bank spots.
        const auto old =
            testing::bankGame(id, BankLayout::classic, std::vector<double>(kEnds, 0.5));
        stones.insert(stones.end(), old.begin(), old.end());
        for (int e = 1; e <= kEnds; ++e) {
          for (int s = 1; s <= kShotsPerEnd; ++s) shots.push_back(makeOldShot(id, e, s, rng));
        }
        continue;
      }
      for (int e = 1; e <= kEnds; ++e) {
        for (int s = 1; s <= kShotsPerEnd; ++s) {
          shots.push_back(makeShot(id, e, s, rng));
          const auto snapshot = makeSnapshot(id, e, s, rng);
          stones.insert(stones.end(), snapshot.begin(), snapshot.end());
        }
      }
    }
    someGame = QStringLiteral("today");
    games.push_back(makeGame(someGame, false));
    LocalStorage seed(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    seed.deliveries().saveShots(std::move(shots));
    seed.deliveries().saveStonePositions(std::move(stones));
    seed.games().save(std::move(games));
  }
  for (const char* name : {"shots.json", "stones.json", "games.json"}) {
    dataBytes += QFile(dir.path() + "/" + name).size();
  }

  std::unique_ptr<LocalStorage> store;
  std::unique_ptr<LocalStorage> doubleMixed;
  std::unique_ptr<LegacyCoordsMigration> migration;
  std::thread converting;
  std::vector<Game> games;
  double readMs = -1;
  double fitMs = -1;
  double passMs = -1;
  double convertedMs = -1;
  const auto started = Clock::now();
  step(
      "start", [&] {
        store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
        // A first start of this version: the migration flag is not set yet.
        doubleMixed =
            std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
        migration = std::make_unique<LegacyCoordsMigration>(
            prefs, LegacyCoordsStore::inUse(store->deliveries()), LegacyCoordsStore::inUse(doubleMixed->deliveries()));
        // Where the pass's time goes: the classic lists read, every game fitted, all written.
        migration->setProgress([&](const LegacyCoordsProgress& p) {
          const double at = msSince(started);
          if (readMs < 0 && p.fraction >= 0.45 * p.gamesTotal / (p.gamesTotal + 0.0) - 1e-9 &&
              p.fraction > 0) {
            readMs = at;
          }
          if (p.gamesTotal > 0 && p.gamesDone == p.gamesTotal && fitMs < 0) fitMs = at;
          passMs = at;
        });
        // As the program starts: the conversion behind the window, the games read one by one
        // converted on the fly meanwhile.
        if (migration->begin()) {
          store->deliveries().setConvertingOldRecords(true);
          doubleMixed->deliveries().setConvertingOldRecords(true);
          converting = std::thread([&] {
            try {
              (void)migration->convert();
              convertedMs = msSince(started);
            } catch (const std::exception& e) {
              std::fprintf(stderr, "conversion failed: %s\n", e.what());
            }
          });
        }
        store->preload();
        games = store->games().load();
      },
      [&] { return floorRead(games); });

  std::vector<ShotRecord> shots;
  std::vector<StonePosition> positions;
  step(
      "open a game", [&] {
        shots = store->deliveries().loadShotsOfGames({someGame});
        positions = store->deliveries().loadStonePositionsOfGame(someGame);
        (void)store->endScores().load();
      },
      [&] { return floorRead(shots) + floorRead(positions); });

  if (oldFormat) {
    // A game of the history, its records still in fractions while the conversion runs.
    const QString oldGame = games.front().id == someGame ? games.back().id : games.front().id;
    std::size_t converted = 0;
    step(
        "open an old game", [&] {
          shots = store->deliveries().loadShotsOfGames({oldGame});
          positions = store->deliveries().loadStonePositionsOfGame(oldGame);
          for (const StonePosition& p : positions) converted += p.xm && p.ym ? 1 : 0;
        },
        [&] { return floorRead(shots) + floorRead(positions); });
    if (converted != positions.size()) {
      std::fprintf(stderr, "an old game opened during the conversion shows %zu of %zu stones\n",
                   converted, positions.size());
      return 1;
    }
  }

  std::vector<std::string> tails;
  step(
      "16 deliveries", [&] {
        for (int s = 1; s <= kShotsPerEnd; ++s) {
          const ShotRecord shot = makeShot(someGame, 1, s, rng);
          const auto snapshot = makeSnapshot(someGame, 1, s, rng);
          store->deliveries().recordDelivery(shot, snapshot);
          std::string tail(1, ',');
          json::writeTo(tail, shot.toJson());
          tail.push_back(']');
          tails.push_back(std::move(tail));
          tails.push_back(encodeRecordList(snapshot));
        }
      },
      [&] { return floorWrite(dir.path(), tails); });

  step("undo", [&] { store->deliveries().deleteShot(someGame, 1, kShotsPerEnd); },
       [&] { return floorWrite(dir.path(), {"]", "]"}); });

  step(
      "end score", [&] {
        store->endScores().upsert(EndScore{someGame, 1, 2, 0});
        Game today = makeGame(someGame, false);
        today.finalRedScore = 2;
        store->games().update(today);
      },
      [&] {
        return floorWrite(dir.path(), {encodeRecordList(store->endScores().load()),
                                       encodeRecordList(store->games().load())});
      });

  step(
      "summary", [&] {
        games = store->games().load();
        shots = store->deliveries().loadShotsOfGames({someGame});
        (void)store->endScores().load();
      },
      [&] { return floorRead(shots); });

  step(
      "review", [&] {
        shots = store->deliveries().loadShotsOfGames({someGame});
        positions = store->deliveries().loadStonePositionsOfGame(someGame);
      },
      [&] { return floorRead(shots) + floorRead(positions); });

  qsizetype rows = 0;
  step(
      "game statistics", [&] {
        shots = store->deliveries().loadShotsOfGames({someGame});
        rows = buildGameStatsRows(QStringLiteral("Команда А"), shots, {}, QStringLiteral("Команда Б"))
                   .size();
      },
      [&] { return floorRead(shots); });

  step(
      "conversion's end", [&] {
        if (converting.joinable()) converting.join();
        if (migration && convertedMs >= 0) {
          migration->finish();
          store->deliveries().setConvertingOldRecords(false);
          doubleMixed->deliveries().setConvertingOldRecords(false);
        }
      },
      {});
  std::size_t unconverted = 0;
  for (const StonePosition& p : store->deliveries().loadStonePositions(true)) unconverted += p.xm && p.ym ? 0 : 1;
  const bool marked = prefs.getBool(QStringLiteral("coords_meters_migrated_v1")).value_or(false);

  step("quit", [&] {
    doubleMixed.reset();
    store.reset();
  }, {});

  std::printf("coach day over %d games (%.1f MB of data%s), %d player rows\n", gameCount,
              static_cast<double>(dataBytes) / 1e6, oldFormat ? ", old format" : "",
              static_cast<int>(rows));
  std::printf("%-16s %10s %10s %10s %10s %7s\n", "step", "ms", "floor_ms", "read_KB", "written_KB",
              "fsyncs");
  if (oldFormat) {
    std::printf("coordinate migration behind the window: lists read at %.0f ms, games fitted at "
                "%.0f ms, done at %.0f ms, converted at %.0f ms (from the start's beginning)\n",
                readMs, fitMs, passMs, convertedMs);
  }
  for (const Step& s : gSteps) {
    std::printf("%-16s %10.2f %10.2f %10.1f %10.1f %7d\n", s.name, s.ms, s.floorMs,
                static_cast<double>(s.io.read) / 1e3, static_cast<double>(s.io.written) / 1e3,
                s.fsyncs);
  }
  if (oldFormat) {
    const Step& start = gSteps.front();
    std::printf("\nfirst start over %d old-format games: %.0f ms until the coach can act, goal <= "
                "%.0f ms, floor %.0f ms: %s\n",
                gameCount, start.ms, kOldFormatStartGoalMs, start.floorMs,
                start.ms <= kOldFormatStartGoalMs ? "met" : "NOT MET");
    std::printf("the conversion behind the window: %.0f ms; stones left in fractions: %zu; done "
                "mark: %s\n",
                convertedMs, unconverted, marked ? "set" : "NOT SET");
    if (unconverted != 0 || !marked) return 1;
  }
  return shots.size() == kShotsPerEnd - 1 ? 0 : 1;
}

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int games = 1000;
  bool oldFormat = false;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 < argc && std::strcmp(argv[i], "--games") == 0) games = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--old-format") == 0) oldFormat = true;
  }
  return brumora::run(std::max(games, 1), oldFormat);
}
