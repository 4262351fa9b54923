#pragma once

#include <cstdint>

namespace brumora {

// The process-wide synchronisation service. For now it only notes that an automatic upload was
// asked for; the scheduler that acts on it comes with synchronisation itself.
class CloudSyncService {
 public:
  static CloudSyncService& instance();

  // Called once after every successful store write of synchronised data. Does nothing while
  // `syncApplying` is set; never throws.
  void triggerAutoSync() noexcept;

  // Upload requests received since the process started (or since the last reset).
  [[nodiscard]] std::int64_t autoSyncRequests() const { return _autoSyncRequests; }
  void resetAutoSyncRequests() { _autoSyncRequests = 0; }

 private:
  CloudSyncService() = default;
  std::int64_t _autoSyncRequests = 0;
};

}  // namespace brumora
