#pragma once

#include <cstdint>
#include <functional>

namespace brumora {

// Until the stores announce their writes themselves, every store write of synchronised data asks
// for an automatic upload through this process-wide hook. The application's synchronisation
// service (owned by the AppContext) listens to it through `setAutoSyncListener`.
inline namespace store_hook {

class CloudSyncService {
 public:
  static CloudSyncService& instance();

  // Called once after every successful store write of synchronised data. Does nothing while
  // `syncApplying` is set; otherwise tells the listener. Never throws.
  void triggerAutoSync() noexcept;

  // Upload requests received since the process started (or since the last reset).
  [[nodiscard]] std::int64_t autoSyncRequests() const { return _autoSyncRequests; }
  void resetAutoSyncRequests() { _autoSyncRequests = 0; }

 private:
  CloudSyncService() = default;
  std::int64_t _autoSyncRequests = 0;
};

}  // namespace store_hook

}  // namespace brumora
