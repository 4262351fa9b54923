#pragma once

#include <QtGlobal>

#include <functional>
#include <map>
#include <vector>

namespace brumora {

// A source of frame ticks for animations that are not widgets' own: once per drawn frame every
// subscriber is called with the clock's time. Handlers may subscribe and unsubscribe while a
// tick is dispatched; one unsubscribed during a tick is not called again.
class FrameClock {
 public:
  using TickHandler = std::function<void(qint64 nowMs)>;
  using SubscriptionId = int;

  virtual ~FrameClock() = default;

  [[nodiscard]] virtual qint64 nowMs() const = 0;
  virtual SubscriptionId subscribe(TickHandler handler) = 0;
  virtual void unsubscribe(SubscriptionId id) = 0;
  // Runs `callback` once, after the current frame (or the next one) has been drawn.
  virtual void afterNextFrame(std::function<void()> callback) = 0;
};

// A clock advanced by hand: each `advance` is one frame. For tests and for jumping an animation
// to its end at once.
class ManualFrameClock : public FrameClock {
 public:
  [[nodiscard]] qint64 nowMs() const override { return _now; }
  SubscriptionId subscribe(TickHandler handler) override;
  void unsubscribe(SubscriptionId id) override;
  void afterNextFrame(std::function<void()> callback) override;

  // One frame `ms` after the previous one: ticks every subscriber, then runs the callbacks
  // posted before or during the ticks.
  void advance(qint64 ms);
  // The two halves of a frame, for looking between them.
  void tick(qint64 ms);
  void runAfterFrameCallbacks();
  // Frames of `step` ms until `ms` have passed (the last one shorter when needed).
  void advanceBy(qint64 ms, qint64 step = 16);

  [[nodiscard]] int subscriberCount() const { return static_cast<int>(_handlers.size()); }
  [[nodiscard]] int pendingCallbackCount() const { return static_cast<int>(_afterFrame.size()); }

 private:
  qint64 _now = 0;
  SubscriptionId _nextId = 1;
  std::map<SubscriptionId, TickHandler> _handlers;
  std::vector<std::function<void()>> _afterFrame;
};

}  // namespace brumora
