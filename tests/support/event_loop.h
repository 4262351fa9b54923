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

}  // namespace brumora::test
