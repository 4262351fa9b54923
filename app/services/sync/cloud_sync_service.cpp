#include "services/sync/cloud_sync_service.h"

#include "storage/store_changes.h"

namespace brumora {

CloudSyncService::~CloudSyncService() {
  for (const auto& [changes, subscription] : _watched) changes->unsubscribe(subscription);
}

void CloudSyncService::watch(StoreChanges& changes) {
  _watched.emplace_back(&changes, changes.subscribe([this](const StoreChange& change) {
    storeChanged(change);
  }));
}

void CloudSyncService::storeChanged(const StoreChange& change) noexcept {
  if (!change.bySync) triggerAutoSync();
}

void CloudSyncService::triggerAutoSync() noexcept { ++_autoSyncRequests; }

}  // namespace brumora
