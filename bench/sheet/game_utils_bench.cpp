// Legacy fitting runs at start-up, awaited, once per stored game.

#include "json/date_time.h"
#include "sheet/legacy_coords.h"
#include "support/legacy_snapshot_fixture.h"

#include <benchmark/benchmark.h>

namespace brumora {
namespace {

void BM_InferAspect(benchmark::State& state) {
  const auto snapshot = testing::bankSnapshot("g", 1, 1, 0.5, BankLayout::classic);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LegacyCoords::inferAspect(snapshot, BankLayout::classic));
  }
}
BENCHMARK(BM_InferAspect);

// A whole game of `range` ends, steady board: one grid search, then the previous aspect is kept.
void BM_InferGame(benchmark::State& state) {
  const auto ends = static_cast<std::size_t>(state.range(0));
  const auto game = testing::bankGame("g", BankLayout::classic, std::vector<double>(ends, 0.5));
  const DateTime created = DateTime::local(2026, 11, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LegacyCoords::inferGame(game, BankLayout::classic, created));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(game.size()));
}
BENCHMARK(BM_InferGame)->Arg(1)->Arg(10);

// Every end recorded on another board: each examined set needs its own grid search.
void BM_InferGameResizedEveryEnd(benchmark::State& state) {
  std::vector<double> aspects;
  for (int e = 0; e < 10; ++e) aspects.push_back(0.45 + 0.05 * e);
  const auto game = testing::bankGame("g", BankLayout::classic, aspects);
  const DateTime created = DateTime::local(2026, 11, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LegacyCoords::inferGame(game, BankLayout::classic, created));
  }
}
BENCHMARK(BM_InferGameResizedEveryEnd);

}  // namespace
}  // namespace brumora

BENCHMARK_MAIN();
