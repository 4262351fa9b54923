/*
 * Builds the data that tests of the sync rules work on and stands in for a device's storage in
 * memory. The free functions make local entities, then derive from them the server's items and a
 * state in step with them, so both sides carry equal etags until a test changes one. The store
 * keeps its entities in a public field, and its other fields let a test inject failures, run code
 * just before a write or rewrite what is stored.
 */
#include "sync/engine/sync_rules_support.h"

namespace brumora::test {

// Shots are numbered from 0, so `gameEntity("g", 2)` has the key "game:g" and shots 0 and 1. With
// 0 shots the data still holds an empty "shots" array.
LocalEntity gameEntity(const QString& id, int shots, int variant) {
  json::Object data;
  data["id"] = id.toStdString();
  data["variant"] = variant;
  json::Array list;
  for (int i = 0; i < shots; ++i) list.emplace_back(json::Object{{"shotNumber", i}});
  data["shots"] = std::move(list);
  return LocalEntity(QStringLiteral("game:") + id, SyncKind::game, QStringLiteral("classic"),
                     std::move(data));
}

LocalEntity teamEntity(const QString& id, int variant) {
  json::Object data{{"id", id.toStdString()}, {"name", "Team"}, {"variant", variant}};
  return LocalEntity(QStringLiteral("team:classic:") + id, SyncKind::team,
                     QStringLiteral("classic"), std::move(data));
}

SyncEntities entitiesOf(std::initializer_list<LocalEntity> list) {
  SyncEntities out;
  for (const LocalEntity& e : list) out.put(e);
  return out;
}

SyncItem serverItem(const LocalEntity& e, std::int64_t updatedAt) {
  SyncItem item;
  item.key = e.key;
  item.kind = e.kind;
  item.discipline = e.discipline;
  item.updatedAt = updatedAt;
  item.etag = e.etag();
  item.data = e.data();
  return item;
}

SyncItem serverDeletion(const QString& key, std::int64_t updatedAt) {
  SyncItem item;
  item.key = key;
  // There is no entity to copy the kind from, so it is derived from the key.
  item.kind = SyncKeys::kindOf(key);
  item.updatedAt = updatedAt;
  item.etag = QStringLiteral("deleted");
  item.deleted = true;
  return item;
}

// The item is taken by value, so the caller's full item keeps its data.
SyncItem listed(SyncItem item) {
  item.data.reset();
  return item;
}

SyncState syncedState(const SyncEntities& entities, std::int64_t updatedAt) {
  SyncState state;
  state.migrated = true;
  for (const LocalEntity& e : entities) {
    // Base and server etags both equal the entity's own, so neither side looks changed.
    state.items.set(e.key, SyncEntryState{.baseEtag = e.etag(),
                                          .serverEtag = e.etag(),
                                          .updatedAt = updatedAt,
                                          .shots = SyncPlanner::gameShots(e)});
  }
  return state;
}

SyncEntities MemorySyncLocalStore::snapshot() {
  // Each call counts once: the condition increments only when `failingSnapshot` is set, the line
  // below only when it is not. With `failingSnapshot` 1, the first call succeeds, the second
  // throws and later ones succeed again.
  if (failingSnapshot && *failingSnapshot == snapshots++) {
    throw SyncStorageException(QStringLiteral("cannot read"));
  }
  if (!failingSnapshot) ++snapshots;
  return entities;
}

void MemorySyncLocalStore::applyEntity(const LocalEntity& entity) {
  json::Object data = entity.data();
  if (stored) data = stored(std::move(data));
  entities.put(LocalEntity(entity.key, entity.kind, entity.discipline, std::move(data)));
}

void MemorySyncLocalStore::deleteEntity(const QString& key) {
  SyncEntities kept;
  for (const LocalEntity& e : entities)
    if (e.key != key) kept.put(e);
  entities = kept;
}

// The pass is counted and `beforeWrite` runs even if the write then fails. `writeFails` throws
// before the first op is applied, so a failed pass applies none of them; an unreadable entity
// fails only its own op.
SyncApplyOutcome MemorySyncLocalStore::applyEntities(const std::vector<SyncApplyOp>& ops) {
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

QSet<QString> MemorySyncLocalStore::legacyTombstoneKeys() {
  if (tombstonesFail) throw SyncStorageException(QStringLiteral("cannot read"));
  return tombstones;
}

}  // namespace brumora::test
