#include "services/sync/engine/sync_pusher.h"

#include "services/sync/protocol/sync_api_v3.h"
#include "storage/worker_thread.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

namespace {

// Where the next batch of a pass starts, and the item built last that did not fit the batch
// before it (with its size as counted for a batch).
struct BatchCursor {
  std::size_t next = 0;
  std::optional<std::pair<SyncItem, qsizetype>> carried;
};

// The next batch of `heads` with the entities' data, as SyncApiV3::pushBatches cuts them: at
// most its item count and bytes, an item over the limit alone. Builds each package once.
std::vector<SyncItem> takeBatch(const std::vector<SyncItem>& heads, const SyncEntities& entities,
                                BatchCursor& cursor) {
  std::vector<SyncItem> batch;
  qsizetype running = SyncApiV3::kPushBatchBase;
  while (cursor.carried || cursor.next < heads.size()) {
    if (!cursor.carried) {
      SyncItem item = heads[cursor.next++];
      if (!item.deleted) item.data = entities.find(item.key)->dataOnce();
      const auto size = static_cast<qsizetype>(json::write(item.toJson()).size()) + 1;
      cursor.carried.emplace(std::move(item), size);
    }
    const qsizetype size = cursor.carried->second;
    if (!batch.empty() && (static_cast<int>(batch.size()) >= SyncApiV3::kPushBatchItems ||
                           running + size > SyncApiV3::kPushBatchBytes)) {
      break;
    }
    batch.push_back(std::move(cursor.carried->first));
    cursor.carried.reset();
    running += size;
  }
  return batch;
}

// Whether the data of the items from the cursor on can be built on a worker thread.
bool buildableAnywhere(const std::vector<SyncItem>& heads, const SyncEntities& entities,
                       std::size_t from) {
  for (std::size_t i = from; i < heads.size(); ++i) {
    if (heads[i].deleted) continue;
    if (!entities.find(heads[i].key)->dataReadableAnywhere()) return false;
  }
  return true;
}

}  // namespace

QCoro::Task<QSet<QString>> SyncPusher::_pushOnce(SyncState& state, std::vector<SyncItem> items,
                                                 const SyncEntities& entities, SyncCounts& counts,
                                                 SyncFetchSet& fetch) {
  const QPointer<const QObject> alive = _lifetime.watch();
  QHash<QString, qsizetype> sentIndex;
  for (qsizetype i = 0; i < static_cast<qsizetype>(items.size()); ++i) {
    sentIndex.insert(items[static_cast<std::size_t>(i)].key, i);
  }
  QSet<QString> retry;
  QSet<QString> answered;
  const std::int64_t now = _clock();
  // The packages are built a batch at a time, on a worker thread where they can be, and each
  // batch's verdicts are recorded before the next is sent.
  const bool anywhere = buildableAnywhere(items, entities, 0);
  auto cursor = std::make_shared<BatchCursor>();
  while (cursor->carried || cursor->next < items.size()) {
    std::vector<SyncItem> batch;
    if (anywhere) {
      auto built = std::make_shared<std::vector<SyncItem>>();
      // The run's entities and items stay untouched while the batch is built.
      std::function<void()> work = [&items, &entities, cursor, built] {
        *built = takeBatch(items, entities, *cursor);
      };
      QCoro::Task<> building = onWorkerThread(std::move(work));
      co_await std::move(building);
      if (!alive) co_return retry;
      batch = std::move(*built);
    } else {
      batch = takeBatch(items, entities, *cursor);
    }
    QSet<QString> inBatch;
    for (const SyncItem& item : batch) inBatch.insert(item.key);
    QCoro::Task<std::vector<PushResult>> sending = _transport.push(std::move(batch), now);
    const std::vector<PushResult> results = co_await std::move(sending);
    if (!alive) co_return retry;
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
  const QPointer<const QObject> alive = _lifetime.watch();
  std::vector<SyncItem> items = SyncPlanner::dirtyHeads(state, entities);
  for (int pass = 0; pass < kMaxPasses && !items.empty(); ++pass) {
    const QSet<QString> retry = co_await _pushOnce(state, std::move(items), entities, counts, fetch);
    if (!alive) co_return;
    items.clear();
    if (retry.isEmpty()) break;
    if (pass + 1 < kMaxPasses) items = SyncPlanner::dirtyHeads(state, entities, &retry);
  }
}

}  // namespace brumora
