#pragma once

#include <qcoro/qcorotask.h>

namespace brumora {

// The older whole-data exchange ("/sync/push", then "/sync/pull"), used once the back end does
// not know the per-entity protocol.
class LegacySync {
 public:
  virtual ~LegacySync() = default;
  // True when the push and the pull both succeeded.
  [[nodiscard]] virtual QCoro::Task<bool> syncV2() = 0;
};

// Stands in until the whole-data exchange is built: every exchange fails.
class UnavailableLegacySync final : public LegacySync {
 public:
  [[nodiscard]] QCoro::Task<bool> syncV2() override { co_return false; }
};

}  // namespace brumora
