#pragma once

// Running the event loop from a test: route completions, coroutines resumed by queued events,
// first frames, and the objects that asked to be deleted later.

#include <chrono>
#include <functional>

namespace brumora::test {

// Runs queued events `rounds` times and, after each round, deletes what asked to be deleted
// (views of routes that left, finished helpers).
void settle(int rounds = 8);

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
