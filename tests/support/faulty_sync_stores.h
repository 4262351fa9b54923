#pragma once

// Pass-through wrappers of the engine's two stores that a test can tell to fail: the next apply
// pass, the device's reading after a pass was written, the state's load or save.

#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_state.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "storage/storage_error.h"

#include <functional>
#include <memory>
#include <utility>

namespace brumora::test {

class FaultySyncLocalStore final : public SyncLocalStore {
 public:
  explicit FaultySyncLocalStore(SyncLocalStore& inner) : _inner(inner) {}

  int failSnapshots = 0;  // the next n readings of the device fail
  int failWrites = 0;     // the next n writes (a pass, an entity) fail, writing nothing
  // The first reading after the next write fails.
  void failSnapshotAfterNextWrite() {
    _afterWrite = true;
    _wrote = false;
  }
  void clear() {
    failSnapshots = 0;
    failWrites = 0;
    _afterWrite = false;
  }

  SyncEntities snapshot() override {
    if (failSnapshots > 0) {
      --failSnapshots;
      throw SyncStorageException(QStringLiteral("games file unreadable"));
    }
    if (_afterWrite && _wrote) {
      _afterWrite = false;
      throw SyncStorageException(QStringLiteral("games file unreadable"));
    }
    return _inner.snapshot();
  }
  QCoro::Task<SyncEntities> snapshotAsync() override;
  void applyEntity(const LocalEntity& entity) override {
    write();
    _inner.applyEntity(entity);
  }
  void deleteEntity(const QString& key) override {
    write();
    _inner.deleteEntity(key);
  }
  SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) override {
    write();
    return _inner.applyEntities(ops);
  }
  // Runs once on the caller's thread while the next pass's steps are read (on a worker thread
  // where the store reads them there): what the user does meanwhile.
  std::function<void()> whilePreparing;
  QCoro::Task<std::shared_ptr<SyncPreparedPass>> prepareEntities(std::vector<SyncApplyOp> ops) override;
  // Runs once on the caller's thread just before the next prepared pass is written: a write the
  // user made after the worker had read the stored lists, as far as the lists go.
  std::function<void()> beforeWrite;
  SyncApplyOutcome writePrepared(SyncPreparedPass& pass,
                                 const std::function<bool(std::size_t)>& keep) override {
    if (std::function<void()> meanwhile = std::exchange(beforeWrite, nullptr)) meanwhile();
    write();
    return _inner.writePrepared(pass, keep);
  }
  // Run once on the caller's thread when the next pass's long lists are saved ahead: just before
  // (after the worker had merged them), or while a worker thread saves them.
  std::function<void()> beforeSavingAhead;
  std::function<void()> whileSavingAhead;
  // Saves nothing ahead while a write is to fail: the pass's write fails whole.
  QCoro::Task<bool> saveListsAhead(std::shared_ptr<SyncPreparedPass> pass) override;
  std::unique_ptr<SyncWriteWatch> watchUserWrites() override { return _inner.watchUserWrites(); }
  QSet<QString> legacyTombstoneKeys() override { return _inner.legacyTombstoneKeys(); }
  QSet<QString> legacyTombstoneKeysOf(const SyncEntities& onDevice) override {
    return _inner.legacyTombstoneKeysOf(onDevice);
  }

 private:
  void write() {
    if (failWrites > 0) {
      --failWrites;
      throw SyncStorageException(QStringLiteral("disk full"));
    }
    _wrote = true;
  }

  SyncLocalStore& _inner;
  bool _afterWrite = false;
  bool _wrote = false;
};

class FaultySyncStateStore final : public SyncStateStore {
 public:
  explicit FaultySyncStateStore(SyncStateStore& inner) : _inner(inner) {}

  bool failLoad = false;
  bool failSave = false;
  void clear() { failLoad = failSave = false; }

  SyncState load() override {
    if (failLoad) throw StorageError("sync state unreadable");
    return _inner.load();
  }
  void save(const SyncState& state) override {
    if (failSave) throw StorageError("disk full");
    _inner.save(state);
  }
  QCoro::Task<SyncState> loadAsync() override {
    if (failLoad) throw StorageError("sync state unreadable");
    return _inner.loadAsync();
  }
  QCoro::Task<> saveAsync(const SyncState& state) override {
    if (failSave) throw StorageError("disk full");
    return _inner.saveAsync(state);
  }

 private:
  SyncStateStore& _inner;
};

}  // namespace brumora::test
