#include "support/faulty_sync_stores.h"

namespace brumora::test {

QCoro::Task<SyncEntities> FaultySyncLocalStore::snapshotAsync() {
  if (failSnapshots > 0 || (_afterWrite && _wrote)) co_return snapshot();
  QCoro::Task<SyncEntities> reading = _inner.snapshotAsync();
  co_return co_await std::move(reading);
}

}  // namespace brumora::test
