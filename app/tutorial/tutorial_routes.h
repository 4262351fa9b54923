#pragma once

#include "tutorial/tutorial_anchor.h"
#include "ui/route_observer.h"

#include <QList>
#include <QPointer>

namespace brumora {

class AppNavigator;
class Route;

// Follows the application's navigator and tells whether a route is hidden by the routes above
// it. Pages and popups with a barrier (dialogs, sheets) hide what lies below; menus don't. One
// per window (its TutorialScope owns it); tests make their own.
class TutorialRoutes : public RouteObserver {
 public:
  TutorialRoutes();
  ~TutorialRoutes() override;
  TutorialRoutes(const TutorialRoutes&) = delete;
  TutorialRoutes& operator=(const TutorialRoutes&) = delete;

  // The window's navigator; the registry asks it for the current route.
  void attach(AppNavigator* navigator);
  void detach();
  [[nodiscard]] AppNavigator* navigator() const;

  [[nodiscard]] TutorialCover coverOf(const Route* route) const;
  // A dialog or bottom sheet is open on top.
  [[nodiscard]] bool dialogOnTop() const;
  // Bottom first.
  [[nodiscard]] const QList<const Route*>& routes() const { return _routes; }

  void didPush(Route* route, Route* previousRoute) override;
  void didPop(Route* route, Route* previousRoute) override;
  void didRemove(Route* route, Route* previousRoute) override;
  void didReplace(Route* newRoute, Route* oldRoute) override;

 private:
  QList<const Route*> _routes;
  QPointer<AppNavigator> _navigator;
};

}  // namespace brumora
