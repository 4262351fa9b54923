#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace brumora {

// Turns a horizontal drag into a step of the review: a release faster than 250 logical pixels a
// second steps once, toward the right to the previous shot (-1), toward the left to the next
// (+1). The speed is taken over the moves of the last 100 ms before the release.
class ReviewSwipe {
 public:
  static constexpr double kMinSpeed = 250;      // px/s, not included
  static constexpr std::int64_t kWindowMs = 100;

  void press(double x, std::int64_t timeMs);
  void move(double x, std::int64_t timeMs);
  // The step the drag asks for, or none; ends the drag.
  std::optional<int> release(double x, std::int64_t timeMs);
  void cancel() { _samples.clear(); }

  [[nodiscard]] bool active() const { return !_samples.empty(); }
  // The horizontal speed of the samples so far, in px/s.
  [[nodiscard]] double speed() const;

 private:
  struct Sample {
    double x;
    std::int64_t t;
  };
  void add(double x, std::int64_t timeMs);

  std::deque<Sample> _samples;
};

}  // namespace brumora
