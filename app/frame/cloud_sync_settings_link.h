#pragma once

#include "screens/settings/settings_sync.h"

namespace brumora {

class CloudSyncService;

// The Settings tab's view of the program's synchronisation: runs started by the scheduler count
// as running too, and the tab starts over when the device's data was replaced.
class CloudSyncSettingsLink : public SettingsSyncLink {
  Q_OBJECT

 public:
  explicit CloudSyncSettingsLink(CloudSyncService& sync, QObject* parent = nullptr);

  [[nodiscard]] bool syncing() const override;
  [[nodiscard]] std::optional<QDateTime> lastSyncAt() const override;
  [[nodiscard]] std::optional<SyncReport> lastReport() const override { return _last; }
  QCoro::Task<SyncReport> syncNow() override;

 private:
  CloudSyncService& _sync;
  std::optional<SyncReport> _last;
};

}  // namespace brumora
