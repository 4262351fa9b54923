#include "ui/app_navigator.h"

#include "ui/dialog.h"
#include "ui/route_observer.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace brumora {
namespace {

// The widgets a scroll area moves: a control clipped by one is only scrolled out of sight.
bool isScrollViewport(const QWidget* w) {
  return qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) != nullptr;
}

// Whether a user could see `w` at all: shown, not empty and not cut away entirely by a fixed
// (non-scrolling) ancestor up to `view`. Before the first layout nothing has a size yet; then only
// the widgets' own visibility counts.
bool isSeen(const QWidget* w, const QWidget* view) {
  if (!w->isVisibleTo(view)) return false;
  if (!view->testAttribute(Qt::WA_WState_Visible) || view->size().isEmpty()) return true;
  if (w->width() <= 0 || w->height() <= 0) return false;
  QRect seen(w->mapTo(view, QPoint()), w->size());
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != view; p = p->parentWidget()) {
    if (isScrollViewport(p)) {
      // What lies beyond a scroll area's viewport is reached by scrolling: from here on the
      // viewport stands for it.
      seen = QRect(p->mapTo(view, QPoint()), p->size());
      continue;
    }
    seen &= QRect(p->mapTo(view, QPoint()), p->size());
    if (seen.isEmpty()) return false;
  }
  return !(seen & view->rect()).isEmpty();
}

// A stop of the Tab order inside `view` (the view itself excluded). A plain scroll area only holds
// controls: it shows no focus of its own and scrolls to the control that takes it.
bool isTabStop(const QWidget* w, const QWidget* view) {
  if (w == view || !view->isAncestorOf(w) || qobject_cast<const QScrollArea*>(w) != nullptr) return false;
  if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || w->focusProxy() != nullptr) return false;
  return isSeen(w, view);
}

// The Tab stops of `view` in Tab order.
QList<QWidget*> tabStops(QWidget* view) {
  QList<QWidget*> stops;
  QWidget* w = view->nextInFocusChain();
  for (int guard = 0; w != nullptr && w != view && guard < 100000; ++guard, w = w->nextInFocusChain()) {
    if (isTabStop(w, view)) stops.append(w);
  }
  return stops;
}

// A single-line text field where typing goes at once (not the editor inside a spin or combo box).
bool isTextField(QWidget* w) {
  auto* field = qobject_cast<QLineEdit*>(w);
  if (field == nullptr || field->isReadOnly()) return false;
  QWidget* parent = field->parentWidget();
  return qobject_cast<QAbstractSpinBox*>(parent) == nullptr && qobject_cast<QComboBox*>(parent) == nullptr;
}

// Where the keyboard goes in a route that comes on top. A dialog or sheet: its first text field,
// else its default button (one that removes no data), else its first control that removes no
// data. A page keeps the keyboard itself (its screen's keys work at once) and Tab goes on to its
// first control.
QWidget* firstControl(Route* route) {
  QWidget* view = route->view();
  if (route->kind() != Route::Kind::popup) return view;
  const QList<QWidget*> stops = tabStops(view);
  for (QWidget* w : stops) {
    if (isTextField(w)) return w;
  }
  for (QWidget* w : stops) {
    auto* button = qobject_cast<QPushButton*>(w);
    if (button != nullptr && button->isDefault() && !removesData(button) &&
        button->property("variant").toString() != QLatin1String("danger")) {
      return button;
    }
  }
  for (QWidget* w : stops) {
    if (!removesData(w)) return w;
  }
  return view;
}

}  // namespace

AppNavigator::AppNavigator(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  // A covered route never keeps the keyboard: a control below that takes the focus (Qt passes it
  // on when the focused control is hidden) hands it back to the top route.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocusInTopRoute(now); });
}

AppNavigator::~AppNavigator() {
  // Here, not in QObject's destructor: QWidget's, which runs before it, closes the window and so
  // moves the focus, when this is no longer a navigator.
  disconnect(qApp, nullptr, this, nullptr);
  _destroying = true;
  _observers.clear();
  const QList<Route*> routes = std::exchange(_routes, {});
  for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
    Route* route = *it;
    route->_navigator = nullptr;
    route->_completion->complete(std::any());
    delete route;
  }
}

std::shared_ptr<detail::RouteCompletion> AppNavigator::pushRoute(std::unique_ptr<Route> owned) {
  Route* route = owned.release();
  auto completion = route->_completion;
  Route* previous = currentRoute();
  rememberFocus(previous);
  _routes.append(route);
  install(route);
  restack();
  for (RouteObserver* o : QList(_observers)) o->didPush(route, previous);
  Q_EMIT currentRouteChanged(route);
  return completion;
}

std::shared_ptr<detail::RouteCompletion> AppNavigator::replaceRoute(
    Route* oldRoute, std::unique_ptr<Route> owned) {
  const qsizetype index = _routes.indexOf(oldRoute);
  if (index < 0) return pushRoute(std::move(owned));
  Route* route = owned.release();
  auto completion = route->_completion;
  _routes[index] = route;
  install(route);
  retire(oldRoute, std::any());
  restack();
  for (RouteObserver* o : QList(_observers)) o->didReplace(route, oldRoute);
  if (index == _routes.size() - 1) Q_EMIT currentRouteChanged(route);
  return completion;
}

bool AppNavigator::popWith(std::any result) {
  if (!canPop()) return false;
  Route* route = _routes.takeLast();
  retire(route, std::move(result));
  restack();
  Route* now = currentRoute();
  for (RouteObserver* o : QList(_observers)) o->didPop(route, now);
  Q_EMIT currentRouteChanged(now);
  return true;
}

void AppNavigator::popUntilRoot() {
  while (canPop()) pop();
}

bool AppNavigator::removeRouteWith(Route* route, std::any result) {
  const qsizetype index = _routes.indexOf(route);
  if (index < 0) return false;
  const bool wasCurrent = index == _routes.size() - 1;
  _routes.removeAt(index);
  Route* below = index > 0 ? _routes.at(index - 1) : nullptr;
  retire(route, std::move(result));
  restack();
  for (RouteObserver* o : QList(_observers)) o->didRemove(route, below);
  if (wasCurrent) Q_EMIT currentRouteChanged(currentRoute());
  return true;
}

bool AppNavigator::maybePop() {
  Route* route = currentRoute();
  if (route == nullptr) return false;
  if (route->_backHandler && route->_backHandler()) return true;
  return pop();
}

void AppNavigator::addObserver(RouteObserver* observer) {
  if (!_observers.contains(observer)) _observers.append(observer);
}

void AppNavigator::removeObserver(RouteObserver* observer) { _observers.removeAll(observer); }

void AppNavigator::install(Route* route) {
  route->_navigator = this;
  route->setParent(this);
  if (QWidget* view = route->view()) {
    view->setParent(this);
    view->setGeometry(rect());
  }
  route->didInstall();
}

void AppNavigator::retire(Route* route, std::any result) {
  // Hiding a view that holds the focus would pass it to an arbitrary neighbour; restack gives it
  // to the route that comes on top instead.
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr && route->view() != nullptr &&
      (focused == route->view() || route->view()->isAncestorOf(focused))) {
    focused->clearFocus();
  }
  route->_navigator = nullptr;
  route->_completion->complete(std::move(result));
  route->didLeave();
  route->deleteLater();
}

void AppNavigator::restack() {
  // From the top down, show routes until the first page (included); hide the rest.
  bool covered = false;
  for (auto it = _routes.rbegin(); it != _routes.rend(); ++it) {
    QWidget* view = (*it)->view();
    if (view == nullptr) continue;
    view->setVisible(!covered);
    // A route uncovered again takes the navigator's size now that it is shown: laid out while
    // hidden, a page keeps layouts that asked for another pass unasked (a scroll area's content
    // stays as wide as it was).
    if (!covered && view->geometry() != rect()) view->setGeometry(rect());
    if ((*it)->kind() == Route::Kind::page) covered = true;
  }
  for (Route* route : _routes) {
    if (QWidget* view = route->view()) view->raise();
  }
  // The keyboard focus follows the top route: back to where it was in a route that is uncovered
  // again, else onto the route's first control.
  if (Route* top = currentRoute(); top != nullptr && top->view() != nullptr) {
    QWidget* view = top->view();
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || (focused != view && !view->isAncestorOf(focused))) focusInto(top);
  }
  Q_EMIT stackChanged();
}

void AppNavigator::focusInto(Route* route) {
  QWidget* view = route->view();
  QWidget* last = route->_lastFocus;
  QWidget* target = last != nullptr && isTabStop(last, view) ? last : firstControl(route);
  target->setFocus(Qt::OtherFocusReason);
}

void AppNavigator::keepFocusInTopRoute(QWidget* now) {
  if (_destroying || _refocusing || now == nullptr || !isAncestorOf(now)) return;
  Route* top = currentRoute();
  if (top == nullptr || top->view() == nullptr || !top->view()->isVisible()) return;
  QWidget* view = top->view();
  if (now == view || view->isAncestorOf(now)) return;
  // Not back to `old`: it may be a widget being destroyed.
  _refocusing = true;
  focusInto(top);
  _refocusing = false;
}

bool AppNavigator::focusNextPrevChild(bool next) {
  // Tab and Shift+Tab cycle through the top route's visible controls only.
  Route* top = currentRoute();
  if (top == nullptr || top->view() == nullptr) return QWidget::focusNextPrevChild(next);
  QWidget* view = top->view();
  const QList<QWidget*> stops = tabStops(view);
  if (stops.isEmpty()) return true;
  QWidget* focused = QApplication::focusWidget();
  QWidget* target = nullptr;
  if (focused != nullptr && view->isAncestorOf(focused)) {
    // From the focused widget (a stop or not) along the chain to the next stop.
    QWidget* w = next ? focused->nextInFocusChain() : focused->previousInFocusChain();
    for (int guard = 0; w != nullptr && w != focused && guard < 100000; ++guard) {
      if (stops.contains(w)) {
        target = w;
        break;
      }
      w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    }
  }
  if (target == nullptr) target = next ? stops.first() : stops.last();
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void AppNavigator::rememberFocus(Route* route) {
  if (route == nullptr || route->view() == nullptr) return;
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr && route->view()->isAncestorOf(focused)) route->_lastFocus = focused;
}

void AppNavigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the routes shown: a covered one takes the new size when it is shown again (restack).
  for (Route* route : _routes) {
    QWidget* view = route->view();
    if (view != nullptr && !view->isHidden()) view->setGeometry(rect());
  }
}

}  // namespace brumora
