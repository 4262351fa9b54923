/*
 * Keeps its own copy of the navigator's route stack, bottom first, and answers from it what covers
 * a route. Attaching copies the routes already open and then subscribes; the observer calls keep
 * the copy in step from there.
 */
#include "tutorial/tutorial_routes.h"

#include "ui/app_navigator.h"
#include "ui/route.h"

namespace brumora {

namespace {

bool hides(const Route* route) { return !route->isPopup() || route->hidesRoutesBelow(); }

}  // namespace

TutorialRoutes::TutorialRoutes() = default;
TutorialRoutes::~TutorialRoutes() { detach(); }

AppNavigator* TutorialRoutes::navigator() const { return _navigator; }

void TutorialRoutes::attach(AppNavigator* navigator) {
  // Ends an earlier subscription first, so this object never observes two navigators.
  detach();
  _navigator = navigator;
  _routes.clear();
  if (navigator == nullptr) return;
  for (const Route* route : navigator->routes()) _routes.append(route);
  navigator->addObserver(this);
}

void TutorialRoutes::detach() {
  if (_navigator) _navigator->removeObserver(this);
  _navigator = nullptr;
  _routes.clear();
}

// Scans from the top down, so the topmost hiding route decides. With a home page, a second page
// and a barrier dialog above it, the home page reports popup, as the dialog is met before the
// second page.
TutorialCover TutorialRoutes::coverOf(const Route* route) const {
  const qsizetype index = _routes.indexOf(route);
  // A route missing from the copy counts as uncovered only while the navigator names it as
  // current.
  if (index < 0) {
    const bool current = _navigator && _navigator->currentRoute() == route;
    return current ? TutorialCover::none : TutorialCover::popup;
  }
  for (qsizetype i = _routes.size() - 1; i > index; --i) {
    if (hides(_routes[i])) return _routes[i]->isPopup() ? TutorialCover::popup : TutorialCover::page;
  }
  return TutorialCover::none;
}

bool TutorialRoutes::dialogOnTop() const {
  return !_routes.isEmpty() && _routes.last()->isPopup() && hides(_routes.last());
}

void TutorialRoutes::didPush(Route* route, Route* previousRoute) {
  // No previous route means a new stack starts, so leftovers of an old one must go.
  if (previousRoute == nullptr) _routes.clear();
  _routes.append(route);
}

void TutorialRoutes::didPop(Route* route, Route*) { _routes.removeAll(route); }

void TutorialRoutes::didRemove(Route* route, Route*) { _routes.removeAll(route); }

void TutorialRoutes::didReplace(Route* newRoute, Route* oldRoute) {
  const qsizetype index = _routes.indexOf(oldRoute);
  if (index < 0) {
    _routes.append(newRoute);
  } else {
    _routes[index] = newRoute;
  }
}

}  // namespace brumora
