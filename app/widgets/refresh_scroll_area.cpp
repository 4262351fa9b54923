/*
 * Lets a scroll area be refreshed by pulling its content down with the mouse or by pressing F5.
 * The event filter turns press, move and release on a watched widget into a pull distance, and a
 * release after a long enough pull starts the same coroutine as the key. Both share one indicator,
 * which follows the pull and then rests at the top while the refresh runs.
 */
#include "widgets/refresh_scroll_area.h"

#include "ui/busy_indicator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>

namespace brumora {

namespace {
constexpr int kIndicatorSize = 32;
constexpr int kIndicatorTop = 12;
constexpr int kRefreshDragSlop = 8;
}  // namespace

RefreshScrollArea::RefreshScrollArea(QWidget* parent)
    : QScrollArea(parent), _indicator(new BusyIndicator(kIndicatorSize, 3.0, this)) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  _indicator->hide();
}

void RefreshScrollArea::watch(QWidget* content) {
  if (content != nullptr) content->installEventFilter(this);
}

QCoro::Task<> RefreshScrollArea::refresh() {
  if (_refreshing || !onRefresh) co_return;
  QPointer<RefreshScrollArea> self(this);
  _refreshing = true;
  placeIndicator();
  _indicator->show();
  _indicator->raise();
  auto task = onRefresh();
  co_await std::move(task);
  // The area can be destroyed while the task is awaited, so no member is touched before this
  // check.
  if (!self) co_return;
  _refreshing = false;
  _indicator->hide();
}

void RefreshScrollArea::placeIndicator() {
  _indicator->setGeometry((width() - kIndicatorSize) / 2, kIndicatorTop, kIndicatorSize,
                          kIndicatorSize);
}

void RefreshScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  placeIndicator();
}

void RefreshScrollArea::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F5) {
    refresh();
    return;
  }
  QScrollArea::keyPressEvent(event);
}

bool RefreshScrollArea::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      _pressed = mouse->button() == Qt::LeftButton;
      _pressY = mouse->globalPosition().toPoint().y();
      _pulling = false;
      _pull = 0;
      break;
    }
    case QEvent::MouseMove: {
      if (!_pressed || _refreshing) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const int dy = mouse->globalPosition().toPoint().y() - _pressY;
      // A pull starts only with the scroll bar at 0, but then lasts until the release, even if the
      // mouse goes back above the press point, where the distance is held at 0.
      if (!_pulling && dy > kRefreshDragSlop && verticalScrollBar()->value() == 0) _pulling = true;
      if (_pulling) {
        _pull = std::max(0, dy);
        placeIndicator();
        _indicator->setVisible(_pull > kRefreshDragSlop);
        // Slides in from above the top edge: a pull of 20 puts it at y -12, and from 44 on it
        // stays at 12.
        _indicator->move(_indicator->x(),
                         std::min(kIndicatorTop, _pull - kIndicatorSize));
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      _pressed = false;
      if (_pulling) {
        _pulling = false;
        const bool go = _pull >= kPullThreshold;
        _pull = 0;
        placeIndicator();
        if (go) {
          refresh();
        } else if (!_refreshing) {
          // F5 during the pull may have started a refresh, which still needs the indicator.
          _indicator->hide();
        }
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QScrollArea::eventFilter(watched, event);
}

void addRefreshShortcut(QWidget* scope, std::function<void()> action) {
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), scope);
  // The default context would react to the key in the whole window.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(shortcut, &QShortcut::activated, scope, std::move(action));
}

}  // namespace brumora
