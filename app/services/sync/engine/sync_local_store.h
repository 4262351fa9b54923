#pragma once

#include "services/sync/engine/sync_changed_keys.h"
#include "services/sync/engine/sync_entities.h"
#include "services/sync/protocol/sync_item.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brumora {

// One step of an apply pass: write a server version, or delete the key when there is no entity.
struct SyncApplyOp {
  QString key;
  std::optional<LocalEntity> entity;

  [[nodiscard]] static SyncApplyOp write(LocalEntity entity) {
    QString key = entity.key;
    return {std::move(key), std::move(entity)};
  }
  [[nodiscard]] static SyncApplyOp remove(QString key) { return {std::move(key), std::nullopt}; }
};

// The reason of a step left out because the user changed its entity while the pass was read.
extern const QString kSyncStepChangedMeanwhile;

// What a pass did with each step, by position: none when it was applied, else why it was
// skipped (its entity or key could not be read; nothing of it was written).
struct SyncApplyOutcome {
  std::vector<std::optional<QString>> failures;

  [[nodiscard]] bool applied(std::size_t index) const { return !failures.at(index).has_value(); }
};

// The user's writes (not the synchronisation's) from the watch's making on, as the stores' change
// notices tell them; watching ends with it. Lives on the stores' thread.
class SyncWriteWatch {
 public:
  virtual ~SyncWriteWatch() = default;
  [[nodiscard]] virtual SyncChangedKeys changed() const = 0;
};

// A pass whose steps were read and checked (SyncLocalStore::prepareEntities), ready to write.
class SyncPreparedPass {
 public:
  virtual ~SyncPreparedPass() = default;
  // How many steps it was made of.
  [[nodiscard]] virtual std::size_t size() const = 0;
};

// The device side of synchronisation. All operations finish before they return; writes are made
// as the synchronisation's own (StoreChanges::SyncWrites), so they ask for no upload, and the
// marker is lifted again in every case.
class SyncLocalStore {
 public:
  virtual ~SyncLocalStore() = default;

  // Every entity on the device. Throws SyncStorageException when a store cannot be read.
  [[nodiscard]] virtual SyncEntities snapshot() = 0;
  // The entities `changes` covers that are on the device (those of `snapshot`, read as it reads
  // them); stores that can read a few entities alone do so.
  [[nodiscard]] virtual SyncEntities snapshotOf(const SyncChangedKeys& changes) {
    SyncEntities out;
    for (const LocalEntity& e : snapshot()) {
      if (changes.covers(e.key, e.kind, e.discipline)) out.put(e);
    }
    return out;
  }
  // `snapshot` and `snapshotOf` where the caller's thread may go on while lists are read on
  // another thread (by default they read at once). `changes` is copied before anything waits.
  [[nodiscard]] virtual QCoro::Task<SyncEntities> snapshotAsync() { co_return snapshot(); }
  [[nodiscard]] virtual QCoro::Task<SyncEntities> snapshotOfAsync(const SyncChangedKeys& changes) {
    co_return snapshotOf(changes);
  }
  // Writes one server version. Throws what reading or writing throws; json::FormatError
  // "Kind does not match the key" when the key names another kind.
  virtual void applyEntity(const LocalEntity& entity) = 0;
  // Deletes the entity of the key from the stores.
  virtual void deleteEntity(const QString& key) = 0;
  // A pass's writes and deletions with the same final content and deletion records as applying
  // them one by one in order. Every step is read first; one that cannot be read is skipped alone.
  // Then every list is written at most once. A failed write fails the pass with
  // SyncStorageException: take nothing of it as written.
  [[nodiscard]] virtual SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) = 0;
  // `applyEntities` in two halves, so that the caller's thread may go on while the steps are read
  // (stores that can read them on a worker thread do so) and the caller can look once more at
  // what changed meanwhile before anything is written. `prepareEntities` reads every step (the
  // ops are taken: their data is dropped once read); `writePrepared` writes those `keep` accepts
  // (by position) as `applyEntities` would, at once, and answers by position: a step not kept or
  // that could not be read is skipped with a reason. A failed write throws SyncStorageException.
  [[nodiscard]] virtual QCoro::Task<std::shared_ptr<SyncPreparedPass>> prepareEntities(
      std::vector<SyncApplyOp> ops);
  [[nodiscard]] virtual SyncApplyOutcome writePrepared(SyncPreparedPass& pass,
                                                       const std::function<bool(std::size_t)>& keep);
  // Before `writePrepared`, when every step is to be written: the long lists the pass made ahead
  // saved where the caller's thread may go on, each only while nobody stored anything in it since
  // it was read (the others are left to `writePrepared`). A list saved here holds every step's
  // records and `writePrepared` leaves it alone, whichever steps it then keeps. Answers whether it
  // saved any (their change notices are sent by then). By default nothing is saved ahead.
  [[nodiscard]] virtual QCoro::Task<bool> saveListsAhead(std::shared_ptr<SyncPreparedPass> pass) {
    (void)pass;
    co_return false;
  }
  // Watches the user's writes from now on; none where nothing else can write while the
  // synchronisation waits (the default: its reads never let the caller's thread go on).
  [[nodiscard]] virtual std::unique_ptr<SyncWriteWatch> watchUserWrites() { return nullptr; }
  // Keys of entities deleted on this device that are not on the device now. Throws
  // SyncStorageException when the device's entities cannot be read.
  [[nodiscard]] virtual QSet<QString> legacyTombstoneKeys() = 0;
  // The same beside entities just read (`onDevice`, a snapshot of this device), which stores
  // that would read every entity again take for the device's; the default reads them again.
  [[nodiscard]] virtual QSet<QString> legacyTombstoneKeysOf(const SyncEntities& onDevice) {
    (void)onDevice;
    return legacyTombstoneKeys();
  }
};

}  // namespace brumora
