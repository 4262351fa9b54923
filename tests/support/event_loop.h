#pragma once

// Running the event loop from a test: route completions, coroutines resumed by queued events,
// first frames, and the objects that asked to be deleted later.

#include <chrono>
#include <functional>

namespace brumora::test {

// Runs queued events `rounds` times and, after each round, deletes what asked to be deleted
// (views of routes that left, finished helpers). A long change of the stored data that a screen
// started (a game's deletion, an import: LongStoreWork) is waited for and its end settled too,
// unless a test holds one at a step (HeldLongChange).
void settle(int rounds = 8);

// While one lives, settle() leaves the program's long change running: the test holds it at a
// step and looks at the window meanwhile.
class HeldLongChange {
 public:
  HeldLongChange();
  ~HeldLongChange();
  HeldLongChange(const HeldLongChange&) = delete;
  HeldLongChange& operator=(const HeldLongChange&) = delete;
};

// Runs queued events and paints `rounds` times; deferred deletes wait.
void runQueuedEvents(int rounds = 4);

// Runs the event loop, deferred deletes included, until `done` holds; false when `limit` passed
// first. The limit only keeps a broken test from hanging: a loaded machine fires timers late.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs what the last test left queued (routes closed by its teardown resume the coroutines
// awaiting them; a screen's queued loads see it gone and end), so no coroutine is left suspended
// when the program ends. Stops at the first turn with nothing to do; timers not yet due are not
// waited for.
void finishQueuedWork();

}  // namespace brumora::test
