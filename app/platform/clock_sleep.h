#pragma once

#include "platform/clock.h"
#include "platform/lifetime.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <coroutine>
#include <memory>

namespace brumora {

// `co_await sleepOn(clock, delay)`: resumes the coroutine from the event loop once `delay` has
// passed on `clock` (on a FakeClock: after a test has advanced it that far and let the loop run).
// A coroutine destroyed while it waits is not resumed.
class ClockSleep {
 public:
  ClockSleep(Clock& clock, std::chrono::milliseconds delay) : _clock(clock), _delay(delay) {}
  ClockSleep(ClockSleep&&) = default;
  ClockSleep& operator=(ClockSleep&&) = delete;
  ~ClockSleep() { _lifetime.end(); }

  [[nodiscard]] bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    // Resumed on a later turn of the loop: the timer that fires must not be destroyed inside
    // its own callback, which resuming here would do.
    _timer = _clock.callAfter(_delay, [handle, alive = _lifetime.watch()] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [handle, alive] { if (alive) handle.resume(); },
          Qt::QueuedConnection);
    });
  }
  void await_resume() noexcept {}

 private:
  Clock& _clock;
  std::chrono::milliseconds _delay;
  std::unique_ptr<ClockTimer> _timer;
  Lifetime _lifetime;
};

[[nodiscard]] inline ClockSleep sleepOn(Clock& clock, std::chrono::milliseconds delay) {
  return ClockSleep(clock, delay);
}

}  // namespace brumora
