#pragma once

#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_planner.h"
#include "services/sync/engine/sync_storage_exception.h"

#include <QSet>

#include <optional>

namespace brumora::test {

// A game package with `shots` shots; `variant` changes its content.
inline LocalEntity gameEntity(const QString& id, int shots, int variant = 0) {
  json::Object data;
  data["id"] = id.toStdString();
  data["variant"] = variant;
  json::Array list;
  for (int i = 0; i < shots; ++i) list.emplace_back(json::Object{{"shotNumber", i}});
  data["shots"] = std::move(list);
  return LocalEntity(QStringLiteral("game:") + id, SyncKind::game, QStringLiteral("classic"),
                     std::move(data));
}

inline LocalEntity teamEntity(const QString& id, int variant = 0) {
  json::Object data{{"id", id.toStdString()}, {"name", "Team"}, {"variant", variant}};
  return LocalEntity(QStringLiteral("team:classic:") + id, SyncKind::team,
                     QStringLiteral("classic"), std::move(data));
}

inline SyncEntities entitiesOf(std::initializer_list<LocalEntity> list) {
  SyncEntities out;
  for (const LocalEntity& e : list) out.put(e);
  return out;
}

// The server's copy of an entity as get answers it.
inline SyncItem serverItem(const LocalEntity& e, std::int64_t updatedAt) {
  SyncItem item;
  item.key = e.key;
  item.kind = e.kind;
  item.discipline = e.discipline;
  item.updatedAt = updatedAt;
  item.etag = e.etag();
  item.data = e.data();
  return item;
}

inline SyncItem serverDeletion(const QString& key, std::int64_t updatedAt) {
  SyncItem item;
  item.key = key;
  item.kind = SyncKeys::kindOf(key);
  item.updatedAt = updatedAt;
  item.etag = QStringLiteral("deleted");
  item.deleted = true;
  return item;
}

// The manifest form of an item (no data).
inline SyncItem listed(SyncItem item) {
  item.data.reset();
  return item;
}

// A state whose every entry is clean and in step with the device's entities.
inline SyncState syncedState(const SyncEntities& entities, std::int64_t updatedAt = 1000) {
  SyncState state;
  state.migrated = true;
  for (const LocalEntity& e : entities) {
    state.items.set(e.key, SyncEntryState{.baseEtag = e.etag(),
                                          .serverEtag = e.etag(),
                                          .updatedAt = updatedAt,
                                          .shots = SyncPlanner::gameShots(e)});
  }
  return state;
}

// The device in memory. Data holding "unreadable" cannot be read; `stored` rewrites what is
// written, as a store that keeps its own form.
class MemorySyncLocalStore final : public SyncLocalStore {
 public:
  SyncEntities entities;
  QSet<QString> tombstones;
  bool tombstonesFail = false;
  std::optional<int> failingSnapshot;  // counted from 0
  bool writeFails = false;
  std::function<void()> beforeWrite;
  std::function<json::Object(json::Object)> stored;
  int snapshots = 0;
  int passes = 0;

  SyncEntities snapshot() override {
    if (failingSnapshot && *failingSnapshot == snapshots++) {
      throw SyncStorageException(QStringLiteral("cannot read"));
    }
    if (!failingSnapshot) ++snapshots;
    return entities;
  }
  void applyEntity(const LocalEntity& entity) override {
    json::Object data = entity.data();
    if (stored) data = stored(std::move(data));
    entities.put(LocalEntity(entity.key, entity.kind, entity.discipline, std::move(data)));
  }
  void deleteEntity(const QString& key) override {
    SyncEntities kept;
    for (const LocalEntity& e : entities)
      if (e.key != key) kept.put(e);
    entities = kept;
  }
  SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) override {
    ++passes;
    if (beforeWrite) beforeWrite();
    SyncApplyOutcome outcome;
    outcome.failures.resize(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].entity && ops[i].entity->data().contains("unreadable")) {
        outcome.failures[i] = QStringLiteral("unreadable");
      }
    }
    if (writeFails) throw SyncStorageException(QStringLiteral("cannot write"));
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (!outcome.applied(i)) continue;
      if (ops[i].entity) {
        applyEntity(*ops[i].entity);
      } else {
        deleteEntity(ops[i].key);
      }
    }
    return outcome;
  }
  QSet<QString> legacyTombstoneKeys() override {
    if (tombstonesFail) throw SyncStorageException(QStringLiteral("cannot read"));
    return tombstones;
  }
};

}  // namespace brumora::test
