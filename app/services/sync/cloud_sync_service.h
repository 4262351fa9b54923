#pragma once

#include <cstdint>

namespace brumora {

class StoreChanges;
struct StoreChange;

// The process-wide synchronisation service. For now it only notes that an automatic upload was
// asked for; the scheduler that acts on it comes with synchronisation itself.
class CloudSyncService {
 public:
  static CloudSyncService& instance();

  // Asks for an automatic upload after every change `changes` announces, except the
  // synchronisation's own writes. The store must not announce after this service is gone.
  void watch(StoreChanges& changes);

  // One change of a store: asks for an upload unless the write was the synchronisation's.
  void storeChanged(const StoreChange& change) noexcept;

  // Notes that an automatic upload was asked for; never throws.
  void triggerAutoSync() noexcept;

  // Upload requests received since the process started (or since the last reset).
  [[nodiscard]] std::int64_t autoSyncRequests() const { return _autoSyncRequests; }
  void resetAutoSyncRequests() { _autoSyncRequests = 0; }

 private:
  CloudSyncService() = default;
  std::int64_t _autoSyncRequests = 0;
};

}  // namespace brumora
