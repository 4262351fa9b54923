#pragma once

// Fakes for the scheduler and the guard: a state store in memory, a guard answering as told and
// an engine whose runs finish when the test says so.

#include "services/sync/engine/sync_engine_v3.h"
#include "services/sync/engine/sync_state.h"
#include "services/sync/service/account_switch_guard.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace brumora::test {

class MemoryStates final : public SyncStateStore {
 public:
  SyncState state;
  int saves = 0;
  SyncState load() override { return state; }
  void save(const SyncState& s) override {
    state = s;
    ++saves;
  }
};

class FakeDecisionGuard final : public SyncDecisionGuard {
 public:
  std::function<std::optional<AccountSwitchInfo>()> answer = [] { return std::nullopt; };
  bool mismatch = false;
  int checks = 0;
  int cyclesOk = 0;
  int pendingReports = 0;

  QCoro::Task<std::optional<AccountSwitchInfo>> check() override;
  bool accountMismatch() override { return mismatch; }
  void onCycleOk() override { ++cyclesOk; }
  QCoro::Task<> reportPending() override;
};

// Runs and detections are recorded; a run waits until the test finishes it (or answers at once
// with `answer` when `hold` is off).
class FakeEngine {
 public:
  bool hold = false;
  SyncReport answer{};
  int runs = 0;
  int detections = 0;

  // Asks the gate first, as the engine does; a run the gate ends is not counted.
  QCoro::Task<SyncReport> run(SyncRunGate gate = {});
  QCoro::Task<> detectOnly(std::function<bool()> skip = {});
  [[nodiscard]] std::size_t waiting() const { return _waiting.size(); }
  // Lets the oldest held run finish.
  void finishOne() {
    const std::coroutine_handle<> h = _waiting.front();
    _waiting.pop_front();
    h.resume();
  }

 private:
  std::deque<std::coroutine_handle<>> _waiting;
};

}  // namespace brumora::test
