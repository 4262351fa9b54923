// The live screen over the classic store with a history of N complete games:
//
//   BM_DeliveryThroughScreen  one delivery: "Next shot" pressed, the shot dialog answered by
//                             clicks, the shot and its snapshot stored, the screen moved on;
//   BM_DeliveryStoreOnly      the same two writes through the storage adapter alone;
//   floor_ms (both)           writing the same bytes with write + fsync + rename, nothing else;
//   BM_OpenGame               opening a game of 100 stored deliveries (cold: a new store that reads
//                             the files; warm: the store that has them in memory);
//   BM_Undo                   undoing the last delivery (cold / warm as above);
//   BM_DmDeliveryThroughScreen one mixed-doubles delivery through the mixed-doubles screen
//                             over the mixed-doubles store, as BM_DeliveryThroughScreen.
//
//   build/bench/game_screen_bench        (Release build recommended; offscreen)

#include "models/game.h"
#include "models/shot_record.h"
#include "models/stone_position.h"
#include "platform/fake_clock.h"
#include "board/shot_details_dialog.h"
#include "board/shot_details_parts.h"
#include "screens/game/board_container.h"
#include "screens/game/live_board.h"
#include "screens/game/game_screen.h"
#include "board/core/board_model.h"
#include "storage/game_store.h"
#include "board/board_widget.h"
#include "board/board_widget.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace brumora {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kEnds = 8;
// With 8 ends a complete classic game has 128 deliveries; with 10 per end a mixed-doubles game has
// 80.
constexpr int kShotsPerEnd = 16;
constexpr int kDmShotsPerEnd = 10;

double ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Several passes are made because handling one event can post another. Objects released with
// deleteLater are flushed explicitly, since processEvents outside a running event loop does not
// delete them. It does not wait, so a timer that is not yet due stays pending.
void settle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// `number` counts from 1 within the end: odd deliveries are red and even ones yellow. Delivery 16
// belongs to player (16 - 1) / 4 + 1 = 4 and stone (16 - 1) / 2 + 1 = 8.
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
  s.playerName = QStringLiteral("Player %1").arg((number - 1) / 4 + 1);
  s.stoneEndX = unit(rng);
  s.stoneEndY = unit(rng);
  s.throwingStoneNumber = (number - 1) / 2 + 1;
  s.stoneEndXm = unit(rng) * 4 - 2;
  s.stoneEndYm = unit(rng) * 6;
  return s;
}

std::vector<StonePosition> makeSnapshot(const QString& gameId, int end, int shot,
                                        std::mt19937& rng) {
  // One stone for each delivery made so far in the end. After delivery 5 there are red stones 1 to
  // 3 and yellow stones 1 and 2. The places are random and unrelated to the snapshot before.
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<StonePosition> out;
  for (int i = 0; i < shot; ++i) {
    StonePosition p;
    p.gameId = gameId;
    p.endNumber = end;
    p.shotNumber = shot;
    p.team = i % 2 == 0 ? QStringLiteral("red") : QStringLiteral("yellow");
    p.x = unit(rng);
    p.y = unit(rng) * 0.5;
    p.stoneNumber = i / 2 + 1;
    p.xm = unit(rng) * 4 - 2;
    p.ym = unit(rng) * 6;
    out.push_back(p);
  }
  return out;
}

// A data folder with `games` complete classic (or mixed-doubles) games and one live game with
// `liveShots` stored deliveries.
struct History {
  // Seeds the folder through a store of its own. With 100 classic games this writes 12,800
  // deliveries and 108,800 stone positions besides those of the live game, and these list sizes
  // are what a later write or cold read has to handle.
  History(int games, int liveShots, bool mixedDoubles = false) {
    const int perEnd = mixedDoubles ? kDmShotsPerEnd : kShotsPerEnd;
    // The fixed seed repeats the positions from run to run. The ids of the complete games are new
    // each time but have the same length, so they do not change the file sizes.
    std::mt19937 rng(42);
    std::vector<ShotRecord> shots;
    std::vector<StonePosition> stones;
    std::vector<Game> list;
    auto addGame = [&](const QString& id, int deliveries) {
      Game g;
      g.id = id;
      g.redTeamName = QStringLiteral("Comets");
      g.yellowTeamName = QStringLiteral("Falcons");
      g.ends = kEnds;
      list.push_back(g);
      for (int n = 0; n < deliveries; ++n) {
        // Turns a running index into end and shot, both from 1. For the 100th classic delivery n
        // is 99, giving end 99 / 16 + 1 = 7 and shot 99 % 16 + 1 = 4.
        const int e = n / perEnd + 1;
        const int s = n % perEnd + 1;
        shots.push_back(makeShot(id, e, s, rng));
        auto snapshot = makeSnapshot(id, e, s, rng);
        stones.insert(stones.end(), snapshot.begin(), snapshot.end());
      }
    };
    for (int g = 0; g < games; ++g) {
      addGame(QUuid::createUuid().toString(QUuid::WithoutBraces), kEnds * perEnd);
    }
    addGame(QStringLiteral("live"), liveShots);
    // Copied before the list is moved into the store below; after the move the list could no
    // longer be read. The live game must also be the last one added.
    live = list.back();
    if (mixedDoubles) {
      // The seeding store lives only in this block, so it is gone before a benchmark opens its own
      // store on the same folder.
      LocalStorage seed(GameDiscipline::doubleMixed, DataPaths(dir.path()), prefs);
      seed.games().save(std::move(list));
      seed.deliveries().saveShots(std::move(shots));
      seed.deliveries().saveStonePositions(std::move(stones));
    } else {
      LocalStorage seed(GameDiscipline::classic, DataPaths(dir.path()), prefs);
      seed.games().save(std::move(list));
      seed.deliveries().saveShots(std::move(shots));
      seed.deliveries().saveStonePositions(std::move(stones));
    }
  }
  // The folder and the preferences are used by every store a benchmark opens, so the History has
  // to be declared before those stores and outlive them.
  QTemporaryDir dir;
  MemoryPreferenceStore prefs;
  Game live;
};

// Writes a neighbour file, flushes it and renames it over the target. Both names are in one
// folder, so the rename stays within one file system. Any failure aborts, because a write cut
// short would give a floor that is too low.
void floorWrite(const std::string& path, const QByteArray& bytes) {
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  // write may accept only part of the buffer, so the pointer and the remaining count advance by
  // what was taken until nothing is left.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n <= 0) std::abort();
    p += n;
    left -= n;
  }
  // The flush comes before the rename, so the new name never refers to contents that have not yet
  // been sent to disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0) std::abort();
  if (std::rename(tmp.c_str(), path.c_str()) != 0) std::abort();
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  // A missing file stops the run; an empty result would make the floor look almost free.
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  return f.readAll();
}

// The floor of one delivery: the two files as they are now, written once more.
double floorMs(const QString& folder, const QString& prefix = {}) {
  // Both files are read before the clock starts, so only the writing counts. The copies go to
  // names of their own, which leaves the store's files untouched.
  const QByteArray shots = readAll(folder + QStringLiteral("/") + prefix + QStringLiteral("shots.json"));
  const QByteArray stones =
      readAll(folder + QStringLiteral("/") + prefix + QStringLiteral("stones.json"));
  const auto t0 = SteadyClock::now();
  floorWrite((folder + QStringLiteral("/floor_shots.json")).toStdString(), shots);
  floorWrite((folder + QStringLiteral("/floor_stones.json")).toStdString(), stones);
  return ms(SteadyClock::now() - t0);
}

// A window with the application's root and the live screen of the history's live game.
struct ScreenRig {
  // Builds the window, puts a home page under the game so that popping back to the root leaves
  // something to show, and returns only when the board can take a delivery. The store is the
  // caller's and must outlive the rig.
  ScreenRig(History& history, LocalStorage& store) : root(clock) {
    root.resize(390, 844);
    root.show();
    (void)root.navigator().push(std::make_unique<PageRoute>(new QLabel("home"), "home"));
    GameScreenParams params;
    params.game = history.live;
    params.discipline = Discipline::over(borrowedStore(store.gameStore()));
    screen = GameScreen::push(root.navigator(), std::move(params),
                              {.navigator = &root.navigator(),
                               .snackBars = &root.snackBars(),
                               .clock = &clock});
    settle();
    waitForBoard();
  }
  // Polls for up to 200 waits of 1 ms and aborts if the board never gets ready.
  void waitForBoard() {
    for (int i = 0; i < 200; ++i) {
      BoardWidget* b = screen->board();
      // Ready means that the board has been laid out, a stone is waiting and nobody has moved it.
      // After a delivery the unmoved stone shows that the screen has gone on to the next one.
      if (b->width() > 0 && b->model().activeStoneIndex() && !b->hasActiveStoneMoved()) return;
      QTest::qWait(1);
    }
    std::abort();
  }
  // Spreads the stones around the geometry's origin, in pixels: x goes from -24 to 24 in steps of
  // 12, y takes 0, 10 or 20. For n = 7 the offset is (0, 10), and the pattern repeats after 15
  // deliveries.
  void moveActiveStone(int n) {
    BoardWidget* b = screen->board();
    const QPointF tee = b->model().boardLayout().geometry.toPixels(0, 0);
    b->moveActiveStoneTo(tee + QPointF((n % 5 - 2) * 12.0, (n % 3) * 10.0));
  }
  // Where one delivery's time went: "Next shot" until the dialog is shown, the four choices
  // clicked, "Done" until the delivery is stored and the screen has moved on.
  struct Phases {
    double open = 0;
    double choose = 0;
    double store = 0;
  };
  // "Next shot", then the shot dialog answered by clicks; returns once the delivery is stored.
  Phases deliver(int n) {
    const auto t0 = SteadyClock::now();
    QTest::mouseClick(screen->nextShotButton(), Qt::LeftButton);
    settle();
    const auto t1 = SteadyClock::now();
    // The dialog is expected on top of the navigator once events have settled. Anything else there
    // aborts the run rather than timing the wrong thing.
    auto* popup = qobject_cast<PopupRoute*>(root.navigator().currentRoute());
    if (popup == nullptr) std::abort();
    auto* dialog = qobject_cast<ShotDetailsDialog*>(popup->content());
    if (dialog == nullptr) std::abort();
    using Row = ShotDetailsDialog::Row;
    for (Row row : {Row::shotType, Row::difficulty, Row::percent, Row::turn}) {
      const auto& segments = dialog->row(row)->segments();
      // The choice rotates with n so that deliveries differ: in a row of four segments, n = 7
      // picks the one at index 3.
      QTest::mouseClick(segments.at(n % segments.size()), Qt::LeftButton);
    }
    const auto t2 = SteadyClock::now();
    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
    // Recording can go on after the click returns, so events are pumped until the screen reports
    // it finished, for at most 1000 passes.
    for (int i = 0; i < 1000 && screen->isRecording(); ++i) QCoreApplication::processEvents();
    settle();
    const auto t3 = SteadyClock::now();
    return {ms(t1 - t0), ms(t2 - t1), ms(t3 - t2)};
  }

  // Declared before `root`, which is constructed with it; the clock is therefore built first and
  // destroyed last.
  FakeClock clock;
  AppRoot root;
  // Set by GameScreen::push and not deleted by the rig. BM_Undo points it at a new screen after
  // popping the old one.
  GameScreen* screen = nullptr;
};

void BM_DeliveryThroughScreen(benchmark::State& state) {
  // The live game starts empty. The warm-up is shot 1 and the ten iterations are shots 2 to 11, so
  // all stay within the first end of 16; more than 14 iterations would reach its last shot.
  History history(static_cast<int>(state.range(0)), 0);
  LocalStorage store(GameDiscipline::classic, DataPaths(history.dir.path()), history.prefs);
  ScreenRig rig(history, store);
  int n = 0;
  rig.moveActiveStone(n);
  (void)rig.deliver(n++);  // the first delivery reads and encodes the lists once
  double total = 0, open = 0, choose = 0, stored = 0, floor = 0;
  for (auto _ : state) {
    // Waiting for the board and placing the stone happen before the clock starts and are not part
    // of the delivery time.
    rig.waitForBoard();
    rig.moveActiveStone(n);
    const auto t0 = SteadyClock::now();
    const ScreenRig::Phases p = rig.deliver(n++);
    const auto t1 = SteadyClock::now();
    total += ms(t1 - t0);
    open += p.open;
    choose += p.choose;
    stored += p.store;
    // The library wants seconds here. Only this value counts as the iteration's time, which lets
    // the floor be measured inside the loop without adding to it.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    // Measured after every delivery, because the files grow with each one and the floor should
    // match their current size.
    floor += floorMs(history.dir.path());
  }
  const double k = static_cast<double>(state.iterations());
  state.counters["delivery_ms"] = total / k;
  state.counters["open_ms"] = open / k;
  state.counters["choose_ms"] = choose / k;
  state.counters["store_ms"] = stored / k;
  state.counters["floor_ms"] = floor / k;
  // A ratio of the two sums, so slow deliveries weigh more than in an average of separate ratios.
  state.counters["ratio"] = total / floor;
  // What the user waits for: the dialog to open and the delivery to be stored.
  state.counters["wait_ratio"] = (open + stored) / floor;
}

void BM_DeliveryStoreOnly(benchmark::State& state) {
  History history(static_cast<int>(state.range(0)), 0);
  LocalStorage store(GameDiscipline::classic, DataPaths(history.dir.path()), history.prefs);
  GameStore& fns = store.gameStore();
  std::mt19937 rng(7);
  int n = 0;
  auto deliver = [&] {
    // Walks through 15 shots per end, so the 16th is never stored: n = 14 is end 1 shot 15, and n
    // = 15 is end 2 shot 1.
    const int shot = n % 15 + 1;
    const int end = n / 15 + 1;
    ++n;
    fns.addShot(makeShot(QStringLiteral("live"), end, shot, rng));
    fns.replaceStonePositions(QStringLiteral("live"), end, shot,
                              makeSnapshot(QStringLiteral("live"), end, shot, rng));
  };
  // One unmeasured delivery, as in the screen benchmark, so that first-time work on the lists
  // stays out of the numbers.
  deliver();
  double total = 0, floor = 0;
  for (auto _ : state) {
    const auto t0 = SteadyClock::now();
    // The time includes making the random shot and its snapshot as well as the two writes.
    deliver();
    const auto t1 = SteadyClock::now();
    total += ms(t1 - t0);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    floor += floorMs(history.dir.path());
  }
  const double k = static_cast<double>(state.iterations());
  state.counters["delivery_ms"] = total / k;
  state.counters["floor_ms"] = floor / k;
  state.counters["ratio"] = total / floor;
}

// Opening the live game with 100 stored deliveries (end 7, shot 5), until its board shows the
// stored snapshot. Arg 1: a fresh store reads the files (cold); 0: the same store (warm).
void BM_OpenGame(benchmark::State& state) {
  History history(100, 100);
  const bool cold = state.range(0) == 1;
  auto shared = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(history.dir.path()), history.prefs);
  (void)shared->deliveries().loadShots();
  (void)shared->deliveries().loadStonePositions();
  FakeClock clock;
  AppRoot root(clock);
  root.resize(390, 844);
  root.show();
  (void)root.navigator().push(std::make_unique<PageRoute>(new QLabel("home"), "home"));
  settle();
  for (auto _ : state) {
    // Scoped to one iteration and constructed before the clock starts. It is destroyed at the end
    // of the body, by which time the pop and settle() have removed the screen that uses it.
    std::unique_ptr<LocalStorage> fresh;
    if (cold) fresh = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(history.dir.path()), history.prefs);
    LocalStorage& store = cold ? *fresh : *shared;
    const auto t0 = SteadyClock::now();
    GameScreenParams params;
    params.game = history.live;
    params.discipline = Discipline::over(borrowedStore(store.gameStore()));
    GameScreen* screen = GameScreen::push(
        root.navigator(), std::move(params),
        {.navigator = &root.navigator(), .clock = &clock});
    settle();
    // After 100 deliveries the last is end 7 shot 4, so a correctly opened game stands at shot 5.
    // The check keeps a screen that failed to load from passing as a fast one.
    if (!screen->isOpened() || screen->state().currentShotNumber != 5) std::abort();
    state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - t0).count());
    root.navigator().popUntilRoot();
    settle();
  }
}

// Undoing the last delivery of the live game (100 stored deliveries among 100 games); the
// delivery is put back between iterations. Arg 1: a fresh store for each undo (cold).
void BM_Undo(benchmark::State& state) {
  History history(100, 100);
  const bool cold = state.range(0) == 1;
  auto store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(history.dir.path()), history.prefs);
  ScreenRig rig(history, *store);
  // The rig's first screen serves to read the last delivery, which is kept together with its
  // stones so that each iteration can restore exactly what the undo removes.
  const ShotRecord last = rig.screen->shots().back();
  std::vector<StonePosition> snapshot;
  for (const StonePosition& p : store->deliveries().loadStonePositions()) {
    if (p.gameId == last.gameId && p.endNumber == last.endNumber &&
        p.shotNumber == last.shotNumber) {
      snapshot.push_back(p);
    }
  }
  for (auto _ : state) {
    // The reported time is set by hand below; pausing keeps the set-up out of the library's CPU
    // time as well.
    state.PauseTiming();
    // Restored before a cold store is created, since the new store has only the files to read
    // from. On the first pass the delivery has not been undone yet, so the store is given one it
    // already holds.
    store->deliveries().addShot(last);
    store->deliveries().replaceStonePositions(last.gameId, last.endNumber, last.shotNumber, snapshot);
    // The old screen has to be gone before its store is replaced, hence the pop and settle() ahead
    // of the assignment.
    rig.root.navigator().popUntilRoot();
    settle();
    if (cold) store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(history.dir.path()), history.prefs);
    GameScreenParams params;
    params.game = history.live;
    params.discipline = Discipline::over(borrowedStore(store->gameStore()));
    GameScreenEnv env{.navigator = &rig.root.navigator(), .clock = &rig.clock};
    env.dialogs = GameScreenDialogs::standard(rig.root.navigator());
    // Answers yes at once, so the undo runs straight from the click with no dialog to operate. The
    // other dialogs stay standard. The inner coroutine has no captures or parameters and so
    // depends on nothing from the outer call.
    env.dialogs.confirmUndo = [](UndoRequest) -> QCoro::Task<bool> {
      return []() -> QCoro::Task<bool> { co_return true; }();
    };
    rig.screen = GameScreen::push(rig.root.navigator(), std::move(params), std::move(env));
    settle();
    state.ResumeTiming();
    const auto t0 = SteadyClock::now();
    QTest::mouseClick(rig.screen->undoButton(), Qt::LeftButton);
    settle();
    // 100 stored deliveries less the undone one. A different count means the undo did not finish
    // within settle(), and its time would be meaningless.
    if (rig.screen->shots().size() != 99) std::abort();
    state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - t0).count());
  }
}

// The mixed-doubles screen of the history's live game, one delivery as ScreenRig::deliver.
struct DmScreenRig {
  DmScreenRig(History& history, LocalStorage& store) : root(clock) {
    root.resize(390, 844);
    root.show();
    (void)root.navigator().push(std::make_unique<PageRoute>(new QLabel("home"), "home"));
    GameScreenParams params;
    params.game = history.live;
    params.discipline = Discipline::over(borrowedStore(store.gameStore()));
    // The pairs carry the same team names that History gives the live game.
    params.redPair = DmTeam{.name = QStringLiteral("Comets"),
                            .lead = {QStringLiteral("Anna"), QStringLiteral("Petrova")},
                            .second = {QStringLiteral("Ivan"), QStringLiteral("Smirnov")}};
    params.yellowPair = DmTeam{.name = QStringLiteral("Falcons"),
                               .lead = {QStringLiteral("Elena"), QStringLiteral("Kuznetsova")},
                               .second = {QStringLiteral("Pavel"), QStringLiteral("Sokolov")}};
    screen = GameScreen::push(root.navigator(), std::move(params),
                              {.navigator = &root.navigator(),
                               .snackBars = &root.snackBars(),
                               .clock = &clock});
    // The board is reached through the built screen, so this waits for up to 200 rounds of 1 ms
    // and aborts if the screen is still not built.
    for (int i = 0; i < 200 && !screen->isBuilt(); ++i) QTest::qWait(1);
    if (!screen->isBuilt()) std::abort();
    settle();
    waitForBoard();
  }
  void waitForBoard() {
    for (int i = 0; i < 200; ++i) {
      BoardWidget* b = board();
      // The null check comes first because the container may not exist yet; the rest is the same
      // test for a fresh, unmoved stone as in ScreenRig.
      if (b != nullptr && b->width() > 0 && b->model().activeStoneIndex() &&
          !b->hasActiveStoneMoved()) {
        return;
      }
      QTest::qWait(1);
    }
    std::abort();
  }
  void moveActiveStone(int n) {
    BoardWidget* b = board();
    const QPointF tee = b->model().boardLayout().geometry.toPixels(0, 1.5);
    b->moveActiveStoneTo(tee + QPointF((n % 5 - 2) * 12.0, (n % 3) * 10.0));
  }
  // Looked up on each call instead of being stored, and null while the screen has no board
  // container.
  [[nodiscard]] BoardWidget* board() const {
    BoardContainer* c = screen->liveBoard().container();
    return c != nullptr ? c->board() : nullptr;
  }
  // Returns milliseconds for the whole delivery, including the clicks on the four choices. Placing
  // the stone is left to the caller and is not counted.
  double deliver(int n) {
    GameScreen* game = screen;
    const auto t0 = SteadyClock::now();
    QTest::mouseClick(game->nextShotButton(), Qt::LeftButton);
    settle();
    auto* popup = qobject_cast<PopupRoute*>(root.navigator().currentRoute());
    if (popup == nullptr) std::abort();
    auto* dialog = qobject_cast<ShotDetailsDialog*>(popup->content());
    if (dialog == nullptr) std::abort();
    using Row = ShotDetailsDialog::Row;
    for (Row row : {Row::shotType, Row::difficulty, Row::percent, Row::turn}) {
      const auto& segments = dialog->row(row)->segments();
      QTest::mouseClick(segments.at(n % segments.size()), Qt::LeftButton);
    }
    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
    for (int i = 0; i < 1000 && game->isRecording(); ++i) QCoreApplication::processEvents();
    settle();
    return ms(SteadyClock::now() - t0);
  }

  FakeClock clock;
  AppRoot root;
  GameScreen* screen = nullptr;
};

// One delivery of end 1 (never its last, so no end score is asked) among N stored games.
void BM_DmDeliveryThroughScreen(benchmark::State& state) {
  History history(static_cast<int>(state.range(0)), 0, true);
  LocalStorage store(GameDiscipline::doubleMixed, DataPaths(history.dir.path()), history.prefs);
  DmScreenRig rig(history, store);
  int n = 0;
  // This unmeasured delivery is shot 1; the eight iterations are shots 2 to 9 of an end of 10. A
  // ninth iteration would play the last shot and bring up the end score.
  rig.moveActiveStone(n);
  (void)rig.deliver(n++);
  double total = 0, floor = 0;
  for (auto _ : state) {
    rig.waitForBoard();
    rig.moveActiveStone(n);
    const double t = rig.deliver(n++);
    total += t;
    // deliver() gives milliseconds and the library takes seconds: 25 ms is passed as 0.025.
    state.SetIterationTime(t / 1000.0);
    // The mixed-doubles store's files carry this prefix, so the floor copies dm_shots.json and
    // dm_stones.json.
    floor += floorMs(history.dir.path(), QStringLiteral("dm_"));
  }
  const double k = static_cast<double>(state.iterations());
  state.counters["delivery_ms"] = total / k;
  state.counters["floor_ms"] = floor / k;
  state.counters["ratio"] = total / floor;
}

// The iteration count is fixed because every delivery lengthens the same live game; letting the
// library choose would carry it past the first end.
BENCHMARK(BM_DeliveryThroughScreen)
    ->Arg(10)->Arg(100)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeliveryStoreOnly)
    ->Arg(10)->Arg(100)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGame)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Undo)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DmDeliveryThroughScreen)
    ->Arg(100)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  // Has to be set before QApplication is constructed, which is when the platform plugin is chosen.
  // A value already in the environment is kept, so the run can be shown on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // settle() does not wait for time to pass, so a running transition would not be finished by it,
  // and animation time would mix with the measured work.
  brumora::motion::setAnimationsEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
