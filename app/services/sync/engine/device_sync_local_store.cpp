#include "services/sync/engine/device_sync_local_store.h"

#include "models/legacy_team_id.h"
#include "services/sync/engine/sync_apply_pass.h"
#include "services/sync/engine/sync_state.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "services/sync/protocol/sync_keys.h"
#include "storage/local_storage.h"
#include "storage/store_changes.h"
#include "storage/worker_thread.h"

#include <exception>
#include <mutex>

namespace brumora {

namespace {

QString messageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The steps of a pass as records, or why one could not be read.
class DevicePass final : public SyncPreparedPass {
 public:
  explicit DevicePass(std::size_t count) : steps(count), failures(count) {}
  [[nodiscard]] std::size_t size() const override { return steps.size(); }

  // Reads step `i` of `op`.
  void prepare(const SyncStores& stores, std::size_t i, const SyncApplyOp& op) {
    try {
      steps[i] = prepareStep(stores, op);
    } catch (const std::exception& e) {
      failures[i] = messageOf(e);
    }
  }

  std::vector<std::optional<PreparedStep>> steps;
  std::vector<std::optional<QString>> failures;
};

// Listens to the stores' notices; a store written on another thread may call it there.
class StoreWriteWatch final : public SyncWriteWatch {
 public:
  explicit StoreWriteWatch(const std::vector<StoreChanges*>& stores) {
    for (StoreChanges* changes : stores) {
      _subscriptions.emplace_back(changes, changes->subscribe([this](const StoreChange& change) {
        if (change.bySync) return;
        const std::lock_guard<std::mutex> hold(_lock);
        _changed.add(change);
      }));
    }
  }
  ~StoreWriteWatch() override {
    for (const auto& [changes, subscription] : _subscriptions) changes->unsubscribe(subscription);
  }
  StoreWriteWatch(const StoreWriteWatch&) = delete;
  StoreWriteWatch& operator=(const StoreWriteWatch&) = delete;

  [[nodiscard]] SyncChangedKeys changed() const override {
    const std::lock_guard<std::mutex> hold(_lock);
    return _changed;
  }

 private:
  std::vector<std::pair<StoreChanges*, StoreChanges::Subscription>> _subscriptions;
  mutable std::mutex _lock;
  SyncChangedKeys _changed;
};

}  // namespace

DeviceGameWriter::DeviceGameWriter(GameTables tables, LocalStorage* records)
    : _tables(std::move(tables)), _records(records) {}

void DeviceGameWriter::apply(const QString& id, const json::Object& package) {
  SyncStores stores;
  stores.records = _records;
  const bool dm = _tables.discipline == QLatin1String(kDisciplineDoubleMixed);
  (dm ? stores.doubleMixed : stores.classic) = _tables;
  const LocalEntity entity(SyncKeys::game(id), SyncKind::game, _tables.discipline, package);
  const PreparedStep step = prepareStep(stores, SyncApplyOp::write(entity));
  _tables.writeAsSync([&] { writeSteps(stores, {&step}); });
}

DeviceSyncLocalStore::DeviceSyncLocalStore(SyncStores stores, SyncDigestCache* cache)
    : _stores(std::move(stores)), _cache(cache) {}


SyncEntities DeviceSyncLocalStore::snapshot() { return snapshot(nullptr); }

SyncEntities DeviceSyncLocalStore::snapshot(SyncCollectTimes* times) {
  try {
    return SyncPackages(_stores, _cache).collect(times);
  } catch (const SyncStorageException&) {
    throw;
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
}

SyncEntities DeviceSyncLocalStore::snapshotOf(const SyncChangedKeys& changes) {
  try {
    return SyncPackages(_stores, _cache).collect(nullptr, &changes);
  } catch (const SyncStorageException&) {
    throw;
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
}

QCoro::Task<SyncEntities> DeviceSyncLocalStore::snapshotAsync() {
  struct Lists {
    std::function<std::vector<ShotRecord>(bool)> shots;
    std::function<std::vector<StonePosition>(bool)> stones;
    QString discipline;
  };
  std::vector<Lists> lists;
  for (const GameTables* tables : {&_stores.classic, &_stores.doubleMixed}) {
    if (!tables->loadShots || !tables->loadStonePositions) co_return snapshot();
    lists.push_back({tables->loadShots, tables->loadStonePositions, tables->discipline});
  }
  // The lists' own locks keep them still while they are read there; the window goes on meanwhile.
  auto read = std::make_shared<QHash<QString, SyncPickedRecords>>();
  std::function<void()> work = [lists, read] {
    for (const Lists& l : lists) {
      SyncPickedRecords& records = (*read)[l.discipline];
      records.shots = l.shots(true);
      records.stones = l.stones(true);
    }
  };
  try {
    QCoro::Task<> reading = onWorkerThread(std::move(work));
    co_await std::move(reading);
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  try {
    co_return SyncPackages(_stores, _cache).collect(nullptr, nullptr, read.get());
  } catch (const SyncStorageException&) {
    throw;
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
}

QCoro::Task<SyncEntities> DeviceSyncLocalStore::snapshotOfAsync(const SyncChangedKeys& given) {
  const SyncChangedKeys changes = given;
  const QSet<QString> ids = changes.gameIds();
  bool pickable = !ids.isEmpty();
  for (const GameTables* tables : {&_stores.classic, &_stores.doubleMixed}) {
    pickable = pickable && !changes.coversAllGames(tables->discipline) &&
               tables->loadShotsOfGames && tables->loadStonePositionsOfGames;
  }
  if (!pickable) co_return snapshotOf(changes);
  // The lists' own locks keep them still while they are read there.
  struct Picks {
    std::function<std::vector<ShotRecord>(const QSet<QString>&, bool)> shots;
    std::function<std::vector<StonePosition>(const QSet<QString>&, bool)> stones;
    QString discipline;
  };
  const std::vector<Picks> picks{
      {_stores.classic.loadShotsOfGames, _stores.classic.loadStonePositionsOfGames,
       _stores.classic.discipline},
      {_stores.doubleMixed.loadShotsOfGames, _stores.doubleMixed.loadStonePositionsOfGames,
       _stores.doubleMixed.discipline}};
  auto picked = std::make_shared<QHash<QString, SyncPickedRecords>>();
  std::function<void()> work = [picks, ids, picked] {
    for (const Picks& p : picks) {
      SyncPickedRecords& records = (*picked)[p.discipline];
      records.shots = p.shots(ids, true);
      records.stones = p.stones(ids, true);
    }
  };
  try {
    QCoro::Task<> reading = onWorkerThread(std::move(work));
    co_await std::move(reading);
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  try {
    co_return SyncPackages(_stores, _cache).collect(nullptr, &changes, picked.get());
  } catch (const SyncStorageException&) {
    throw;
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
}

void DeviceSyncLocalStore::applyEntity(const LocalEntity& entity) {
  _stores.writeAsSync([&] {
    const PreparedStep step = prepareStep(_stores, SyncApplyOp::write(entity));
    writeSteps(_stores, {&step});
  });
}

void DeviceSyncLocalStore::deleteEntity(const QString& key) {
  _stores.writeAsSync([&] {
    const PreparedStep step = prepareStep(_stores, SyncApplyOp::remove(key));
    writeSteps(_stores, {&step});
  });
}

SyncApplyOutcome DeviceSyncLocalStore::applyEntities(const std::vector<SyncApplyOp>& ops) {
  DevicePass pass(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) pass.prepare(_stores, i, ops[i]);
  return writePrepared(pass, [](std::size_t) { return true; });
}

QCoro::Task<std::shared_ptr<SyncPreparedPass>> DeviceSyncLocalStore::prepareEntities(
    std::vector<SyncApplyOp> given) {
  auto pass = std::make_shared<DevicePass>(given.size());
  auto ops = std::make_shared<std::vector<SyncApplyOp>>(std::move(given));
  // Reading a step needs only the stores' layouts and readers, never their lists.
  std::function<void()> work = [stores = _stores, ops, pass] {
    for (std::size_t i = 0; i < ops->size(); ++i) {
      pass->prepare(stores, i, (*ops)[i]);
      // Its data is not needed any more.
      (*ops)[i] = {};
    }
  };
  QCoro::Task<> reading = onWorkerThread(std::move(work));
  co_await std::move(reading);
  co_return pass;
}

SyncApplyOutcome DeviceSyncLocalStore::writePrepared(SyncPreparedPass& given,
                                                     const std::function<bool(std::size_t)>& keep) {
  auto& pass = dynamic_cast<DevicePass&>(given);
  SyncApplyOutcome outcome;
  outcome.failures = pass.failures;
  std::vector<const PreparedStep*> steps;
  for (std::size_t i = 0; i < pass.size(); ++i) {
    if (outcome.failures[i]) continue;
    if (!keep(i)) {
      outcome.failures[i] = kSyncStepChangedMeanwhile;
      continue;
    }
    steps.push_back(&*pass.steps[i]);
  }
  if (steps.empty()) return outcome;
  try {
    _stores.writeAsSync([&] { writeSteps(_stores, steps); });
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  return outcome;
}

std::unique_ptr<SyncWriteWatch> DeviceSyncLocalStore::watchUserWrites() {
  std::vector<StoreChanges*> stores;
  for (const GameTables* tables : {&_stores.classic, &_stores.doubleMixed}) {
    if (tables->changes != nullptr) stores.push_back(tables->changes);
  }
  if (stores.empty()) return nullptr;
  return std::make_unique<StoreWriteWatch>(stores);
}

QSet<QString> DeviceSyncLocalStore::legacyTombstoneKeys() { return legacyTombstoneKeysOf(snapshot()); }

QSet<QString> DeviceSyncLocalStore::legacyTombstoneKeysOf(const SyncEntities& entities) {
  QSet<QString> teamIds;
  try {
    for (const Team& t : _stores.classicTeams.load(true)) teamIds.insert(_stores.classicTeams.idOf(t));
    for (const DmTeam& t : _stores.dmTeams.load(true)) teamIds.insert(_stores.dmTeams.idOf(t));
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  const DeletionRecords& records = _stores.records->deletions();
  QSet<QString> keys;
  for (const QString& id : records.getTombstoneDeletedGameIds()) keys.insert(SyncKeys::game(id));
  for (const QString& id : records.getTombstoneDeletedTournamentIds()) {
    keys.insert(SyncKeys::tournament(id));
  }
  for (const QString& id : records.getTombstoneDeletedTacticIds()) {
    keys.insert(QStringLiteral("tactic:") + id);
  }
  const auto teamKeys = [&](const QString& id) {
    if (teamIds.contains(id)) return;
    keys.insert(QStringLiteral("team:classic:") + id);
    keys.insert(QStringLiteral("team:dm:") + id);
  };
  for (const QString& id : records.getTombstoneDeletedTeamIds()) teamKeys(id);
  for (const QString& name : records.getTombstoneDeletedTeamNames()) {
    teamKeys(legacyTeamId(kClassicDisciplineWord, name));
    teamKeys(legacyTeamId(kDmDisciplineWord, name));
  }
  for (const LocalEntity& e : entities) keys.remove(e.key);
  return keys;
}

}  // namespace brumora
