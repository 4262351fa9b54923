/*
 * Drives the snack bar layer on a fake clock, so durations of several seconds are checked to the
 * millisecond without any waiting. The fixture places the layer in an 800 by 600 window; the cases
 * queue bars with showSnackBar, move time with clock.advance and read back the message, the queue
 * length and the visibility. Timers still pending on the clock show whether a finished or cleared
 * bar left one behind.
 */
#include "ui/snack_bar.h"

#include "platform/fake_clock.h"
#include "ui_test_support.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using namespace std::chrono_literals;

class SnackBarTest : public ::testing::Test {
 protected:
  SnackBarTest() : layer(clock, &window) {
    window.resize(800, 600);
    layer.placeIn(window.rect());
    window.show();
  }

  // Declared first, so animations are off before the layer exists and come back on only after the
  // layer, the window and the clock are destroyed.
  test::InstantMotion motion;
  FakeClock clock;
  QWidget window;
  SnackBarLayer layer;
};

TEST_F(SnackBarTest, ShowsForItsDurationThenTheNextInTurn) {
  layer.showSnackBar({.message = QStringLiteral("Saved"), .duration = 2000ms});
  layer.showSnackBar({.message = QStringLiteral("Exported"), .duration = 5000ms});
  EXPECT_EQ(layer.currentMessage(), QStringLiteral("Saved"));
  EXPECT_TRUE(layer.isVisible());
  // The bar on screen does not count as queued: two requests leave one waiting.
  EXPECT_EQ(layer.queuedCount(), 1);

  clock.advance(1999ms);
  EXPECT_EQ(layer.currentMessage(), QStringLiteral("Saved"));
  clock.advance(1ms);
  EXPECT_EQ(layer.currentMessage(), QStringLiteral("Exported"));

  clock.advance(4999ms);
  EXPECT_TRUE(layer.isShowingSnackBar());
  clock.advance(1ms);
  EXPECT_FALSE(layer.isShowingSnackBar());
  EXPECT_FALSE(layer.isVisible());
  EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(SnackBarTest, ActionRunsHidesTheBarAndCancelsItsTimer) {
  int actions = 0;
  layer.showSnackBar({.message = QStringLiteral("Exported"),
                      .actionLabel = QStringLiteral("Share"),
                      .onAction = [&actions] { ++actions; },
                      .duration = 6000ms});
  layer.showSnackBar({.message = QStringLiteral("Next"), .duration = 2000ms});
  ASSERT_TRUE(layer.actionButton()->isVisible());
  QTest::mouseClick(layer.actionButton(), Qt::LeftButton);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(layer.currentMessage(), QStringLiteral("Next"));
  // The next bar runs on its own timer from the moment it shows.
  clock.advance(2000ms);
  EXPECT_FALSE(layer.isShowingSnackBar());
}

TEST_F(SnackBarTest, BarWithoutActionHasNoButtonAndFloatsAboveTheBottomEdge) {
  layer.showSnackBar({.message = QStringLiteral("Saved")});
  EXPECT_FALSE(layer.actionButton()->isVisible());
  EXPECT_LT(layer.geometry().bottom(), window.rect().bottom());
  EXPECT_LE(layer.width(), 560);
  // No duration was given, so this pins the default: still up at 3999 ms, gone at 4000 ms.
  clock.advance(3999ms);
  EXPECT_TRUE(layer.isShowingSnackBar());
  clock.advance(1ms);
  EXPECT_FALSE(layer.isShowingSnackBar());
}

TEST_F(SnackBarTest, ClearDropsTheShownAndTheWaitingBars) {
  layer.showSnackBar({.message = QStringLiteral("a")});
  layer.showSnackBar({.message = QStringLiteral("b")});
  layer.clearSnackBars();
  EXPECT_FALSE(layer.isShowingSnackBar());
  EXPECT_EQ(layer.queuedCount(), 0);
  EXPECT_EQ(clock.pendingCount(), 0);
}

}  // namespace
}  // namespace brumora
