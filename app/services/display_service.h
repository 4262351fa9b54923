#pragma once

namespace brumora {

// Start-up initialises the application context's display service; it holds no state and
// nothing observes it. Kept so start-up reads as its documented order.
class DisplayService {
 public:
  void init() {}
};

}  // namespace brumora
