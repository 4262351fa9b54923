// A whole-data file imported as the home screen imports one the user chose: the file read, its
// records read into a store of an empty data folder and written. The memory the process holds at
// most meanwhile, per byte of the file (peak_per_file), beside the most it should.

#include "json/date_time.h"
#include "json/json.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/team.h"
#include "support/resident_memory.h"
#include "storage/data_paths.h"
#include "storage/import_document.h"
#include "storage/import_result.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace brumora {
namespace {

using Clock = std::chrono::steady_clock;

// A game comes to 10 × 16 = 160 shots and, with 16 stones written after every shot whatever its
// number, 2,560 stone records. Changing any of the three changes the bytes a game takes, so
// kGameBytes in writeDocument has to follow.
constexpr int kEnds = 10;
constexpr int kShotsPerEnd = 16;
constexpr int kStonesPerDelivery = 16;

// What a coach should meet: the most memory an import holds, per byte of its file.
constexpr double kPeakPerFileGoal = 4.0;

using bench::peakResidentBytes;
using bench::resetPeakResident;
using bench::residentBytes;

// Every random field is a fresh draw from the caller's generator, so adding or reordering draws
// shifts the values of all later records. The metre fields are drawn apart from the board
// fractions: the two don't describe the same point.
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
  // Four shots to a player: shots 1 to 4 give Player 1, shots 13 to 16 Player 4.
  s.playerName = QStringLiteral("Player %1").arg((number - 1) / 4 + 1);
  s.targetX = unit(rng);
  s.targetY = unit(rng);
  s.stoneEndX = unit(rng);
  s.stoneEndY = unit(rng);
  // Teams alternate by shot, so shots 1 and 2 are both stone 1, one for each team, and shots 15
  // and 16 both stone 8.
  s.throwingStoneNumber = (number - 1) / 2 + 1;
  s.targetXm = unit(rng) * 4 - 2;
  s.targetYm = unit(rng) * 6;
  s.stoneEndXm = unit(rng) * 4 - 2;
  s.stoneEndYm = unit(rng) * 6;
  return s;
}

StonePosition makeStone(const QString& gameId, int end, int shot, int i, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  StonePosition p;
  p.gameId = gameId;
  p.endNumber = end;
  p.shotNumber = shot;
  p.team = i % 2 == 0 ? QStringLiteral("red") : QStringLiteral("yellow");
  p.x = unit(rng);
  p.y = unit(rng);
  // `i` counts from 0: 0 and 1 give stone 1 of red and of yellow, 14 and 15 stone 8, so no team
  // and number repeat within a shot.
  p.stoneNumber = i / 2 + 1;
  p.xm = unit(rng) * 4 - 2;
  p.ym = unit(rng) * 6;
  return p;
}

// Writes an export of whole games of about `bytes` bytes to `path` (games, their shots and the
// stone positions after each shot), record by record; its size.
qint64 writeDocument(const QString& path, qint64 bytes) {
  // A game's records take about this many bytes.
  constexpr qint64 kGameBytes = 620 * 1000;
  // Whole games only, rounded down: 25,000,000 bytes give 40 games, 250,000,000 give 403. A
  // request smaller than one game still writes one.
  const qint64 games = std::max<qint64>(1, bytes / kGameBytes);
  std::vector<QString> ids;
  // The ids are made first because the games, shots and stones arrays each go through them, and
  // records must name the same games.
  for (qint64 g = 0; g < games; ++g) ids.push_back(QUuid::createUuid().toString(QUuid::WithoutBraces));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  // A fixed seed repeats the coordinates from run to run; the game ids still differ.
  std::mt19937 rng(7);
  std::string out = R"({"version":2,"teams":[)";
  out += json::write(Team{.name = QStringLiteral("Команда А")}.toJson()) + ",";
  out += json::write(Team{.name = QStringLiteral("Команда Б")}.toJson());
  out += R"(],"games":[)";
  for (qint64 g = 0; g < games; ++g) {
    Game game;
    game.id = ids[static_cast<std::size_t>(g)];
    game.createdAt = DateTime::local(2026, 3, 5, 14, 7, 9, 250);
    game.redTeamName = QStringLiteral("Команда А");
    game.yellowTeamName = QStringLiteral("Команда Б");
    game.status = GameStatus::completed;
    game.finalRedScore = 6;
    game.finalYellowScore = 4;
    if (g > 0) out += ',';
    out += json::write(game.toJson());
  }
  // Emptying the buffer after each game's records keeps the text held in memory to about one
  // game's share of an array.
  const auto flush = [&] {
    file.write(out.data(), static_cast<qint64>(out.size()));
    out.clear();
  };
  out += R"(],"shots":[)";
  // The buffer is emptied between games, so it can't tell whether a record came before; this flag
  // spans the whole array and is set again for the stones.
  bool first = true;
  for (const QString& id : ids) {
    for (int e = 1; e <= kEnds; ++e) {
      for (int s = 1; s <= kShotsPerEnd; ++s) {
        if (!first) out += ',';
        first = false;
        makeShot(id, e, s, rng).writeJsonTo(out);
      }
    }
    flush();
  }
  out += R"(],"stones":[)";
  first = true;
  for (const QString& id : ids) {
    for (int e = 1; e <= kEnds; ++e) {
      for (int s = 1; s <= kShotsPerEnd; ++s) {
        for (int i = 0; i < kStonesPerDelivery; ++i) {
          if (!first) out += ',';
          first = false;
          json::writeTo(out, makeStone(id, e, s, i, rng).toJson());
        }
      }
    }
    flush();
  }
  out += R"(],"endScores":[],"tournaments":[],"discipline":"classic","dmTeams":[],"lineups":{}})";
  // The closing text must be written before the size is taken, as the size is the divisor of
  // peak_per_file.
  flush();
  return file.size();
}

// The chosen file read and imported as the home screen does it.
ImportResult importFile(const QString& path, LocalStorage& classic, LocalStorage& dm) {
  return classic.importAllDataFromJson(validUtf8(readImportFile(path)), dm);
}

// The document is written once, before the loop, so making it is not in the time reported. Each
// iteration gets its own data folder and preferences, so no import meets records of an earlier
// one.
void BM_ImportFile(benchmark::State& state) {
  QTemporaryDir work;
  const QString file = work.filePath(QStringLiteral("export.json"));
  const qint64 fileBytes = writeDocument(file, state.range(0) * 1000 * 1000);
  double peak = 0;
  double importMs = 0;
  ImportResult result;
  for (auto _ : state) {
    QTemporaryDir data;
    MemoryPreferenceStore prefs;
    {
      LocalStorage classic(GameDiscipline::classic, DataPaths(data.path()), prefs);
      LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(data.path()), prefs);
      ::malloc_trim(0);
      // Taken after the heap is trimmed: free pages left from writing the document would otherwise
      // be counted here and reused by the import, making its peak look smaller.
      const std::int64_t before = residentBytes();
      resetPeakResident();
      const auto t0 = Clock::now();
      result = importFile(file, classic, dm);
      const auto t1 = Clock::now();
      // The stores already open are part of `before`, so only the growth during the import counts.
      peak = std::max(peak, static_cast<double>(peakResidentBytes() - before));
      importMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    ::malloc_trim(0);
  }
  state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  // A growth of 100 MB for a 25 MB file gives 4.0, just the goal.
  state.counters["peak_per_file"] = peak / static_cast<double>(fileBytes);
  state.counters["goal_peak_per_file"] = kPeakPerFileGoal;
  state.counters["import_ms"] = importMs;
  state.counters["shots"] = result.shots;
  state.counters["stones"] = result.stones;
}

BENCHMARK(BM_ImportFile)
    ->ArgNames({"MB"})
    ->Arg(25)
    ->Arg(250)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
