#pragma once

#include "ui/route.h"
#include "ui/route_future.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace brumora {

class RouteObserver;

// The in-window navigator and the host of its routes. Pages fill it; only the top page and the
// popups above it are shown, lower pages stay alive but hidden. A popup route's view covers the
// whole navigator with its barrier, so nothing below takes input.
//
// Every route completes exactly once: with the result it was popped with, or with none when it
// is popped without one, removed, replaced or the navigator goes away. The awaiting caller is
// resumed from the event loop after the change.
//
// The top route owns the keyboard: Tab and Shift+Tab cycle through its visible controls only
// (never one that is hidden, empty or cut away), a control below that takes the focus gives it
// back, a dialog or sheet that comes on top focuses its first control (a page keeps the keyboard
// itself) and a route uncovered again gets the focus back where it was.
class AppNavigator : public QWidget {
  Q_OBJECT

 public:
  explicit AppNavigator(QWidget* parent = nullptr);
  ~AppNavigator() override;

  template <class T = std::any>
  RouteFuture<T> push(std::unique_ptr<Route> route) {
    return RouteFuture<T>(pushRoute(std::move(route)));
  }
  // Replaces the current route by `route`; the old one completes with none.
  template <class T = std::any>
  RouteFuture<T> pushReplacement(std::unique_ptr<Route> route) {
    return RouteFuture<T>(replaceRoute(currentRoute(), std::move(route)));
  }
  // Puts `newRoute` in the place of `oldRoute` (anywhere in the stack); the old one completes
  // with none.
  template <class T = std::any>
  RouteFuture<T> replace(Route* oldRoute, std::unique_ptr<Route> newRoute) {
    return RouteFuture<T>(replaceRoute(oldRoute, std::move(newRoute)));
  }

  // Pops the top route, completing it with `result` (or none). The root route is never popped:
  // false when there is nothing above it.
  bool pop() { return popWith(std::any()); }
  template <class T>
  bool pop(T result) {
    return popWith(std::any(std::move(result)));
  }
  bool popWith(std::any result);
  // Pops every route above the root, top first.
  void popUntilRoot();
  // Takes a route out from anywhere in the stack; it completes with none.
  bool removeRoute(Route* route) { return removeRouteWith(route, std::any()); }
  bool removeRouteWith(Route* route, std::any result);

  // The back action (Esc, mouse Back): the top route's back handler, else a pop. False when
  // nothing took it (the root page is on top and has no handler).
  bool maybePop();

  [[nodiscard]] bool canPop() const { return _routes.size() > 1; }
  [[nodiscard]] Route* currentRoute() const { return _routes.isEmpty() ? nullptr : _routes.last(); }
  // Bottom first.
  [[nodiscard]] const QList<Route*>& routes() const { return _routes; }

  void addObserver(RouteObserver* observer);
  void removeObserver(RouteObserver* observer);

 Q_SIGNALS:
  void currentRouteChanged(brumora::Route* route);
  // After every change of the stack (route views may have been raised).
  void stackChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  std::shared_ptr<detail::RouteCompletion> pushRoute(std::unique_ptr<Route> route);
  std::shared_ptr<detail::RouteCompletion> replaceRoute(Route* oldRoute,
                                                       std::unique_ptr<Route> newRoute);
  void install(Route* route);
  void retire(Route* route, std::any result);
  void restack();
  void rememberFocus(Route* route);
  void focusInto(Route* route);
  void keepFocusInTopRoute(QWidget* now);

  QList<Route*> _routes;
  QList<RouteObserver*> _observers;
  bool _destroying = false;
  bool _refocusing = false;
};

}  // namespace brumora
