#pragma once

#include "platform/lifetime.h"
#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_planner.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace brumora {

// Remembers, in "sync_applying_v3.json" beside the state file, the keys an apply pass is about to
// write until a saved state records them. Keys left over from a crash or a failed write are turned
// into "fetch again, never push" entries, so a half-written entity never reaches the back end.
class SyncApplyMarker {
 public:
  static inline const QString kFileName = QStringLiteral("sync_applying_v3.json");

  explicit SyncApplyMarker(QString dataDir);
  // Beside the application's state file.
  [[nodiscard]] static SyncApplyMarker device();

  [[nodiscard]] const QString& path() const { return _path; }

  // Keys in the file; none when there is no file, it cannot be read or is no regular file (a
  // pipe there is refused without waiting on it).
  [[nodiscard]] QStringList leftover() const;
  // Adds the keys of a pass to the file (atomically) before the pass writes. Throws
  // SyncStorageException when the file cannot be written: the pass must then write nothing.
  void begin(const QStringList& keys);
  // The keys of this run's passes are not recorded by the state: the file stays at the next save.
  void keepForRecovery() { _keep = true; }
  // Takes keys out of the file again: their pass wrote nothing of them. Throws nothing; keys that
  // cannot be taken out only cost a fetch again.
  void forget(const QStringList& keys);
  // Turns leftover keys into entries to fetch again: `baseEtag` the device's current etag (a
  // missing entity: `deleted`), no `serverEtag`, clean. Answers whether there were any. The
  // engine calls it at the start of each cycle; the next saved state then records them.
  bool recoverInterruptedApply(SyncState& state, const SyncEntities& entities);
  // A state was saved: removes the file unless a pass of this run could not be recorded. Throws
  // nothing; a file that cannot be removed only costs a fetch again.
  void stateSaved();

  // The entry `recoverInterruptedApply` makes of one key.
  [[nodiscard]] static SyncEntryState refetchEntry(const SyncEntryState* previous,
                                                   const LocalEntity* entity);

 private:
  // Replaces the file with these keys; throws when it cannot be written.
  void _write(const QStringList& keys) const;

  QString _path;
  bool _keep = false;
};

// Writes fetched server versions to the device in one pass, leaving alone every entity the user
// changed since detection, and records what it wrote.
class SyncApplier {
 public:
  // `marker` may be null (nothing remembered across crashes).
  explicit SyncApplier(SyncLocalStore& device, SyncApplyMarker* marker = nullptr);

  // Applies the items of the asked keys (others are dropped; of two items with one key the first
  // counts) and answers the device's entities read again after writing (after deletions alone:
  // those read before, without the deleted), or none when nothing changed. Throws
  // SyncStorageException when the device cannot be read before writing, or its marker not saved;
  // "snapshot after apply" when it cannot be read after writing (the written entries recorded
  // first). A pass whose write fails is skipped whole: nothing recorded, its items counted as
  // not stored; a later run fetches those keys again (through the marker where the pass may have
  // half written them).
  [[nodiscard]] std::optional<SyncEntities> apply(SyncState& state, const QStringList& asked,
                                                  const std::vector<SyncItem>& items,
                                                  SyncCounts& counts);

  // `apply` where the caller's thread goes on while the device is read (before and after
  // writing) and the items are read into records; their data is dropped as they are read. What
  // the user writes meanwhile wins: an item whose entity the user changed before the pass writes
  // is left out (as one the device changed since detection), and one changed after it is
  // recorded with the back end's etag as its base, so the next detection takes the user's change
  // for one to push. `checkpoint` is called whenever the work resumes, before anything is
  // written; what it throws ends the pass there (a session that ended, say).
  [[nodiscard]] QCoro::Task<std::optional<SyncEntities>> applyAsync(
      SyncState& state, QStringList asked, std::vector<SyncItem> items, SyncCounts& counts,
      std::function<void()> checkpoint = {});

 private:
  // The positions of the items of the asked keys, the first of each key.
  [[nodiscard]] static std::vector<std::size_t> _chosen(const QStringList& asked,
                                                        const std::vector<SyncItem>& items);
  // After a pass that only deleted: the device holds what it held before, without them.
  [[nodiscard]] static SyncEntities _withoutDeleted(const SyncState& state,
                                                    const std::vector<const SyncItem*>& chosen,
                                                    const SyncEntities& before);
  // The verdicts of a written pass: deletions recorded and counted; answers the live items
  // written.
  [[nodiscard]] static std::vector<const SyncItem*> _tally(
      SyncState& state, const std::vector<const SyncItem*>& stepItems,
      const SyncApplyOutcome& outcome, SyncCounts& counts);
  // The item's kind is the one its key names.
  [[nodiscard]] static bool _kindMatches(const SyncItem& item);
  // Records the written items from `fresh` (none: it could not be read), as `_record` does;
  // `shots` gives the shot counts of games whose data was dropped, `changedAfter` the keys the
  // user wrote after the pass.
  [[nodiscard]] SyncEntities _recordFrom(SyncState& state,
                                         const std::vector<const SyncItem*>& written,
                                         std::optional<SyncEntities> fresh,
                                         const QHash<QString, std::int64_t>& shots,
                                         const SyncChangedKeys& changedAfter);

  // One pass over the items still based on `before` (the snapshot read just before writing):
  // marker, write, deletions recorded and counted; answers the live items written. A failed
  // write answers nothing and keeps in the marker, for the next run, the keys it changed.
  [[nodiscard]] std::vector<const SyncItem*> _applyAll(SyncState& state,
                                                       const std::vector<const SyncItem*>& items,
                                                       const SyncEntities& before,
                                                       SyncCounts& counts);
  // The device's entity is still what the entry describes (no entity when deleted or unknown).
  [[nodiscard]] static bool _stillBased(const SyncState& state, const SyncItem& item,
                                        const SyncEntities& entities);
  // The step of one item, or none when it is skipped (a kind that does not match its key, a live
  // item without data).
  [[nodiscard]] static std::optional<SyncApplyOp> _applyOne(const SyncItem& item);
  // A deletion applied on the device.
  static void _delete(SyncState& state, const SyncItem& item);
  // After a pass failed: keys whose entity the device still holds as read before the pass (and
  // that no earlier pass left in the marker) were not written and leave the marker; the others
  // may be half written and are fetched again, never pushed.
  void _afterFailedPass(const QStringList& keys, const QStringList& leftBefore,
                        const SyncEntities& before);
  // Entries of written items from the device's own stored form; throws "snapshot after apply".
  [[nodiscard]] SyncEntities _record(SyncState& state, const std::vector<const SyncItem*>& written);

  SyncLocalStore& _device;
  SyncApplyMarker* _marker;
  Lifetime _lifetime;
};

}  // namespace brumora
