/*
 * Keeps one process-wide flag in a relaxed atomic: threads can read it without a data race, but it
 * orders no other memory between them.
 */
#include "services/sync/sync_applying.h"

#include <atomic>

namespace brumora {

namespace {
std::atomic<bool> gSyncApplying{false};
}  // namespace

bool syncApplying() { return gSyncApplying.load(std::memory_order_relaxed); }

void setSyncApplying(bool value) { gSyncApplying.store(value, std::memory_order_relaxed); }

SyncApplyingScope::SyncApplyingScope() : _previous(syncApplying()) { setSyncApplying(true); }

SyncApplyingScope::~SyncApplyingScope() { setSyncApplying(_previous); }

}  // namespace brumora
