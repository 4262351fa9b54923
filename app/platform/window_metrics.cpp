/*
 * Turns resize and screen change events of a watched widget into the `changed` signal, and lets
 * the fake emit the same signal from its setters when a value really differs.
 */
#include "platform/window_metrics.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace brumora {

// The two overlap at the bottom edge, so they are not added: a bar of 24 under a keyboard of 300
// gives 300.
qreal WindowMetrics::bottomInset() const { return std::max(systemInsets().bottom(), keyboardInset()); }

WidgetWindowMetrics::WidgetWindowMetrics(QWidget* widget) : _widget(widget) {
  if (widget != nullptr) widget->installEventFilter(this);
}

QSizeF WidgetWindowMetrics::logicalSize() const {
  // The pointer turns null once the widget is destroyed; the size is then empty.
  return _widget ? QSizeF(_widget->size()) : QSizeF();
}

qreal WidgetWindowMetrics::devicePixelRatio() const {
  return _widget ? _widget->devicePixelRatioF() : 1.0;
}

bool WidgetWindowMetrics::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _widget &&
      (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal)) {
    Q_EMIT changed();
  }
  return WindowMetrics::eventFilter(watched, event);
}

void FakeWindowMetrics::setLogicalSize(QSizeF size) {
  if (_size == size) return;
  _size = size;
  Q_EMIT changed();
}

void FakeWindowMetrics::setSystemInsets(QMarginsF insets) {
  if (_insets == insets) return;
  _insets = insets;
  Q_EMIT changed();
}

void FakeWindowMetrics::setKeyboardInset(qreal inset) {
  if (_keyboard == inset) return;
  _keyboard = inset;
  Q_EMIT changed();
}

}  // namespace brumora
