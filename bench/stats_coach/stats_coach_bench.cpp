// Coach analytics over a season of 200 games whose end scores sit in a temporary store: opening
// (end scores read, every delivery attributed, options, the table and a card for every team), one
// filter change, and the whole screen opened offscreen.

#include "screens/stats/coach/coach_analytics_screen.h"
#include "screens/stats/coach/coach_combo_box.h"
#include "screens/stats/coach/coach_player_shot_tab.h"
#include "screens/stats/coach/core/coach_hammer.h"
#include "screens/stats/coach/core/coach_shots_model.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <memory>
#include <random>

namespace brumora {
namespace {

// Makes one season of 200 games x 10 ends x 16 deliveries = 32,000 shots and 2,000 end scores,
// shared by all the benchmarks here. Two of them time the analytics functions directly, on opening
// and on a filter change; the other two time the same events through the real screen. The opening
// benchmarks also read the end scores back from storage, while the filter benchmarks do their
// setup before the timed loop.
constexpr int kGames = 200;
constexpr int kTeams = 16;
constexpr int kEnds = 10;
constexpr int kPerEnd = 16;

struct Season {
  std::vector<Team> teams;
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  std::vector<EndScore> endScores;
};

// Five-player teams; about a third of the deliveries carry no name, one in ten no percent.
Season makeSeason() {
  // The fixed seed gives the same season on each run. An added or reordered draw shifts every
  // value after it, so timings from before and after such a change are not of the same data.
  std::mt19937 rng(7);
  Season s;
  for (int t = 0; t < kTeams; ++t) {
    Team team{.id = QStringLiteral("t%1").arg(t), .name = QStringLiteral("Club %1").arg(t)};
    for (int p = 0; p < 5; ++p) {
      team.players.append(Player{QStringLiteral("First%1").arg(p), QStringLiteral("Last%1x%2").arg(t).arg(p), p + 1});
    }
    s.teams.push_back(team);
  }
  // "Draw " differs from "draw" in its capital and trailing space, so the raw category strings are
  // not uniform.
  const QStringList categories = {"draw", "guard", "tap", "hit", "Draw ", "draw_guard"};
  for (int g = 0; g < kGames; ++g) {
    Game game;
    game.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(g, 12, 10, QLatin1Char('0'));
    const int red = int(rng() % kTeams);
    // The offset runs from 1 to 15, so a team never meets itself: red 15 with offset 1 gives
    // yellow 0.
    const int yellow = (red + 1 + int(rng() % (kTeams - 1))) % kTeams;
    game.redTeamName = s.teams[std::size_t(red)].name;
    game.yellowTeamName = s.teams[std::size_t(yellow)].name;
    game.hammerTeamColor = rng() % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
    s.games.push_back(game);
    for (int e = 1; e <= kEnds; ++e) {
      for (int n = 1; n <= kPerEnd; ++n) {
        ShotRecord r;
        r.gameId = game.id;
        r.endNumber = e;
        r.shotNumber = n;
        r.team = n % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
        const Team& team = s.teams[std::size_t(n % 2 ? red : yellow)];
        if (rng() % 3 != 0) {
          const Player& p = team.players[int(rng() % 5)];
          r.playerName = p.firstName + QLatin1Char(' ') + p.lastName;
        }
        r.shotCategory = categories[int(rng() % categories.size())];
        r.difficulty = 1 + int(rng() % 4);
        // Scores are 0, 25, 50, 75 or 100; a skipped delivery keeps the field unset, which is
        // distinct from 0.
        if (rng() % 10 != 0) r.scorePercent = 25 * int(rng() % 5);
        r.turn = rng() % 2 ? QStringLiteral("in") : QStringLiteral("out");
        s.shots.push_back(r);
      }
      // Points run from 0 to 3 and go to one side only; a draw of 0 leaves the end 0:0.
      const int points = int(rng() % 4);
      const bool redScores = rng() % 2;
      s.endScores.push_back({game.id, e, redScores ? points : 0, redScores ? 0 : points});
    }
  }
  return s;
}

// Built on the first call and kept until the program exits, so references to it stay valid in
// every benchmark.
const Season& season() {
  static const Season s = makeSeason();
  return s;
}

// The season's end scores in both stores of a temporary data folder.
struct Stores {
  // Members are destroyed in reverse order, so both storages go before the preferences and the
  // folder they were built on. Keep the folder and preferences declared first.
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;

  Stores() {
    const DataPaths paths(dir.path(), dir.filePath(QStringLiteral("prefs.json")));
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, preferences);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, preferences);
    classic->endScores().save(season().endScores);
  }

  // Reads through both storages on every call and returns one list, the classic scores first.
  std::vector<EndScore> load() {
    std::vector<EndScore> scores = classic->endScores().load();
    for (EndScore& e : dm->endScores().load()) scores.push_back(std::move(e));
    return scores;
  }
};

// The coach's team must be one of the generated names, "Club 0" to "Club 15". End scores are left
// out here, so a caller either supplies them or gives the screen a loader.
CoachAnalyticsInputs inputs() {
  const Season& s = season();
  return {.shots = s.shots, .games = s.games, .teams = s.teams, .title = QStringLiteral("Coach analytics"),
          .coachTeamName = QStringLiteral("Club 3")};
}

void BM_CoachOpening(benchmark::State& state) {
  // Made before the loop, so saving the scores is not timed, while loading them is.
  Stores stores;
  const Season& s = season();
  for (auto _ : state) {
    const auto endScores = endScoresOfGames(stores.load(), s.games);
    const CoachShotsModel model(s.games, s.shots, s.teams);
    const auto rows = model.tableRows(model.filteredShots({}));
    const auto cards = hammerCards(s.games, endScores, QStringLiteral("Club 3"), false, false);
    // Using the sizes of all three results keeps the compiler from dropping the work behind them.
    benchmark::DoNotOptimize(rows.size() + cards.size() + model.playerOptions().size());
  }
  state.counters["deliveries"] = double(s.shots.size());
}
BENCHMARK(BM_CoachOpening)->Unit(benchmark::kMillisecond);

void BM_CoachFilterChange(benchmark::State& state) {
  const Season& s = season();
  // Built once outside the loop, so only filtering and making the table rows are timed.
  const CoachShotsModel model(s.games, s.shots, s.teams);
  int k = 0;
  for (auto _ : state) {
    // Alternates two end filters, so each round filters and counts anew.
    const CoachFilters filters{.turn = QStringLiteral("in"), .end = 1 + (k++ % 2)};
    const auto rows = model.tableRows(model.filteredShots(filters));
    benchmark::DoNotOptimize(rows.size());
  }
}
BENCHMARK(BM_CoachFilterChange)->Unit(benchmark::kMicrosecond);

// The real screen: built, end scores read after its first frame, both tabs filled.
void BM_CoachScreenOpening(benchmark::State& state) {
  // Must outlive every screen below, as the loader holds it by reference.
  Stores stores;
  for (auto _ : state) {
    // A new screen for each pass; it is destroyed at the end of the pass, so teardown counts in
    // the time too.
    auto screen = std::make_unique<CoachAnalyticsScreen>(
        inputs(), CoachAnalyticsDeps{.loadEndScores = [&stores] { return stores.load(); },
                                     .reportError = [](const QString&, const QString&) {}});
    screen->resize(1100, 720);
    // Loading follows the first frame, so the screen has to be shown before the loop below handles
    // events until it reports itself loaded.
    screen->show();
    while (!screen->isLoaded()) QCoreApplication::processEvents();
    benchmark::DoNotOptimize(screen.get());
  }
}
BENCHMARK(BM_CoachScreenOpening)->Unit(benchmark::kMillisecond);

// A filter chosen in the real screen's filter card: filtered, counted and the table refilled.
void BM_CoachScreenFilterChange(benchmark::State& state) {
  auto in = inputs();
  // Supplied up front, since this screen is given no loader.
  in.endScores = season().endScores;
  CoachAnalyticsScreen screen(std::move(in), {});
  screen.resize(1100, 720);
  screen.show();
  QComboBox* end = screen.playerTab()->filtersBar()->endField()->comboBox();
  int k = 0;
  for (auto _ : state) {
    const int index = 1 + (k++ % 2);
    // Alternates entries 1 and 2, so the choice differs from the one before. QComboBox emits
    // activated only for a user's choice, not for setCurrentIndex, hence the explicit signal after
    // it.
    end->setCurrentIndex(index);
    Q_EMIT end->activated(index);
  }
}
BENCHMARK(BM_CoachScreenFilterChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin when constructed; offscreen needs
  // no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Logging rules already set in the environment are kept.
  if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
  // Has to exist before any benchmark creates a widget.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
