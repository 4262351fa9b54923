#include "services/sync/engine/sync_applier.h"

#include "services/sync/engine/sync_storage_exception.h"
#include "services/sync/protocol/sync_keys.h"
#include "storage/atomic_file.h"
#include "storage/data_paths.h"

#include <QFile>
#include <QSet>

#include <exception>

namespace brumora {

SyncApplyMarker::SyncApplyMarker(QString dataDir) : _path(dataDir + "/" + kFileName) {}

SyncApplyMarker SyncApplyMarker::device() { return SyncApplyMarker(DataPaths::standard().dataDir()); }

QStringList SyncApplyMarker::leftover() const {
  QStringList keys;
  try {
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly)) return keys;
    const QByteArray bytes = file.readAll();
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
  _keep = false;
  return !keys.isEmpty();
}

void SyncApplyMarker::stateSaved() {
  if (_keep) return;
  QFile::remove(_path);
}

SyncApplier::SyncApplier(SyncLocalStore& device, SyncApplyMarker* marker)
    : _device(device), _marker(marker) {}

bool SyncApplier::_stillBased(const SyncState& state, const SyncItem& item,
                              const SyncEntities& entities) {
  const LocalEntity* entity = entities.find(item.key);
  const SyncEntryState* entry = state.items.find(item.key);
  if (entry == nullptr) return entity == nullptr;
  if (entry->deleted) return entity == nullptr;
  return entity != nullptr && entry->baseEtag == entity->etag();
}

std::optional<SyncApplyOp> SyncApplier::_applyOne(const SyncItem& item) {
  try {
    if (SyncKeys::kindOf(item.key) != item.kind) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (item.deleted) return SyncApplyOp::remove(item.key);
  if (!item.data) return std::nullopt;
  return SyncApplyOp::write(LocalEntity(item.key, item.kind, item.discipline, *item.data));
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

void SyncApplier::_afterFailedPass(const QStringList& keys, const QStringList& leftBefore,
                                   const SyncEntities& before) {
  if (_marker == nullptr) return;
  QStringList untouched;
  try {
    const SyncEntities now = _device.snapshot();
    for (const QString& key : keys) {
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
  for (const SyncItem* item : written) {
    const LocalEntity* entity = fresh ? fresh->find(item->key) : nullptr;
    SyncEntryState entry;
    if (entity != nullptr) entry.baseEtag = entity->etag();
    entry.serverEtag = item->etag;
    entry.updatedAt = item->updatedAt;
    if (item->kind == SyncKind::game) {
      entry.shots = entity != nullptr ? entity->shots() : shotsOf(item->data.value_or(json::Object()));
    }
    state.items.set(item->key, std::move(entry));
  }
  if (!fresh) {
    // Recorded without the device's digests: let the next run fetch them again rather than take
    // the device's stored form for a change of the user's.
    if (_marker != nullptr) _marker->keepForRecovery();
    throw SyncStorageException(QStringLiteral("snapshot after apply"));
  }
  return std::move(*fresh);
}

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

  std::vector<const SyncItem*> written;
  for (std::size_t i = 0; i < ops.size(); ++i) {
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

std::optional<SyncEntities> SyncApplier::apply(SyncState& state, const QStringList& asked,
                                               const std::vector<SyncItem>& items,
                                               SyncCounts& counts) {
  const QSet<QString> wanted(asked.cbegin(), asked.cend());
  QSet<QString> taken;
  std::vector<const SyncItem*> chosen;
  for (const SyncItem& item : items) {
    if (!wanted.contains(item.key) || taken.contains(item.key)) continue;
    taken.insert(item.key);
    chosen.push_back(&item);
  }
  if (chosen.empty()) return std::nullopt;

  const SyncEntities before = _device.snapshot();
  const std::int64_t deletedBefore = counts.deleted;
  const std::vector<const SyncItem*> written = _applyAll(state, chosen, before, counts);
  if (!written.empty()) return _record(state, written);
  if (counts.deleted == deletedBefore) return std::nullopt;
  // Only deletions were applied: the device holds what it held before, without them.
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

}  // namespace brumora
