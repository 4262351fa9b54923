#include "screens/review/core/review_swipe.h"

namespace brumora {

namespace {
constexpr std::size_t kMaxSamples = 20;
}

void ReviewSwipe::press(double x, std::int64_t timeMs) {
  _samples.clear();
  add(x, timeMs);
}

void ReviewSwipe::move(double x, std::int64_t timeMs) {
  if (active()) add(x, timeMs);
}

void ReviewSwipe::add(double x, std::int64_t timeMs) {
  // The same event seen again on its way up the widget tree adds nothing.
  if (!_samples.empty() && _samples.back().t == timeMs && _samples.back().x == x) return;
  _samples.push_back({x, timeMs});
  while (_samples.size() > kMaxSamples) _samples.pop_front();
}

double ReviewSwipe::speed() const {
  if (_samples.size() < 2) return 0;
  const Sample& last = _samples.back();
  // The oldest sample within the window, but never the last one itself.
  std::size_t first = _samples.size() - 2;
  while (first > 0 && last.t - _samples[first - 1].t <= kWindowMs) --first;
  const Sample& from = _samples[first];
  const double dt = double(last.t - from.t);
  if (dt <= 0) return 0;
  return (last.x - from.x) * 1000.0 / dt;
}

std::optional<int> ReviewSwipe::release(double x, std::int64_t timeMs) {
  if (!active()) return std::nullopt;
  add(x, timeMs);
  const double v = speed();
  _samples.clear();
  if (v > kMinSpeed) return -1;
  if (v < -kMinSpeed) return 1;
  return std::nullopt;
}

}  // namespace brumora
