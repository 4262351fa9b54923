#include "services/sync/engine/device_sync_local_store.h"

#include "models/legacy_team_id.h"
#include "services/sync/engine/sync_apply_pass.h"
#include "services/sync/engine/sync_state.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "services/sync/protocol/sync_keys.h"
#include "storage/local_storage.h"

#include <exception>

namespace brumora {

namespace {

QString messageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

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
  SyncApplyOutcome outcome;
  outcome.failures.resize(ops.size());
  std::vector<PreparedStep> prepared;
  prepared.reserve(ops.size());
  std::vector<const PreparedStep*> steps;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    try {
      prepared.push_back(prepareStep(_stores, ops[i]));
    } catch (const std::exception& e) {
      outcome.failures[i] = messageOf(e);
    }
  }
  for (const PreparedStep& s : prepared) steps.push_back(&s);
  if (steps.empty()) return outcome;
  try {
    _stores.writeAsSync([&] { writeSteps(_stores, steps); });
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  return outcome;
}

QSet<QString> DeviceSyncLocalStore::legacyTombstoneKeys() {
  const SyncEntities entities = snapshot();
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
