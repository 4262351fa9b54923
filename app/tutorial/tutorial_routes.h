#pragma once

#include "tutorial/tutorial_anchor.h"
#include "ui/route_observer.h"

#include <QList>
#include <QPointer>

namespace brumora {

class AppNavigator;
class Route;

// Follows the application's navigator and tells whether a route is hidden by the routes above
// it. Pages and popups with a barrier (dialogs, sheets) hide what lies below; menus don't.
class TutorialRoutes : public RouteObserver {
 public:
  [[nodiscard]] static TutorialRoutes& instance();

  // The application's one navigator; the registry asks it for the current route.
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
  TutorialRoutes();
  ~TutorialRoutes() override;
  QList<const Route*> _routes;
  QPointer<AppNavigator> _navigator;
};

// The application's navigator, reachable from anywhere (the tutorial pushes and pops with it).
namespace TutorialNavigator {
[[nodiscard]] AppNavigator* navigator();
}  // namespace TutorialNavigator

}  // namespace brumora
