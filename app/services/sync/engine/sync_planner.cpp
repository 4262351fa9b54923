/*
 * Compares the entities on the device with the entry remembered for each key and turns the
 * differences into dirty flags, items to push and keys to fetch. `detect` writes those flags, and
 * `dirtyHeads` and `dirtyItems` read them without changing the state. A manifest from the back end
 * goes through `keysToFetch` and `markMissingOnServer`, which may also add or mark entries.
 * `detectGuarded` wraps detection: it notes the live entries first, since `detect` overwrites the
 * shot counts and deletion flags that the loss check compares.
 */
#include "services/sync/engine/sync_planner.h"

#include "services/sync/protocol/sync_keys.h"

#include <exception>

namespace brumora {

std::optional<std::int64_t> SyncPlanner::gameShots(const LocalEntity& entity) {
  if (entity.kind != SyncKind::game) return std::nullopt;
  return entity.shots();
}

QStringList SyncPlanner::detect(SyncState& state, const SyncEntities& entities, std::int64_t now) {
  QStringList marked;
  for (const LocalEntity& entity : entities) {
    const QString& etag = entity.etag();
    SyncEntryState* entry = state.items.find(entity.key);
    if (entry == nullptr) {
      SyncEntryState fresh;
      fresh.baseEtag = etag;
      fresh.updatedAt = now;
      fresh.dirty = true;
      fresh.shots = gameShots(entity);
      state.items.set(entity.key, std::move(fresh));
      marked.append(entity.key);
      continue;
    }
    // A deleted entry goes on even when its etag still matches: the entity is back, so the
    // deletion has to be undone on the back end too.
    if (!entry->deleted && entry->baseEtag == etag) continue;
    entry->dirty = true;
    entry->deleted = false;
    // With the entry at 1000 and a clock showing 900 this gives 1001, so the change still ranks
    // above the version before it.
    entry->updatedAt = bumpedVersionTime(entry->updatedAt, now);
    entry->baseEtag = etag;
    entry->shots = gameShots(entity);
    marked.append(entity.key);
  }
  // The loop above only meets entities that exist, so vanished ones are found from the state's
  // side. Entries already deleted are skipped; otherwise each run would stamp and push them again.
  for (auto& [key, entry] : state.items) {
    if (entry.deleted || entities.contains(key)) continue;
    entry.deleted = true;
    entry.dirty = true;
    entry.updatedAt = bumpedVersionTime(entry.updatedAt, now);
    marked.append(key);
  }
  return marked;
}

std::optional<SyncItem> SyncPlanner::_deletion(const QString& key, const SyncEntryState& entry) {
  SyncItem item;
  try {
    item.kind = SyncKeys::kindOf(key);
  } catch (const std::exception&) {
    // `dirtyHeads` leaves such an entry out and does not clear its dirty flag.
    return std::nullopt;
  }
  item.key = key;
  item.discipline = disciplineOfKey(key);
  item.updatedAt = entry.updatedAt;
  item.etag = QStringLiteral("deleted");
  item.deleted = true;
  return item;
}

std::vector<SyncItem> SyncPlanner::dirtyItems(const SyncState& state, const SyncEntities& entities,
                                              const QSet<QString>* only) {
  std::vector<SyncItem> items = dirtyHeads(state, entities, only);
  for (SyncItem& item : items) {
    if (item.deleted) continue;
    // `find` cannot give null here: `dirtyHeads` emits a live item only after finding its entity
    // in these same `entities`.
    item.data = entities.find(item.key)->data();
  }
  return items;
}

std::vector<SyncItem> SyncPlanner::dirtyHeads(const SyncState& state, const SyncEntities& entities,
                                              const QSet<QString>* only) {
  std::vector<SyncItem> items;
  for (const auto& [key, entry] : state.items) {
    if (!entry.dirty) continue;
    if (only != nullptr && !only->contains(key)) continue;
    if (entry.deleted) {
      if (auto item = _deletion(key, entry)) items.push_back(std::move(*item));
      continue;
    }
    const LocalEntity* entity = entities.find(key);
    if (entity == nullptr) continue;
    SyncItem item;
    item.key = key;
    item.kind = entity->kind;
    item.discipline = entity->discipline;
    item.updatedAt = entry.updatedAt;
    // The etag comes from the entity as it is now, and `SyncPusher` stores it as `serverEtag` once
    // the push is confirmed.
    item.etag = entity->etag();
    items.push_back(std::move(item));
  }
  return items;
}

bool SyncPlanner::_serverChanged(const SyncEntryState& entry, const SyncItem& item) {
  // An entry the back end never confirmed has no `serverEtag`, so it differs from whatever is
  // listed.
  return entry.serverEtag != item.etag || entry.deleted != item.deleted;
}

bool SyncPlanner::_fetchNeeded(const SyncEntryState& entry, const SyncItem& item) {
  if (!_serverChanged(entry, item)) return false;
  // A dirty entry at 500 holds against a server version at 500 but gives way to one at 501. A
  // clean entry has nothing to lose and is fetched whatever its time.
  return !(entry.dirty && entry.updatedAt >= item.updatedAt);
}

SyncEntryState SyncPlanner::confirmedDeletion(const SyncItem& item) {
  // `dirty` stays false, so the deletion is not pushed back. Keeping the server's time lets
  // `detect` stamp a later reappearance above it.
  SyncEntryState entry;
  entry.serverEtag = item.etag;
  entry.updatedAt = item.updatedAt;
  entry.deleted = true;
  return entry;
}

QStringList SyncPlanner::keysToFetch(SyncState& state, const std::vector<SyncItem>& manifest) {
  QStringList keys;
  for (const SyncItem& item : manifest) {
    if (const SyncEntryState* entry = state.items.find(item.key)) {
      if (_fetchNeeded(*entry, item)) keys.append(item.key);
    } else if (item.deleted) {
      // With the entry stored, the same deletion in the next manifest compares as unchanged.
      state.items.set(item.key, confirmedDeletion(item));
    } else {
      keys.append(item.key);
    }
  }
  return keys;
}

bool SyncPlanner::markMissingOnServer(SyncState& state, const SyncEntities& entities,
                                      const std::vector<SyncItem>& manifest, std::int64_t now) {
  QSet<QString> listed;
  listed.reserve(static_cast<qsizetype>(manifest.size()));
  for (const SyncItem& item : manifest) listed.insert(item.key);
  bool marked = false;
  for (auto& [key, entry] : state.items) {
    // Dirty entries are due for a push anyway, and a key without an entity has no data to send.
    if (entry.deleted || entry.dirty || listed.contains(key) || !entities.contains(key)) continue;
    entry.dirty = true;
    entry.updatedAt = bumpedVersionTime(entry.updatedAt, now);
    marked = true;
  }
  return marked;
}

SyncLiveBefore SnapshotGuard::liveBefore(const SyncState& state) {
  SyncLiveBefore live;
  for (const auto& [key, entry] : state.items) {
    // Earlier deletions stay out, so they count neither as losses nor towards the share.
    if (!entry.deleted) live.emplace_back(key, entry.shots);
  }
  return live;
}

int SnapshotGuard::_lost(const SyncLiveBefore& liveBefore, const SyncState& state,
                         const SyncEntities& entities, const QSet<QString>& explicitDeletions) {
  int lost = 0;
  for (const auto& [key, shotsBefore] : liveBefore) {
    const SyncEntryState* entry = state.items.find(key);
    if (entry == nullptr) continue;
    if (entry->deleted) {
      if (!explicitDeletions.contains(key)) ++lost;
      continue;
    }
    // Only a game that had shots and was marked as changed can count as emptied.
    if (!shotsBefore || *shotsBefore == 0 || !entry->dirty) continue;
    const LocalEntity* entity = entities.find(key);
    if (entity == nullptr || entity->shots() == 0) ++lost;
  }
  return lost;
}

bool SnapshotGuard::suspicious(const SyncLiveBefore& liveBefore, const SyncState& state,
                               const SyncEntities& entities,
                               const QSet<QString>& explicitDeletions) {
  if (liveBefore.empty()) return false;
  const int lost = _lost(liveBefore, state, entities, explicitDeletions);
  // Both limits are strict: of 10 live entries, 3 lost pass and 4 are suspicious; of 20, 4 lost
  // pass (4 is not above 4.0) and 5 do not.
  return lost > kMinLost && static_cast<double>(lost) > kMaxLostShare * static_cast<double>(liveBefore.size());
}

bool detectGuarded(SyncState& state, const SyncEntities& entities, SyncLocalStore& device,
                   const SyncClock& clock) {
  const SyncLiveBefore live = SnapshotGuard::liveBefore(state);
  SyncPlanner::detect(state, entities, clock());
  // An empty set counts every deletion as a loss, the worst case. If even that passes, the
  // device's records need not be read.
  if (!SnapshotGuard::suspicious(live, state, entities, {})) return false;
  QSet<QString> explicitDeletions;
  try {
    explicitDeletions = device.legacyTombstoneKeys();
  } catch (const std::exception&) {
    return true;
  }
  return SnapshotGuard::suspicious(live, state, entities, explicitDeletions);
}

}  // namespace brumora
