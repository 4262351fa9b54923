#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace brumora::testing {

// A left-button drag in `steps` moves, given in `widget`'s coordinates and delivered to its
// window: events find their widget (and keep it while the button is down) as a real pointer's do.
inline void drag(QWidget* widget, QPoint from, QPoint to, int steps = 8) {
  QWindow* window = widget->window()->windowHandle();
  const auto inWindow = [widget](QPoint p) { return widget->mapTo(widget->window(), p); };
  QTest::mousePress(window, Qt::LeftButton, {}, inWindow(from));
  for (int k = 1; k <= steps; ++k) QTest::mouseMove(window, inWindow(from + (to - from) * k / steps));
  QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(to));
}

// A click delivered to the window at the centre of `widget`.
inline void click(QWidget* widget) {
  QWidget* top = widget->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
}

// The lightest colour `widget` shows over what lies under it: its glyph's over the dark sheet.
inline QColor lightestColor(QWidget* widget) {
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
