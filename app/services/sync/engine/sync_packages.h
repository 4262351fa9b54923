#pragma once

#include "json/json.h"
#include "services/sync/engine/package_fingerprint.h"
#include "services/sync/engine/sync_changed_keys.h"
#include "services/sync/engine/sync_entities.h"
#include "services/sync/engine/sync_stores.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace brumora {

// Where one snapshot spent its time (nanoseconds) and how many game digests it reused.
struct SyncCollectTimes {
  std::int64_t storeReadsNs = 0;
  std::int64_t packagingNs = 0;
  std::int64_t digestsNs = 0;
  int gamesDigested = 0;
  int gamesReused = 0;
};

// One discipline's whole shots or stone positions as a snapshot read them, grouped by game, with
// the version of the list they were read from; never changed once made, so that later snapshots
// share them while the list is still that version (defined in sync_packages.cpp).
template <class T>
struct SyncGroupedRecords;
using SyncGroupedShots = SyncGroupedRecords<ShotRecord>;
using SyncGroupedStones = SyncGroupedRecords<StonePosition>;

// The shots and stone positions of some games (or of all) of one discipline, read beforehand.
// Of all games, either list may instead be one an earlier snapshot read (`keptShots`,
// `keptStones`), or a copy made with the list's version.
struct SyncPickedRecords {
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  std::shared_ptr<const SyncGroupedShots> keptShots;
  std::shared_ptr<const SyncGroupedStones> keptStones;
  std::optional<std::uint64_t> shotsVersion;
  std::optional<std::uint64_t> stonesVersion;
  // Of all games, the games themselves where they were read beforehand too.
  std::optional<std::vector<Game>> games;
};

// Game digests kept from one snapshot to the next: a game whose records have the same
// fingerprint keeps its etag and shot count, and its package is built only when asked for.
// Holds only what the last snapshot saw.
// Also the records the last whole snapshot read of each discipline, while an entity of it still
// holds them (it never keeps them itself).
class SyncDigestCache {
 public:
  void clear() {
    _entries.clear();
    _kept.clear();
  }
  [[nodiscard]] qsizetype size() const { return _entries.size(); }

  // The discipline's records kept from the last whole snapshot, still held by its entities
  // (nothing where they are gone), for SyncPackages::readWholeRecords; on the stores' thread.
  [[nodiscard]] SyncPickedRecords keptRecords(const QString& discipline) const;

 private:
  friend class SyncPackages;
  friend struct SyncGathered;
  struct Entry {
    PackageFingerprint fingerprint;
    QString etag;
    std::int64_t shots = 0;
  };
  struct Kept {
    std::weak_ptr<const SyncGroupedShots> shots;
    std::weak_ptr<const SyncGroupedStones> stones;
  };
  QHash<QString, Entry> _entries;
  QHash<QString, Kept> _kept;  // by discipline
};

// What one snapshot read of the stores and the digests worked out from it (SyncPackages::gather).
struct SyncGathered;

// Turns what the device stores into synchronised entities: one per game (a package with its
// shots, stone positions, end scores and lineups), team, tournament and tactics board.
class SyncPackages {
 public:
  explicit SyncPackages(SyncStores stores, SyncDigestCache* cache = nullptr);

  // Every entity, games of both disciplines first, then teams, tournaments and tactics boards.
  // File lists and tournaments are read strictly, so a damaged list throws instead of looking
  // like mass deletion; end scores and lineups are read as the stores give them. With `only`, just
  // the entities it covers, reading no more of the lists than they need.
  // `picked` gives, by discipline, the shots and stone positions of the games `only` names (of
  // every game without `only`).
  [[nodiscard]] SyncEntities collect(SyncCollectTimes* times = nullptr,
                                     const SyncChangedKeys* only = nullptr,
                                     const QHash<QString, SyncPickedRecords>* picked = nullptr);

  // `collect` in three parts, so that the digests, most of its work, can be made on another
  // thread: `gather` reads the stores on their thread (taking the records in `picked`),
  // `digest` works out every entity's digest on any thread without touching the stores or the
  // cache, and `finish` makes the entities and keeps their digests in the cache, on the stores'
  // thread again. Reads throw as `collect` does.
  [[nodiscard]] std::shared_ptr<SyncGathered> gather(const SyncChangedKeys* only,
                                                     QHash<QString, SyncPickedRecords>* picked);
  static void digest(SyncGathered& gathered);

  // Reads the tables' whole shots and stone positions for a snapshot into `records`, on any
  // thread (the lists' own locks keep them still): a list still the version of the records kept
  // in `records` (SyncDigestCache::keptRecords) is not read again, any other is copied with its
  // version where the tables tell it. The games are copied there too where the tables can.
  static void readWholeRecords(const GameTables& tables, SyncPickedRecords& records);
  [[nodiscard]] SyncEntities finish(SyncGathered& gathered);

  // The `Game` object with "discipline", "shots", "stones", "endScores" and, when given,
  // "lineups"; each list in its fixed order.
  [[nodiscard]] static json::Object gamePackage(QStringView discipline,
                                                std::span<const EndScore> endScores,
                                                const Game& game,
                                                const std::optional<json::Object>& lineups,
                                                std::span<const ShotRecord> shots,
                                                std::span<const StonePosition> stones);

  // The sort keys of one element, before its canonical text.
  using Order = std::function<std::vector<json::Value>(const json::Object&)>;
  [[nodiscard]] static const Order& shotOrder();
  [[nodiscard]] static const Order& stoneOrder();
  [[nodiscard]] static const Order& endScoreOrder();

  // The elements sorted by `compareKeys` of `order` (element) followed by its canonical text.
  [[nodiscard]] static std::vector<json::Object> sorted(std::vector<json::Object> elements,
                                                        const Order& order);
  // Position by position: numbers numerically, anything else as text (absent or null as "") by
  // UTF-16 code units; the first difference decides, else the shorter list first.
  [[nodiscard]] static int compareKeys(const std::vector<json::Value>& a,
                                       const std::vector<json::Value>& b);

 private:
  SyncStores _stores;
  SyncDigestCache* _cache;
};

// {"game_classic","game_dm","team_classic","team_dm","tournament_classic","tournament_dm",
// "tactic"} counted over the entities.
[[nodiscard]] json::Object deviceCounts(const SyncEntities& entities);

}  // namespace brumora
