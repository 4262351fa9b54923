/*
 * Counts calls to the fakes and lets a test decide when a run ends: a held run parks its coroutine
 * handle in the engine until finishOne resumes it.
 */
#include "sync_service_fakes.h"

namespace brumora::test {

QCoro::Task<std::optional<AccountSwitchInfo>> FakeDecisionGuard::check() {
  ++checks;
  co_return answer();
}

QCoro::Task<> FakeDecisionGuard::reportPending() {
  ++pendingReports;
  co_return;
}

QCoro::Task<SyncReport> FakeEngine::run(SyncRunGate gate) {
  if (gate) {
    std::optional<SyncReport> blocked = co_await gate();
    if (blocked) co_return *blocked;
  }
  ++runs;
  if (hold) {
    struct Wait {
      FakeEngine* engine;
      bool await_ready() const { return false; }
      // Handles join at the back and finishOne takes the front, so held runs finish in the order
      // they began.
      void await_suspend(std::coroutine_handle<> h) { engine->_waiting.push_back(h); }
      void await_resume() {}
    };
    co_await Wait{this};
  }
  co_return answer;
}

QCoro::Task<> FakeEngine::detectOnly(std::function<bool()> skip) {
  if (skip && skip()) co_return;
  ++detections;
  co_return;
}

}  // namespace brumora::test
