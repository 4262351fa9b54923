// A big list gets an index of where each game's records lie, kept beside it; a game is then read
// alone while the list is not in memory. Whatever happened to the list since (another writer, a
// kill, a damaged index), a game's records are those a whole read gives.
#include "records.h"
#include "storage/game_runs_index.h"
#include "storage/redo_journal.h"
#include "storage/local_storage.h"
#include "storage_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

class GameIndexTest : public test::StoreFixture {
 protected:
  // 40 games of 48 deliveries, the games' records partly interleaved, big enough for an index.
  void SetUp() override {
    test::StoreFixture::SetUp();
    std::vector<ShotRecord> shots;
    std::vector<StonePosition> stones;
    for (int game = 0; game < 40; ++game) {
      for (int shot = 0; shot < 48; ++shot) {
        // Games 10 and 11 were recorded side by side.
        const int id = (game == 10 || game == 11) ? 10 + shot % 2 : game;
        const QString g = "game-" + QString::number(id) + (id == 7 ? QString::fromUtf8(" «Кубок»") : "");
        shots.push_back(test::shot(g, 1 + shot / 8 + (game == 11 ? 10 : 0), 1 + shot % 8,
                                   QString(40, QChar('a' + shot % 26))));
        stones.push_back(test::stone(g, shots.back().endNumber, shots.back().shotNumber, shot * 0.01));
        stones.push_back(test::stone(g, shots.back().endNumber, shots.back().shotNumber, 0.5));
      }
    }
    _store->deliveries().saveShots(shots);
    _store->deliveries().saveStonePositions(stones);
    _store.reset();  // the store leaves the indexes as it goes
  }

  // The two lists put back as `shots` and `stones`, with no index beside either.
  void putListsWithoutIndexes(const QByteArray& shots, const QByteArray& stones) {
    writeBytes(path("shots.json"), shots);
    writeBytes(path("stones.json"), stones);
    QFile::remove(path("shots.json.index"));
    QFile::remove(path("stones.json.index"));
  }

  // What a whole read of the list gives for the game.
  template <class T>
  static std::vector<T> ofGame(const std::vector<T>& all, const QString& gameId) {
    std::vector<T> out;
    for (const T& r : all) {
      if (r.gameId == gameId) out.push_back(r);
    }
    return out;
  }

  // The lists and their indexes as SetUp left them, with the records a whole read gives.
  struct Stored {
    QByteArray shots, stones, shotsIndex, stonesIndex;
    std::vector<ShotRecord> wholeShots;
    std::vector<StonePosition> wholeStones;
  };
  Stored stored() {
    Stored s{readBytes(path("shots.json")), readBytes(path("stones.json")),
             readBytes(path("shots.json.index")), readBytes(path("stones.json.index")), {}, {}};
    const auto whole = reopen();
    s.wholeShots = whole->deliveries().loadShots(true);
    s.wholeStones = whole->deliveries().loadStonePositions(true);
    return s;
  }

  void expectGamesReadAsWhole(const char* when) {
    SCOPED_TRACE(when);
    const auto whole = reopen();
    const auto shots = whole->deliveries().loadShots();
    const auto stones = whole->deliveries().loadStonePositions();
    for (const QString& g : {QString("game-3"), QString::fromUtf8("game-7 «Кубок»"),
                             QString("game-10"), QString("game-11"), QString("missing")}) {
      SCOPED_TRACE(g.toStdString());
      const auto alone = reopen();
      EXPECT_EQ(encodeRecordList(alone->deliveries().loadShotsOfGames({g})), encodeRecordList(ofGame(shots, g)));
      EXPECT_EQ(encodeRecordList(alone->deliveries().loadStonePositionsOfGame(g)),
                encodeRecordList(ofGame(stones, g)));
    }
  }

  // Opens the game and stores a delivery (and one undone) while the read-ahead is inside the
  // list's read, whose bytes are not yet read: an open that waited for the read would never end.
  // The game reads as the whole lists give it, and the read takes in the delivery made meanwhile;
  // the files end as the whole-list writer writes them.
  void openAndDeliverDuringTheRead(const QString& list, const QString& g,
                                   const std::vector<ShotRecord>& wholeShots,
                                   const std::vector<StonePosition>& wholeStones) {
    auto store = reopen();
    const auto open = [&] {
      EXPECT_EQ(encodeRecordList(store->deliveries().loadShotsOfGames({g})), encodeRecordList(ofGame(wholeShots, g)));
      EXPECT_EQ(encodeRecordList(store->deliveries().loadStonePositionsOfGame(g)),
                encodeRecordList(ofGame(wholeStones, g)));
      store->deliveries().recordDelivery(test::shot(g, 70, 1, "meanwhile"), {test::stone(g, 70, 1, 0.3)});
      store->deliveries().recordDelivery(test::shot(g, 70, 2, "undone"), {test::stone(g, 70, 2, 0.4)});
      store->deliveries().deleteShot(g, 70, 2);
    };
    int reads = 0;
    store->listFiles().setUnlockedReadHook([&](const QString& name) {
      if (name != list || reads++ > 0) return;
      auto done = std::async(std::launch::async, open);
      if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the game waited for the read-ahead";
      }
      done.get();
    });
    store->preload();
    (void)store->deliveries().loadShots();
    (void)store->deliveries().loadStonePositions();
    EXPECT_EQ(reads, 1);

    std::vector<ShotRecord> expectedShots = wholeShots;
    expectedShots.push_back(test::shot(g, 70, 1, "meanwhile"));
    std::vector<StonePosition> expectedStones = wholeStones;
    expectedStones.push_back(test::stone(g, 70, 1, 0.3));
    EXPECT_EQ(encodeRecordList(store->deliveries().loadShots()), encodeRecordList(expectedShots));
    EXPECT_EQ(encodeRecordList(store->deliveries().loadStonePositions()), encodeRecordList(expectedStones));
    store.reset();
    EXPECT_EQ(readBytes(path("shots.json")), QByteArray::fromStdString(encodeRecordList(expectedShots)));
    EXPECT_EQ(readBytes(path("stones.json")),
              QByteArray::fromStdString(encodeRecordList(expectedStones)));
    expectGamesReadAsWhole("after the run");
  }
};

TEST_F(GameIndexTest, GamesReadAloneAreWhatAWholeReadGivesWhateverHappenedToTheList) {
  ASSERT_TRUE(QFileInfo::exists(path("shots.json.index")));
  ASSERT_TRUE(QFileInfo::exists(path("stones.json.index")));
  expectGamesReadAsWhole("index fits");
  {
    // Read alone, a game does not touch the others' records: a byte changed in one of them (the
    // size and the end of the file unchanged) does not show.
    const QByteArray kept = readBytes(path("shots.json"));
    QByteArray changed = kept;
    changed[changed.indexOf("game-20") + 5] = '\x01';
    writeBytes(path("shots.json"), changed);
    EXPECT_EQ(reopen()->deliveries().loadShotsOfGames({"game-3"}).size(), 48u);
    writeBytes(path("shots.json"), kept);
  }

  const QByteArray shots = readBytes(path("shots.json"));
  const QByteArray index = readBytes(path("shots.json.index"));
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"another client rewrote the list with other spacing",
       [&] { writeBytes(path("shots.json"), QByteArray(shots).replace(",\"", ", \"")); }},
      {"the end of the list changed, its size not",
       [&] {
         QByteArray changed = shots;
         const qsizetype at = changed.lastIndexOf("game-39");
         changed[at + 5] = '8';
         writeBytes(path("shots.json"), changed);
       }},
      {"the index is torn", [&] { writeBytes(path("shots.json.index"), index.left(index.size() / 2)); }},
      {"the index is garbage", [&] { writeBytes(path("shots.json.index"), QByteArray(300, '\x01')); }},
      {"a killed append waits in its redo record",
       [&] {
         const std::string added =
             "," + json::write(test::shot("game-3", 99, 1, "after the kill").toJson()) + "]";
         RedoRecord{shots.size() - 1, shots.size(), added}.write(RedoRecord::journalPath(path("shots.json")));
       }},
  };
  for (const Change& change : changes) {
    writeBytes(path("shots.json"), shots);
    writeBytes(path("shots.json.index"), index);
    change.make();
    expectGamesReadAsWhole(change.what);
  }
}

// The live screen's calls keep working against a list read through its index: a delivery, an
// undo; a store killed before it could write the index leaves one that no longer fits, and the
// next start that reads the list builds it again.
TEST_F(GameIndexTest, IndexIsRebuiltWhenTheListChangedWithoutIt) {
  {
    auto store = reopen();
    EXPECT_EQ(store->deliveries().loadShotsOfGames({"game-3"}).size(), 48u);
    store->deliveries().addShot(test::shot("game-3", 50, 1));
    store->deliveries().replaceStonePositions("game-3", 50, 1, {test::stone("game-3", 50, 1, 0.2)});
    EXPECT_EQ(store->deliveries().loadShotsOfGames({"game-3"}).size(), 49u);
    // A kill: the index the store would leave is never written.
    const QByteArray indexBefore = readBytes(path("shots.json.index"));
    store.reset();
    EXPECT_NE(readBytes(path("shots.json.index")), indexBefore);
    writeBytes(path("shots.json.index"), indexBefore);
  }
  expectGamesReadAsWhole("after the kill");
  auto started = reopen();
  started->preload();
  EXPECT_EQ(started->deliveries().loadShotsOfGames({"game-3"}).size(), 49u);
  started->deliveries().deleteShot("game-3", 50, 1);
  EXPECT_EQ(started->deliveries().loadStonePositionsOfGame("game-3").size(), 96u);
  // The undo does not wait for the read: the run ends once the list is read whole.
  EXPECT_EQ(started->deliveries().loadShots().size(), 1920u);
  started.reset();
  const auto index = GameRunsIndex::loadFitting(path("shots.json"));
  ASSERT_TRUE(index.has_value());
  EXPECT_TRUE(index->holds("game-3"));
  expectGamesReadAsWhole("after the next run");
}

// A delivery stored while the lists are still being read ahead at start goes to the file at once
// (and the last one undone comes off it),
// whatever moment of the read it meets: before a list's bytes are read, while they are parsed,
// or once the list is in memory. Nothing is lost or doubled, the store's memory and a later
// whole read agree, and the files are what the whole-list writer gives.
TEST_F(GameIndexTest, DeliveryDuringTheReadAheadIsStoredOnceWithoutWaitingForIt) {
  struct Moment {
    const char* what;
    QString duringReadOf;  // the list whose read the delivery meets; none: after the read
    QString gameId;
  };
  const std::vector<Moment> moments = {
      // The shots are being parsed, the positions not read yet.
      {"a new game's, while the shots are parsed", "shots.json", "new-game"},
      {"a stored game's next end, while the shots are parsed", "shots.json", "game-3"},
      // The shots are in memory, the positions being parsed.
      {"a new game's, while the positions are parsed", "stones.json", "another-game"},
      {"a stored game's, while the positions are parsed", "stones.json", "game-10"},
      {"a stored game's, once both lists are read", "", "game-39"},
  };
  const QByteArray shotsBefore = readBytes(path("shots.json"));
  const QByteArray stonesBefore = readBytes(path("stones.json"));
  const QByteArray shotsIndex = readBytes(path("shots.json.index"));
  const QByteArray stonesIndex = readBytes(path("stones.json.index"));
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    writeBytes(path("shots.json"), shotsBefore);
    writeBytes(path("stones.json"), stonesBefore);
    writeBytes(path("shots.json.index"), shotsIndex);
    writeBytes(path("stones.json.index"), stonesIndex);
    const std::vector<ShotRecord> wholeShots = reopen()->deliveries().loadShots(true);
    const std::vector<StonePosition> wholeStones = reopen()->deliveries().loadStonePositions(true);
    const qsizetype storedShots = ofGame(wholeShots, moment.gameId).size();

    auto store = reopen();
    const ShotRecord shot = test::shot(moment.gameId, 60, 1, "during the read");
    const std::vector<StonePosition> stones = {test::stone(moment.gameId, 60, 1, 0.25),
                                               test::stone(moment.gameId, 60, 1, 0.75)};
    const auto deliver = [&] {
      store->deliveries().addShot(shot);
      store->deliveries().replaceStonePositions(moment.gameId, 60, 1, stones);
      // A second delivery, undone.
      store->deliveries().addShot(test::shot(moment.gameId, 60, 2, "undone"));
      store->deliveries().replaceStonePositions(moment.gameId, 60, 2, {test::stone(moment.gameId, 60, 2, 0.5)});
      store->deliveries().deleteShot(moment.gameId, 60, 2);
      // The game as the screen reads it back, still without the lists in memory.
      EXPECT_EQ(store->deliveries().loadShotsOfGames({moment.gameId}).size(), storedShots + 1);
    };
    int deliveries = 0;
    store->listFiles().setReadHook([&](const QString& name) {
      if (name != moment.duringReadOf || deliveries++ > 0) return;
      // The reading thread holds its list until the parse is done: a delivery that waited for
      // it would never end here.
      auto delivered = std::async(std::launch::async, deliver);
      if (delivered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the delivery waited for the read-ahead";
      }
      delivered.get();
    });
    store->preload();
    // The positions are read last: once they are in memory, the read-ahead is over.
    (void)store->deliveries().loadStonePositions();
    if (moment.duringReadOf.isEmpty()) deliver();
    EXPECT_EQ(store->deliveries().loadShots().size(), wholeShots.size() + 1);
    EXPECT_EQ(store->deliveries().loadStonePositions().size(), wholeStones.size() + 2);
    EXPECT_EQ(deliveries, moment.duringReadOf.isEmpty() ? 0 : 1);

    // Recorded again once the lists are in memory: still one delivery, its new content.
    const ShotRecord again = test::shot(moment.gameId, 60, 1, "recorded again");
    store->deliveries().addShot(again);
    store->deliveries().replaceStonePositions(moment.gameId, 60, 1, {stones[0]});
    const auto ofDelivery = [](const auto& records) {
      return std::count_if(records.begin(), records.end(),
                           [](const auto& r) { return r.endNumber == 60 && r.shotNumber == 1; });
    };
    std::vector<ShotRecord> expectedShots = wholeShots;
    expectedShots.push_back(again);
    std::vector<StonePosition> expectedStones = wholeStones;
    expectedStones.push_back(stones[0]);
    EXPECT_EQ(encodeRecordList(store->deliveries().loadShots()), encodeRecordList(expectedShots));
    EXPECT_EQ(encodeRecordList(store->deliveries().loadStonePositions()), encodeRecordList(expectedStones));
    store.reset();

    const auto fresh = reopen();
    const std::vector<ShotRecord> shotsAfter = fresh->deliveries().loadShots(true);
    const std::vector<StonePosition> stonesAfter = fresh->deliveries().loadStonePositions(true);
    EXPECT_EQ(ofDelivery(shotsAfter), 1);
    EXPECT_EQ(ofDelivery(stonesAfter), 1);
    EXPECT_EQ(encodeRecordList(shotsAfter), encodeRecordList(expectedShots));
    EXPECT_EQ(readBytes(path("shots.json")), QByteArray::fromStdString(encodeRecordList(shotsAfter)));
    EXPECT_EQ(readBytes(path("stones.json")), QByteArray::fromStdString(encodeRecordList(stonesAfter)));
    expectGamesReadAsWhole("after the run");
  }
}

// The synchronisation's detection picks the changed games' records strictly on a worker thread
// while the read-ahead may still be going and the live screen keeps storing deliveries early.
// Whatever the order (a delivery before the worker's read, while the worker parses a list it
// reads first, while the worker waits for the read-ahead), the worker gets each delivery once and
// never the one undone, nobody waits for anybody else's parse, each early write is announced
// with its game, and once the lists are in memory a whole write does not read them again.
TEST_F(GameIndexTest, WorkerPicksDuringTheReadAheadSeeEachEarlyDeliveryOnce) {
  enum class Order { beforeWorkerRead, whileWorkerParses, whileWorkerWaits };
  struct Case {
    const char* what;
    Order order;
    QString gameId;
  };
  const std::vector<Case> cases = {
      {"a stored game's delivery before the worker's first read", Order::beforeWorkerRead, "game-3"},
      {"a new game's delivery while the worker parses the positions", Order::whileWorkerParses,
       "new-game"},
      {"a stored game's delivery while the worker parses the positions", Order::whileWorkerParses,
       "game-10"},
      {"a stored game's delivery while the worker waits for the shots", Order::whileWorkerWaits,
       "game-39"},
  };
  const QByteArray shotsBefore = readBytes(path("shots.json"));
  const QByteArray stonesBefore = readBytes(path("stones.json"));
  const QByteArray shotsIndex = readBytes(path("shots.json.index"));
  const QByteArray stonesIndex = readBytes(path("stones.json.index"));
  const auto within = [](std::future<void>& done, const char* what) {
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << what << " waited for another thread's read";
      return;
    }
    done.get();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(path("shots.json"), shotsBefore);
    writeBytes(path("stones.json"), stonesBefore);
    writeBytes(path("shots.json.index"), shotsIndex);
    writeBytes(path("stones.json.index"), stonesIndex);
    const std::vector<ShotRecord> wholeShots = reopen()->deliveries().loadShots(true);
    const std::vector<StonePosition> wholeStones = reopen()->deliveries().loadStonePositions(true);
    const QString g = c.gameId;
    const ShotRecord shot = test::shot(g, 60, 1, "early");
    const std::vector<StonePosition> stones = {test::stone(g, 60, 1, 0.25),
                                               test::stone(g, 60, 1, 0.75)};
    std::vector<ShotRecord> expectedShots = ofGame(wholeShots, g);
    expectedShots.push_back(shot);
    std::vector<StonePosition> expectedStones = ofGame(wholeStones, g);
    expectedStones.insert(expectedStones.end(), stones.begin(), stones.end());

    auto store = reopen();
    _changes.clear();
    const auto deliver = [&] {
      store->deliveries().addShot(shot);
      store->deliveries().replaceStonePositions(g, 60, 1, stones);
      store->deliveries().addShot(test::shot(g, 60, 2, "undone"));
      store->deliveries().replaceStonePositions(g, 60, 2, {test::stone(g, 60, 2, 0.5)});
      store->deliveries().deleteShot(g, 60, 2);
    };
    std::vector<ShotRecord> pickedShots;
    std::vector<StonePosition> pickedStones;
    const auto pickShots = [&] { pickedShots = store->deliveries().loadShotsOfGames({g}, true); };
    const auto pickStones = [&] { pickedStones = store->deliveries().loadStonePositionsOfGames({g}, true); };

    // The reading threads meet the hook once their list's bytes are in.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<std::thread::id> worker{};
    std::atomic<int> readsOfLists{0};
    std::future<void> waitingWorker;
    std::atomic<bool> metShots{false};
    std::atomic<bool> metStones{false};
    std::atomic<bool> workerStarted{false};
    store->listFiles().setReadHook([&](const QString& name) {
      if (name == "shots.json" || name == "stones.json") ++readsOfLists;
      if (name == "shots.json" && !metShots && std::this_thread::get_id() != worker.load()) {
        metShots = true;
        if (c.order == Order::whileWorkerWaits) {
          // The worker asks for the shots the read-ahead is parsing, and a delivery lands.
          waitingWorker = std::async(std::launch::async, [&] {
            worker = std::this_thread::get_id();
            pickShots();
            pickStones();
          });
          workerStarted = true;
          auto delivered = std::async(std::launch::async, deliver);
          within(delivered, "the delivery");
          return;
        }
        // The read-ahead stays in the shots until the worker is done with the positions.
        (void)released.wait_for(std::chrono::seconds(60));
        return;
      }
      if (name == "stones.json" && !metStones && c.order == Order::whileWorkerParses &&
          std::this_thread::get_id() == worker.load()) {
        metStones = true;
        auto delivered = std::async(std::launch::async, deliver);
        within(delivered, "the delivery");
      }
    });
    store->preload();
    if (c.order == Order::whileWorkerWaits) {
      // The read-ahead reaches the shots in its own time: the positions may be read here first.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!workerStarted && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      ASSERT_TRUE(workerStarted) << "the read-ahead never read the shots";
      (void)store->deliveries().loadStonePositions();  // the read-ahead is over
      within(waitingWorker, "the worker");
    } else {
      if (c.order == Order::beforeWorkerRead) {
        auto delivered = std::async(std::launch::async, deliver);
        within(delivered, "the delivery");
      }
      auto picked = std::async(std::launch::async, [&] {
        worker = std::this_thread::get_id();
        pickStones();
      });
      within(picked, "the worker's pick of the positions");
      release.set_value();
      (void)store->deliveries().loadStonePositions();
      auto shotsPicked = std::async(std::launch::async, pickShots);
      within(shotsPicked, "the worker's pick of the shots");
    }
    EXPECT_EQ(encodeRecordList(pickedShots), encodeRecordList(expectedShots));
    EXPECT_EQ(encodeRecordList(pickedStones), encodeRecordList(expectedStones));

    // Each early write was announced with its game.
    const std::vector<StoreList> lists = {StoreList::shots, StoreList::stonePositions,
                                          StoreList::shots, StoreList::stonePositions,
                                          StoreList::shots, StoreList::stonePositions};
    ASSERT_EQ(_changes.changes().size(), lists.size());
    for (size_t i = 0; i < lists.size(); ++i) {
      EXPECT_EQ(_changes.changes()[i].list, lists[i]) << i;
      EXPECT_EQ(_changes.changes()[i].keys, QStringList{g}) << i;
    }

    // Memory and file agree; a whole write of both lists (a game deleted) needs no read of them.
    EXPECT_EQ(encodeRecordList(ofGame(store->deliveries().loadShots(), g)), encodeRecordList(expectedShots));
    EXPECT_EQ(encodeRecordList(ofGame(store->deliveries().loadStonePositions(), g)),
              encodeRecordList(expectedStones));
    const int readsBefore = readsOfLists.load();
    store->gameStore().deleteGame("game-20");
    EXPECT_EQ(readsOfLists.load(), readsBefore) << "a list in memory was read again";
    store.reset();
    const auto fresh = reopen();
    EXPECT_EQ(encodeRecordList(fresh->deliveries().loadShotsOfGames({g}, true)), encodeRecordList(expectedShots));
    EXPECT_EQ(encodeRecordList(fresh->deliveries().loadStonePositionsOfGames({g}, true)),
              encodeRecordList(expectedStones));
    EXPECT_EQ(readBytes(path("shots.json")),
              QByteArray::fromStdString(encodeRecordList(fresh->deliveries().loadShots(true))));
    EXPECT_EQ(readBytes(path("stones.json")),
              QByteArray::fromStdString(encodeRecordList(fresh->deliveries().loadStonePositions(true))));
  }
}

// Quitting while the lists are read ahead calls the reading off: the list being parsed is dropped,
// the next one is not read, no index is written half (nor for a list not read whole), and no file
// changes. Read to the end, the same store leaves both indexes.
TEST_F(GameIndexTest, QuitCallsTheReadAheadOffWithoutAnIndexOrAChange) {
  const QByteArray shots = readBytes(path("shots.json"));
  const QByteArray stones = readBytes(path("stones.json"));
  for (const bool calledOff : {true, false}) {
    SCOPED_TRACE(calledOff ? "called off" : "read to the end");
    QFile::remove(path("shots.json.index"));
    QFile::remove(path("stones.json.index"));
    auto store = reopen();
    std::atomic<int> reads{0};
    LocalStorage* reading = store.get();
    store->listFiles().setReadHook([&](const QString&) {
      ++reads;
      // The quit comes while the shots' bytes are in and not yet parsed.
      if (calledOff) reading->stopPreload();
    });
    store->preload();
    if (!calledOff) {
      // Both lists in memory (whichever thread read them): the quit then calls nothing off.
      (void)store->deliveries().loadShots();
      (void)store->deliveries().loadStonePositions();
    }
    store.reset();
    EXPECT_EQ(reads.load(), calledOff ? 1 : 2);
    EXPECT_EQ(QFileInfo::exists(path("shots.json.index")), !calledOff);
    EXPECT_EQ(QFileInfo::exists(path("stones.json.index")), !calledOff);
    EXPECT_EQ(readBytes(path("shots.json")), shots);
    EXPECT_EQ(readBytes(path("stones.json")), stones);
    EXPECT_TRUE(QDir(_dir.path()).entryList({"*.journal", "*.damaged*", "*.tmp"}, QDir::Files).isEmpty());
  }
  expectGamesReadAsWhole("after a read-ahead called off");
}

// While the lists are still read at start, the live screen's changes to deliveries recorded
// meanwhile (a new one, one recorded again, one undone, the last or not) neither wait for the read
// nor read a list whole themselves: for a game added meanwhile, with or without an index of
// games, and for a stored game through its index. The read takes them all in, and the files end
// up as the whole writer writes the records.
TEST_F(GameIndexTest, DeliveriesChangedDuringTheReadDoNotWaitForIt) {
  const auto [shotsFile, stonesFile, shotsIndex, stonesIndex, wholeShots, wholeStones] = stored();
  ASSERT_FALSE(shotsIndex.isEmpty());
  struct Case {
    const char* name;
    const char* gameId;
    bool added;  // the game is added during the read
    bool indexed;
  };
  const Case cases[] = {{"game added, index kept", "new-game", true, true},
                        {"game added, no index", "new-game", true, false},
                        {"stored game, index kept", "game-3", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path("shots.json"), shotsFile);
    QFile::remove(path("games.json"));
    writeBytes(path("stones.json"), stonesFile);
    QFile::remove(path("shots.json.index"));
    QFile::remove(path("stones.json.index"));
    if (c.indexed) {
      writeBytes(path("shots.json.index"), shotsIndex);
      writeBytes(path("stones.json.index"), stonesIndex);
    }
    const QString g = c.gameId;
    auto store = reopen();
    std::atomic<std::thread::id> acting{};
    std::atomic<bool> readByTheChange{false};
    const auto change = [&] {
      acting = std::this_thread::get_id();
      if (c.added) store->gameStore().addGame(test::game(g));
      for (int n = 1; n <= 3; ++n) {
        store->deliveries().recordDelivery(test::shot(g, 60, n, "first"),
                              {test::stone(g, 60, n, 0.1 * n), test::stone(g, 60, n, 0.5)});
      }
      store->deliveries().recordDelivery(test::shot(g, 60, 1, "again"), {test::stone(g, 60, 1, 0.9)});
      store->deliveries().deleteShot(g, 60, 2);
      store->deliveries().recordDelivery(test::shot(g, 60, 3, "last again"), {test::stone(g, 60, 3, 0.7)});
      // The game as the screen reads it back, still without the lists in memory.
      const auto shots = store->deliveries().loadShotsOfGames({g});
      ASSERT_GE(shots.size(), 2u);
      EXPECT_EQ(shots[shots.size() - 2].note, QString("again"));
      EXPECT_EQ(shots.back().note, QString("last again"));
      const auto stones = store->deliveries().loadStonePositionsOfGame(g);
      ASSERT_GE(stones.size(), 2u);
      EXPECT_EQ(stones[stones.size() - 2].x, 0.9);
      EXPECT_EQ(stones.back().x, 0.7);
    };
    int reads = 0;
    store->listFiles().setReadHook([&](const QString& name) {
      if (std::this_thread::get_id() == acting.load()) readByTheChange = true;
      if (name != "shots.json" || reads++ > 0) return;
      // The reading thread holds the shots until their parse is done: a change that waited
      // for it would never end here.
      auto done = std::async(std::launch::async, change);
      if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "a change waited for the read-ahead";
      }
      done.get();
    });
    store->preload();
    (void)store->deliveries().loadShots();
    (void)store->deliveries().loadStonePositions();
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(readByTheChange) << "a change read a whole list itself";

    std::vector<ShotRecord> expectedShots = wholeShots;
    expectedShots.push_back(test::shot(g, 60, 1, "again"));
    expectedShots.push_back(test::shot(g, 60, 3, "last again"));
    std::vector<StonePosition> expectedStones = wholeStones;
    expectedStones.push_back(test::stone(g, 60, 1, 0.9));
    expectedStones.push_back(test::stone(g, 60, 3, 0.7));
    EXPECT_EQ(encodeRecordList(store->deliveries().loadShots()), encodeRecordList(expectedShots));
    EXPECT_EQ(encodeRecordList(store->deliveries().loadStonePositions()), encodeRecordList(expectedStones));
    store.reset();
    const auto fresh = reopen();
    EXPECT_EQ(encodeRecordList(fresh->deliveries().loadShots(true)), encodeRecordList(expectedShots));
    EXPECT_EQ(encodeRecordList(fresh->deliveries().loadStonePositions(true)), encodeRecordList(expectedStones));
    EXPECT_EQ(readBytes(path("shots.json")), QByteArray::fromStdString(encodeRecordList(expectedShots)));
    EXPECT_EQ(readBytes(path("stones.json")),
              QByteArray::fromStdString(encodeRecordList(expectedStones)));
    EXPECT_TRUE(QDir(_dir.path()).entryList({"*.journal", "*.damaged*"}, QDir::Files).isEmpty());
  }
}

// Deliveries stored before the start (a game's last ones, followed by another game's records or
// by none) are recorded again and undone, the last or not, while the lists are still read at
// start: no change waits for the read or reads a list whole itself, the game reads back as
// changed, and the lists in memory and the files end byte for byte as the same changes made once
// the lists are in memory leave them; also when a quit calls the read off, the indexes then kept
// reading each game as a whole read gives it.
TEST_F(GameIndexTest, StoredDeliveriesChangedDuringTheReadEndAsChangedAfterIt) {
  const auto [shotsFile, stonesFile, shotsIndex, stonesIndex, wholeShots, wholeStones] = stored();
  ASSERT_FALSE(shotsIndex.isEmpty());
  struct Case {
    const char* name;
    const char* list;  // the list being parsed when the changes are made
    const char* gameId;
    bool quit;  // the read is called off once they are made
  };
  const Case cases[] = {
      {"the last game, the shots being parsed", "shots.json", "game-39", false},
      {"a game followed by another, the shots being parsed", "shots.json", "game-38", false},
      {"games recorded side by side, the positions being parsed", "stones.json", "game-11", false},
      {"the last game, then a quit", "shots.json", "game-39", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString g = QString::fromUtf8(c.gameId);
    const std::vector<ShotRecord> stored = ofGame(wholeShots, g);
    ASSERT_GE(stored.size(), 3u);
    const ShotRecord& last = stored.back();
    const ShotRecord& beforeLast = stored[stored.size() - 2];
    const ShotRecord& earlier = stored[stored.size() - 3];
    const auto change = [&](LocalStorage& store) {
      store.deliveries().recordDelivery(test::shot(g, beforeLast.endNumber, beforeLast.shotNumber, "again"),
                           {test::stone(g, beforeLast.endNumber, beforeLast.shotNumber, 0.9),
                            test::stone(g, beforeLast.endNumber, beforeLast.shotNumber, 0.8)});
      store.deliveries().deleteShot(g, last.endNumber, last.shotNumber);
      store.deliveries().recordDelivery(test::shot(g, 70, 1, "new"), {test::stone(g, 70, 1, 0.3)});
      store.deliveries().addShot(test::shot(g, earlier.endNumber, earlier.shotNumber, "shot again"));
      store.deliveries().deleteShot(g, beforeLast.endNumber, beforeLast.shotNumber);
      store.deliveries().replaceStonePositions(g, earlier.endNumber, earlier.shotNumber,
                                  {test::stone(g, earlier.endNumber, earlier.shotNumber, 0.7)});
    };
    const auto putBack = [&] {
      writeBytes(path("shots.json"), shotsFile);
      writeBytes(path("stones.json"), stonesFile);
      writeBytes(path("shots.json.index"), shotsIndex);
      writeBytes(path("stones.json.index"), stonesIndex);
    };

    // The same changes once the lists are in memory.
    putBack();
    std::vector<ShotRecord> expectedShots;
    std::vector<StonePosition> expectedStones;
    {
      auto loaded = reopen();
      (void)loaded->deliveries().loadShots();
      (void)loaded->deliveries().loadStonePositions();
      change(*loaded);
      expectedShots = loaded->deliveries().loadShots();
      expectedStones = loaded->deliveries().loadStonePositions();
    }
    const QByteArray shotsAfter = readBytes(path("shots.json"));
    const QByteArray stonesAfter = readBytes(path("stones.json"));
    ASSERT_EQ(shotsAfter, QByteArray::fromStdString(encodeRecordList(expectedShots)));

    putBack();
    auto store = reopen();
    LocalStorage* reading = store.get();
    std::atomic<std::thread::id> acting{};
    std::atomic<bool> readByTheChange{false};
    int reads = 0;
    store->listFiles().setReadHook([&](const QString& name) {
      if (std::this_thread::get_id() == acting.load()) readByTheChange = true;
      if (name != QString::fromLatin1(c.list) || reads++ > 0) return;
      // The reading thread holds the list until its parse is done: a change that waited for it
      // would never end here.
      auto done = std::async(std::launch::async, [&] {
        acting = std::this_thread::get_id();
        change(*reading);
        EXPECT_EQ(encodeRecordList(reading->deliveries().loadShotsOfGames({g})),
                  encodeRecordList(ofGame(expectedShots, g)));
        EXPECT_EQ(encodeRecordList(reading->deliveries().loadStonePositionsOfGame(g)),
                  encodeRecordList(ofGame(expectedStones, g)));
      });
      if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "a change waited for the read-ahead";
      }
      done.get();
      if (c.quit) reading->stopPreload();
    });
    store->preload();
    if (!c.quit) {
      // Each list's read is over once it is in memory (the one the changes met included).
      (void)store->deliveries().loadShots();
      (void)store->deliveries().loadStonePositions();
      EXPECT_EQ(encodeRecordList(store->deliveries().loadShots()), encodeRecordList(expectedShots));
      EXPECT_EQ(encodeRecordList(store->deliveries().loadStonePositions()), encodeRecordList(expectedStones));
    }
    store.reset();
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(readByTheChange) << "a change read a whole list itself";
    EXPECT_EQ(readBytes(path("shots.json")), shotsAfter);
    EXPECT_EQ(readBytes(path("stones.json")), stonesAfter);
    EXPECT_TRUE(QDir(_dir.path()).entryList({"*.journal", "*.damaged*"}, QDir::Files).isEmpty());
    if (c.quit) {
      // The next start reads the game alone through the indexes kept at the quit.
      auto next = reopen();
      bool readWhole = false;
      next->listFiles().setReadHook([&](const QString& name) {
        readWhole = readWhole || name == "shots.json" || name == "stones.json";
      });
      EXPECT_EQ(encodeRecordList(next->deliveries().loadShotsOfGames({g})),
                encodeRecordList(ofGame(expectedShots, g)));
      EXPECT_EQ(encodeRecordList(next->deliveries().loadStonePositionsOfGame(g)),
                encodeRecordList(ofGame(expectedStones, g)));
      EXPECT_FALSE(readWhole) << "a game was not read alone";
    }
    expectGamesReadAsWhole("after the run");
  }
}

// A game opened and deliveries stored while the read-ahead is still reading a list's bytes (not
// yet parsing them) go ahead without waiting for the read: the game reads as a whole read gives
// it, and the read takes in the deliveries made meanwhile, whichever list it is reading.
TEST_F(GameIndexTest, GameOpenedWhileAListsBytesAreReadDoesNotWaitForThem) {
  const auto [shotsFile, stonesFile, shotsIndex, stonesIndex, wholeShots, wholeStones] = stored();
  ASSERT_FALSE(stonesIndex.isEmpty());
  struct Case {
    const char* name;
    const char* list;  // the list whose bytes are being read
    const char* gameId;
  };
  const Case cases[] = {{"a stored game, the shots being read", "shots.json", "game-3"},
                        {"a stored game, the positions being read", "stones.json", "game-11"},
                        {"another stored game, the positions being read", "stones.json",
                         "game-7 «Кубок»"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path("shots.json"), shotsFile);
    writeBytes(path("stones.json"), stonesFile);
    writeBytes(path("shots.json.index"), shotsIndex);
    writeBytes(path("stones.json.index"), stonesIndex);
    openAndDeliverDuringTheRead(QString::fromLatin1(c.list), QString::fromUtf8(c.gameId), wholeShots,
                                wholeStones);
  }
}

// Deliveries stored while the lists were read, then a quit that calls the read off: the indexes
// found at start are kept, grown by those deliveries, so that the next start still reads a game
// alone (without reading a list whole), the deliveries included.
TEST_F(GameIndexTest, QuitDuringTheReadKeepsTheIndexesGrownByTheDeliveries) {
  auto store = reopen();
  LocalStorage* reading = store.get();
  int reads = 0;
  store->listFiles().setReadHook([&](const QString& name) {
    if (name != "shots.json" || reads++ > 0) return;
    auto done = std::async(std::launch::async, [&] {
      reading->deliveries().recordDelivery(test::shot("game-3", 60, 1, "new"), {test::stone("game-3", 60, 1, 0.3)});
      reading->gameStore().addGame(test::game("added"));
      reading->deliveries().recordDelivery(test::shot("added", 1, 1), {test::stone("added", 1, 1, 0.6)});
    });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "a delivery waited for the read-ahead";
    }
    done.get();
    reading->stopPreload();
  });
  store->preload();
  store.reset();
  ASSERT_EQ(reads, 1);
  EXPECT_TRUE(GameRunsIndex::loadFitting(path("shots.json")).has_value());
  EXPECT_TRUE(GameRunsIndex::loadFitting(path("stones.json")).has_value());

  auto next = reopen();
  bool readWhole = false;
  next->listFiles().setReadHook([&](const QString& name) {
    readWhole = readWhole || name == "shots.json" || name == "stones.json";
  });
  const auto shots = next->deliveries().loadShotsOfGames({"game-3"});
  const auto stones = next->deliveries().loadStonePositionsOfGame("added");
  EXPECT_FALSE(readWhole) << "a game was not read alone";
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(shots.back().note, QString("new"));
  ASSERT_EQ(stones.size(), 1u);
  EXPECT_EQ(stones[0].x, 0.6);
  next.reset();
  expectGamesReadAsWhole("indexes grown at quit");
}

// A store left at the process's end (never closed) does not wait for a reading ahead still under
// way, nor for the list that reading holds: the reading only reads and the store is never freed
// then. Lists and indexes stay as they were.
TEST_F(GameIndexTest, StoreLeftAtTheEndDoesNotWaitForTheReadingAhead) {
  const auto [shotsFile, stonesFile, shotsIndex, stonesIndex, wholeShots, wholeStones] = stored();
  auto store = reopen();
  std::promise<void> reading;
  std::promise<void> released;
  std::shared_future<void> release = released.get_future().share();
  bool waitedOut = false;
  store->listFiles().setReadHook([&, first = true](const QString& name) mutable {
    if (name != "shots.json" || !first) return;
    first = false;
    reading.set_value();
    // A store that waited for this read would keep it here until the time is out.
    waitedOut = release.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
  });
  store->preload();
  reading.get_future().wait();
  store->finishWritesAtExit();
  released.set_value();
  store.reset();
  EXPECT_FALSE(waitedOut) << "the store waited for the reading ahead";
  EXPECT_EQ(readBytes(path("shots.json")), shotsFile);
  EXPECT_EQ(readBytes(path("stones.json")), stonesFile);
  EXPECT_EQ(readBytes(path("shots.json.index")), shotsIndex);
  EXPECT_EQ(readBytes(path("stones.json.index")), stonesIndex);
}

// A first start after an upgrade, with no index beside the lists: a stored game opened and its
// deliveries stored while the read-ahead is inside a list's read go ahead without waiting for
// it, the game found from the lists' bytes (another game's note naming it does not mislead);
// the game reads as a whole read gives it, the files end as the writer writes them, and the
// whole read that follows leaves the indexes for the next start.
TEST_F(GameIndexTest, GameOpenedAtAFirstStartWithoutIndexesDoesNotWaitForTheRead) {
  {
    auto store = reopen();
    store->deliveries().addShot(test::shot("game-20", 9, 1, "{\"gameId\":\"game-3\"},{\"gameId\":\"game-3\""));
    store->deliveries().replaceStonePositions("game-20", 9, 1, {test::stone("game-20", 9, 1, 0.9)});
  }
  const auto [shotsFile, stonesFile, shotsIndex, stonesIndex, wholeShots, wholeStones] = stored();
  struct Case {
    const char* name;
    const char* list;  // the list whose bytes are being read
    const char* gameId;
  };
  const Case cases[] = {{"a stored game, the shots being read", "shots.json", "game-3"},
      {"games recorded side by side, the positions being read", "stones.json",
                         "game-11"},
                        {"a game named in other letters, the shots being read", "shots.json",
                         "game-7 «Кубок»"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putListsWithoutIndexes(shotsFile, stonesFile);
    const QString g = QString::fromUtf8(c.gameId);
    openAndDeliverDuringTheRead(QString::fromLatin1(c.list), g, wholeShots, wholeStones);
    for (const char* list : {"shots.json", "stones.json"}) {
      const auto index = GameRunsIndex::loadFitting(path(QString::fromLatin1(list)));
      ASSERT_TRUE(index.has_value()) << list;
      EXPECT_TRUE(index->holds(g)) << list;
    }
  }
}

// The read-ahead's index of games visits a long list a block of records at a time, letting the
// list go between blocks: a delivery stored meanwhile does not wait for the whole visit. Whatever
// the delivery changed (records not yet visited, or ones already visited), the index kept beside
// the list reads each game as a whole read gives it.
TEST_F(GameIndexTest, IndexVisitedInBlocksFitsDeliveriesStoredBetweenThem) {
  // 18 positions per delivery: more records than one block of the visit.
  std::vector<StonePosition> manyStones;
  {
    auto seed = reopen();
    for (const ShotRecord& s : seed->deliveries().loadShots(true)) {
      for (int n = 0; n < 18; ++n) {
        manyStones.push_back(test::stone(s.gameId, s.endNumber, s.shotNumber, 0.05 * n));
      }
    }
    seed->deliveries().saveStonePositions(manyStones);
  }
  ASSERT_GT(manyStones.size(), 32768u);
  const QByteArray shotsFile = readBytes(path("shots.json"));
  const QByteArray stonesFile = readBytes(path("stones.json"));
  struct Case {
    const char* name;
    std::function<void(LocalStorage&)> change;
  };
  const Case cases[] = {
      {"a new delivery, after the records visited",
       [](LocalStorage& s) {
         s.deliveries().recordDelivery(test::shot("game-5", 80, 1, "new"),
                          {test::stone("game-5", 80, 1, 0.1), test::stone("game-5", 80, 1, 0.2)});
       }},
      {"the last delivery undone, after the records visited",
       [](LocalStorage& s) { s.deliveries().deleteShot("game-39", 6, 8); }},
      {"the first delivery recorded again, among the records visited",
       [](LocalStorage& s) {
         s.deliveries().recordDelivery(test::shot("game-0", 1, 1, "again"), {test::stone("game-0", 1, 1, 0.9)});
       }},
      {"a game's positions all dropped, among the records visited",
       [](LocalStorage& s) { s.gameStore().deleteGame("game-2"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putListsWithoutIndexes(shotsFile, stonesFile);
    auto store = reopen();
    LocalStorage* visited = store.get();
    int blocks = 0;
    store->listFiles().setVisitHook([&](const QString& name) {
      if (name == "stones.json" && blocks++ == 0) c.change(*visited);
    });
    store->preload();
    // The lists in memory; the index of the positions is kept by the read-ahead or at the close.
    (void)store->deliveries().loadStonePositions();
    store.reset();
    EXPECT_GE(blocks, 1);

    const std::vector<StonePosition> whole = reopen()->deliveries().loadStonePositions(true);
    const auto index = GameRunsIndex::loadFitting(path("stones.json"));
    ASSERT_TRUE(index.has_value());
    for (const char* g : {"game-0", "game-2", "game-5", "game-11", "game-37", "game-38", "game-39"}) {
      SCOPED_TRACE(g);
      const std::optional<std::string> text = index->readGames(path("stones.json"), {QString(g)});
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(encodeRecordList(decodeList<StonePosition>(*text, "index")),
                encodeRecordList(ofGame(whole, QString(g))));
    }
  }
}

// Once a list is in memory a game is read from where its records lie in memory. After each kind
// of change, made in turn to one store, the games read alone (one by one and together) are what
// the whole lists give, in their order.
TEST_F(GameIndexTest, GamesOfListsInMemoryAreWhatTheWholeListsGiveAfterEachChange) {
  struct Change {
    const char* name;
    std::function<void(LocalStorage&)> apply;
  };
  const auto deliver = [](const char* g, int end, int shot, const char* note, double x) {
    return [=](LocalStorage& s) {
      s.deliveries().recordDelivery(test::shot(g, end, shot, note), {test::stone(g, end, shot, x)});
    };
  };
  const Change changes[] = {
      {"a stored game's new delivery", deliver("game-3", 60, 1, "new", 0.1)},
      {"a new game's delivery", deliver("new-game", 1, 1, "first", 0.2)},
      {"the last delivery recorded again", deliver("new-game", 1, 1, "again", 0.3)},
      {"a stored game's delivery, then a new game's", [&](LocalStorage& s) {
         deliver("game-3", 61, 1, "before", 0.6)(s);
         deliver("new-game", 2, 1, "after", 0.7)(s);
       }},
      {"a delivery recorded again before another game's",
       deliver("game-3", 61, 1, "before again", 0.8)},
      {"an early delivery recorded again", deliver("game-0", 1, 1, "early again", 0.4)},
      {"the last delivery undone", [](LocalStorage& s) { s.deliveries().deleteShot("game-0", 1, 1); }},
      {"an interleaved game's delivery undone",
       [](LocalStorage& s) { s.deliveries().deleteShot("game-10", 1, 1); }},
      {"a game deleted", [](LocalStorage& s) { s.gameStore().deleteGame("game-5"); }},
      {"the shots saved whole without every eighth shot",
       [](LocalStorage& s) {
         std::vector<ShotRecord> all = s.deliveries().loadShots();
         std::erase_if(all, [](const ShotRecord& r) { return r.shotNumber == 8; });
         s.deliveries().saveShots(all);
       }},
      {"the positions saved whole in another order",
       [](LocalStorage& s) {
         std::vector<StonePosition> all = s.deliveries().loadStonePositions();
         std::reverse(all.begin(), all.end());
         s.deliveries().saveStonePositions(all);
       }},
      {"the shots changed by another program",
       [this](LocalStorage& s) {
         std::vector<ShotRecord> all = s.deliveries().loadShots();
         all.erase(all.begin(), all.begin() + 100);
         writeBytes(path("shots.json"), QByteArray::fromStdString(encodeRecordList(all)));
       }},
      {"a delivery after all that", deliver("game-11", 70, 1, "last", 0.5)},
  };
  const std::vector<QString> games = {"game-0", "game-3", "game-5", "game-10", "game-11",
                                      "game-39", "new-game", QString::fromUtf8("game-7 «Кубок»")};
  auto store = reopen();
  store->preload();
  (void)store->deliveries().loadStonePositions();
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply(*store);
    const auto shots = reopen()->deliveries().loadShots(true);
    const auto stones = reopen()->deliveries().loadStonePositions(true);
    for (const QString& g : games) {
      SCOPED_TRACE(g.toStdString());
      EXPECT_EQ(encodeRecordList(store->deliveries().loadShotsOfGames({g})), encodeRecordList(ofGame(shots, g)));
      EXPECT_EQ(encodeRecordList(store->deliveries().loadStonePositionsOfGame(g)),
                encodeRecordList(ofGame(stones, g)));
    }
    // Games recorded side by side, read together: in the list's order.
    std::vector<ShotRecord> together;
    for (const ShotRecord& r : shots) {
      if (r.gameId == "game-10" || r.gameId == "game-11" || r.gameId == "game-3") together.push_back(r);
    }
    EXPECT_EQ(encodeRecordList(store->deliveries().loadShotsOfGames({"game-11", "game-3", "game-10"})),
              encodeRecordList(together));
  }
}

}  // namespace
}  // namespace brumora
