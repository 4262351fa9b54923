// The focus ring on the live screen: never over the score beside the back button, never across a
// snack bar.

#include "support/game_screen_fixture.h"

#include "screens/game/widgets/compact_top_bar.h"
#include "screens/game/widgets/game_bar_button.h"
#include "ui/focus_ring.h"
#include "ui/theme.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace brumora::testing {
namespace {

// Checks by pixels where the focus ring is drawn on the live screen, comparing grabs of the whole
// window. One test grabs it before and after the back button takes focus; the other looks for
// ring-coloured pixels where a snack bar overlaps the ring. Two colours count as near when their
// red, green and blue differences add up to less than 24: 10, 10 and 3 pass, 8, 8 and 8 don't.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
}

class LiveFocusRingTest : public GameScreenFixture {
 protected:
  // Focus as a Tab gives it, so the ring shows.
  void focusByKeyboard(QWidget* control) {
    control->setFocus(Qt::TabFocusReason);
    settle();
    // Without a visible ring the pixel checks would pass with nothing to test.
    ASSERT_TRUE(root->focusRing().ringRect().has_value());
  }
  [[nodiscard]] QImage shot() const { return root->grab().toImage(); }
};

TEST_F(LiveFocusRingTest, TheBackButtonsRingLeavesTheScoreDotUncovered) {
  open();
  auto* bar = qobject_cast<CompactTopBar*>(screen->topBar());
  ASSERT_NE(bar, nullptr);
  QWidget* back = bar->backButton();
  // The strip right of the button, as it looks without the ring.
  const QRect strip(back->mapTo(root.get(), QPoint(back->width(), 0)), QSize(12, back->height()));
  // Has to be grabbed before the button gets focus, as it is the reference without a ring.
  const QImage plain = shot();
  focusByKeyboard(back);
  const QImage ringed = shot();
  // The background colour is sampled at the strip's left edge, 2 pixels down.
  const QColor ground = plain.pixelColor(strip.topLeft() + QPoint(0, 2));
  int content = 0;
  for (int x = strip.left(); x <= strip.right(); ++x) {
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
      if (near(plain.pixelColor(x, y), ground)) continue;  // the bar's own background
      ++content;
      EXPECT_EQ(ringed.pixelColor(x, y), plain.pixelColor(x, y)) << "the ring covers the score at " << x << "," << y;
    }
  }
  // Guards against a strip of bare background, where the loop would compare nothing.
  EXPECT_GT(content, 0) << "the score dot lies in the strip";
}

TEST_F(LiveFocusRingTest, ASnackBarLiesOverTheRingOfNextShot) {
  open();
  QWidget* next = screen->nextShotButton();
  ASSERT_NE(next, nullptr);
  focusByKeyboard(next);
  root->snackBars().showSnackBar({.message = QStringLiteral("Saved")});
  settle();
  QWidget* snack = &root->snackBars();
  ASSERT_TRUE(snack->isVisible());
  // Widened by 2 pixels on each side, so ring pixels just outside the rectangle count too.
  const QRect ring = root->focusRing().ringRect()->toAlignedRect().adjusted(-2, -2, 2, 2);
  const QRect bar(snack->mapTo(root.get(), QPoint()), snack->size());
  // With no overlap, the count below would be zero whatever the drawing order.
  ASSERT_TRUE(ring.intersects(bar)) << "the snack bar covers part of the ring's place";
  const QImage image = shot();
  const QColor ringColor = themeColor(root.get(), &ColorRoles::secondary);
  int ringPixels = 0;
  const QRect overlap = bar.intersected(ring);
  for (int x = overlap.left(); x <= overlap.right(); ++x) {
    for (int y = overlap.top(); y <= overlap.bottom(); ++y) {
      if (near(image.pixelColor(x, y), ringColor)) ++ringPixels;
    }
  }
  EXPECT_EQ(ringPixels, 0) << "the ring is drawn across the snack bar";
}

}  // namespace
}  // namespace brumora::testing
