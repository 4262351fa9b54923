/*
 * Pending callbacks wait in a map sorted by due time and then id. callAfter() adds an entry,
 * destroying its handle erases it, and advance() takes out and runs those due.
 */
#include "platform/fake_clock.h"

namespace brumora {

class FakeClock::Timer : public ClockTimer {
 public:
  Timer(FakeClock* clock, std::pair<qint64, quint64> key)
      : _clock(clock), _alive(clock->_lifetime.watch()), _key(key) {}
  ~Timer() override {
    if (_alive) _clock->_pending.erase(_key);
  }

 private:
  FakeClock* _clock;
  QPointer<const QObject> _alive;
  std::pair<qint64, quint64> _key;
};

FakeClock::FakeClock(QDateTime start) : _now(std::move(start)) {}

// Ended first, so a handle that outlives the clock sees its watch cleared and leaves the map
// alone.
FakeClock::~FakeClock() { _lifetime.end(); }

std::unique_ptr<ClockTimer> FakeClock::callAfter(std::chrono::milliseconds delay,
                                                 std::function<void()> callback) {
  // A negative delay counts as zero; the rising id keeps timers with equal due times in the order
  // they were asked for.
  const std::pair<qint64, quint64> key{_elapsedMs + std::max<qint64>(0, delay.count()), _nextId++};
  _pending.emplace(key, std::move(callback));
  return std::make_unique<Timer>(this, key);
}

void FakeClock::advance(std::chrono::milliseconds by) {
  const qint64 target = _elapsedMs + by.count();
  // The first entry is looked up afresh on each pass: from 0, advance(100) runs a timer due at 40,
  // and if that adds one of 50 ms, it runs at 90 in the same call.
  while (!_pending.empty() && _pending.begin()->first.first <= target) {
    // Taken out before it runs, so a callback may destroy its own handle: the erase then finds
    // nothing.
    auto node = _pending.extract(_pending.begin());
    _now = _now.addMSecs(node.key().first - _elapsedMs);
    _elapsedMs = node.key().first;
    node.mapped()();  // may add or cancel timers
  }
  _now = _now.addMSecs(target - _elapsedMs);
  _elapsedMs = target;
}

}  // namespace brumora
