// Opening a game's review on a store of many games: the position load through the store adapter,
// the pick of the game's positions and the first selection; then the whole classic screen built
// on the same store.
//
//   build-rel/bench/review_bench          (Release; pin with taskset -c 0)
//
// First arg: the number of games in the store (10 ends of 16 deliveries, 16 stones after each: 2,560
// positions a game). "warm": the store already holds its lists in memory, as after the live
// screen or the summary; "cold": a store just made, which reads and parses the files first.

#include "models/shot_record.h"
#include "models/stone_position.h"
#include "storage/game_store.h"
#include "discipline/discipline.h"
#include "screens/review/review_screen.h"
#include "screens/review/core/review_selection.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace brumora {
namespace {

constexpr int kEnds = 10;
constexpr int kShotsPerEnd = 16;
constexpr int kStonesPerShot = 16;

struct Store {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> storage;
  Game game;  // the game reviewed: the middle one
  std::vector<ShotRecord> shots;
  std::size_t positions = 0;
};

Store& storeOf(int games) {
  static std::map<int, std::unique_ptr<Store>> stores;
  auto& slot = stores[games];
  if (slot) return *slot;
  slot = std::make_unique<Store>();
  Store& s = *slot;
  s.storage = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(s.dir.path()), s.prefs);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Game> gameList;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> positions;
  positions.reserve(std::size_t(games) * kEnds * kShotsPerEnd * kStonesPerShot);
  for (int g = 0; g < games; ++g) {
    Game game;
    game.id = QStringLiteral("game-%1").arg(g);
    game.redTeamName = QStringLiteral("Red %1").arg(g);
    game.yellowTeamName = QStringLiteral("Yellow %1").arg(g);
    gameList.push_back(game);
    if (g == games / 2) s.game = game;
    for (int end = 1; end <= kEnds; ++end) {
      for (int shot = 1; shot <= kShotsPerEnd; ++shot) {
        ShotRecord r;
        r.gameId = game.id;
        r.endNumber = end;
        r.shotNumber = shot;
        r.team = shot % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
        r.targetX = unit(rng);
        r.targetY = unit(rng);
        shots.push_back(r);
        if (g == games / 2) s.shots.push_back(r);
        for (int k = 0; k < kStonesPerShot; ++k) {
          positions.push_back({.gameId = game.id,
                               .endNumber = end,
                               .shotNumber = shot,
                               .team = k % 2 ? QStringLiteral("yellow") : QStringLiteral("red"),
                               .x = unit(rng),
                               .y = unit(rng),
                               .stoneNumber = k / 2 + 1,
                               .xm = unit(rng) * 4 - 2,
                               .ym = unit(rng) * 6 - 2});
        }
      }
    }
  }
  s.positions = positions.size();
  s.storage->games().save(gameList);
  s.storage->deliveries().saveShots(std::move(shots));
  s.storage->deliveries().saveStonePositions(std::move(positions));
  return s;
}

// `perGame`: the store's read of one game, as the screen does; else every position copied first.
void openSelection(GameStore& fns, const Store& s, bool perGame) {
  ReviewSelection selection(Discipline::of(GameDiscipline::classic, nullptr).rules(), s.game,
                            std::make_shared<std::vector<ShotRecord>>(s.shots));
  selection.open(false);
  selection.setGamePositions(perGame ? fns.loadStonePositionsOfGame(s.game.id)
                                     : fns.loadStonePositions());
  selection.applySelection(QSizeF(400, 700));
  benchmark::DoNotOptimize(selection.shown().data());
}

void BM_OpenReviewWarm(benchmark::State& state) {
  Store& s = storeOf(int(state.range(0)));
  GameStore& fns = s.storage->gameStore();
  (void)fns.loadStonePositions();  // the store's memory filled, as in a running app
  for (auto _ : state) openSelection(fns, s, state.range(1) != 0);
  state.counters["positions"] = double(s.positions);
}

void BM_OpenReviewCold(benchmark::State& state) {
  Store& s = storeOf(int(state.range(0)));
  for (auto _ : state) {
    LocalStorage fresh(GameDiscipline::classic, DataPaths(s.dir.path()), s.prefs);
    GameStore& fns = fresh.gameStore();
    openSelection(fns, s, true);
  }
}

class NoSnackBars : public SnackBars {
 public:
  void showSnackBar(SnackBarOptions) override {}
  void hideCurrentSnackBar() override {}
};

void BM_OpenReviewScreenWarm(benchmark::State& state) {
  Store& s = storeOf(int(state.range(0)));
  auto fns = borrowedStore(s.storage->gameStore());
  (void)fns->loadStonePositions();
  NoSnackBars snacks;
  for (auto _ : state) {
    GameReviewScreen screen({.storage = fns,
                             .game = s.game,
                             .shots = std::make_shared<std::vector<ShotRecord>>(s.shots)},
                            {.snackBars = &snacks});
    benchmark::DoNotOptimize(&screen);
  }
}

// Second arg: 1 the per-game read, 0 the whole list copied.
BENCHMARK(BM_OpenReviewWarm)
    ->Args({20, 1})->Args({200, 1})->Args({200, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReviewCold)->Arg(200)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReviewScreenWarm)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
