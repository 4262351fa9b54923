// Input that arrives while a delivery is being stored reaches the board and "Next shot" only
// once the board shows the next delivery's stone: the board, the moved-stone check and the
// record name the same stone.

#include "support/forwarding_game_store.h"
#include "support/game_screen_fixture.h"

#include "l10n/app_locale.h"
#include "support/event_loop.h"

#include <QThread>

#include <gtest/gtest.h>
#include <chrono>

namespace brumora::testing {
namespace {

// A store whose delivery write is slow, and during which input may arrive.
class SlowDeliveryStore : public ForwardingGameStore {
 public:
  using ForwardingGameStore::ForwardingGameStore;
  std::function<void()> duringWrite;
  std::chrono::milliseconds writeTime{0};

  void recordDelivery(const ShotRecord& shot, const std::vector<StonePosition>& p) override {
    if (duringWrite) std::exchange(duringWrite, {})();
    QThread::msleep(static_cast<unsigned long>(writeTime.count()));
    ForwardingGameStore::recordDelivery(shot, p);
  }
};

void postMouseEvent(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QCoreApplication::postEvent(to, new QMouseEvent(type, QPointF(at), to->mapToGlobal(QPointF(at)),
                                                  Qt::LeftButton, buttons, Qt::NoModifier));
}

void postBoardDoubleClick(QWidget* board, QPoint at) {
  postMouseEvent(board, QEvent::MouseButtonPress, at, Qt::LeftButton);
  postMouseEvent(board, QEvent::MouseButtonRelease, at, Qt::NoButton);
  postMouseEvent(board, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  postMouseEvent(board, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void postButtonClick(QAbstractButton* button) {
  const QPoint centre = button->rect().center();
  postMouseEvent(button, QEvent::MouseButtonPress, centre, Qt::LeftButton);
  postMouseEvent(button, QEvent::MouseButtonRelease, centre, Qt::NoButton);
}

struct InputBurstCase {
  const char* name;
  bool doubleClick;         // a double click on the sheet before "Next shot"
  bool duringSlowWrite;     // the burst arrives while a slow store writes, else right at "Done"
};

void PrintTo(const InputBurstCase& c, std::ostream* os) { *os << c.name; }

class DeliveryInputBurstTest : public GameScreenFixture,
                               public ::testing::WithParamInterface<InputBurstCase> {
 protected:
  void SetUp() override {
    GameScreenFixture::SetUp();
    slowStore = std::make_shared<SlowDeliveryStore>(storage);
    slowStore->writeTime = std::chrono::milliseconds(GetParam().duringSlowWrite ? 150 : 0);
  }

  std::shared_ptr<SlowDeliveryStore> slowStore;
};

TEST_P(DeliveryInputBurstTest, ReachesTheBoardOnlyOnceItShowsTheNextStone) {
  const InputBurstCase& c = GetParam();
  GameScreenParams params = paramsFor(classicGame());
  params.discipline = Discipline::over(slowStore);
  open(std::move(params));
  const double d = diameter();
  const QPointF firstRest = tee() + QPointF(0, 0.5 * d);
  // Well clear of the first stone: a double click puts the stone in play there.
  const QPointF doubleClickAt = tee() + QPointF(-2 * d, -1.5 * d);
  const QSizeF size(board()->size());

  auto burst = [this, c, doubleClickAt] {
    if (c.doubleClick) postBoardDoubleClick(board(), board()->toWidget(doubleClickAt).toPoint());
    postButtonClick(screen->nextShotButton());
  };
  if (c.duringSlowWrite) {
    slowStore->duringWrite = burst;
  } else {
    dialogs.onShotAnswer = burst;
  }
  dragActiveStoneTo(firstRest);
  click(screen->nextShotButton());
  settle();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(!screen->isRecording()); }));
  waitForBoard();

  const std::size_t recorded = c.doubleClick ? 2U : 1U;
  ASSERT_EQ(storage.shots.size(), recorded);
  auto stoneOf = [](const std::vector<StonePosition>& snapshot, const QString& team, int number) {
    for (const StonePosition& p : snapshot) {
      if (p.team == team && p.stoneNumber == number) return std::optional(QPointF(p.x, p.y));
    }
    return std::optional<QPointF>();
  };
  const QPointF firstFraction(firstRest.x() / size.width(), firstRest.y() / size.height());
  if (!c.doubleClick) {
    // The next stone never moved: nothing is recorded for it.
    EXPECT_EQ(snack(), AppLocale::s().activeStoneNotMovedHint());
    EXPECT_EQ(screen->state().currentShotNumber, 2);
    return;
  }
  const ShotRecord& second = storage.shots[1];
  EXPECT_EQ(second.shotNumber, 2);
  EXPECT_EQ(second.team, QStringLiteral("yellow"));
  EXPECT_EQ(second.throwingStoneNumber, 1);
  const QPointF clickedFraction(doubleClickAt.x() / size.width(),
                                doubleClickAt.y() / size.height());
  ASSERT_TRUE(second.stoneEndX && second.stoneEndY);
  EXPECT_NEAR(*second.stoneEndX, clickedFraction.x(), 0.01);
  EXPECT_NEAR(*second.stoneEndY, clickedFraction.y(), 0.01);
  // The delivered stone is where it was double-clicked; the first one stayed where it came to
  // rest, in this snapshot and in the next.
  const std::vector<StonePosition> snapshot = storage.snapshotOf("g1", 1, 2);
  const std::optional<QPointF> yellow1 = stoneOf(snapshot, QStringLiteral("yellow"), 1);
  const std::optional<QPointF> red1 = stoneOf(snapshot, QStringLiteral("red"), 1);
  ASSERT_TRUE(yellow1 && red1);
  EXPECT_NEAR(yellow1->x(), clickedFraction.x(), 0.01);
  EXPECT_NEAR(yellow1->y(), clickedFraction.y(), 0.01);
  EXPECT_NEAR(red1->x(), firstFraction.x(), 0.01);
  EXPECT_NEAR(red1->y(), firstFraction.y(), 0.01);

  recordDelivery(2 * d);
  const std::optional<QPointF> red1Later =
      stoneOf(storage.snapshotOf("g1", 1, 3), QStringLiteral("red"), 1);
  ASSERT_TRUE(red1Later);
  EXPECT_NEAR(red1Later->y(), firstFraction.y(), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, DeliveryInputBurstTest,
    ::testing::Values(InputBurstCase{"DoubleClickAndNextShotAtDone", true, false},
                      InputBurstCase{"NextShotAloneAtDone", false, false},
                      InputBurstCase{"DoubleClickAndNextShotDuringSlowWrite", true, true},
                      InputBurstCase{"NextShotAloneDuringSlowWrite", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
