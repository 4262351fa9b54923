#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <cstdint>
#include <optional>

namespace brumora {

// What one whole-data exchange did, as the scheduler reports it.
struct LegacySyncOutcome {
  // The push and the pull both succeeded.
  bool success = false;
  // Records the pull added to the device (games, teams, tournaments and tactics boards).
  std::int64_t pulled = 0;

  friend bool operator==(const LegacySyncOutcome&, const LegacySyncOutcome&) = default;
};

// The answer of one push ("/sync/push") or pull ("/sync/pull"). Push: the records the back end
// reports as synchronised (else those sent); pull: the records added to the device. Every count
// is 0 in a failed result, and `message` says why it failed (for diagnostics only; it never
// carries a token or a body).
struct LegacyExchangeResult {
  bool success = false;
  std::int64_t games = 0;
  std::int64_t teams = 0;
  std::int64_t tournaments = 0;
  std::int64_t tactics = 0;
  std::optional<QString> message{};

  [[nodiscard]] static LegacyExchangeResult failure(QString why) {
    return {.message = std::move(why)};
  }
  [[nodiscard]] std::int64_t total() const { return games + teams + tournaments + tactics; }
  friend bool operator==(const LegacyExchangeResult&, const LegacyExchangeResult&) = default;
};
using SyncPushResult = LegacyExchangeResult;
using SyncPullResult = LegacyExchangeResult;

// The older whole-data exchange ("/sync/push", then "/sync/pull"), used once the back end does
// not know the per-entity protocol.
class LegacySync {
 public:
  virtual ~LegacySync() = default;
  // Pushes, then pulls when the push went well.
  [[nodiscard]] virtual QCoro::Task<LegacySyncOutcome> syncV2() = 0;
};

}  // namespace brumora
