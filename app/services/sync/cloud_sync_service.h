#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace brumora {

class StoreChanges;
struct StoreChange;

// The synchronisation service, owned by AppContext. For now it only notes that an automatic
// upload was asked for; the scheduler that acts on it comes with synchronisation itself.
class CloudSyncService {
 public:
  CloudSyncService() = default;
  // Stops listening to the stores it watches; they must still exist.
  ~CloudSyncService();
  CloudSyncService(const CloudSyncService&) = delete;
  CloudSyncService& operator=(const CloudSyncService&) = delete;

  // Asks for an automatic upload after every change `changes` announces, except the
  // synchronisation's own writes. The store must outlive this service.
  void watch(StoreChanges& changes);

  // One change of a store: asks for an upload unless the write was the synchronisation's.
  void storeChanged(const StoreChange& change) noexcept;

  // Notes that an automatic upload was asked for; never throws.
  void triggerAutoSync() noexcept;

  // Upload requests received since the service was made (or since the last reset).
  [[nodiscard]] std::int64_t autoSyncRequests() const { return _autoSyncRequests; }
  void resetAutoSyncRequests() { _autoSyncRequests = 0; }

 private:
  std::int64_t _autoSyncRequests = 0;
  std::vector<std::pair<StoreChanges*, std::uint64_t>> _watched;
};

}  // namespace brumora
