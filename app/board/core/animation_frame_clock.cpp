#include "board/core/animation_frame_clock.h"

#include <QAbstractAnimation>
#include <QTimer>

namespace brumora {

// An endless animation whose only job is to be called on every frame of the animation timer.
class FrameTickAnimation : public QAbstractAnimation {
 public:
  explicit FrameTickAnimation(AnimationFrameClock* clock) : QAbstractAnimation(clock), _clock(clock) {}
  [[nodiscard]] int duration() const override { return -1; }

 protected:
  void updateCurrentTime(int /*currentTime*/) override { _clock->tick(); }

 private:
  AnimationFrameClock* _clock;
};

AnimationFrameClock::AnimationFrameClock(QObject* parent) : QObject(parent) {
  _elapsed.start();
  _animation = new FrameTickAnimation(this);
}

AnimationFrameClock::~AnimationFrameClock() = default;

qint64 AnimationFrameClock::nowMs() const { return _elapsed.elapsed(); }

FrameClock::SubscriptionId AnimationFrameClock::subscribe(TickHandler handler) {
  const SubscriptionId id = _dispatch.subscribe(std::move(handler));
  if (_animation->state() != QAbstractAnimation::Running) _animation->start();
  return id;
}

void AnimationFrameClock::unsubscribe(SubscriptionId id) {
  _dispatch.unsubscribe(id);
  // Stopped at the end of the tick (or now) so an idle clock costs no frames.
  if (_dispatch.subscriberCount() == 0 && _animation) _animation->stop();
}

void AnimationFrameClock::afterNextFrame(std::function<void()> callback) {
  QTimer::singleShot(0, this, std::move(callback));
}

void AnimationFrameClock::tick() {
  _dispatch.tick(nowMs() - _dispatch.nowMs());
}

}  // namespace brumora
