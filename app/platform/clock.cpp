#include "platform/clock.h"

#include <QTimer>

namespace brumora {
namespace {

// The handle is the timer itself. Precise: the delays are the ones asked for, where a coarse
// timer may fire up to 5 % early.
class SystemTimer : public ClockTimer, public QTimer {
 public:
  SystemTimer(std::chrono::milliseconds delay, std::function<void()> callback) {
    setSingleShot(true);
    setTimerType(Qt::PreciseTimer);
    QObject::connect(this, &QTimer::timeout, [cb = std::move(callback)] { cb(); });
    start(delay);
  }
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
