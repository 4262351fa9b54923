#pragma once

#include "screens/settings/settings_sync.h"

namespace brumora::settings_test {

// Synchronisation as the test scripts it: runs report what `nextReport` says, or throw.
class FakeSettingsSync : public SettingsSyncLink {
  Q_OBJECT

 public:
  bool running = false;
  std::optional<QDateTime> lastGood;
  std::optional<SyncReport> last;
  SyncReport nextReport{};
  bool failSave = false;
  int runs = 0;

  [[nodiscard]] bool syncing() const override { return running; }
  [[nodiscard]] std::optional<QDateTime> lastSyncAt() const override { return lastGood; }
  [[nodiscard]] std::optional<SyncReport> lastReport() const override { return last; }
  QCoro::Task<SyncReport> syncNow() override;

  // A run started elsewhere (the scheduler) begins or ends.
  void setRunning(bool on) {
    running = on;
    Q_EMIT syncingChanged(on);
  }
  void finish(const SyncReport& report, const QDateTime& at) {
    last = report;
    if (!report.result) lastGood = at;
    Q_EMIT lastSyncAtChanged();
  }
  void requestReset() { Q_EMIT resetRequested(); }
};

}  // namespace brumora::settings_test
