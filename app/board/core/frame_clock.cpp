/*
 * Time moves when a caller advances it: a frame adds to the clock, calls the subscribers in
 * ascending id order, then runs the one-shot callbacks.
 */
#include "board/core/frame_clock.h"

#include <algorithm>

namespace brumora {

FrameClock::SubscriptionId ManualFrameClock::subscribe(TickHandler handler) {
  const SubscriptionId id = _nextId++;
  _handlers.emplace(id, std::move(handler));
  return id;
}

void ManualFrameClock::unsubscribe(SubscriptionId id) { _handlers.erase(id); }

void ManualFrameClock::afterNextFrame(std::function<void()> callback) {
  _afterFrame.push_back(std::move(callback));
}

void ManualFrameClock::advance(qint64 ms) {
  tick(ms);
  runAfterFrameCallbacks();
}

void ManualFrameClock::tick(qint64 ms) {
  _now += ms;
  std::vector<SubscriptionId> ids;
  ids.reserve(_handlers.size());
  // Calls go by a list of ids taken beforehand, so handlers may change the map; one subscribed
  // during a tick first hears the next.
  for (const auto& [id, handler] : _handlers) ids.push_back(id);
  for (const SubscriptionId id : ids) {
    const auto it = _handlers.find(id);
    if (it == _handlers.end()) continue;
    // A copy: the handler may unsubscribe itself.
    const TickHandler handler = it->second;
    handler(_now);
  }
}

void ManualFrameClock::runAfterFrameCallbacks() {
  std::vector<std::function<void()>> callbacks;
  // Emptied before the calls, so a callback posted by a callback waits for the next run.
  callbacks.swap(_afterFrame);
  for (const auto& callback : callbacks) callback();
}

void ManualFrameClock::advanceBy(qint64 ms, qint64 step) {
  // At least 1, or the loop would never end. 40 ms by 16 gives frames of 16, 16 and 8.
  step = std::max<qint64>(1, step);
  for (qint64 left = ms; left > 0; left -= step) advance(std::min(step, left));
}

}  // namespace brumora
