#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace brumora {

// A pending callback of a Clock; destroying the handle cancels it.
class ClockTimer {
 public:
  virtual ~ClockTimer() = default;
};

// The time source of code whose timing tests must control (snack bars, timeouts shown to the
// user). The system clock runs callbacks from the event loop; FakeClock runs them on advance().
class Clock {
 public:
  virtual ~Clock() = default;

  [[nodiscard]] virtual QDateTime now() const = 0;
  // Calls `callback` once after `delay`, unless the returned handle is destroyed first.
  [[nodiscard]] virtual std::unique_ptr<ClockTimer> callAfter(std::chrono::milliseconds delay,
                                                              std::function<void()> callback) = 0;

  [[nodiscard]] static Clock& system();
};

}  // namespace brumora
