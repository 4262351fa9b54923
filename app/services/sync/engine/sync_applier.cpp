/*
 * Writes pulled items to the device and records the outcome in the state. A pass picks the items
 * asked for, skips those whose entity no longer matches the state, lists the rest in a marker
 * file, writes them and reads the device again for the digests as stored. A pass cut short leaves
 * its keys in the marker, and a later recovery turns them into entries to be fetched again.
 * `stateSaved` drops the marker, so it must be called only once the state is on disk.
 */
#include "services/sync/engine/sync_applier.h"

#include "services/sync/engine/sync_storage_exception.h"
#include "services/sync/protocol/sync_keys.h"
#include "storage/atomic_file.h"
#include "storage/data_paths.h"
#include "storage/regular_file.h"
#include "storage/worker_thread.h"

#include <QDebug>
#include <QFile>
#include <QSet>

#include <memory>

#include <exception>

namespace brumora {

SyncApplyMarker::SyncApplyMarker(QString dataDir) : _path(dataDir + "/" + kFileName) {}

SyncApplyMarker SyncApplyMarker::device() { return SyncApplyMarker(DataPaths::standard().dataDir()); }

// A missing or unreadable file gives no keys. Entries that are not strings are skipped, and a
// repeated key is kept once, at its first place.
QStringList SyncApplyMarker::leftover() const {
  QStringList keys;
  try {
    const std::optional<QByteArray> read = readRegularFile(_path);
    if (!read) return keys;
    const QByteArray& bytes = *read;
    const json::Value value =
        json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                    "sync_applying_v3.json");
    const json::Object* object = value.if_object();
    const json::Value* list = object != nullptr ? object->if_contains("keys") : nullptr;
    if (list == nullptr || !list->is_array()) return keys;
    for (const json::Value& k : list->get_array()) {
      if (!k.is_string()) continue;
      const QString key = QString::fromUtf8(k.get_string().data(),
                                            static_cast<qsizetype>(k.get_string().size()));
      if (!keys.contains(key)) keys.append(key);
    }
  } catch (const std::exception&) {
    return {};
  }
  return keys;
}

void SyncApplyMarker::begin(const QStringList& keys) {
  // Keys of an earlier apply not yet recovered must survive: with A left over, beginning B and A
  // writes A and B.
  QStringList all = leftover();
  for (const QString& k : keys) {
    if (!all.contains(k)) all.append(k);
  }
  try {
    _write(all);
  } catch (const std::exception& e) {
    throw SyncStorageException(QString::fromUtf8(e.what()));
  }
}

// A failure here is ignored: a key that stays listed only costs another fetch, while losing one
// could hide a half-written entity.
void SyncApplyMarker::forget(const QStringList& keys) {
  QStringList kept = leftover();
  for (const QString& k : keys) kept.removeAll(k);
  try {
    if (kept.isEmpty()) {
      QFile::remove(_path);
      return;
    }
    _write(kept);
  } catch (const std::exception&) {
  }
}

void SyncApplyMarker::_write(const QStringList& keys) const {
  json::Array list;
  for (const QString& k : keys) list.emplace_back(json::Value(k.toStdString()));
  json::Object body;
  body["keys"] = std::move(list);
  AtomicFile::writeString(_path, json::write(body));
}

// The device's own digest becomes the base and `serverEtag` stays empty, so the entity does not
// pass for a change of the user's and no server version is claimed. No entity gives a deleted
// entry.
SyncEntryState SyncApplyMarker::refetchEntry(const SyncEntryState* previous,
                                             const LocalEntity* entity) {
  SyncEntryState entry;
  if (previous != nullptr) entry.updatedAt = previous->updatedAt;
  if (entity != nullptr) {
    entry.baseEtag = entity->etag();
    entry.shots = SyncPlanner::gameShots(*entity);
  } else {
    entry.deleted = true;
  }
  return entry;
}

bool SyncApplyMarker::recoverInterruptedApply(SyncState& state, const SyncEntities& entities) {
  const QStringList keys = leftover();
  for (const QString& key : keys) {
    state.items.set(key, refetchEntry(state.items.find(key), entities.find(key)));
  }
  // The keys now live on in the state, so the next `stateSaved` may remove the marker. The caller
  // has to save the state in between.
  _keep = false;
  return !keys.isEmpty();
}

void SyncApplyMarker::stateSaved() {
  // Set while a pass has left entities in doubt; the marker then stays for
  // `recoverInterruptedApply`.
  if (_keep) return;
  QFile::remove(_path);
}

SyncApplier::SyncApplier(SyncLocalStore& device, SyncApplyMarker* marker)
    : _device(device), _marker(marker) {}

// Only an entity still as the state last recorded it may be overwritten. With base digest `a1` and
// a device digest of `a2` the entity has changed since, and the item is skipped; the same goes for
// an entity deleted on the device.
bool SyncApplier::_stillBased(const SyncState& state, const SyncItem& item,
                              const SyncEntities& entities) {
  const LocalEntity* entity = entities.find(item.key);
  const SyncEntryState* entry = state.items.find(item.key);
  if (entry == nullptr) return entity == nullptr;
  if (entry->deleted) return entity == nullptr;
  return entity != nullptr && entry->baseEtag == entity->etag();
}

bool SyncApplier::_kindMatches(const SyncItem& item) {
  try {
    return SyncKeys::kindOf(item.key) == item.kind;
  } catch (const std::exception&) {
    // A key whose kind cannot be told counts as not matching, so its item is skipped.
    return false;
  }
}

std::optional<SyncApplyOp> SyncApplier::_applyOne(const SyncItem& item) {
  if (!_kindMatches(item)) return std::nullopt;
  if (item.deleted) return SyncApplyOp::remove(item.key);
  if (!item.hasData()) return std::nullopt;
  return SyncApplyOp::write(item.entity());
}

void SyncApplier::_delete(SyncState& state, const SyncItem& item) {
  const SyncEntryState* previous = state.items.find(item.key);
  SyncEntryState entry;
  if (previous != nullptr) entry.baseEtag = previous->baseEtag;
  entry.serverEtag = item.etag;
  entry.updatedAt = item.updatedAt;
  entry.deleted = true;
  state.items.set(item.key, std::move(entry));
}

// Finds out after an exception which of the pass's keys the device still holds as before. With
// keys A and B, A left over from earlier and B unchanged, B is taken off the marker and A stays
// for recovery.
void SyncApplier::_afterFailedPass(const QStringList& keys, const QStringList& leftBefore,
                                   const SyncEntities& before) {
  if (_marker == nullptr) return;
  QStringList untouched;
  try {
    const SyncEntities now = _device.snapshot();
    for (const QString& key : keys) {
      // `before` itself may hold a half-written form of this key, so equality proves nothing.
      if (leftBefore.contains(key)) continue;
      const LocalEntity* was = before.find(key);
      const LocalEntity* is = now.find(key);
      const bool same = was == nullptr ? is == nullptr : is != nullptr && is->etag() == was->etag();
      if (same) untouched.append(key);
    }
  } catch (const std::exception&) {
    untouched.clear();
  }
  // Taken for the device's own content, a half-written entity would be pushed.
  if (untouched.size() < keys.size()) _marker->keepForRecovery();
  if (!untouched.isEmpty()) _marker->forget(untouched);
}

SyncEntities SyncApplier::_record(SyncState& state, const std::vector<const SyncItem*>& written) {
  std::optional<SyncEntities> fresh;
  try {
    fresh = _device.snapshot();
  } catch (const std::exception&) {
    fresh.reset();
  }
  return _recordFrom(state, written, std::move(fresh), {}, {});
}

// Sets an entry for each written item with the server's etag and the digest the device gives now;
// the two may differ because the device can store its own form.
SyncEntities SyncApplier::_recordFrom(SyncState& state, const std::vector<const SyncItem*>& written,
                                      std::optional<SyncEntities> fresh,
                                      const QHash<QString, std::int64_t>& shots,
                                      const SyncChangedKeys& changedAfter) {
  for (const SyncItem* item : written) {
    const LocalEntity* entity = fresh ? fresh->find(item->key) : nullptr;
    SyncEntryState entry;
    if (changedAfter.covers(item->key, item->kind, item->discipline)) {
      // The device's stored form of the written version is not known any more; the user's
      // change on top of it is one to push.
      entry.baseEtag = item->etag;
    } else if (entity != nullptr) {
      entry.baseEtag = entity->etag();
    }
    entry.serverEtag = item->etag;
    entry.updatedAt = item->updatedAt;
    if (item->kind == SyncKind::game) {
      if (entity != nullptr) {
        entry.shots = entity->shots();
      } else if (item->hasData()) {
        entry.shots = item->dataShots();
      } else {
        // The data was moved out by `applyAsync`; this is the count it noted first.
        entry.shots = shots.value(item->key, 0);
      }
    }
    state.items.set(item->key, std::move(entry));
  }
  if (!fresh) {
    // Recorded without the device's digests: let the next run fetch them again rather than take
    // the device's stored form for a change of the user's.
    if (_marker != nullptr) _marker->keepForRecovery();
    // The entries are in the state by now; the kept marker lets a later recovery replace them.
    throw SyncStorageException(QStringLiteral("snapshot after apply"));
  }
  return std::move(*fresh);
}

// `stepItems`, `ops` and `keys` grow together, so step i belongs to item i; `_tally` relies on it.
std::vector<const SyncItem*> SyncApplier::_applyAll(SyncState& state,
                                                    const std::vector<const SyncItem*>& items,
                                                    const SyncEntities& before, SyncCounts& counts) {
  std::vector<const SyncItem*> stepItems;
  std::vector<SyncApplyOp> ops;
  QStringList keys;
  for (const SyncItem* item : items) {
    if (!_stillBased(state, *item, before)) continue;
    std::optional<SyncApplyOp> op = _applyOne(*item);
    if (!op) continue;
    stepItems.push_back(item);
    keys.append(item->key);
    ops.push_back(std::move(*op));
  }
  if (ops.empty()) return {};

  QStringList leftBefore;
  if (_marker != nullptr) {
    // Read before `begin`, which merges the new keys into the same file.
    leftBefore = _marker->leftover();
    _marker->begin(keys);
  }
  SyncApplyOutcome outcome;
  try {
    outcome = _device.applyEntities(ops);
  } catch (const std::exception&) {
    _afterFailedPass(keys, leftBefore, before);
    counts.notStored += static_cast<std::int64_t>(ops.size());
    return {};
  }

  return _tally(state, stepItems, outcome, counts);
}

// A deletion is entered in the state at once. A written item is only returned, because its digest
// is known after the device is read again; a step not applied leaves its entry untouched.
std::vector<const SyncItem*> SyncApplier::_tally(SyncState& state,
                                                 const std::vector<const SyncItem*>& stepItems,
                                                 const SyncApplyOutcome& outcome,
                                                 SyncCounts& counts) {
  std::vector<const SyncItem*> written;
  for (std::size_t i = 0; i < stepItems.size(); ++i) {
    if (!outcome.applied(i)) continue;
    const SyncItem* item = stepItems[i];
    if (item->deleted) {
      _delete(state, *item);
      ++counts.deleted;
    } else {
      written.push_back(item);
      ++counts.pulled;
    }
  }
  return written;
}

// Gives positions in `items`, in their order. Asked for A and B with the answer A, C, A, B, the
// result is 0 and 3: C was not asked for and the second A is counted as repeated.
std::vector<std::size_t> SyncApplier::_chosen(const QStringList& asked,
                                              const std::vector<SyncItem>& items) {
  const QSet<QString> wanted(asked.cbegin(), asked.cend());
  QSet<QString> taken;
  std::vector<std::size_t> chosen;
  int again = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SyncItem& item = items[i];
    if (!wanted.contains(item.key)) continue;
    if (taken.contains(item.key)) {
      ++again;
      continue;
    }
    taken.insert(item.key);
    chosen.push_back(i);
  }
  if (again > 0) {
    qInfo().noquote() << QStringLiteral("[SyncApply] items the answer named again, the first of each kept: %1")
                             .arg(again);
  }
  return chosen;
}

// Spares a second read when a pass only deleted. The entry must be marked deleted as well, since a
// deletion that was skipped or failed leaves its entity on the device.
SyncEntities SyncApplier::_withoutDeleted(const SyncState& state,
                                          const std::vector<const SyncItem*>& chosen,
                                          const SyncEntities& before) {
  QSet<QString> deleted;
  for (const SyncItem* item : chosen) {
    const SyncEntryState* entry = state.items.find(item->key);
    if (item->deleted && entry != nullptr && entry->deleted) deleted.insert(item->key);
  }
  SyncEntities after;
  for (const LocalEntity& e : before) {
    if (!deleted.contains(e.key)) after.put(e);
  }
  return after;
}

std::optional<SyncEntities> SyncApplier::apply(SyncState& state, const QStringList& asked,
                                               const std::vector<SyncItem>& items,
                                               SyncCounts& counts) {
  std::vector<const SyncItem*> chosen;
  for (const std::size_t i : _chosen(asked, items)) chosen.push_back(&items[i]);
  if (chosen.empty()) return std::nullopt;

  const SyncEntities before = _device.snapshot();
  const std::int64_t deletedBefore = counts.deleted;
  const std::vector<const SyncItem*> written = _applyAll(state, chosen, before, counts);
  if (!written.empty()) return _record(state, written);
  // `counts` may carry totals from earlier passes, so only the difference tells about this one.
  if (counts.deleted == deletedBefore) return std::nullopt;
  return _withoutDeleted(state, chosen, before);
}

// `state` and `counts` are references and must outlive the task. `items` is taken by value, so the
// pointers in `chosen` stay valid over the waits as long as the vector is not resized.
QCoro::Task<std::optional<SyncEntities>> SyncApplier::applyAsync(SyncState& state,
                                                                 QStringList asked,
                                                                 std::vector<SyncItem> items,
                                                                 SyncCounts& counts,
                                                                 std::function<void()> checkpoint) {
  std::vector<const SyncItem*> chosen;
  for (const std::size_t i : _chosen(asked, items)) chosen.push_back(&items[i]);
  if (chosen.empty()) co_return std::nullopt;
  // Once the applier is gone the pass ends where it resumes, its checkpoint not asked either.
  const QPointer<const QObject> alive = _lifetime.watch();
  // Called after each wait up to the marking and not once the lists are being saved, so a
  // checkpoint that throws cannot stop a pass half written.
  const auto resumed = [&checkpoint] {
    if (checkpoint) checkpoint();
  };

  // What the user writes from here until the pass is written is left to the user.
  std::unique_ptr<SyncWriteWatch> watch = _device.watchUserWrites();
  QCoro::Task<SyncEntities> reading = _device.snapshotAsync();
  const SyncEntities before = co_await std::move(reading);
  if (!alive) co_return std::nullopt;
  resumed();

  std::vector<const SyncItem*> stepItems;
  std::vector<SyncApplyOp> ops;
  QHash<QString, std::int64_t> shots;
  for (const SyncItem* item : chosen) {
    if (!_stillBased(state, *item, before)) continue;
    std::optional<SyncApplyOp> op;
    if (item->deleted || !item->hasData()) {
      op = _applyOne(*item);
    } else if (_kindMatches(*item)) {
      // The data goes into the step, read where it costs the window nothing, then dropped.
      SyncItem& owned = items[static_cast<std::size_t>(item - items.data())];
      // Counted before `takeEntity` moves the data out; `_recordFrom` needs it when the later
      // reading lacks the entity.
      if (owned.kind == SyncKind::game) shots.insert(owned.key, owned.dataShots());
      op = SyncApplyOp::write(owned.takeEntity());
    }
    if (!op) continue;
    stepItems.push_back(item);
    ops.push_back(std::move(*op));
  }
  const std::int64_t deletedBefore = counts.deleted;
  std::vector<const SyncItem*> written;
  if (!ops.empty()) {
    QCoro::Task<std::shared_ptr<SyncPreparedPass>> preparing =
        _device.prepareEntities(std::move(ops));
    const std::shared_ptr<SyncPreparedPass> pass = co_await std::move(preparing);
    if (!alive) co_return std::nullopt;
    resumed();

    // A device that gives no watch counts as one where nothing was touched.
    const SyncChangedKeys touched = watch ? watch->changed() : SyncChangedKeys();
    std::vector<bool> kept(stepItems.size());
    QStringList keys;
    for (std::size_t i = 0; i < stepItems.size(); ++i) {
      const SyncItem& item = *stepItems[i];
      // A dropped step stays in the pass and is only refused by the filter later, so indexes keep
      // matching `stepItems`.
      kept[i] = !touched.covers(item.key, item.kind, item.discipline);
      if (kept[i]) keys.append(item.key);
    }
    QStringList leftBefore;
    if (!keys.isEmpty() && _marker != nullptr) {
      // The marker is written on a worker while the window goes on; what the user changes
      // meanwhile is left to the user, as what is changed while the pass is read.
      auto left = std::make_shared<QStringList>();
      // The worker gets copies and a shared list, so it does not refer to this frame if the pass
      // ends early.
      QCoro::Task<> marking = onWorkerThread([marker = _marker, keys, left] {
        *left = marker->leftover();
        marker->begin(keys);
      });
      co_await std::move(marking);
      if (!alive) co_return std::nullopt;
      resumed();
      leftBefore = std::move(*left);
      const SyncChangedKeys meanwhile = watch ? watch->changed() : SyncChangedKeys();
      keys.clear();
      for (std::size_t i = 0; i < stepItems.size(); ++i) {
        const SyncItem& item = *stepItems[i];
        // Steps only ever drop out. If the first check covers step 1 and this one step 2, step 0
        // alone of three is written.
        if (meanwhile.covers(item.key, item.kind, item.discipline)) kept[i] = false;
        if (kept[i]) keys.append(item.key);
      }
    }
    if (!keys.isEmpty()) {
      try {
        // The long lists go first, where the window goes on meanwhile; what the user changes
        // while they are saved is left to the user in the rest of the write.
        if (keys.size() == static_cast<qsizetype>(stepItems.size())) {
          // `saveListsAhead` takes no filter, so it is used only while no step has been dropped.
          QCoro::Task<bool> saving = _device.saveListsAhead(pass);
          const bool savedAhead = co_await std::move(saving);
          if (!alive) co_return std::nullopt;
          if (savedAhead && watch) {
            const SyncChangedKeys meanwhile = watch->changed();
            for (std::size_t i = 0; i < stepItems.size(); ++i) {
              const SyncItem& item = *stepItems[i];
              if (meanwhile.covers(item.key, item.kind, item.discipline)) kept[i] = false;
            }
          }
        }
        // Nothing waits from here until the pass is written.
        const SyncApplyOutcome outcome =
            _device.writePrepared(*pass, [&kept](std::size_t i) { return kept.at(i); });
        written = _tally(state, stepItems, outcome, counts);
      } catch (const std::exception&) {
        _afterFailedPass(keys, leftBefore, before);
        // Steps left to the user before the saving began are not in `keys` and not counted as
        // failures.
        counts.notStored += static_cast<std::int64_t>(keys.size());
      }
    }
  }
  // The second watch below starts after the pass, so it is about changes made on top of what was
  // written.
  watch.reset();

  if (!written.empty()) {
    // The device's own stored form of what was written, read while the user may write again.
    std::unique_ptr<SyncWriteWatch> after = _device.watchUserWrites();
    std::optional<SyncEntities> fresh;
    try {
      QCoro::Task<SyncEntities> again = _device.snapshotAsync();
      fresh = co_await std::move(again);
    } catch (const std::exception&) {
      // Handled in `_recordFrom`, which sets the entries it can, keeps the marker and throws.
      fresh.reset();
    }
    if (!alive) co_return std::nullopt;
    const SyncChangedKeys changedAfter = after ? after->changed() : SyncChangedKeys();
    co_return _recordFrom(state, written, std::move(fresh), shots, changedAfter);
  }
  if (counts.deleted == deletedBefore) co_return std::nullopt;
  co_return _withoutDeleted(state, chosen, before);
}

}  // namespace brumora
