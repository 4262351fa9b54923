#include "services/sync/engine/sync_pusher.h"

#include "services/sync/protocol/sync_api_v3.h"

#include <QHash>

namespace brumora {

SyncPusher::SyncPusher(SyncTransport& transport, SyncClock clock)
    : _transport(transport), _clock(std::move(clock)) {}

bool SyncPusher::_clockArtefact(const SyncEntryState& entry, const PushResult& result) {
  return result.status == PushStatus::stale && result.server.has_value() &&
         entry.serverEtag == result.server->etag;
}

bool SyncPusher::_record(SyncState& state, const SyncItem& sent, const PushResult& result,
                         SyncCounts& counts, SyncFetchSet& fetch) {
  SyncEntryState* entry = state.items.find(result.key);
  if (entry == nullptr) return false;
  switch (result.status) {
    case PushStatus::ok:
      entry->dirty = false;
      entry->serverEtag = sent.etag;
      ++counts.pushed;
      return false;
    case PushStatus::stale:
      if (_clockArtefact(*entry, result)) {
        entry->updatedAt = result.server->updatedAt + 1;
        return true;
      }
      ++counts.stale;
      fetch.add(result.key);
      return false;
    case PushStatus::tooLarge:
      ++counts.tooLarge;
      return false;
    case PushStatus::invalid:
      ++counts.invalid;
      return false;
  }
  return false;
}

QCoro::Task<QSet<QString>> SyncPusher::_pushOnce(SyncState& state, std::vector<SyncItem> items,
                                                 SyncCounts& counts, SyncFetchSet& fetch) {
  QHash<QString, qsizetype> sentIndex;
  for (qsizetype i = 0; i < static_cast<qsizetype>(items.size()); ++i) {
    sentIndex.insert(items[static_cast<std::size_t>(i)].key, i);
  }
  QSet<QString> retry;
  QSet<QString> answered;
  const std::int64_t now = _clock();
  // Batches go one by one so that each batch's verdicts are recorded before the next is sent.
  std::vector<std::vector<SyncItem>> batches = SyncApiV3::pushBatches(items);
  for (std::vector<SyncItem>& batch : batches) {
    QSet<QString> inBatch;
    for (const SyncItem& item : batch) inBatch.insert(item.key);
    QCoro::Task<std::vector<PushResult>> sending = _transport.push(std::move(batch), now);
    const std::vector<PushResult> results = co_await std::move(sending);
    for (const PushResult& result : results) {
      if (!inBatch.contains(result.key) || answered.contains(result.key)) continue;
      answered.insert(result.key);
      const SyncItem& sent = items[static_cast<std::size_t>(sentIndex.value(result.key))];
      if (_record(state, sent, result, counts, fetch)) retry.insert(result.key);
    }
  }
  co_return retry;
}

QCoro::Task<> SyncPusher::push(SyncState& state, const SyncEntities& entities, SyncCounts& counts,
                               SyncFetchSet& fetch) {
  std::vector<SyncItem> items = SyncPlanner::dirtyItems(state, entities);
  for (int pass = 0; pass < kMaxPasses && !items.empty(); ++pass) {
    const QSet<QString> retry = co_await _pushOnce(state, std::move(items), counts, fetch);
    items.clear();
    if (retry.isEmpty()) break;
    if (pass + 1 < kMaxPasses) items = SyncPlanner::dirtyItems(state, entities, &retry);
  }
}

}  // namespace brumora
