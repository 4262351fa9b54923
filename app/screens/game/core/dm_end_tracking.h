#pragma once

#include <cstdint>

namespace brumora {

// What the mixed-doubles screen does when the live position changes.
struct DmEndSteps {
  // Opened, or taken back by an undo, in the middle of another end: that end is tracked at once
  // and nothing begins.
  bool tookOver = false;
  // A new end begins at its first delivery: after the frame, the end-change step.
  bool endChange = false;
  // A delivery of the tracked end is recorded: after the frame, lineup changes start waiting
  // for the next end.
  bool markStarted = false;
};

// When a mixed-doubles end begins, seen from the live position alone. The first end is tracked
// from the start, so it never begins: nothing is asked there.
class DmEndTracking {
 public:
  [[nodiscard]] std::int64_t trackedEnd() const { return _trackedEnd; }
  [[nodiscard]] bool endStarted() const { return _endStarted; }

  DmEndSteps onPosition(std::int64_t end, std::int64_t shot);
  // The deferred end-change step for `end`: false when that end is tracked already (a second
  // change reached it first), so the step does nothing twice.
  bool beginEnd(std::int64_t end);
  void markStarted() { _endStarted = true; }

 private:
  std::int64_t _trackedEnd = 1;
  bool _endStarted = false;
};

}  // namespace brumora
