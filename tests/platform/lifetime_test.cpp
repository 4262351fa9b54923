#include "platform/lifetime.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace brumora {
namespace {

// An outside event the coroutine waits for. A signal of our own: Qt's private signals (a timer's
// timeout) hand QCoro's generic awaiter a null tag, which the undefined-behaviour checks report.
class Bell : public QObject {
  Q_OBJECT

 public:
  void ring() { Q_EMIT rang(); }

 Q_SIGNALS:
  void rang();
};

// An owner whose coroutine waits on an outside event and then writes to a member, as a service's
// request does; what it wrote is mirrored outside so a test can read it after the owner is gone.
struct Owner {
  explicit Owner(int& resumedAlive) : resumedAlive(resumedAlive) {}
  ~Owner() {
    if (endFirst) _lifetime.end();
  }

  QCoro::Task<> waitThenTouch(Bell* bell) {
    const QPointer<const QObject> alive = _lifetime.watch();
    co_await qCoro(bell, &Bell::rang);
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
  Bell bell;
  QCoro::Task<> waiting = owner->waitThenTouch(&bell);
  if (c.destroyOwner) owner.reset();
  QTimer::singleShot(0, &bell, &Bell::ring);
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

#include "lifetime_test.moc"
