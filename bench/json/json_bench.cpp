// Cost of reading and writing a shots list the size of a long history.
#include "json/json.h"
#include "models/shot_record.h"

#include <benchmark/benchmark.h>
#include <boost/json/serialize.hpp>

namespace {

using namespace brumora;

// Makes a JSON array of `count` shot records and returns it as text. The parse benchmark times
// reading that text; the two write benchmarks parse it once before their loops and time
// serializing the resulting value. The fields set here depend only on the index, so equal counts
// give equal records.
std::string shotsText(int count) {
  json::Array list;
  for (int i = 0; i < count; ++i) {
    ShotRecord s;
    // 160 deliveries share a game id: i = 1600 gives game 10, padded to 000000000010.
    s.gameId = QStringLiteral("3f2a9c1e-0000-4000-8000-%1").arg(i / 160, 12, 10, QLatin1Char('0'));
    // For i = 175: game 1, end 10 % 10 + 1 = 1, shot 15 + 1 = 16.
    s.endNumber = (i / 16) % 10 + 1;
    s.shotNumber = i % 16 + 1;
    s.playerName = QStringLiteral("Иван Петров");
    // Differs in each record, from 0.5 up to 0.65999 at i = 15999.
    s.targetX = 0.5 + i * 1e-5;
    s.targetY = 0.123456789;
    s.targetXm = 0.25;
    s.targetYm = -1.75;
    list.push_back(s.toJson());
  }
  return json::write(list);
}

void BM_ParseShots(benchmark::State& state) {
  const std::string text = shotsText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    json::Value v = json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  // Counts the input text's bytes, so the rate reads as JSON text parsed per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseShots)->Arg(1600)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_WriteShots(benchmark::State& state) {
  const json::Value v = json::parse(shotsText(static_cast<int>(state.range(0))));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = json::write(v);
    // Every pass writes the same value, so the last size stands for all of them.
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteShots)->Arg(1600)->Arg(16000)->Unit(benchmark::kMillisecond);

// Boost's own serializer on the same values: the speed our writer is held to.
void BM_WriteShotsBoostSerializer(benchmark::State& state) {
  const json::Value v = json::parse(shotsText(static_cast<int>(state.range(0))));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = boost::json::serialize(v);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteShotsBoostSerializer)->Arg(1600)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
