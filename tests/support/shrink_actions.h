#pragma once

#include <QElapsedTimer>

#include <cstddef>
#include <utility>

namespace brumora::test {

// Shortens a failing sequence of actions: it is cut after the action that failed, then its actions
// are dropped one at a time, from the last, keeping every drop after which the same failure still
// happens (dropping actions must not trade it for another one), until a pass drops nothing, the
// budget of plays is spent or the time is up. `Case` has a vector `actions`; `play` answers an
// outcome with `ok`, `failedAt` (the failing action's index, or -1) and `message`.
template <typename Case, typename Play, typename SameFailure>
Case shrinkActions(Case best, int failedAt, Play&& play, SameFailure&& sameFailure, int budget, qint64 limitMs) {
  const auto cutAfter = [](Case& c, int at) {
    if (at >= 0 && std::size_t(at) + 1 < c.actions.size()) c.actions.resize(std::size_t(at) + 1);
  };
  cutAfter(best, failedAt);
  QElapsedTimer spent;
  spent.start();
  bool progress = true;
  while (progress && budget > 0 && spent.elapsed() < limitMs) {
    progress = false;
    for (int i = int(best.actions.size()) - 1; i >= 0 && budget > 0 && spent.elapsed() < limitMs; --i) {
      // A cut made by an earlier drop can leave this index past the end.
      if (std::size_t(i) >= best.actions.size()) continue;
      Case trial = best;
      trial.actions.erase(trial.actions.begin() + i);
      --budget;
      const auto outcome = play(trial);
      if (!outcome.ok && sameFailure(outcome.message)) {
        best = std::move(trial);
        cutAfter(best, outcome.failedAt);
        progress = true;
      }
    }
  }
  return best;
}

}  // namespace brumora::test
