// The home tab as the data grows, through the real screen over a classic store: opening it with
// 250, 1,000 and 2,000 tournaments (until its lists have answered), and one tournament changed
// elsewhere (renamed through the store) until the strip shows it. Deleting a recorded game and
// importing a one-game file with 250, 1,000 and 2,000 recorded games of 160 deliveries each: all
// of it on the window's thread (as before), and as the screens make them now, with the time the
// window's thread is kept apart from the work on the worker thread; the deletion also with home
// shown, until it has followed the store's notices.
//
//   build-rel/bench/home_bench --benchmark_filter='Strip|Growing'

#include "discipline/discipline.h"
#include "json/date_time.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "models/tournament.h"
#include "platform/clock.h"
#include "screens/home/home_screen.h"
#include "services/discipline_service.h"
#include "storage/data_paths.h"
#include "storage/game_store.h"
#include "storage/import_result.h"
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
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <memory>
#include <optional>
#include <string>

namespace brumora {
namespace {

using bench::timeOnWindowThread;
using bench::WindowThreadTime;
using bench::WindowThreadTotals;

void drainEvents() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

const std::vector<std::int64_t> kGrowing = {250, 1000, 2000};

// Both stores of one folder; the classic one holds `count` tournaments (and no games).
struct StripStores {
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  std::unique_ptr<LocalStorage> classic;
  std::unique_ptr<LocalStorage> dm;
  explicit StripStores(int count) {
    classic = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(dir.path()), prefs);
    dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
    std::vector<Tournament> list;
    for (int t = 0; t < count; ++t) {
      Tournament tournament;
      tournament.id = QStringLiteral("t%1").arg(t);
      tournament.name = QStringLiteral("Cup %1").arg(t);
      tournament.location = QStringLiteral("Rink %1").arg(t % 7);
      tournament.createdAt = DateTime::local(2026, 1 + t % 12, 1 + t % 28);
      list.push_back(tournament);
    }
    classic->tournaments().save(list);
    classic->tournaments().forget();
  }
};

StripStores& stripStores(int count) {
  static std::map<int, std::unique_ptr<StripStores>> made;
  auto& slot = made[count];
  if (!slot) slot = std::make_unique<StripStores>(count);
  return *slot;
}

struct HomeWindow {
  AppRoot root{Clock::system()};
  MemoryPreferenceStore prefs;
  DisciplineService discipline{prefs};
  HomeWindow() {
    motion::setAnimationsEnabled(false);
    root.resize(420, 860);
    root.show();
    drainEvents();
  }
  HomeScreen* open(StripStores& s) { return open(*s.classic, *s.dm); }
  HomeScreen* open(LocalStorage& classic, LocalStorage& dm) {
    HomeScreenDeps deps{.disciplines = Discipline::both(borrowedStore(classic.gameStore()),
                                                        borrowedStore(dm.gameStore())),
                        .discipline = &discipline,
                        .snackBars = &root.snackBars(),
                        .navigator = &root.navigator()};
    auto* home = new HomeScreen({}, GameDiscipline::classic, [](std::vector<Team>) {}, std::move(deps));
    root.navigator().push(std::make_unique<PageRoute>(home, QStringLiteral("home")));
    drainEvents();
    return home;
  }
  void close() {
    root.navigator().pop();
    drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

void BM_HomeOpenWithTournaments(benchmark::State& state) {
  StripStores& s = stripStores(static_cast<int>(state.range(0)));
  HomeWindow window;
  for (auto _ : state) {
    HomeScreen* home = window.open(s);
    if (home->tournaments().size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("not loaded");
    state.PauseTiming();
    window.close();
    // Each opening reads the stored list, as the first one of a run does.
    s.classic->tournaments().forget();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HomeOpenWithTournaments)->ArgsProduct({kGrowing})->Unit(benchmark::kMillisecond)->Iterations(3);

// One tournament renamed elsewhere: the strip follows the store's notice.
void BM_HomeStripOneChanged(benchmark::State& state) {
  StripStores& s = stripStores(static_cast<int>(state.range(0)));
  HomeWindow window;
  HomeScreen* home = window.open(s);
  int round = 0;
  for (auto _ : state) {
    Tournament t = home->tournaments()[static_cast<std::size_t>(round % 50)];
    t.name = QStringLiteral("Renamed %1").arg(++round);
    s.classic->gameStore().updateTournament(t);
    drainEvents();
  }
  window.close();
}
BENCHMARK(BM_HomeStripOneChanged)->ArgsProduct({kGrowing})->Unit(benchmark::kMillisecond)->Iterations(5);

Game recordedGame(int i) {
  Game g;
  g.id = QStringLiteral("game-%1").arg(i);
  g.redTeamName = QStringLiteral("Red %1").arg(i % 13);
  g.yellowTeamName = QStringLiteral("Yellow %1").arg(i % 11);
  g.createdAt = DateTime::local(2026, 1 + i % 12, 1 + i % 28, 10, i % 60);
  g.status = GameStatus::completed;
  return g;
}

// 160 deliveries of the game: shots and stone snapshots.
void addDeliveries(const Game& g, std::vector<ShotRecord>& shots, std::vector<StonePosition>& stones) {
  for (int n = 0; n < 160; ++n) {
    ShotRecord shot;
    shot.gameId = g.id;
    shot.endNumber = 1 + n / 16;
    shot.shotNumber = 1 + n % 16;
    shot.team = n % 2 ? QStringLiteral("red") : QStringLiteral("yellow");
    shot.playerName = QStringLiteral("Player %1").arg(n % 4);
    shot.scorePercent = 75;
    shots.push_back(shot);
    StonePosition p;
    p.gameId = g.id;
    p.endNumber = shot.endNumber;
    p.shotNumber = shot.shotNumber;
    p.x = 0.1 * (n % 10);
    p.y = 0.2;
    stones.push_back(p);
  }
}

// A folder whose classic store holds `count` recorded games, and the text of a whole-data export
// of one more game.
struct RecordedFolder {
  QTemporaryDir source;
  MemoryPreferenceStore prefs;
  QByteArray oneGameFile;
  // With `tournamentEvery`, every such game (the first among them) is one of the tournament "cup".
  explicit RecordedFolder(int count, int tournamentEvery = 0) {
    {
      LocalStorage store(GameDiscipline::classic, DataPaths(source.path()), prefs);
      std::vector<Game> games;
      std::vector<ShotRecord> shots;
      std::vector<StonePosition> stones;
      for (int i = 0; i < count; ++i) {
        games.push_back(recordedGame(i));
        if (tournamentEvery > 0 && i % tournamentEvery == 0) games.back().tournamentId = QStringLiteral("cup");
        addDeliveries(games.back(), shots, stones);
      }
      if (tournamentEvery > 0) {
        Tournament cup;
        cup.id = QStringLiteral("cup");
        cup.name = QStringLiteral("Cup");
        cup.createdAt = DateTime::local(2026, 1, 1);
        store.tournaments().add(cup);
      }
      store.games().save(games);
      store.deliveries().saveShots(shots);
      store.deliveries().saveStonePositions(stones);
    }
    QTemporaryDir other;
    MemoryPreferenceStore otherPrefs;
    LocalStorage one(GameDiscipline::classic, DataPaths(other.path()), otherPrefs);
    std::vector<ShotRecord> shots;
    std::vector<StonePosition> stones;
    const Game extra = recordedGame(count + 1);
    addDeliveries(extra, shots, stones);
    one.games().save({extra});
    one.deliveries().saveShots(shots);
    one.deliveries().saveStonePositions(stones);
    QFile file(one.exportAllDataToFile());
    if (file.open(QIODevice::ReadOnly)) oneGameFile = file.readAll();
  }
  // A working copy: a fresh folder with the same files, its lists read into memory.
  struct Copy {
    QTemporaryDir dir;
    MemoryPreferenceStore prefs;
    std::unique_ptr<LocalStorage> classic;
    std::unique_ptr<LocalStorage> dm;
  };
  std::unique_ptr<Copy> copy() const {
    auto c = std::make_unique<Copy>();
    for (const QString& name : QDir(source.path()).entryList(QDir::Files)) {
      QFile::copy(source.filePath(name), c->dir.filePath(name));
    }
    if (const std::optional<std::string> values = prefs.snapshot()) c->prefs.restore(*values);
    c->classic = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(c->dir.path()), c->prefs);
    c->dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(c->dir.path()), c->prefs);
    (void)c->classic->games().load();
    (void)c->classic->deliveries().loadShots();
    (void)c->classic->deliveries().loadStonePositions();
    (void)c->classic->endScores().load();
    return c;
  }
};

RecordedFolder& recordedFolder(int count) {
  static std::map<int, std::unique_ptr<RecordedFolder>> made;
  auto& slot = made[count];
  if (!slot) slot = std::make_unique<RecordedFolder>(count);
  return *slot;
}

// A folder of `count` recorded games, one in ten of them (count / 10) of the tournament "cup".
RecordedFolder& tournamentFolder(int count) {
  static std::map<int, std::unique_ptr<RecordedFolder>> made;
  auto& slot = made[count];
  if (!slot) slot = std::make_unique<RecordedFolder>(count, 10);
  return *slot;
}


// The store's deletion of one recorded game (shots, snapshots, end scores, deletion record), all
// of it on the window's thread: as the screens deleted before.
void BM_DeleteRecordedGameGrowing(benchmark::State& state) {
  const RecordedFolder& folder = recordedFolder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto c = folder.copy();
    state.ResumeTiming();
    c->classic->gameStore().deleteGame(QStringLiteral("game-7"));
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteRecordedGameGrowing)->ArgsProduct({kGrowing})->Unit(benchmark::kMillisecond)->Iterations(3);

// The same deletion as the screens make it now: the time is the window thread's (window_ms; its
// longest single turn over the rounds in longest_turn_ms); the worker's is the rest of total_ms.
void BM_DeleteRecordedGameBehindGrowing(benchmark::State& state) {
  const RecordedFolder& folder = recordedFolder(static_cast<int>(state.range(0)));
  WindowThreadTotals totals;
  for (auto _ : state) {
    state.PauseTiming();
    auto c = folder.copy();
    GameStore* store = &c->classic->gameStore();
    const WindowThreadTime t =
        timeOnWindowThread([store] { return store->deleteGameInBackground(QStringLiteral("game-7")); });
    totals.add(state, t);
    if (c->classic->games().load().size() != static_cast<std::size_t>(state.range(0) - 1)) {
      state.SkipWithError("the game was not deleted");
    }
    c.reset();
    state.ResumeTiming();
  }
  totals.report(state);
}
BENCHMARK(BM_DeleteRecordedGameBehindGrowing)
    ->ArgsProduct({kGrowing})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The same deletion made from the home screen shown over the store, as its tile's delete button
// makes it: the window's thread's time until home has taken the store's notices and is painted
// again (window_ms, its longest turn in longest_turn_ms), the worker's apart.
void BM_HomeGameDeletedBehindGrowing(benchmark::State& state) {
  const RecordedFolder& folder = recordedFolder(static_cast<int>(state.range(0)));
  using Clock = std::chrono::steady_clock;
  WindowThreadTotals totals;
  for (auto _ : state) {
    auto c = folder.copy();
    HomeWindow shown;
    (void)shown.open(*c->classic, *c->dm);
    GameStore* store = &c->classic->gameStore();
    const WindowThreadTime t =
        timeOnWindowThread([store] { return store->deleteGameInBackground(QStringLiteral("game-7")); });
    const Clock::time_point follow = Clock::now();
    drainEvents();
    QImage image(shown.root.size(), QImage::Format_ARGB32_Premultiplied);
    shown.root.render(&image);
    benchmark::DoNotOptimize(image.bits());
    const double followMs = std::chrono::duration<double, std::milli>(Clock::now() - follow).count();
    totals.add(state, t, followMs);
    if (c->classic->games().load().size() != static_cast<std::size_t>(state.range(0) - 1)) {
      state.SkipWithError("the game was not deleted");
    }
    shown.close();
  }
  totals.report(state);
}
BENCHMARK(BM_HomeGameDeletedBehindGrowing)
    ->ArgsProduct({kGrowing})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The store's deletion of the tournament "cup" with its games (one in ten of the recorded ones),
// all of it on the window's thread: as the screens deleted it before.
void BM_DeleteTournamentWithGamesGrowing(benchmark::State& state) {
  const RecordedFolder& folder = tournamentFolder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto c = folder.copy();
    state.ResumeTiming();
    c->classic->gameStore().deleteTournamentWithGames(QStringLiteral("cup"));
    state.PauseTiming();
    if (c->classic->games().load().size() != static_cast<std::size_t>(state.range(0) - state.range(0) / 10)) {
      state.SkipWithError("the tournament's games were not deleted");
    }
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteTournamentWithGamesGrowing)->ArgsProduct({kGrowing})->Unit(benchmark::kMillisecond)->Iterations(3);

// The same deletion as the screens make it now (see BM_DeleteRecordedGameBehindGrowing).
void BM_DeleteTournamentWithGamesBehindGrowing(benchmark::State& state) {
  const RecordedFolder& folder = tournamentFolder(static_cast<int>(state.range(0)));
  WindowThreadTotals totals;
  for (auto _ : state) {
    state.PauseTiming();
    auto c = folder.copy();
    GameStore* store = &c->classic->gameStore();
    const WindowThreadTime t = timeOnWindowThread(
        [store] { return store->deleteTournamentWithGamesInBackground(QStringLiteral("cup")); });
    totals.add(state, t);
    if (c->classic->games().load().size() != static_cast<std::size_t>(state.range(0) - state.range(0) / 10)) {
      state.SkipWithError("the tournament's games were not deleted");
    }
    c.reset();
    state.ResumeTiming();
  }
  totals.report(state);
}
BENCHMARK(BM_DeleteTournamentWithGamesBehindGrowing)
    ->ArgsProduct({kGrowing})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The store's import of a one-game file (all of it or nothing), all of it on the window's thread:
// as the home screen imported before.
void BM_ImportOneGameGrowing(benchmark::State& state) {
  const RecordedFolder& folder = recordedFolder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto c = folder.copy();
    state.ResumeTiming();
    const ImportResult result = c->classic->importAllDataFromJson(folder.oneGameFile, *c->dm);
    if (result.games != 1) state.SkipWithError("the game was not imported");
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportOneGameGrowing)->ArgsProduct({kGrowing})->Unit(benchmark::kMillisecond)->Iterations(3);

QCoro::Task<> importInto(LocalStorage* classic, LocalStorage* dm, QByteArray bytes, ImportResult* result) {
  QCoro::Task<ImportResult> importing = classic->importAllDataFromJsonInBackground(std::move(bytes), dm);
  *result = co_await std::move(importing);
}

// The same import as the home screen makes it now (see BM_DeleteRecordedGameBehindGrowing).
void BM_ImportOneGameBehindGrowing(benchmark::State& state) {
  const RecordedFolder& folder = recordedFolder(static_cast<int>(state.range(0)));
  WindowThreadTotals totals;
  for (auto _ : state) {
    state.PauseTiming();
    auto c = folder.copy();
    ImportResult result;
    LocalStorage* classic = c->classic.get();
    LocalStorage* dm = c->dm.get();
    const QByteArray bytes = folder.oneGameFile;
    const WindowThreadTime t =
        timeOnWindowThread([classic, dm, bytes, &result] { return importInto(classic, dm, bytes, &result); });
    totals.add(state, t);
    if (result.games != 1) state.SkipWithError("the game was not imported");
    c.reset();
    state.ResumeTiming();
  }
  totals.report(state);
}
BENCHMARK(BM_ImportOneGameBehindGrowing)
    ->ArgsProduct({kGrowing})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace brumora
