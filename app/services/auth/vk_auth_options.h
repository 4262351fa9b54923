#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace brumora {

// Waits between polls; tests pass one that only moves a fake clock on.
using VkAuthWait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

// The timing of a VK ID sign-in.
struct VkAuthServiceOptions {
  std::chrono::milliseconds pollInterval{std::chrono::seconds(2)};
  std::chrono::milliseconds timeout{std::chrono::seconds(600)};
  std::chrono::milliseconds startTimeout{std::chrono::seconds(15)};
  std::chrono::milliseconds pollTimeout{std::chrono::seconds(10)};
  // The pause between polls runs on the service's clock when not given.
  VkAuthWait wait{};
};

}  // namespace brumora
