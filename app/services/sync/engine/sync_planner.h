#pragma once

#include "services/sync/engine/sync_entities.h"
#include "services/sync/engine/sync_local_store.h"
#include "services/sync/engine/sync_report.h"
#include "services/sync/engine/sync_state.h"
#include "services/sync/protocol/sync_item.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace brumora {

// The device time in milliseconds since the epoch.
using SyncClock = std::function<std::int64_t()>;

// A version time stamped at `now`: `now` when the current one is below it, else the current + 1,
// so an entry's version time only grows, also while the device clock is behind.
[[nodiscard]] constexpr std::int64_t bumpedVersionTime(std::int64_t current, std::int64_t now) {
  return current < now ? now : current + 1;
}

// Keys in the order they were first added.
class SyncFetchSet {
 public:
  // False when the key was there already.
  bool add(const QString& key) {
    if (_seen.contains(key)) return false;
    _seen.insert(key);
    _keys.append(key);
    return true;
  }
  void add(const QStringList& keys) {
    for (const QString& k : keys) add(k);
  }
  [[nodiscard]] bool contains(const QString& key) const { return _seen.contains(key); }
  [[nodiscard]] bool empty() const { return _keys.isEmpty(); }
  [[nodiscard]] const QStringList& keys() const { return _keys; }

 private:
  QStringList _keys;
  QSet<QString> _seen;
};

// The rules that decide what a run marks, pushes and fetches. Everything works on the state in
// memory; the engine saves it.
class SyncPlanner {
 public:
  // Marks new, changed and reappeared entities and vanished live entries dirty with `now` as
  // their version time; answers the marked keys in marking order.
  static QStringList detect(SyncState& state, const SyncEntities& entities, std::int64_t now);

  // The items of dirty entries in the state's order: deletions for deleted entries (none when the
  // key names no kind), the entity's data for live ones on the device (none otherwise). `only`
  // restricts them to those keys. Clean entries cost nothing: no entity data is built for them.
  [[nodiscard]] static std::vector<SyncItem> dirtyItems(const SyncState& state,
                                                        const SyncEntities& entities,
                                                        const QSet<QString>* only = nullptr);
  // The same items without their data (`SyncPusher` builds it a batch at a time).
  [[nodiscard]] static std::vector<SyncItem> dirtyHeads(const SyncState& state,
                                                        const SyncEntities& entities,
                                                        const QSet<QString>* only = nullptr);

  // Keys of manifest items whose server version the device must fetch, in manifest order. A
  // deletion the state has never seen is recorded as a confirmed deletion instead.
  static QStringList keysToFetch(SyncState& state, const std::vector<SyncItem>& manifest);

  // A deletion the back end holds, as the device records it without fetching.
  [[nodiscard]] static SyncEntryState confirmedDeletion(const SyncItem& item);

  // Marks clean live entries of entities the back end no longer lists; answers whether any was
  // marked (the engine then pushes again).
  static bool markMissingOnServer(SyncState& state, const SyncEntities& entities,
                                  const std::vector<SyncItem>& manifest, std::int64_t now);

  // The shot count of a game entity; none for other kinds.
  [[nodiscard]] static std::optional<std::int64_t> gameShots(const LocalEntity& entity);

 private:
  // The back end's version differs from what the entry knows.
  [[nodiscard]] static bool _serverChanged(const SyncEntryState& entry, const SyncItem& item);
  // `_serverChanged`, unless the device's pending change is at least as new (ties to the device).
  [[nodiscard]] static bool _fetchNeeded(const SyncEntryState& entry, const SyncItem& item);
  // The deletion item of a dirty deleted entry; none when the key names no kind.
  [[nodiscard]] static std::optional<SyncItem> _deletion(const QString& key,
                                                         const SyncEntryState& entry);
};

// Sync keys of entries live before detection, with their shot counts, in the state's order.
using SyncLiveBefore = std::vector<std::pair<QString, std::optional<std::int64_t>>>;

// Tells the user's deletions from what looks like lost data: many entries vanishing at once, or
// games that lost all their shots.
class SnapshotGuard {
 public:
  // More than this many lost entries, and more than this share of the live ones, is suspicious.
  static constexpr int kMinLost = 3;
  static constexpr double kMaxLostShare = 0.2;

  [[nodiscard]] static SyncLiveBefore liveBefore(const SyncState& state);
  [[nodiscard]] static bool suspicious(const SyncLiveBefore& liveBefore, const SyncState& state,
                                       const SyncEntities& entities,
                                       const QSet<QString>& explicitDeletions);

 private:
  [[nodiscard]] static int _lost(const SyncLiveBefore& liveBefore, const SyncState& state,
                                 const SyncEntities& entities,
                                 const QSet<QString>& explicitDeletions);
};

// Change detection with the data-loss guard, stamped with the clock's time: true when the run must
// be abandoned without saving the state (also when the device's deletion records cannot be read
// after too many losses were found).
[[nodiscard]] bool detectGuarded(SyncState& state, const SyncEntities& entities,
                                 SyncLocalStore& device, const SyncClock& clock);

}  // namespace brumora
