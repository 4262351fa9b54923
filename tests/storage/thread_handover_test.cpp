// Work handed to another thread through Qt's pool and queued calls, through the hand-over helper:
// the work and the call back run where they should and see what the other side made before the
// hand-over, and a call whose receiver went first is dropped with what it holds. Under `make tsan`
// these cases also check that ThreadSanitizer is told of every edge: without the helper's release
// and acquire it reports each of them (Qt's own locks are not built with it).
#include "storage/thread_handover.h"
#include "support/event_loop.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace brumora {
namespace {

TEST(ThreadHandover, PoolWorkSeesWhatWasBuiltAndTheWaiterSeesWhatItMade) {
  constexpr int kTasks = 16;
  QThreadPool pool;
  pool.setMaxThreadCount(3);
  std::vector<std::vector<long>> inputs(kTasks);  // built here, read on the pool
  std::vector<long> sums(kTasks, -1);             // written on the pool, read here after the wait
  std::vector<Qt::HANDLE> ranOn(kTasks, nullptr);
  for (int i = 0; i < kTasks; ++i) {
    inputs[i] = std::vector<long>(std::size_t(1000 + i), i);
    handover::start(pool, [&inputs, &sums, &ranOn, i] {
      sums[i] = std::accumulate(inputs[i].begin(), inputs[i].end(), 0L);
      ranOn[i] = QThread::currentThreadId();
    });
  }
  handover::waitForDone(pool);
  for (int i = 0; i < kTasks; ++i) {
    EXPECT_EQ(sums[i], long(1000 + i) * i) << "task " << i;
    EXPECT_NE(ranOn[i], QThread::currentThreadId()) << "task " << i;
  }
}

TEST(ThreadHandover, CallPostedFromThePoolRunsOnTheReceiversThreadWithWhatTheWorkMade) {
  QObject receiver;
  QThreadPool pool;
  std::vector<int> made;
  bool called = false;
  Qt::HANDLE calledOn = nullptr;
  handover::start(pool, [&receiver, &made, &called, &calledOn] {
    std::vector<int> result(5000);
    std::iota(result.begin(), result.end(), 1);
    handover::post(&receiver, [&made, &called, &calledOn, result = std::move(result)]() mutable {
      made = std::move(result);
      calledOn = QThread::currentThreadId();
      called = true;
    });
  });
  ASSERT_TRUE(test::waitUntil([&] { return called; })) << "the call back never came";
  EXPECT_EQ(calledOn, QThread::currentThreadId());
  ASSERT_EQ(made.size(), 5000U);
  EXPECT_EQ(made.front(), 1);
  EXPECT_EQ(made.back(), 5000);
  handover::waitForDone(pool);
}

TEST(ThreadHandover, CallWhoseReceiverWentFirstIsDroppedWithWhatItHolds) {
  auto receiver = std::make_unique<QObject>();
  auto held = std::make_shared<std::vector<int>>(1000, 7);
  const std::weak_ptr<std::vector<int>> watch = held;
  bool called = false;
  QThreadPool pool;
  handover::start(pool, [target = receiver.get(), held = std::move(held), &called]() mutable {
    handover::post(target, [held = std::move(held), &called] { called = !held->empty(); });
  });
  handover::waitForDone(pool);
  receiver.reset();
  test::settle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(watch.expired()) << "the dropped call kept what it held";
}

}  // namespace
}  // namespace brumora
