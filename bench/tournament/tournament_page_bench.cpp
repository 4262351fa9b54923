// The tournament page through the real screen over a classic store, for a tournament of 250,
// 1,000 and 2,000 games (10 end scores and 160 shots each, a tracked team): opening it (until
// its load has answered and the view is painted), a game of it deleted through the store, and
// an end scored and a delivery recorded in one of its games, each until the page has taken the
// store's notice (a deletion counts the store's own work, which BM_DeleteRecordedGameGrowing in
// the home benchmark measures alone). The team summaries of the tournament's teams (a tenth as
// many as games). The same page opened, and a delivery recorded under it, for a tournament of
// 1,000 games in a store of 20,000 (the 19,000 others in no tournament, 16 shots each).
//
//   build-rel/bench/tournament_bench --benchmark_filter=Page   (Release; one core: taskset -c 0)

#include "json/date_time.h"
#include "models/discipline_teams.h"
#include "models/end_score.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "models/team.h"
#include "models/tournament.h"
#include "platform/clock.h"
#include "screens/tournament/core/tournament_data.h"
#include "screens/tournament/tournament_screen.h"
#include "storage/data_paths.h"
#include "storage/game_store.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/window_thread_time.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>

#include <map>
#include <utility>
#include <memory>
#include <random>

namespace brumora {
namespace {

constexpr int kPageShotsPerGame = 160;
constexpr int kPageEnds = 10;

// Runs the event loop until nothing is left to do now (store notices come on the next turn).
void drain() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

Game pageGame(int g, const QStringList& teams, std::mt19937& rng) {
  Game game;
  game.id = QStringLiteral("game-%1").arg(g);
  game.redTeamName = teams[g % teams.size()];
  game.yellowTeamName = teams[(g + 1 + static_cast<int>(rng() % 3)) % teams.size()];
  game.createdAt = DateTime::local(2026, 1 + g % 12, 1 + g % 28, g % 24, g % 60);
  game.status = g % 3 == 0 ? GameStatus::ongoing : GameStatus::completed;
  game.ends = kPageEnds;
  game.tournamentId = QStringLiteral("cup");
  return game;
}

// A classic store whose tournament "cup" holds `games` games, read once into memory.
struct PageStore {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> store;
  Tournament tournament;
  std::vector<Game> games;

  explicit PageStore(int count, int others = 0) {
    store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    tournament.id = QStringLiteral("cup");
    tournament.name = QStringLiteral("Winter Cup");
    tournament.createdAt = DateTime::local(2026, 1, 1);
    tournament.trackedTeamName = QStringLiteral("Team 0");
    store->tournaments().add(tournament);
    QStringList teams;
    for (int t = 0; t < std::max(2, count / 10); ++t) teams << QStringLiteral("Team %1").arg(t);
    std::mt19937 rng(11);
    std::vector<ShotRecord> shots;
    std::vector<EndScore> ends;
    // Games outside the tournament come first in the files: the tournament's newest game, the
    // one a coach records, is at their end, as it is when it is being played.
    for (int g = 0; g < others; ++g) {
      Game game = pageGame(count + g, teams, rng);
      game.tournamentId.reset();
      for (int n = 1; n <= kPageShotsPerGame / kPageEnds; ++n) {
        ShotRecord shot;
        shot.gameId = game.id;
        shot.endNumber = 1;
        shot.shotNumber = n;
        shot.team = n % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
        if (rng() % 10) shot.scorePercent = static_cast<std::int64_t>(rng() % 5) * 25;
        shots.push_back(std::move(shot));
      }
      ends.push_back({game.id, 1, 1, 0});
      games.push_back(std::move(game));
    }
    for (int g = 0; g < count; ++g) {
      Game game = pageGame(g, teams, rng);
      games.push_back(game);
      for (int e = 1; e <= kPageEnds; ++e) {
        ends.push_back({game.id, e, static_cast<std::int64_t>(rng() % 3), static_cast<std::int64_t>(rng() % 3)});
        for (int n = 1; n <= kPageShotsPerGame / kPageEnds; ++n) {
          ShotRecord shot;
          shot.gameId = game.id;
          shot.endNumber = e;
          shot.shotNumber = n;
          shot.team = n % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
          shot.playerName = QStringLiteral("Player %1").arg(n % 4);
          if (rng() % 10) shot.scorePercent = static_cast<std::int64_t>(rng() % 5) * 25;
          shots.push_back(std::move(shot));
        }
      }
    }
    store->games().save(games);
    store->deliveries().saveShots(shots);
    store->endScores().save(ends);
    (void)store->games().load();
    (void)store->deliveries().loadShots();
    (void)store->endScores().load();
  }
};

PageStore& pageStore(int games, int others = 0) {
  static std::map<std::pair<int, int>, std::unique_ptr<PageStore>> made;
  auto& slot = made[{games, others}];
  if (!slot) slot = std::make_unique<PageStore>(games, others);
  return *slot;
}

// The window the page is pushed into, with a page below it.
struct PageWindow {
  AppRoot root{Clock::system()};
  PageWindow() {
    motion::setAnimationsEnabled(false);
    root.resize(420, 860);
    root.show();
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("home")), QStringLiteral("home")));
    drain();
  }
  TournamentScreen* open(PageStore& s) {
    TournamentScreenDeps deps{.navigator = &root.navigator(),
                              .snackBars = &root.snackBars(),
                              .store = &s.store->gameStore()};
    std::vector<Team> teams(2);
    teams[0].name = QStringLiteral("Team 0");
    teams[1].name = QStringLiteral("Team 1");
    // As home opens it: with the store's games at hand.
    auto* page = TournamentScreen::push(s.tournament, DisciplineTeams(std::move(teams)),
                                       s.store->gameStore().getCachedGames(), std::move(deps));
    drain();
    return page;
  }
  void close() {
    root.navigator().pop();
    drain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void paint() {
    QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
    root.render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
};

const std::vector<std::int64_t> kPageSizes = {250, 1000, 2000};

void BM_TournamentPageOpen(benchmark::State& state) {
  PageStore& s = pageStore(static_cast<int>(state.range(0)));
  PageWindow window;
  for (auto _ : state) {
    TournamentScreen* page = window.open(s);
    window.paint();
    benchmark::DoNotOptimize(page);
    state.PauseTiming();
    window.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TournamentPageOpen)->ArgsProduct({kPageSizes})->Unit(benchmark::kMillisecond)->Iterations(5);

// A game of the tournament deleted elsewhere (through the store), until the page shows it gone.
void BM_TournamentPageGameDeleted(benchmark::State& state) {
  PageStore& s = pageStore(static_cast<int>(state.range(0)));
  PageWindow window;
  TournamentScreen* page = window.open(s);
  GameStore& store = s.store->gameStore();
  int next = 0;
  for (auto _ : state) {
    const Game game = s.games[static_cast<std::size_t>(next++ % static_cast<int>(s.games.size()))];
    store.deleteGame(game.id);
    drain();
    window.paint();
    state.PauseTiming();
    store.addGame(game);
    drain();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(page);
  window.close();
}
BENCHMARK(BM_TournamentPageGameDeleted)->ArgsProduct({kPageSizes})->Unit(benchmark::kMillisecond)->Iterations(5);

QCoro::Task<> deleteBehind(GameStore* store, QString id) {
  co_await store->deleteGameInBackground(std::move(id));
}

// A game deleted as the page's delete button deletes it (the work on a worker, its swap-in and
// the page's update on the window's thread), until the page shows it gone: the window's thread's
// time (window_ms, and its longest single turn, longest_turn_ms), the worker's apart.
void BM_TournamentPageGameDeletedBehind(benchmark::State& state) {
  PageStore& s = pageStore(static_cast<int>(state.range(0)));
  PageWindow window;
  TournamentScreen* page = window.open(s);
  GameStore* store = &s.store->gameStore();
  int next = 0;
  bench::WindowThreadTotals totals;
  for (auto _ : state) {
    const Game game = s.games[static_cast<std::size_t>(next++ % static_cast<int>(s.games.size()))];
    const bench::WindowThreadTime t = bench::timeOnWindowThread([&] { return deleteBehind(store, game.id); });
    const auto before = std::chrono::steady_clock::now();
    drain();
    window.paint();
    const double pageMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    totals.add(state, t, pageMs);
    if (page->gameRows().size() + 1 != s.games.size()) state.SkipWithError("the page still shows the game");
    store->addGame(game);
    drain();
  }
  totals.report(state);
  benchmark::DoNotOptimize(page);
  window.close();
}
BENCHMARK(BM_TournamentPageGameDeletedBehind)
    ->ArgsProduct({kPageSizes})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// An end scored in one of the tournament's games, as the live screen above the page does it.
void BM_TournamentPageEndScored(benchmark::State& state) {
  PageStore& s = pageStore(static_cast<int>(state.range(0)));
  PageWindow window;
  TournamentScreen* page = window.open(s);
  GameStore& store = s.store->gameStore();
  std::int64_t points = 0;
  for (auto _ : state) {
    store.upsertEndScore({s.games.front().id, 1, ++points % 4, 0});
    drain();
    window.paint();
  }
  benchmark::DoNotOptimize(page);
  window.close();
}
BENCHMARK(BM_TournamentPageEndScored)->ArgsProduct({kPageSizes})->Unit(benchmark::kMillisecond)->Iterations(10);

// A delivery recorded in one of the tournament's games while the page lies below.
void BM_TournamentPageDelivery(benchmark::State& state) {
  PageStore& s = pageStore(static_cast<int>(state.range(0)));
  PageWindow window;
  TournamentScreen* page = window.open(s);
  GameStore& store = s.store->gameStore();
  std::int64_t n = 100;
  for (auto _ : state) {
    ShotRecord shot;
    shot.gameId = s.games.front().id;
    shot.endNumber = 1;
    shot.shotNumber = ++n;
    shot.team = QStringLiteral("red");
    shot.scorePercent = 75;
    store.addShot(shot);
    drain();
  }
  benchmark::DoNotOptimize(page);
  window.close();
}
BENCHMARK(BM_TournamentPageDelivery)->ArgsProduct({kPageSizes})->Unit(benchmark::kMillisecond)->Iterations(10);

// The page of a 1,000-game tournament in a store of 20,000 games: opened, and a delivery recorded
// in its newest game with the page shown (the most it can cost: a page below only notes it).
constexpr int kLargeStoreOthers = 19000;

// A delivery of the tournament's newest game (shot number `n`).
void recordNewest(PageStore& s, std::int64_t n) {
  ShotRecord shot;
  shot.gameId = s.games.back().id;
  shot.endNumber = 1;
  shot.shotNumber = n;
  shot.team = QStringLiteral("red");
  shot.scorePercent = 75;
  s.store->gameStore().addShot(shot);
  drain();
}

void BM_TournamentPageOpenAmong20000Games(benchmark::State& state) {
  PageStore& s = pageStore(static_cast<int>(state.range(0)), kLargeStoreOthers);
  PageWindow window;
  for (auto _ : state) {
    TournamentScreen* page = window.open(s);
    window.paint();
    benchmark::DoNotOptimize(page);
    state.PauseTiming();
    window.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TournamentPageOpenAmong20000Games)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TournamentPageDeliveryAmong20000Games(benchmark::State& state) {
  PageStore& s = pageStore(static_cast<int>(state.range(0)), kLargeStoreOthers);
  // The store's first change of the shots list takes its whole text in hand once: not timed.
  recordNewest(s, 100);
  PageWindow window;
  TournamentScreen* page = window.open(s);
  std::int64_t n = 100;
  for (auto _ : state) recordNewest(s, ++n);
  benchmark::DoNotOptimize(page);
  window.close();
}
BENCHMARK(BM_TournamentPageDeliveryAmong20000Games)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same delivery with no page open: the store's own write, which the page's share is beyond.
void BM_DeliveryAmong20000GamesNoPage(benchmark::State& state) {
  PageStore& s = pageStore(static_cast<int>(state.range(0)), kLargeStoreOthers);
  recordNewest(s, 1000);
  std::int64_t n = 1000;
  for (auto _ : state) recordNewest(s, ++n);
}
BENCHMARK(BM_DeliveryAmong20000GamesNoPage)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The team menu's summaries: as many teams as a tenth of the games.
void BM_TournamentTeamSummariesGrowing(benchmark::State& state) {
  PageStore& s = pageStore(static_cast<int>(state.range(0)));
  const std::vector<Game> selected = selectTournamentGames(s.games, QStringLiteral("cup"));
  const TournamentScoreMap scores = tournamentScores(selected, s.store->endScores().load());
  QSet<QString> ids;
  for (const Game& game : selected) ids.insert(game.id);
  const std::vector<ShotRecord> shots = s.store->deliveries().loadShotsOfGames(ids);
  for (auto _ : state) {
    const auto summaries = buildTournamentTeamSummaries(selected, scores, shots, QStringLiteral("Team 0"));
    benchmark::DoNotOptimize(summaries);
  }
}
BENCHMARK(BM_TournamentTeamSummariesGrowing)->ArgsProduct({kPageSizes})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora
