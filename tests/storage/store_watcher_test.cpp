/*
 * Checks how a StoreWatcher gathers the notices announced on a StoreChanges and hands them over as
 * batches once the event loop turns. The notices are made by hand, so no list is read or written.
 * The path is announce, then runQueued, then a look at the collected batches; without the turn of
 * the loop nothing is delivered. The later tests end the watcher or the store between a notice and
 * its delivery, or while another thread announces, and check that the one left over is not
 * disturbed.
 */
#include "storage/store_watcher.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace brumora {
namespace {

// Handles the events posted to the calling thread, so a test decides when the watcher's next turn
// comes.
void runQueued() { QCoreApplication::processEvents(); }

// A watcher over bare notices, with every batch it delivered.
struct Watched {
  // Stands before the watcher because members are destroyed in reverse order: the watcher, built
  // on a reference to it, goes first.
  StoreChanges changes{GameDiscipline::classic};
  std::unique_ptr<StoreWatcher> watcher;
  std::vector<StoreChangeBatch> batches;

  explicit Watched(std::initializer_list<StoreList> lists)
      : watcher(std::make_unique<StoreWatcher>(changes, lists)) {
    // The slot keeps `this`, so a Watched must stay where it was built.
    QObject::connect(watcher.get(), &StoreWatcher::changed,
                     [this](const StoreChangeBatch& batch) { batches.push_back(batch); });
  }
};

TEST(StoreWatcher, ABurstOfWritesComesAsOneBatchOnTheNextTurn) {
  Watched w({StoreList::games, StoreList::endScores, StoreList::tournaments});
  w.changes.announce(StoreList::games, {QStringLiteral("a")});
  w.changes.announce(StoreList::games, {QStringLiteral("b")});
  w.changes.announce(StoreList::shots, {QStringLiteral("a")});  // not asked for
  {
    // Only the end score is announced inside the span, so the batch mixes sync writes with others
    // and allBySync() has to be false.
    const StoreChanges::SyncWrites span(w.changes);
    w.changes.announce(StoreList::endScores, {QStringLiteral("c")});
  }
  // Announced without keys, the change stands for the whole list, which is why mayConcern() below
  // holds even for a key nobody named.
  w.changes.announce(StoreList::tournaments);
  EXPECT_TRUE(w.batches.empty()) << "nothing while the writer runs";
  runQueued();
  ASSERT_EQ(w.batches.size(), 1u);
  const StoreChangeBatch& batch = w.batches[0];
  EXPECT_EQ(batch.keys(StoreList::games), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_FALSE(batch.whole(StoreList::games));
  EXPECT_FALSE(batch.touches(StoreList::shots));
  EXPECT_TRUE(batch.mayConcern(StoreList::endScores, {QStringLiteral("c")}));
  EXPECT_FALSE(batch.mayConcern(StoreList::endScores, {QStringLiteral("a")}));
  EXPECT_TRUE(batch.whole(StoreList::tournaments));
  EXPECT_TRUE(batch.mayConcern(StoreList::tournaments, {QStringLiteral("any")}));
  EXPECT_FALSE(batch.allBySync());

  w.changes.announce(StoreList::shots, {QStringLiteral("a")});
  runQueued();
  EXPECT_EQ(w.batches.size(), 1u) << "a list not asked for delivers nothing";
  // The keys gathered for the first batch must not come again: this one holds "d" alone, without
  // "a" and "b".
  w.changes.announce(StoreList::games, {QStringLiteral("d")});
  runQueued();
  ASSERT_EQ(w.batches.size(), 2u) << "a later write comes in a batch of its own";
  EXPECT_EQ(w.batches[1].keys(StoreList::games), QSet<QString>{QStringLiteral("d")});
}

TEST(StoreWatcher, AWriteOnAnotherThreadIsDeliveredOnTheWatchersThread) {
  Watched w({StoreList::games});
  QThread* delivered = nullptr;
  // Connected without a context object, the lambda runs directly in the thread that emits, so
  // currentThread() tells where the batch was delivered.
  QObject::connect(w.watcher.get(), &StoreWatcher::changed,
                   [&delivered](const StoreChangeBatch&) { delivered = QThread::currentThread(); });
  std::unique_ptr<QThread> writer(QThread::create([&w] {
    for (int i = 0; i < 100; ++i) w.changes.announce(StoreList::games, {QString::number(i)});
  }));
  writer->start();
  ASSERT_TRUE(writer->wait(10000));
  runQueued();
  EXPECT_EQ(delivered, QThread::currentThread());
  ASSERT_FALSE(w.batches.empty());
  QSet<QString> keys;
  // How many batches the hundred writes make is left open. The keys "0" to "99" all differ, so a
  // union of 100 means that no notice was lost.
  for (const StoreChangeBatch& b : w.batches) keys.unite(b.keys(StoreList::games));
  EXPECT_EQ(keys.size(), 100);
}

TEST(StoreWatcher, AWatcherGoneWhileANoticeIsQueuedGetsNothingAndLeavesTheStore) {
  Watched w({StoreList::games});
  w.changes.announce(StoreList::games, {QStringLiteral("a")});
  w.watcher.reset();  // the notice is on its way
  runQueued();
  EXPECT_TRUE(w.batches.empty());
  w.changes.announce(StoreList::games, {QStringLiteral("b")});  // no listener left to call
  runQueued();
  EXPECT_TRUE(w.batches.empty());
}

TEST(StoreWatcher, AWatcherGoneWhileAnotherThreadWritesIsNeverCalled) {
  // Writes race the watcher's end: a listener that already runs finds it closed.
  for (int round = 0; round < 20; ++round) {
    Watched w({StoreList::games});
    // The thread uses w.changes by reference. Only the watcher is ended early; the store stays
    // until the thread has been waited for.
    std::unique_ptr<QThread> writer(QThread::create([&w] {
      for (int i = 0; i < 200; ++i) w.changes.announce(StoreList::games, {QString::number(i)});
    }));
    writer->start();
    w.watcher.reset();
    ASSERT_TRUE(writer->wait(10000));
    runQueued();
  }
}

TEST(StoreWatcher, AStoreGoneFirstEndsItsNoticesAndTheWatcherLeavesItAlone) {
  auto changes = std::make_unique<StoreChanges>(GameDiscipline::doubleMixed);
  StoreWatcher watcher(*changes, {StoreList::games});
  std::vector<StoreChangeBatch> batches;
  QObject::connect(&watcher, &StoreWatcher::changed,
                   [&batches](const StoreChangeBatch& batch) { batches.push_back(batch); });
  changes->announce(StoreList::games, {QStringLiteral("a")});
  changes.reset();  // a write gathered, its delivery on its way
  runQueued();
  EXPECT_TRUE(batches.empty()) << "a screen told of a store that is gone would read from it";
  // The discipline must still be answered once the store is gone, so it cannot be fetched from the
  // store at that moment.
  EXPECT_EQ(watcher.discipline(), GameDiscipline::doubleMixed);
}  // the watcher goes last

TEST(StoreWatcher, AWatcherThatOutlivedItsStoreLeavesTheNextStoreInItsPlaceAlone) {
  // An optional builds its value in its own storage, so the second store gets the address of the
  // first and a comparison of addresses cannot tell them apart.
  std::optional<StoreChanges> slot(std::in_place, GameDiscipline::classic);
  auto watcher = std::make_unique<StoreWatcher>(*slot, std::initializer_list<StoreList>{StoreList::games});
  slot.reset();
  slot.emplace(GameDiscipline::classic);  // the same place, and the same first subscription
  int heard = 0;
  slot->subscribe([&heard](const StoreChange&) { ++heard; });
  watcher.reset();
  slot->announce(StoreList::games);
  EXPECT_EQ(heard, 1) << "the old watcher unsubscribed a listener of the new store";
}

}  // namespace
}  // namespace brumora
