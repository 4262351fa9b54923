// The tournament screen's load (scores, tracked record and accuracy) and its team summaries: a
// 60-game tournament in a classic store of 1,000 games and 160,000 shots, lists held in memory
// after the first read.

#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "screens/tournament/core/tournament_data.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "ui/theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <random>

namespace brumora {
namespace {

constexpr int kGames = 1000;
constexpr int kTournamentGames = 60;
// Must stay a multiple of kEnds, since the fill loop divides the two: 160 / 10 gives shots 1 to 16
// in each end.
constexpr int kShotsPerGame = 160;
constexpr int kEnds = 10;

// Members are destroyed in reverse order, so the storage goes first, then the preferences it
// refers to, and the temporary directory last.
struct Store {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> store;
};

// Filled in place: the store holds on to the preferences beside it.
Store& fixture() {
  static Store s;
  // The initializer of this static runs the lambda on the first call only, so both benchmarks
  // share one filled store. Each calls fixture() before its timed loop, which keeps the filling
  // out of the figures.
  static const bool filled = [](Store& made) {
    made.store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(made.dir.path()), made.prefs);
    // The fixed seed gives the same data on each run. Adding, removing or reordering a draw below
    // changes all the values after it.
    std::mt19937 rng(7);
    std::vector<Game> games;
    std::vector<ShotRecord> shots;
    std::vector<EndScore> ends;
    const QStringList teams = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"};
    for (int g = 0; g < kGames; ++g) {
      Game game;
      game.id = QStringLiteral("game-%1").arg(g);
      game.redTeamName = teams[g % teams.size()];
      // The next name in the list, wrapping round, so a team never meets itself: game 5 is Zeta
      // against Alpha. Alpha therefore plays 20 of the 60 tournament games, 10 as red and 10 as
      // yellow.
      game.yellowTeamName = teams[(g + 1) % teams.size()];
      // The day stops at 28, so the date exists in each month.
      game.createdAt = DateTime::local(2026, 1 + g % 12, 1 + g % 28, g % 24);
      game.status = g % 3 == 0 ? GameStatus::ongoing : GameStatus::completed;
      if (g < kTournamentGames) game.tournamentId = QStringLiteral("t1");
      games.push_back(game);
      for (int e = 1; e <= kEnds; ++e) {
        ends.push_back({game.id, e, static_cast<std::int64_t>(rng() % 3),
                        static_cast<std::int64_t>(rng() % 3)});
        for (int n = 1; n <= kShotsPerGame / kEnds; ++n) {
          ShotRecord shot;
          shot.gameId = game.id;
          shot.endNumber = e;
          shot.shotNumber = n;
          shot.team = n % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
          shot.playerName = QStringLiteral("Player %1").arg(n % 4);
          // About one shot in ten gets no score here; the others get 0, 25, 50, 75 or 100.
          if (rng() % 10) shot.scorePercent = static_cast<std::int64_t>(rng() % 5) * 25;
          shots.push_back(std::move(shot));
        }
      }
    }
    made.store->games().save(games);
    made.store->deliveries().saveShots(shots);
    made.store->endScores().save(ends);
    // Reading both lists now keeps their first read out of the timed loops.
    made.store->games().load();
    made.store->deliveries().loadShots();
    return true;
  }(s);
  (void)filled;
  return s;
}

// What the screen's load does with the store.
void BM_TournamentLoad(benchmark::State& state) {
  LocalStorage& store = *fixture().store;
  const std::optional<QString> tracked = QStringLiteral("Alpha");
  for (auto _ : state) {
    const std::vector<Game> selected = selectTournamentGames(store.games().load(), "t1");
    const TournamentScoreMap scores = tournamentScores(selected, store.endScores().load());
    const TrackedRecord record = trackedRecord(selected, scores, tracked);
    // The ids narrow the shots to the tournament's own: 60 games of 160, so 9,600 of the 160,000.
    QSet<QString> ids;
    for (const Game& game : selected) ids.insert(game.id);
    const auto accuracy = trackedAccuracy(selected, store.deliveries().loadShotsOfGames(ids), tracked);
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(accuracy);
  }
}
BENCHMARK(BM_TournamentLoad)->Unit(benchmark::kMillisecond);

// The team statistics: the tournament's shots read and summarised.
void BM_TournamentTeamSummaries(benchmark::State& state) {
  LocalStorage& store = *fixture().store;
  // Selection and scores are worked out before the loop, so only the shot read and the summaries
  // are timed.
  const std::vector<Game> selected = selectTournamentGames(store.games().load(), "t1");
  const TournamentScoreMap scores = tournamentScores(selected, store.endScores().load());
  QSet<QString> ids;
  for (const Game& game : selected) ids.insert(game.id);
  for (auto _ : state) {
    const std::vector<ShotRecord> shots = store.deliveries().loadShotsOfGames(ids);
    const auto summaries =
        buildTournamentTeamSummaries(selected, scores, shots, QStringLiteral("Alpha"));
    benchmark::DoNotOptimize(summaries);
  }
}
BENCHMARK(BM_TournamentTeamSummaries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

// Also runs the benchmarks of tournament_page_bench.cpp, which has no main of its own.
int main(int argc, char** argv) {
  // The page's programs paint offscreen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt chooses its platform while this object is built, so the variable has to be set before it.
  // Qt also takes its own options out of argv here, before the benchmark library parses the rest.
  QApplication app(argc, argv);
  brumora::AppTheme theme;  // Qt's look, as the application applies it
  theme.apply(brumora::Brightness::light);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
