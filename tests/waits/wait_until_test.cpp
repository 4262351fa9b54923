// The one wait of the tests: asserted, a condition that never holds fails its case when the wait
// runs out, where Qt's own waits (QTRY_VERIFY, QTRY_COMPARE) ended a GoogleTest case quietly as a
// pass. tests/build/bare_waits_test.cmake keeps those out of the tests.
#include "support/event_loop.h"

#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

namespace brumora {
namespace {

using namespace std::chrono_literals;

void waitForWhatNeverHolds() { ASSERT_TRUE(test::waitUntil([] { return false; }, 50ms)); }

TEST(WaitUntil, AConditionThatNeverHoldsFailsTheCase) {
  EXPECT_FATAL_FAILURE(waitForWhatNeverHolds(), "waitUntil");
}

TEST(WaitUntil, HoldsOnceTheEventLoopHasRunWhatMakesItTrue) {
  bool fired = false;
  QTimer::singleShot(20ms, [&fired] { fired = true; });
  ASSERT_TRUE(test::waitUntil([&fired] { return fired; }));
}

TEST(WaitUntil, DeletesWhatAskedToBeDeletedLater) {
  auto* helper = new QObject;
  bool gone = false;
  QObject::connect(helper, &QObject::destroyed, [&gone] { gone = true; });
  helper->deleteLater();
  ASSERT_TRUE(test::waitUntil([&gone] { return gone; }));
}

}  // namespace
}  // namespace brumora
