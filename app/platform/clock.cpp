#include "platform/clock.h"

#include <QTimer>

namespace brumora {
namespace {

class SystemTimer : public ClockTimer {
 public:
  SystemTimer(std::chrono::milliseconds delay, std::function<void()> callback) {
    _timer.setSingleShot(true);
    QObject::connect(&_timer, &QTimer::timeout, [cb = std::move(callback)] { cb(); });
    _timer.start(delay);
  }

 private:
  QTimer _timer;
};

class SystemClock : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
  std::unique_ptr<ClockTimer> callAfter(std::chrono::milliseconds delay,
                                        std::function<void()> callback) override {
    return std::make_unique<SystemTimer>(delay, std::move(callback));
  }
};

}  // namespace

Clock& Clock::system() {
  static SystemClock clock;
  return clock;
}

}  // namespace brumora
