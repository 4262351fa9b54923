/*
 * Passes the sync service's observable changes on as the settings interface's signals and reads
 * current values from the service on demand; only the last report is kept here, and only for runs
 * started through syncNow.
 */
#include "frame/cloud_sync_settings_link.h"

#include "services/sync/service/cloud_sync_service.h"

#include <QPointer>

namespace brumora {

CloudSyncSettingsLink::CloudSyncSettingsLink(CloudSyncService& sync, QObject* parent)
    : SettingsSyncLink(parent), _sync(sync) {
  connect(&_sync.syncing, &ObservableSignal::changed, this,
          [this] { Q_EMIT syncingChanged(_sync.syncing.value()); });
  connect(&_sync.lastSyncAt, &ObservableSignal::changed, this, [this] { Q_EMIT lastSyncAtChanged(); });
  connect(&_sync.reset, &ObservableSignal::changed, this, [this] { Q_EMIT resetRequested(); });
}

bool CloudSyncSettingsLink::syncing() const { return _sync.syncing.value(); }

std::optional<QDateTime> CloudSyncSettingsLink::lastSyncAt() const { return _sync.lastSyncAt.value(); }

QCoro::Task<SyncReport> CloudSyncSettingsLink::syncNow() {
  const QPointer<CloudSyncSettingsLink> self(this);
  QCoro::Task<SyncReport> run = _sync.syncNow();
  SyncReport report = co_await std::move(run);
  // This object may be destroyed while the run is suspended; the caller still gets the report.
  if (self) _last = report;
  co_return report;
}

}  // namespace brumora
