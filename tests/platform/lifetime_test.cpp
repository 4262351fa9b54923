#include "platform/lifetime.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace brumora {
namespace {

// An owner whose coroutine waits on an outside timer and then writes to a member, as a service's
// request does; what it wrote is mirrored outside so a test can read it after the owner is gone.
struct Owner {
  explicit Owner(int& resumedAlive) : resumedAlive(resumedAlive) {}
  ~Owner() {
    if (endFirst) _lifetime.end();
  }

  QCoro::Task<> waitThenTouch(QTimer* timer) {
    const QPointer<const QObject> alive = _lifetime.watch();
    co_await qCoro(timer, &QTimer::timeout);
    if (!alive) co_return;
    ++touched;
    ++resumedAlive;
  }

  int& resumedAlive;
  int touched = 0;
  bool endFirst = false;
  Lifetime _lifetime;
};

struct EndCase {
  const char* name;
  bool destroyOwner;
  bool endInDestructor;
  int resumedAlive;
};

class LifetimeTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(LifetimeTest, ACoroutineResumedAfterItsOwnerWentTouchesNothing) {
  const EndCase& c = GetParam();
  int resumedAlive = 0;
  auto owner = std::make_unique<Owner>(resumedAlive);
  owner->endFirst = c.endInDestructor;
  QTimer timer;
  timer.setSingleShot(true);
  QCoro::Task<> waiting = owner->waitThenTouch(&timer);
  if (c.destroyOwner) owner.reset();
  timer.start(0);
  QCoro::waitFor(std::move(waiting));
  EXPECT_EQ(resumedAlive, c.resumedAlive);
}

INSTANTIATE_TEST_SUITE_P(Lifetime, LifetimeTest,
                         ::testing::Values(EndCase{"OwnerKept", false, false, 1},
                                           EndCase{"OwnerDestroyed", true, false, 0},
                                           EndCase{"OwnerEndedInItsDestructor", true, true, 0}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(Lifetime, EndAndMoveEndTheWatchesTakenBefore) {
  Lifetime ended;
  const QPointer<const QObject> watch = ended.watch();
  ASSERT_TRUE(watch);
  ended.end();
  EXPECT_FALSE(watch);
  EXPECT_EQ(ended.anchor(), nullptr);
  EXPECT_FALSE(ended.watch()) << "a watch taken after the end never holds";

  Lifetime moved;
  const QPointer<const QObject> kept = moved.watch();
  Lifetime target(std::move(moved));
  EXPECT_TRUE(kept) << "the life moves with the owner";
  EXPECT_EQ(target.anchor(), kept.data());
}

}  // namespace
}  // namespace brumora
