#pragma once

#include "board/core/frame_clock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <memory>

namespace brumora {

class FrameTickAnimation;

// The real frame clock: ticks with Qt's animation timer (the one that drives every Qt animation,
// once a frame) while anyone is subscribed; "after the next frame" is a zero-time timer posted
// behind the frame's events. Lives on the UI thread; destroying it drops pending callbacks.
class AnimationFrameClock : public QObject, public FrameClock {
  Q_OBJECT

 public:
  explicit AnimationFrameClock(QObject* parent = nullptr);
  ~AnimationFrameClock() override;

  [[nodiscard]] qint64 nowMs() const override;
  SubscriptionId subscribe(TickHandler handler) override;
  void unsubscribe(SubscriptionId id) override;
  void afterNextFrame(std::function<void()> callback) override;

 private:
  friend class FrameTickAnimation;
  void tick();

  QElapsedTimer _elapsed;
  QPointer<FrameTickAnimation> _animation;
  ManualFrameClock _dispatch;  // keeps the subscribers; advanced to the real time on every tick
};

}  // namespace brumora
