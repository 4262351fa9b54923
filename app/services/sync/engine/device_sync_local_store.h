#pragma once

#include "platform/lifetime.h"
#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_packages.h"
#include "services/sync/engine/sync_stores.h"

#include <functional>
#include <memory>

namespace brumora {

// Writes server versions of games into one discipline's store: the game in place (or appended),
// its shots, stone positions and end scores replaced wholesale behind the other games' records,
// its lineups when the package's can be read, and its deletion record removed.
class DeviceGameWriter {
 public:
  DeviceGameWriter(GameTables tables, LocalStorage* records);
  void apply(const QString& id, const json::Object& package);

 private:
  GameTables _tables;
  LocalStorage* _records;
};

// `SyncLocalStore` over the device's classic and mixed-doubles stores. Keeps no state of its own
// beyond the digest cache it is given (which only saves work).
class DeviceSyncLocalStore : public SyncLocalStore {
 public:
  // `cache` may be null: every snapshot then digests every game.
  DeviceSyncLocalStore(SyncStores stores, SyncDigestCache* cache);

  [[nodiscard]] SyncEntities snapshot() override;
  [[nodiscard]] SyncEntities snapshotOf(const SyncChangedKeys& changes) override;
  // The whole shots and stone positions lists are read (strictly) on a worker thread, and the
  // entities' digests worked out on one.
  [[nodiscard]] QCoro::Task<SyncEntities> snapshotAsync() override;
  // The shots and stone positions of games named by key are picked on a worker thread, and their
  // digests worked out on one.
  [[nodiscard]] QCoro::Task<SyncEntities> snapshotOfAsync(const SyncChangedKeys& changes) override;
  void applyEntity(const LocalEntity& entity) override;
  void deleteEntity(const QString& key) override;
  [[nodiscard]] SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) override;
  // The steps are read on a worker thread; they are written on the caller's.
  [[nodiscard]] QCoro::Task<std::shared_ptr<SyncPreparedPass>> prepareEntities(
      std::vector<SyncApplyOp> ops) override;
  [[nodiscard]] SyncApplyOutcome writePrepared(SyncPreparedPass& pass,
                                               const std::function<bool(std::size_t)>& keep) override;
  // The shots and stone positions merged while the steps were read, saved on a worker thread.
  [[nodiscard]] QCoro::Task<bool> saveListsAhead(std::shared_ptr<SyncPreparedPass> pass) override;
  // From the change notices of both stores.
  [[nodiscard]] std::unique_ptr<SyncWriteWatch> watchUserWrites() override;
  [[nodiscard]] QSet<QString> legacyTombstoneKeys() override;
  [[nodiscard]] QSet<QString> legacyTombstoneKeysOf(const SyncEntities& onDevice) override;

  // `snapshot` with where its time went.
  [[nodiscard]] SyncEntities snapshot(SyncCollectTimes* times);

 private:
  // The other lists read here, the digests on a worker thread, with the records in `picked`.
  [[nodiscard]] QCoro::Task<SyncEntities> collectAsync(
      const SyncChangedKeys* only, std::shared_ptr<QHash<QString, SyncPickedRecords>> picked);

  SyncStores _stores;
  SyncDigestCache* _cache;
  Lifetime _lifetime;
};

}  // namespace brumora
