#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace brumora {

// The run's counters.
struct SyncCounts {
  std::int64_t pushed = 0;
  std::int64_t pulled = 0;
  std::int64_t deleted = 0;
  std::int64_t stale = 0;
  std::int64_t tooLarge = 0;
  std::int64_t invalid = 0;
  // Fetched items a failed write did not store (fetched again by a later run); the run then
  // ends with "storage".
  std::int64_t notStored = 0;

  friend bool operator==(const SyncCounts&, const SyncCounts&) = default;
};

// Result words of a run (none: the run completed).
namespace syncresult {
inline const QString unauthorized = QStringLiteral("unauthorized");
inline const QString notSupported = QStringLiteral("not_supported");
inline const QString network = QStringLiteral("network");
inline const QString storage = QStringLiteral("storage");
inline const QString suspiciousSnapshot = QStringLiteral("suspicious_snapshot");
inline const QString accountDecision = QStringLiteral("account_decision");
}  // namespace syncresult

// How one run went.
struct SyncReport {
  std::int64_t pushed = 0;
  std::int64_t pulled = 0;
  std::int64_t deleted = 0;
  std::int64_t stale = 0;
  std::int64_t tooLarge = 0;
  std::int64_t invalid = 0;
  std::optional<QString> result{};

  [[nodiscard]] static SyncReport of(const SyncCounts& c, std::optional<QString> result) {
    return SyncReport{c.pushed, c.pulled, c.deleted, c.stale, c.tooLarge, c.invalid, std::move(result)};
  }
  [[nodiscard]] SyncCounts counts() const {
    return {pushed, pulled, deleted, stale, tooLarge, invalid};
  }
  friend bool operator==(const SyncReport&, const SyncReport&) = default;
};

}  // namespace brumora
