#pragma once

namespace brumora {

// Start-up initialises the one display service; it holds no state and nothing observes it.
// Kept so start-up reads as its documented order.
class DisplayService {
 public:
  [[nodiscard]] static DisplayService& instance();
  void init() {}

 private:
  DisplayService() = default;
};

}  // namespace brumora
