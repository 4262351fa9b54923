// The shots CSV of a whole discipline at 10k, 50k and 160k deliveries (one game in five mixed
// doubles, a third of the deliveries unnamed, one in six with notes, every seventh end without a
// score), and the document of a 60-game tournament from a temporary store: loading and picking
// (forGames) against encoding and writing the file; and the whole-data export of that store.
//
//   build-rel/bench/export_bench        (Release; one core: taskset -c 0)
//
// Counters: shots, csv_MB (output size), items_per_second (shots); doc_MB (tournament document).

#include "json/json.h"
#include "models/export_snapshot.h"
#include "platform/clock.h"
#include "services/export/export_service.h"
#include "services/export/shots_csv.h"
#include "storage/atomic_file.h"
#include "storage/data_paths.h"
#include "storage/export_snapshot_builder.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace brumora {
namespace {

// The modulus for the random team picks below, so every index drawn with it stays inside `teams`.
constexpr int kTeams = 24;

// Classic games: 10 ends of 16 deliveries; mixed doubles: 8 ends of 10 and a power-play marker.
struct Data {
  std::vector<Team> teams;
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  std::vector<EndScore> endScores;
  std::vector<StonePosition> stones;
  std::vector<Tournament> tournaments;
};

// At least `shotCount` shots, or exactly `gameCount` games when it is given.
Data makeData(int shotCount, int gameCount = 0, bool withStones = false, int tournamentGames = 0) {
  // The fixed seed makes each run build the same data. All random choices share this one sequence,
  // so an added or removed draw shifts every value after it and changes the measured sizes.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Data d;
  for (int t = 0; t < kTeams; ++t) {
    Team team{QStringLiteral("team-%1").arg(t), QStringLiteral("Команда %1").arg(t), {}};
    for (int p = 1; p <= 5; ++p) {
      team.players.append(Player{QStringLiteral("Имя%1").arg(p), QStringLiteral("Фамилия%1x%2").arg(t).arg(p), p});
    }
    d.teams.push_back(team);
  }
  d.tournaments.push_back(Tournament{"t1", "Кубок", DateTime::utc(2026, 1, 1)});
  const QStringList categories = {"draw", "guard", "tap", "hit"};
  // The size is checked only between games, so the last game is always whole and the count can
  // overshoot. Five games hold 4 × 160 + 81 = 721 records; asking for 10,000 shots gives 69 games
  // with 10,013.
  for (int g = 0; gameCount > 0 ? g < gameCount : int(d.shots.size()) < shotCount; ++g) {
    const bool mixed = g % 5 == 4;
    Game game;
    // The padded game index keeps the ids unique even if the random part repeats: game 12 ends in
    // 000000000012.
    game.id = QStringLiteral("%1-4000-8000-%2").arg(rng(), 8, 16, QLatin1Char('0')).arg(g, 12, 10, QLatin1Char('0'));
    const int red = int(rng() % kTeams);
    game.redTeamName = d.teams[std::size_t(red)].name;
    // The offset from red is 1 to 23, never a multiple of 24, so a team is never paired with
    // itself. With red 20 and a draw of 10 the index is 31 % 24 = 7.
    game.yellowTeamName = d.teams[std::size_t((red + 1 + int(rng() % (kTeams - 1))) % kTeams)].name;
    // Days stop at 28 so that the date exists in every month, February included. Month and day
    // repeat after 84 games, but the last argument still differs.
    game.createdAt = DateTime::utc(2026, 1 + g % 12, 1 + g % 28, 10, 0, 0, g % 1000);
    game.hammerTeamColor = rng() % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
    if (mixed) game.dmGuardPlacementIndex = int(rng() % 8);
    if (g < tournamentGames) game.tournamentId = QStringLiteral("t1");
    game.ends = mixed ? 8 : 10;
    d.games.push_back(game);
    const int perEnd = mixed ? 10 : 16;
    for (int e = 1; e <= game.ends; ++e) {
      // The marker is a shot record with number 0, placed before the deliveries of end 3. It makes
      // a mixed game 81 records rather than 80 and leaves team and score unset.
      if (mixed && e == 3) {
        ShotRecord marker;
        marker.gameId = game.id;
        marker.endNumber = e;
        marker.shotNumber = 0;
        marker.shotCategory = QStringLiteral("power_play");
        marker.difficulty = 0;
        d.shots.push_back(marker);
      }
      for (int n = 1; n <= perEnd; ++n) {
        ShotRecord s;
        s.gameId = game.id;
        s.endNumber = e;
        s.shotNumber = n;
        s.team = n % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
        // Each player takes four deliveries in a row: 1 to 4 give player 1, 13 to 16 player 4.
        // About a third of the records keep no name.
        if (rng() % 3 != 0) s.playerName = QStringLiteral("Имя%1 Фамилия%2").arg((n - 1) / 4 + 1).arg(red);
        s.shotCategory = categories[int(rng() % 4)];
        s.difficulty = 1 + int(rng() % 4);
        if (rng() % 10 != 0) s.scorePercent = 25 * int(rng() % 5);
        s.turn = rng() % 2 ? QStringLiteral("in") : QStringLiteral("out");
        s.targetX = unit(rng);
        s.targetY = unit(rng);
        s.broomX = unit(rng);
        s.broomY = unit(rng);
        s.stoneEndX = unit(rng);
        s.stoneEndY = unit(rng);
        s.targetXm = unit(rng) * 4 - 2;
        s.targetYm = unit(rng) * 6;
        // The comma and quotes here, and the line break in the tactic note, are the characters
        // that force a CSV field to be quoted, so that path is measured too.
        if (rng() % 6 == 0) s.note = QStringLiteral("Заход за гард, \"в дом\"");
        if (rng() % 12 == 0) s.tacticNote = QStringLiteral("Play the hit\nnext end");
        d.shots.push_back(s);
        if (withStones) {
          // Delivery n stores n stones, so a classic end of 16 holds 136 positions and a mixed end
          // of 10 holds 55. Each snapshot is drawn afresh; stones do not keep their place between
          // deliveries.
          for (int k = 1; k <= n; ++k) {
            StonePosition p;
            p.gameId = game.id;
            p.endNumber = e;
            p.shotNumber = n;
            p.team = k % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
            p.x = unit(rng);
            p.y = unit(rng);
            // Stones are numbered within their colour: k = 1 and 2 both give 1, k = 15 and 16 both
            // give 8.
            p.stoneNumber = (k + 1) / 2;
            p.xm = unit(rng) * 4 - 2;
            p.ym = unit(rng) * 6;
            d.stones.push_back(p);
          }
        }
      }
      if (e % 7 != 0) {
        const int points = int(rng() % 4);
        // At most one side scores, and a draw of 0 points gives an end with no points for either.
        d.endScores.push_back(rng() % 2 ? EndScore{game.id, e, points, 0} : EndScore{game.id, e, 0, points});
      }
    }
  }
  return d;
}

// The data is built before the timed loop, so only building the text, and releasing it, is
// measured. `bytes` keeps the size from the last pass.
void BM_BuildShotsCsv(benchmark::State& state) {
  const Data d = makeData(int(state.range(0)));
  const CsvExportInput input{d.shots, d.games, d.teams, d.endScores, d.tournaments};
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string csv = buildShotsCsv(input);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
  }
  // The real number of records, which can exceed the benchmark's argument because games are kept
  // whole.
  state.counters["shots"] = double(d.shots.size());
  state.counters["csv_MB"] = double(bytes) / 1e6;
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(d.shots.size()));
}
BENCHMARK(BM_BuildShotsCsv)->Arg(10'000)->Arg(50'000)->Arg(160'000)->Unit(benchmark::kMillisecond);

// Gives the export service the current system time. No timer is ever started: callAfter drops its
// callback and returns null, so this clock suits only code that does not wait for one.
class FixedClock : public Clock {
 public:
  [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
  [[nodiscard]] std::unique_ptr<ClockTimer> callAfter(std::chrono::milliseconds,
                                                      std::function<void()>) override {
    return nullptr;
  }
};

// 60 tournament games among 120 stored, with every stone snapshot.
struct TournamentStore {
  // Members are destroyed in reverse order, so both stores go before the preferences and the
  // folder they were built on.
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> store;
  std::unique_ptr<LocalStorage> dmStore;
  QStringList tournamentGameIds;

  TournamentStore() {
    // The temp root lies inside the temporary folder, so what is written there disappears with it.
    const DataPaths paths = DataPaths(dir.path()).withTempRoot(dir.path() + "/tmp");
    QDir(dir.path()).mkdir("tmp");
    store = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, prefs);
    dmStore = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, prefs);
    // Exactly 120 games with stones, the first 60 in the tournament. That makes 96 classic and 24
    // mixed games and 141,120 stone positions, all saved in `store`; nothing is saved in
    // `dmStore`.
    const Data d = makeData(0, 120, true, 60);
    store->teams().save(d.teams);
    store->games().save(d.games);
    store->deliveries().saveShots(d.shots);
    store->deliveries().saveStonePositions(d.stones);
    store->endScores().save(d.endScores);
    store->tournaments().save(d.tournaments);
    for (const Game& g : d.games) {
      store->lineups().saveClassic(g.id, {{"red", d.teams[0].players}, {"yellow", d.teams[1].players}});
      if (g.tournamentId) tournamentGameIds.append(g.id);
    }
  }
};

// Built on the first call and then shared, because the library may call a benchmark function
// several times and the set-up is costly. Benchmarks must leave its lists as they found them.
TournamentStore& tournamentStore() {
  static TournamentStore s;
  return s;
}

void BM_TournamentForGames(benchmark::State& state) {
  TournamentStore& s = tournamentStore();
  for (auto _ : state) {
    auto doc = ExportSnapshotBuilder::forGames(s.tournamentGameIds, s.store->gameStore(), {});
    benchmark::DoNotOptimize(doc);
  }
  state.counters["games"] = double(s.tournamentGameIds.size());
}
BENCHMARK(BM_TournamentForGames)->Unit(benchmark::kMillisecond);

void BM_TournamentEncodeAndWrite(benchmark::State& state) {
  TournamentStore& s = tournamentStore();
  // Picked once, outside the loop, so the loop times only the conversion to JSON, the text and the
  // replacement of one file.
  const ExportSnapshot doc = *ExportSnapshotBuilder::forGames(s.tournamentGameIds, s.store->gameStore(), {});
  const QString path = s.store->paths().ensureExportDir() + "/bench.json";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = json::write(doc.toJson());
    bytes = text.size();
    AtomicFile::writeString(path, text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  state.counters["doc_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_TournamentEncodeAndWrite)->Unit(benchmark::kMillisecond);

// Measures the whole path for tournament "t1" through the service, from picking the games to the
// finished file.
void BM_ExportTournament(benchmark::State& state) {
  TournamentStore& s = tournamentStore();
  FixedClock clock;
  const ExportService service(*s.store, *s.dmStore, clock);
  for (auto _ : state) {
    auto file = service.exportTournament("t1", false);
    benchmark::DoNotOptimize(file);
  }
}
BENCHMARK(BM_ExportTournament)->Unit(benchmark::kMillisecond);

// The whole-data export of the same store (120 games with every stone snapshot), its lists
// already in memory: encoding and writing the file dominate.
void BM_ExportAllData(benchmark::State& state) {
  TournamentStore& s = tournamentStore();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const QString file = s.store->exportAllDataToFile();
    bytes = QFileInfo(file).size();
    // Removing the file keeps exports from piling up in the folder. It runs inside the loop, so
    // its small cost is part of the result, as is the size lookup.
    QFile::remove(file);
  }
  state.counters["doc_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ExportAllData)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Takes the library's own flags, such as --benchmark_filter, out of the arguments before the
  // run.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
