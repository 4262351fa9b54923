#pragma once

#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_planner.h"
#include "services/sync/engine/sync_storage_exception.h"

#include <QSet>

#include <optional>

namespace brumora::test {

// A game package with `shots` shots; `variant` changes its content.
LocalEntity gameEntity(const QString& id, int shots, int variant = 0);

LocalEntity teamEntity(const QString& id, int variant = 0);

SyncEntities entitiesOf(std::initializer_list<LocalEntity> list);

// The server's copy of an entity as get answers it.
SyncItem serverItem(const LocalEntity& e, std::int64_t updatedAt);

SyncItem serverDeletion(const QString& key, std::int64_t updatedAt);

// The manifest form of an item (no data).
SyncItem listed(SyncItem item);

// A state whose every entry is clean and in step with the device's entities.
SyncState syncedState(const SyncEntities& entities, std::int64_t updatedAt = 1000);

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

  SyncEntities snapshot() override;
  void applyEntity(const LocalEntity& entity) override;
  void deleteEntity(const QString& key) override;
  SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) override;
  QSet<QString> legacyTombstoneKeys() override;
};

}  // namespace brumora::test
