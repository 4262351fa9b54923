#include "widgets/app_scroll_behavior.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace brumora {
namespace {

// Widgets whose press means something other than "grab the page".
bool isInteractive(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || w->property("ownsMouseDrags").toBool();
}

// The scroll area whose viewport holds `w`, when nothing interactive lies in between.
QAbstractScrollArea* draggableAreaOf(QWidget* w) {
  for (QWidget* cur = w; cur != nullptr && !cur->isWindow(); cur = cur->parentWidget()) {
    if (isInteractive(cur)) return nullptr;
    QWidget* parent = cur->parentWidget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent); area && area->viewport() == cur) {
      if (area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0)
        return area;
      // Nothing to scroll here: an outer page may still scroll.
    }
  }
  return nullptr;
}

}  // namespace

void AppScrollBehavior::install() {
  static AppScrollBehavior* behavior = nullptr;
  if (behavior == nullptr) {
    behavior = new AppScrollBehavior(qApp);
    qApp->installEventFilter(behavior);
  }
}

AppScrollBehavior::AppScrollBehavior(QObject* parent) : QObject(parent) {}

bool AppScrollBehavior::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      auto* widget = qobject_cast<QWidget*>(watched);
      // A press travels up the parents through this filter; decide once, at the deepest widget.
      if (e->button() != Qt::LeftButton || widget == nullptr || event == _lastPress) break;
      _lastPress = event;
      _dragging = false;
      _area = draggableAreaOf(widget);
      if (_area) {
        // Item views scroll by items by default; a finger-like drag needs pixels.
        if (auto* view = qobject_cast<QAbstractItemView*>(_area.data())) {
          view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
          view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        }
        _pressGlobal = e->globalPosition().toPoint();
        _startValues = {_area->horizontalScrollBar()->value(), _area->verticalScrollBar()->value()};
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!_area || !(e->buttons() & Qt::LeftButton)) break;
      const QPoint delta = e->globalPosition().toPoint() - _pressGlobal;
      if (!_dragging && delta.manhattanLength() < QApplication::startDragDistance()) break;
      _dragging = true;
      _area->horizontalScrollBar()->setValue(_startValues.x() - delta.x());
      _area->verticalScrollBar()->setValue(_startValues.y() - delta.y());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      const bool wasDragging = _dragging;
      _dragging = false;
      _lastPress = nullptr;
      _area.clear();
      if (wasDragging) return true;  // a drag is not a click
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace brumora
