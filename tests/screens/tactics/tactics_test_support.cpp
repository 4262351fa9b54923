/*
 * Sends pointer events to the top-level window in window coordinates, so that Qt itself finds the
 * receiving widget, and reads back the pixels a widget shows.
 */
#include "tactics_test_support.h"

#include <QImage>
#include <QWindow>

namespace brumora::testing {

// The window handle exists only once the widget's window has been created, so show it first.
void drag(QWidget* widget, QPoint from, QPoint to, int steps) {
  QWindow* window = widget->window()->windowHandle();
  const auto inWindow = [widget](QPoint p) { return widget->mapTo(widget->window(), p); };
  QTest::mousePress(window, Qt::LeftButton, {}, inWindow(from));
  // The last move lands exactly on the end point. From (600, 420) to (700, 300) in 10 steps, each
  // move is (10, -12).
  for (int k = 1; k <= steps; ++k) QTest::mouseMove(window, inWindow(from + (to - from) * k / steps));
  QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(to));
}

void click(QWidget* widget) {
  QWidget* top = widget->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
}

QColor lightestColor(QWidget* widget) {
  // Grabbing through the parent includes what lies beneath the widget, so the widget needs a
  // parent.
  const QImage image = widget->parentWidget()->grab(widget->geometry()).toImage();
  QColor best(Qt::black);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.lightness() > best.lightness()) best = c;
    }
  }
  return best;
}

}  // namespace brumora::testing
