#pragma once

#include "json/json_fwd.h"
#include "services/sync/protocol/push_result.h"
#include "services/sync/protocol/sync_item.h"

#include <qcoro/qcorotask.h>

#include <QStringList>

#include <cstdint>
#include <vector>

namespace brumora {

// What the synchronisation engine needs of the back end. Failures are SyncApiException or
// HttpError (and json errors for malformed answers); `report` never fails.
class SyncTransport {
 public:
  virtual ~SyncTransport() = default;

  // Every entity of the account, deletions included, without data.
  [[nodiscard]] virtual QCoro::Task<std::vector<SyncItem>> manifest() = 0;
  // The entities of these keys with their data, in the order received.
  [[nodiscard]] virtual QCoro::Task<std::vector<SyncItem>> get(QStringList keys) = 0;
  // `get` for entities to be applied: their data may be held as text (SyncItem::held) instead of
  // parsed, so that a long fetch stays small until its pass reads it.
  [[nodiscard]] virtual QCoro::Task<std::vector<SyncItem>> getHeld(QStringList keys) {
    co_return co_await get(std::move(keys));
  }
  // One result per pushed item, in order.
  [[nodiscard]] virtual QCoro::Task<std::vector<PushResult>> push(std::vector<SyncItem> items,
                                                                  std::int64_t clientNowMs) = 0;
  // Posts a run's report; bounded in time, swallows every failure.
  virtual QCoro::Task<> report(json::Object body) = 0;
  // Binds every request that follows, the run's report included, to the session token read now,
  // until endSession: a run carries the session it began with to its end.
  [[nodiscard]] virtual QCoro::Task<> beginSession() { co_return; }
  // Ends the bound session early (its account signs out, or another signs in): a request of it on
  // its way ends at once, and every later one fails as unauthorized (401) without being sent.
  virtual void cutSession() {}
  // Lets the bound session go: later requests read the token again.
  virtual void endSession() {}
  // Ends every report still on its way at once (their tasks complete on the next turns of the
  // event loop and touch nothing of their sender).
  virtual void abandonReports() {}
};

}  // namespace brumora
