#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace brumora::bench {

// How long a change keeps the window's thread: its start until it first waits, and each turn of
// the window's events that does its work afterwards; between turns the thread sleeps a moment
// outside the count (turns with nothing to do cost a few microseconds: they are left out).
struct WindowThreadTime {
  double windowMs = 0;   // all the turns that did work
  double longestMs = 0;  // the longest of them: how long the window stood still at once
  double totalMs = 0;    // from start to end, the worker's time included
};

inline QCoro::Task<> noteEnd(QCoro::Task<> task, bool* done) {
  co_await std::move(task);
  *done = true;
}

template <class Start>
WindowThreadTime timeOnWindowThread(Start start) {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  constexpr double kIdleTurnMs = 0.2;
  WindowThreadTime out;
  bool done = false;
  const Clock::time_point begin = Clock::now();
  QCoro::Task<> following = noteEnd(start(), &done);
  out.windowMs = out.longestMs = ms(Clock::now() - begin);
  while (!done) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const Clock::time_point turn = Clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double turnMs = ms(Clock::now() - turn);
    if (turnMs > kIdleTurnMs) out.windowMs += turnMs;
    out.longestMs = std::max(out.longestMs, turnMs);
  }
  out.totalMs = ms(Clock::now() - begin);
  return out;
}

// The rounds' times added up, for benchmarks that take each round's time from here
// (UseManualTime): a round's time is its window time. Reported as window_ms, worker_ms and
// total_ms (a round's mean) and longest_turn_ms (the longest single turn of all rounds).
class WindowThreadTotals {
 public:
  // `followMs`: the window's thread's time after the change, spent following it (a screen taking
  // the store's notices), one turn.
  void add(benchmark::State& state, const WindowThreadTime& t, double followMs = 0) {
    state.SetIterationTime((t.windowMs + followMs) / 1000.0);
    _window += t.windowMs + followMs;
    _longest = std::max({_longest, t.longestMs, followMs});
    _total += t.totalMs + followMs;
  }
  void report(benchmark::State& state) const {
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["window_ms"] = _window / rounds;
    state.counters["longest_turn_ms"] = _longest;
    state.counters["worker_ms"] = (_total - _window) / rounds;
    state.counters["total_ms"] = _total / rounds;
  }

 private:
  double _window = 0;
  double _longest = 0;
  double _total = 0;
};

}  // namespace brumora::bench
