#pragma once

#include "platform/lifetime.h"
#include "services/sync/engine/sync_planner.h"
#include "services/sync/protocol/sync_transport.h"

#include <qcoro/qcorotask.h>

#include <QSet>

#include <memory>

namespace brumora {

// Pushes the device's dirty entries and turns the back end's verdicts into the state. Results are
// recorded batch by batch: when a later batch fails, what earlier ones confirmed stays recorded.
class SyncPusher {
 public:
  static constexpr int kMaxPasses = 2;

  SyncPusher(SyncTransport& transport, SyncClock clock);

  // At most two passes: the second re-sends only the entries whose push met a clock artefact.
  // Keys refused as stale go into `fetch`. Transport failures propagate after the batches before
  // them were recorded. `state`, `entities`, `counts` and `fetch` must outlive the task. Once the
  // pusher is gone, the push ends where it resumes.
  [[nodiscard]] QCoro::Task<> push(SyncState& state, const SyncEntities& entities,
                                   SyncCounts& counts, SyncFetchSet& fetch);

 private:
  // One pass over `items` (without their data); answers the keys to retry. A result counts only
  // for a key that was sent and has an entry, and only once.
  [[nodiscard]] QCoro::Task<QSet<QString>> _pushOnce(SyncState& state, std::vector<SyncItem> items,
                                                     const SyncEntities& entities,
                                                     SyncCounts& counts, SyncFetchSet& fetch);

  // A stale verdict whose server version is the one this device last saw: only the clocks
  // disagree, so the entry is stamped past the server's version and sent again.
  [[nodiscard]] static bool _clockArtefact(const SyncEntryState& entry, const PushResult& result);

  // Applies one verdict for an item that was sent; answers whether the key is to be retried.
  static bool _record(SyncState& state, const SyncItem& sent, const PushResult& result,
                      SyncCounts& counts, SyncFetchSet& fetch);

  SyncTransport& _transport;
  SyncClock _clock;
  Lifetime _lifetime;
};

}  // namespace brumora
