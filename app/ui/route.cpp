/*
 * Ties a route to its view by a dynamic property on the widget, so a descendant finds its route by
 * walking up its parents, and turns closing into a pop or a removal on the navigator. The
 * completion is shared, so it can outlive the route.
 */
#include "ui/route.h"

#include "ui/app_navigator.h"
#include "ui/route_future.h"

#include <QWidget>

namespace brumora {
namespace {
constexpr const char* kRouteProperty = "brumoraRoute";
}

Route::Route(QWidget* view)
    : _view(view), _completion(std::make_shared<detail::RouteCompletion>()) {
  if (view != nullptr) view->setProperty(kRouteProperty, QVariant::fromValue<QObject*>(this));
}

Route::~Route() {
  // A route that never reached a navigator still completes once, with nothing.
  _completion->complete(std::any());
  if (_view) {
    _view->setProperty(kRouteProperty, QVariant());
    // A view with a parent is left to that parent to delete; a parentless one has no other owner
    // here.
    if (_view->parent() == nullptr) delete _view;
  }
}

bool Route::isCurrent() const { return _navigator != nullptr && _navigator->currentRoute() == this; }

void Route::didLeave() {
  if (_view) {
    _view->hide();
    _view->deleteLater();
  }
}

void Route::closeWith(std::any result) {
  if (_navigator == nullptr) return;
  if (isCurrent()) {
    _navigator->popWith(std::move(result));
  } else {
    _navigator->removeRouteWith(this, std::move(result));
  }
}

Route* Route::of(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QVariant v = w->property(kRouteProperty);
    // The nearest marked ancestor wins.
    if (v.isValid()) return qobject_cast<Route*>(v.value<QObject*>());
  }
  return nullptr;
}

PageRoute::PageRoute(QWidget* page, const QString& name) : Route(page) { setName(name); }

}  // namespace brumora
