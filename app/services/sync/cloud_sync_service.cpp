#include "services/sync/cloud_sync_service.h"

#include "services/sync/sync_applying.h"

namespace brumora {

CloudSyncService& CloudSyncService::instance() {
  static CloudSyncService service;
  return service;
}

void CloudSyncService::triggerAutoSync() noexcept {
  if (syncApplying()) return;
  ++_autoSyncRequests;
}

}  // namespace brumora
