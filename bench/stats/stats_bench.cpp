// Statistics over one million synthetic deliveries: attribution with per-player rows, shot-type
// scores and hammer analytics, as analytics screens run them over a whole discipline, over the
// shots' compact table (built once for a version of the data, measured on its own).

#include "models/end_score.h"
#include "models/game.h"
#include "models/player.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "stats/hammer_analytics.h"
#include "stats/player_stats_rows.h"
#include "stats/shot_table.h"
#include "stats/shot_index.h"
#include "stats/shot_table_build.h"
#include "stats/stats_primitives.h"
#include "storage/store_changes.h"

#include <benchmark/benchmark.h>

#include <QList>

#include <QSet>

#include <random>
#include <chrono>
#include <memory>
#include <span>
#include <thread>

namespace brumora {
namespace {

constexpr int kShots = 1'000'000;

struct Data {
  QList<Team> teams;
  QList<Game> games;
  QList<ShotRecord> shots;
  QList<EndScore> endScores;
};

// Classic: 16 deliveries an end, 10 ends, five-player teams. Mixed doubles: 10 deliveries an
// end, 8 ends, pairs. About a third of the deliveries carry no name (attributed by throwing
// order), one in ten no percent.
Data makeData(bool mixedDoubles) {
  const int perEnd = mixedDoubles ? 10 : 16;
  const int ends = mixedDoubles ? 8 : 10;
  const int playersPerTeam = mixedDoubles ? 2 : 5;
  std::mt19937 rng(42);
  Data d;
  for (int t = 0; t < 24; ++t) {
    Team team;
    team.name = QStringLiteral("Team %1").arg(t);
    for (int p = 0; p < playersPerTeam; ++p) {
      team.players.append(
          Player{QStringLiteral("First%1").arg(p), QStringLiteral("Last%1x%2").arg(t).arg(p), p + 1});
    }
    d.teams.append(team);
  }
  const QStringList categories = {"draw", "guard", "tap", "hit", "Draw "};
  const int games = kShots / (perEnd * ends);
  d.shots.reserve(kShots);
  for (int g = 0; g < games; ++g) {
    Game game;
    game.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(g, 12, 10, QLatin1Char('0'));
    const int red = int(rng() % 24);
    const int yellow = (red + 1 + int(rng() % 23)) % 24;
    game.redTeamName = d.teams[red].name;
    game.yellowTeamName = d.teams[yellow].name;
    game.hammerTeamColor = rng() % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
    d.games.append(game);
    for (int e = 1; e <= ends; ++e) {
      for (int n = 1; n <= perEnd; ++n) {
        ShotRecord s;
        s.gameId = game.id;
        s.endNumber = e;
        s.shotNumber = n;
        s.team = n % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
        const Team& team = d.teams[n % 2 ? red : yellow];
        if (rng() % 3 != 0) {
          const Player& p = team.players[int(rng() % team.players.size())];
          s.playerName = p.firstName + QLatin1Char(' ') + p.lastName;
        }
        s.shotCategory = categories[int(rng() % categories.size())];
        s.difficulty = 1 + int(rng() % 4);
        if (rng() % 10 != 0) s.scorePercent = 25 * int(rng() % 5);
        s.turn = rng() % 2 ? QStringLiteral("in") : QStringLiteral("out");
        d.shots.append(s);
      }
      const int points = int(rng() % 4);
      d.endScores.append(rng() % 2 ? EndScore{game.id, e, points, 0} : EndScore{game.id, e, 0, points});
    }
  }
  return d;
}

const Data& classicData() {
  static const Data d = makeData(false);
  return d;
}
const Data& dmData() {
  static const Data d = makeData(true);
  return d;
}

// The shots' compact table, built once for each data set as the program builds it once for each
// version of its data.
const ShotTable& tableOf(const Data& d) {
  static const ShotTable classic(classicData().shots);
  static const ShotTable dm(dmData().shots);
  return &d == &classicData() ? classic : dm;
}

void attributionRowsAndHammer(benchmark::State& state, const Data& d, bool blankTransfers) {
  const ShotTable& table = tableOf(d);
  for (auto _ : state) {
    auto rows = buildTournamentPlayerStatsRows(d.games, table, d.shots, d.teams);
    auto hammer = computeHammerAnalyticsForTeamColor(blankTransfers, d.endScores, d.games,
                                                     d.teams[0].name);
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(hammer);
  }
  state.SetItemsProcessed(state.iterations() * d.shots.size());
}

void BM_ClassicRowsAndHammer(benchmark::State& state) {
  attributionRowsAndHammer(state, classicData(), false);
}
void BM_MixedDoublesRowsAndHammer(benchmark::State& state) {
  attributionRowsAndHammer(state, dmData(), true);
}

// The same, each time on a new thread: the row builders' working arrays are kept per thread, so
// this is the cost of a first call, with every array freshly allocated.
void BM_ClassicRowsAndHammerFirstCall(benchmark::State& state) {
  const Data& d = classicData();
  const ShotTable& table = tableOf(d);
  for (auto _ : state) {
    std::thread([&d, &table] {
      auto rows = buildTournamentPlayerStatsRows(d.games, table, d.shots, d.teams);
      auto hammer = computeHammerAnalyticsForTeamColor(false, d.endScores, d.games, d.teams[0].name);
      benchmark::DoNotOptimize(rows);
      benchmark::DoNotOptimize(hammer);
    }).join();
  }
  state.SetItemsProcessed(state.iterations() * d.shots.size());
}

void BM_ClassicShotTypeScores(benchmark::State& state) {
  const Data& d = classicData();
  const ShotTable& table = tableOf(d);
  for (auto _ : state) {
    auto scores = playerShotTypeScores(d.games, table, d.shots, d.teams);
    benchmark::DoNotOptimize(scores);
  }
  state.SetItemsProcessed(state.iterations() * d.shots.size());
}

// What a new version of the data costs once: the compact table of its shots.
void BM_ClassicTableBuild(benchmark::State& state) {
  const Data& d = classicData();
  for (auto _ : state) {
    ShotTable table(d.shots);
    benchmark::DoNotOptimize(table);
  }
  state.SetItemsProcessed(state.iterations() * d.shots.size());
}

// The rows straight from the records, the table built on the way: a caller with one statistic.
void BM_ClassicRowsWithoutTable(benchmark::State& state) {
  const Data& d = classicData();
  for (auto _ : state) {
    auto rows = buildTournamentPlayerStatsRows(d.games, d.shots, d.teams);
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * d.shots.size());
}

void BM_HammerEveryTeam(benchmark::State& state) {
  const Data& d = classicData();
  for (auto _ : state) {
    for (const Team& t : d.teams) {
      auto r = computeHammerAnalyticsForTeamColor(false, d.endScores, d.games, t.name);
      benchmark::DoNotOptimize(r);
    }
  }
}

// One plain pass over the records, for scale: how long merely touching 1M records takes here.
void BM_BaselineOnePass(benchmark::State& state) {
  const Data& d = classicData();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const ShotRecord& s : d.shots) sum += s.scorePercent.value_or(0) + s.endNumber;
    benchmark::DoNotOptimize(sum);
  }
}

// Opening a statistics module over the whole discipline: the shots' compact table when the module
// is the first one opened over these shots, then the first figures (per-player rows and hammer
// analytics). Counters: first_figure_ms (all on one thread, as the window's thread did it),
// table_ms and figures_ms (its parts), window_first_figure_ms (what the window's thread waits
// when the table is built on a pooled thread from the menu's opening on, the module chosen
// 400 ms later), floor_ms (one plain pass over the records, in the same run), goal_ms.
constexpr int kWindowRounds = 3;
constexpr auto kChoosing = std::chrono::milliseconds(400);

void openModule(benchmark::State& state, const Data& d, bool mixedDoubles) {
  double tableMs = 0, figuresMs = 0, floorMs = 0;
  const auto msSince = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
  };
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    const ShotTable table(d.shots);
    tableMs += msSince(t0);
    t0 = std::chrono::steady_clock::now();
    auto rows = buildTournamentPlayerStatsRows(d.games, table, d.shots, d.teams);
    auto hammer = computeHammerAnalyticsForTeamColor(mixedDoubles, d.endScores, d.games,
                                                     d.teams[0].name);
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(hammer);
    figuresMs += msSince(t0);
    t0 = std::chrono::steady_clock::now();
    std::int64_t sum = 0;
    for (const ShotRecord& s : d.shots) sum += s.scorePercent.value_or(0) + s.endNumber;
    benchmark::DoNotOptimize(sum);
    floorMs += msSince(t0);
  }
  // As the menu does it: the table built on a pooled thread from the menu's opening, the module
  // chosen a moment later (kChoosing); the window's thread waits for what is left of the build,
  // then makes the figures.
  double windowMs = 0;
  for (int i = 0; i < kWindowRounds; ++i) {
    auto shots = std::make_shared<const QList<ShotRecord>>(d.shots);
    const ShotTableBuild build(shots, std::span<const ShotRecord>(shots->constData(), shots->size()));
    std::this_thread::sleep_for(kChoosing);
    const auto t0 = std::chrono::steady_clock::now();
    const std::shared_ptr<const ShotTable> table = build.table();
    auto rows = buildTournamentPlayerStatsRows(d.games, *table, d.shots, d.teams);
    auto hammer = computeHammerAnalyticsForTeamColor(mixedDoubles, d.endScores, d.games,
                                                     d.teams[0].name);
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(hammer);
    windowMs += msSince(t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["window_first_figure_ms"] = windowMs / kWindowRounds;
  state.counters["first_figure_ms"] = (tableMs + figuresMs) / n;
  state.counters["table_ms"] = tableMs / n;
  state.counters["figures_ms"] = figuresMs / n;
  state.counters["floor_ms"] = floorMs / n;
  state.counters["goal_ms"] = 60;
}

void BM_OpenClassicModule(benchmark::State& state) { openModule(state, classicData(), false); }
void BM_OpenMixedDoublesModule(benchmark::State& state) { openModule(state, dmData(), true); }

// Opening a statistics module over the whole discipline when the menu was opened over a store
// whose shots' index is kept (ShotIndex): the menu starts putting its table together from the
// index's game tables on a pooled thread as it opens; the module is chosen a moment later
// (kChoosing) or at once; the per-player rows are made on that thread right after the table, as
// the menu makes them for its modules. Counters: window_first_figure_ms (the window's thread from
// the module's open to its first figures: what is left of the table and rows, then hammer
// analytics; the figure against goal_ms), at_once_first_figure_ms (the module chosen the instant
// the menu opened), table_wait_ms / rows_wait_ms / hammer_ms (the first figure's three parts:
// what was left of the table, then of the rows, then hammer analytics),
// first_menu_table_ms (the menu that made the index, once: its table built from the records
// while the index reads them; its memory is left to the tables after it),
// join_ms (putting the table together, on its own), figures_ms (rows and
// hammer made on one thread, the table ready: what the window's thread would do without the
// rows made ahead), floor_ms (one plain pass over the records, same run),
// index_read_ms (the index's first read of the whole list, once, on its own thread),
// delivery_update_ms (a delivery noticed until the index holds the game's new table: reading the
// game's shots out of the million and making its table).
void openModuleFromIndex(benchmark::State& state, const Data& d, bool mixedDoubles) {
  const auto msSince = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
  };
  auto records = std::make_shared<std::vector<ShotRecord>>(d.shots.begin(), d.shots.end());
  StoreChanges changes(mixedDoubles ? GameDiscipline::doubleMixed : GameDiscipline::classic);
  ShotIndex::Loaders loaders{
      .all = [records] { return *records; },
      .ofGames =
          [records](const QSet<QString>& ids) {
            std::vector<ShotRecord> out;
            for (const ShotRecord& s : *records) {
              if (ids.contains(s.gameId)) out.push_back(s);
            }
            return out;
          },
  };
  const std::span<const ShotRecord> shots(records->data(), records->size());
  // The menu that made the index: its table is built from the records while the index reads
  // them, and goes with the menu, leaving its memory to the tables after it.
  auto t0 = std::chrono::steady_clock::now();
  auto index = std::make_shared<ShotIndex>(changes, loaders);
  double firstMenuTableMs = 0;
  {
    const ShotTableBuild build(records, shots, index, index->mark());
    (void)build.table();
    firstMenuTableMs = msSince(t0);
  }
  (void)index->settled();
  const double indexReadMs = msSince(t0);

  // A delivery recorded again (same content): the index makes that game's table again.
  t0 = std::chrono::steady_clock::now();
  changes.announce(StoreList::shots, {d.games[d.games.size() / 2].id});
  (void)index->settled();
  const double deliveryMs = msSince(t0);

  double windowMs = 0, atOnceMs = 0, joinMs = 0, figuresMs = 0, floorMs = 0;
  const auto figures = [&](const ShotTable& table) {
    auto rows = buildTournamentPlayerStatsRows(d.games, table, shots, d.teams);
    auto hammer = computeHammerAnalyticsForTeamColor(mixedDoubles, d.endScores, d.games,
                                                     d.teams[0].name);
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(hammer);
  };
  // As the menu does it: the rows every module starts from made on the build's thread right
  // after the table; the window's thread takes them and makes the hammer figures.
  const ShotTableBuild::Then rowsStep = [&d, shots](const std::shared_ptr<const ShotTable>& table) {
    return std::static_pointer_cast<const void>(std::make_shared<const QList<PlayerGameStatsRow>>(
        buildTournamentPlayerStatsRows(d.games, *table, shots, d.teams)));
  };
  // The window's wait in its three parts, for the module chosen a moment after the menu opened.
  double tableWaitMs = 0, rowsWaitMs = 0, hammerMs = 0;
  double discarded = 0;
  const auto moduleFigures = [&](const ShotTableBuild& build, bool chosenLater) {
    const auto part = [&](double& chosenLaterMs, const auto& step) {
      const auto t = std::chrono::steady_clock::now();
      auto made = step();
      (chosenLater ? chosenLaterMs : discarded) += msSince(t);
      return made;
    };
    const std::shared_ptr<const ShotTable> table = part(tableWaitMs, [&] { return build.table(); });
    const std::shared_ptr<const void> rows = part(rowsWaitMs, [&] { return build.made(); });
    auto hammer = part(hammerMs, [&] {
      return computeHammerAnalyticsForTeamColor(mixedDoubles, d.endScores, d.games, d.teams[0].name);
    });
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(hammer);
  };
  for (auto _ : state) {
    {
      const ShotTableBuild build(records, shots, index, index->mark(), rowsStep);
      std::this_thread::sleep_for(kChoosing);
      t0 = std::chrono::steady_clock::now();
      moduleFigures(build, true);
      windowMs += msSince(t0);
    }
    {
      t0 = std::chrono::steady_clock::now();
      const ShotTableBuild build(records, shots, index, index->mark(), rowsStep);
      moduleFigures(build, false);
      atOnceMs += msSince(t0);
    }
    const std::optional<ShotIndex::Tables> tables = index->tablesAt(index->mark());
    t0 = std::chrono::steady_clock::now();
    const ShotTable table(shots, [&](const QString& id) { return tables->of(id); });
    joinMs += msSince(t0);
    t0 = std::chrono::steady_clock::now();
    figures(table);
    figuresMs += msSince(t0);
    t0 = std::chrono::steady_clock::now();
    std::int64_t sum = 0;
    for (const ShotRecord& s : shots) sum += s.scorePercent.value_or(0) + s.endNumber;
    benchmark::DoNotOptimize(sum);
    floorMs += msSince(t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["window_first_figure_ms"] = windowMs / n;
  state.counters["at_once_first_figure_ms"] = atOnceMs / n;
  state.counters["join_ms"] = joinMs / n;
  state.counters["figures_ms"] = figuresMs / n;
  state.counters["floor_ms"] = floorMs / n;
  state.counters["table_wait_ms"] = tableWaitMs / n;
  state.counters["rows_wait_ms"] = rowsWaitMs / n;
  state.counters["hammer_ms"] = hammerMs / n;
  state.counters["index_read_ms"] = indexReadMs;
  state.counters["first_menu_table_ms"] = firstMenuTableMs;
  state.counters["delivery_update_ms"] = deliveryMs;
  state.counters["goal_ms"] = 60;
}

void BM_OpenClassicModuleFromIndex(benchmark::State& state) {
  openModuleFromIndex(state, classicData(), false);
}
void BM_OpenMixedDoublesModuleFromIndex(benchmark::State& state) {
  openModuleFromIndex(state, dmData(), true);
}

BENCHMARK(BM_OpenClassicModuleFromIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenMixedDoublesModuleFromIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenClassicModule)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenMixedDoublesModule)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BaselineOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicRowsAndHammer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedDoublesRowsAndHammer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicRowsAndHammerFirstCall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClassicShotTypeScores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicTableBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicRowsWithoutTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HammerEveryTeam)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

BENCHMARK_MAIN();
