#include "ui/app_navigator.h"

#include "ui/route_observer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace brumora {
namespace {

// The first single-line text field of a dialog or sheet in Tab order, where typing goes at once.
QWidget* firstTextField(QWidget* view) {
  QWidget* w = view->nextInFocusChain();
  for (int guard = 0; w != nullptr && w != view && guard < 10000; ++guard, w = w->nextInFocusChain()) {
    auto* field = qobject_cast<QLineEdit*>(w);
    if (field == nullptr || !view->isAncestorOf(field) || field->isReadOnly() ||
        !field->isEnabled() || !field->isVisibleTo(view) || !(field->focusPolicy() & Qt::TabFocus)) {
      continue;
    }
    // The editors inside spin boxes and combo boxes are parts of those controls.
    QWidget* parent = field->parentWidget();
    if (qobject_cast<QAbstractSpinBox*>(parent) != nullptr || qobject_cast<QComboBox*>(parent) != nullptr) {
      continue;
    }
    return field;
  }
  return nullptr;
}

}  // namespace

AppNavigator::AppNavigator(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
}

AppNavigator::~AppNavigator() {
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
  // again, else onto the route's view.
  if (Route* top = currentRoute(); top != nullptr && top->view() != nullptr) {
    QWidget* view = top->view();
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || (focused != view && !view->isAncestorOf(focused))) {
      QWidget* last = top->_lastFocus;
      QWidget* field = nullptr;
      if (last != nullptr && view->isAncestorOf(last) && last->isVisibleTo(view)) {
        last->setFocus(Qt::OtherFocusReason);
      } else if (top->kind() == Route::Kind::popup && (field = firstTextField(view)) != nullptr) {
        // A dialog or sheet with a text field takes typing at once.
        field->setFocus(Qt::OtherFocusReason);
      } else {
        view->setFocus(Qt::OtherFocusReason);
      }
    }
  }
  Q_EMIT stackChanged();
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
