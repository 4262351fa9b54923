#pragma once

namespace brumora {

class Route;

// Told of every change of a navigator's stack, after it happened. `previousRoute` is the route
// below the one concerned (for didPop: the route that is now on top), or none.
class RouteObserver {
 public:
  virtual ~RouteObserver() = default;

  virtual void didPush(Route* route, Route* previousRoute) {}
  virtual void didPop(Route* route, Route* previousRoute) {}
  virtual void didRemove(Route* route, Route* previousRoute) {}
  virtual void didReplace(Route* newRoute, Route* oldRoute) {}
};

}  // namespace brumora
