#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace brumora {

class PreferenceStore;

// The once-only offer of the first lesson, made a moment after the shell first appears.
class TutorialOffer {
 public:
  static constexpr int kDelayMs = 1500;

  // Waits, then asks over `shell` unless the tutorial is unavailable, the offer was made
  // before, or something was opened over the shell meanwhile (then it is left for a later start).
  // Start launches lesson 1. The answer is awaited. `wait` does the wait (tests end it at
  // once); none sleeps kDelayMs.
  static QCoro::Task<> maybeShow(QWidget* shell, std::function<QCoro::Task<>()> wait = {});
};

}  // namespace brumora
