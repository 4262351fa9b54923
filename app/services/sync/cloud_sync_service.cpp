/*
 * Holds one process-wide listener together with its owner; an upload request is counted first and
 * then passed to it. Requests made while `syncApplying()` holds are neither counted nor passed on.
 */
#include "services/sync/cloud_sync_service.h"

#include "services/sync/auto_sync_listener.h"
#include "services/sync/sync_applying.h"

#include <utility>

namespace brumora {

namespace {
std::function<void()>& listenerSlot() {
  static std::function<void()> listener;
  return listener;
}
const void*& listenerOwner() {
  static const void* owner = nullptr;
  return owner;
}
}  // namespace

void setAutoSyncListener(std::function<void()> listener, const void* owner) {
  listenerSlot() = std::move(listener);
  listenerOwner() = owner;
}

void clearAutoSyncListener(const void* owner) {
  // If A set a listener and B replaced it, A's late clear ends here and B's stays.
  if (listenerOwner() != owner) return;
  listenerSlot() = nullptr;
  listenerOwner() = nullptr;
}

inline namespace store_hook {

CloudSyncService& CloudSyncService::instance() {
  static CloudSyncService service;
  return service;
}

void CloudSyncService::triggerAutoSync() noexcept {
  if (syncApplying()) return;
  ++_autoSyncRequests;
  if (const std::function<void()>& listener = listenerSlot()) {
    try {
      listener();
    } catch (...) {
    }
  }
}

}  // namespace store_hook

}  // namespace brumora
