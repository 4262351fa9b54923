#include "support/faulty_sync_stores.h"

#include <utility>

namespace brumora::test {

QCoro::Task<SyncEntities> FaultySyncLocalStore::snapshotAsync() {
  if (failSnapshots > 0 || (_afterWrite && _wrote)) co_return snapshot();
  QCoro::Task<SyncEntities> reading = _inner.snapshotAsync();
  co_return co_await std::move(reading);
}

QCoro::Task<std::shared_ptr<SyncPreparedPass>> FaultySyncLocalStore::prepareEntities(
    std::vector<SyncApplyOp> ops) {
  // Started first: it waits for its worker while the user acts.
  QCoro::Task<std::shared_ptr<SyncPreparedPass>> preparing = _inner.prepareEntities(std::move(ops));
  if (std::function<void()> meanwhile = std::exchange(whilePreparing, nullptr)) meanwhile();
  co_return co_await std::move(preparing);
}

QCoro::Task<bool> FaultySyncLocalStore::saveListsAhead(std::shared_ptr<SyncPreparedPass> pass) {
  if (failWrites > 0) co_return false;
  if (std::function<void()> before = std::exchange(beforeSavingAhead, nullptr)) before();
  // Started first: it waits for its worker while the user acts.
  QCoro::Task<bool> saving = _inner.saveListsAhead(std::move(pass));
  if (std::function<void()> meanwhile = std::exchange(whileSavingAhead, nullptr)) meanwhile();
  co_return co_await std::move(saving);
}

}  // namespace brumora::test
