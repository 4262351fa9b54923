#pragma once

#include "platform/clock.h"
#include "platform/lifetime.h"

#include <map>

namespace brumora {

// A clock for tests: time stands still until advance(), which runs the callbacks that fall due,
// in order of their due time.
class FakeClock : public Clock {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC));
  ~FakeClock() override;

  [[nodiscard]] QDateTime now() const override { return _now; }
  [[nodiscard]] std::unique_ptr<ClockTimer> callAfter(std::chrono::milliseconds delay,
                                                      std::function<void()> callback) override;

  void advance(std::chrono::milliseconds by);
  [[nodiscard]] int pendingCount() const { return static_cast<int>(_pending.size()); }

 private:
  class Timer;
  friend class Timer;

  QDateTime _now;
  quint64 _nextId = 1;
  // (due time in ms since start of the clock, id) -> callback
  std::map<std::pair<qint64, quint64>, std::function<void()>> _pending;
  qint64 _elapsedMs = 0;
  Lifetime _lifetime;
};

}  // namespace brumora
