#include "services/sync/engine/device_sync_local_store.h"

#include "models/legacy_team_id.h"
#include "services/sync/engine/sync_apply_pass.h"
#include "services/sync/engine/sync_state.h"
#include "services/sync/engine/sync_storage_exception.h"
#include "services/sync/protocol/sync_keys.h"
#include "storage/freed_memory.h"
#include "storage/local_storage.h"
#include "storage/store_changes.h"
#include "storage/worker_thread.h"


#include <exception>
#include <mutex>
#include <set>

namespace brumora {

namespace {

QString messageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// releaseFreedMemory() gives the memory a pass let go of back to the system (the fetched texts
// once read, a list's records and text once saved): freed in the workers' heaps it would
// otherwise stay with the process while the next lists are made.

// Which record lists (shots, stone positions) of each discipline were written by anyone, the
// synchronisation included, since the watch was made. A store written on another thread may call
// it there.
class RecordListWatch {
 public:
  explicit RecordListWatch(const std::vector<StoreChanges*>& stores) {
    for (StoreChanges* changes : stores) {
      _subscriptions.emplace_back(changes, changes->subscribe([this](const StoreChange& change) {
        if (change.list != StoreList::shots && change.list != StoreList::stonePositions) return;
        const std::lock_guard<std::mutex> hold(_lock);
        _written.insert({change.discipline == GameDiscipline::doubleMixed, change.list});
      }));
    }
  }
  ~RecordListWatch() {
    for (const auto& [changes, subscription] : _subscriptions) changes->unsubscribe(subscription);
  }
  RecordListWatch(const RecordListWatch&) = delete;
  RecordListWatch& operator=(const RecordListWatch&) = delete;

  [[nodiscard]] bool written(bool doubleMixed, StoreList list) const {
    const std::lock_guard<std::mutex> hold(_lock);
    return _written.contains({doubleMixed, list});
  }

 private:
  std::vector<std::pair<StoreChanges*, StoreChanges::Subscription>> _subscriptions;
  mutable std::mutex _lock;
  std::set<std::pair<bool, StoreList>> _written;
};

// The steps of a pass as records, or why one could not be read; with the record lists as they
// leave them when those could be made while the steps were read.
class DevicePass final : public SyncPreparedPass {
 public:
  explicit DevicePass(std::size_t count) : steps(count), failures(count) {}
  [[nodiscard]] std::size_t size() const override { return steps.size(); }

  // The steps that could be read.
  [[nodiscard]] std::vector<const PreparedStep*> readSteps() const {
    std::vector<const PreparedStep*> out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (!failures[i]) out.push_back(&*steps[i]);
    }
    return out;
  }

  // Merges the record lists of every step that could be read; a list that cannot be read is
  // left to the write.
  void mergeLists(const SyncStores& stores) {
    const std::vector<const PreparedStep*> read = readSteps();
    for (const bool dm : {false, true}) {
      try {
        (dm ? merged.doubleMixed : merged.classic) =
            mergeRecordLists(dm ? stores.doubleMixed : stores.classic, dm, read);
      } catch (const std::exception&) {
        (dm ? merged.doubleMixed : merged.classic) = {};
      }
    }
    try {
      merged.boards = mergeBoards(stores, read);
    } catch (const std::exception&) {
      merged.boards.reset();
    }
  }

  // The lists saved ahead, and when every step read is written (`everyStep`), the merged lists
  // still current: those nobody wrote since they were read.
  [[nodiscard]] MergedWrite takeCurrentLists(bool everyStep) {
    MergedWrite out;
    for (const bool dm : {false, true}) {
      MergedRecordLists& from = dm ? merged.doubleMixed : merged.classic;
      MergedRecordLists& to = dm ? out.doubleMixed : out.classic;
      to.shotsSaved = from.shotsSaved;
      to.stonesSaved = from.stonesSaved;
      if (everyStep && watch != nullptr) {
        if (!watch->written(dm, StoreList::shots)) to.shots = std::move(from.shots);
        if (!watch->written(dm, StoreList::stonePositions)) to.stones = std::move(from.stones);
      }
      from = {};
      MergedGameLists& games = dm ? merged.doubleMixedGames : merged.classicGames;
      if (everyStep) (dm ? out.doubleMixedGames : out.classicGames) = std::move(games);
      games = {};
    }
    out.boardsSaved = merged.boardsSaved;
    merged.boards.reset();
    if (everyStep) out.files = std::move(merged.files);
    merged.files.clear();
    watch.reset();
    return out;
  }

  // Lets go of the steps' records of one discipline's list (shots or stone positions) once it
  // is saved ahead with them: the write leaves that list alone.
  void releaseRecords(bool doubleMixed, StoreList list) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (failures[i] || !steps[i]) continue;
      PreparedStep& s = *steps[i];
      if (s.kind != SyncKind::game || s.deletion || s.doubleMixed != doubleMixed) continue;
      if (list == StoreList::shots) {
        std::vector<ShotRecord>().swap(s.shots);
      } else if (list == StoreList::stonePositions) {
        std::vector<StonePosition>().swap(s.stones);
      }
    }
  }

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
  MergedWrite merged;
  // Each discipline's end scores as stored when the long lists were saved ahead (their text and
  // records), read on the stores' thread for the games lists merged on the worker then.
  std::optional<std::pair<std::string, std::vector<EndScore>>> storedEndScores[2];
  // The team lists the steps change, read on the stores' thread then, for their files written
  // ahead on the worker.
  std::optional<StoredTeams> storedTeams;
  // Made before the lists are read; none where the stores send no notices (nothing is merged).
  std::unique_ptr<RecordListWatch> watch;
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

// The change notices of the stores behind both disciplines' tables, where they send them.
std::vector<StoreChanges*> noticesOf(const SyncStores& stores) {
  std::vector<StoreChanges*> out;
  for (const GameTables* tables : {&stores.classic, &stores.doubleMixed}) {
    if (tables->changes != nullptr) out.push_back(tables->changes);
  }
  return out;
}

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
  for (const GameTables* tables : {&_stores.classic, &_stores.doubleMixed}) {
    if (!tables->loadShots || !tables->loadStonePositions) co_return snapshot();
  }
  // The lists' own locks keep them still while they are read there; the window goes on meanwhile.
  // Records an earlier snapshot read are shared while their list is still that version.
  auto read = std::make_shared<QHash<QString, SyncPickedRecords>>();
  for (const GameTables* tables : {&_stores.classic, &_stores.doubleMixed}) {
    (*read)[tables->discipline] =
        _cache != nullptr ? _cache->keptRecords(tables->discipline) : SyncPickedRecords{};
  }
  std::function<void()> work = [stores = _stores, read] {
    for (const GameTables* tables : {&stores.classic, &stores.doubleMixed}) {
      SyncPackages::readWholeRecords(*tables, (*read)[tables->discipline]);
    }
  };
  const QPointer<const QObject> alive = _lifetime.watch();
  try {
    QCoro::Task<> reading = onWorkerThread(std::move(work));
    co_await std::move(reading);
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  if (!alive) co_return SyncEntities{};
  co_return co_await collectAsync(nullptr, read);
}

QCoro::Task<SyncEntities> DeviceSyncLocalStore::collectAsync(
    const SyncChangedKeys* only, std::shared_ptr<QHash<QString, SyncPickedRecords>> picked) {
  SyncPackages packages(_stores, _cache);
  std::shared_ptr<SyncGathered> gathered;
  try {
    gathered = packages.gather(only, picked.get());
  } catch (const SyncStorageException&) {
    throw;
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  picked.reset();
  const QPointer<const QObject> alive = _lifetime.watch();
  // The digests read only what was gathered.
  try {
    QCoro::Task<> digesting = onWorkerThread([gathered] { SyncPackages::digest(*gathered); });
    co_await std::move(digesting);
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  // The packages reach the stores and the digest cache through this store.
  if (!alive) co_return SyncEntities{};
  co_return packages.finish(*gathered);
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
  const QPointer<const QObject> alive = _lifetime.watch();
  try {
    QCoro::Task<> reading = onWorkerThread(std::move(work));
    co_await std::move(reading);
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  if (!alive) co_return SyncEntities{};
  co_return co_await collectAsync(&changes, picked);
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
  // The whole record lists are merged there too, as the write would merge them; a list written
  // by anyone meanwhile is merged again where the pass is written.
  const std::vector<StoreChanges*> notices = noticesOf(_stores);
  const bool mergeAhead = notices.size() == 2;
  if (mergeAhead) pass->watch = std::make_unique<RecordListWatch>(notices);
  // Reading a step needs only the stores' layouts and readers; the lists' own locks keep them
  // still while they are read.
  std::function<void()> work = [stores = _stores, ops, pass, mergeAhead] {
    for (std::size_t i = 0; i < ops->size(); ++i) {
      pass->prepare(stores, i, (*ops)[i]);
      // Its data is not needed any more.
      (*ops)[i] = {};
    }
    releaseFreedMemory();
    if (mergeAhead) pass->mergeLists(stores);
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
  bool everyStep = true;
  for (std::size_t i = 0; i < pass.size(); ++i) {
    if (outcome.failures[i]) continue;
    if (!keep(i)) {
      outcome.failures[i] = kSyncStepChangedMeanwhile;
      everyStep = false;
      continue;
    }
    steps.push_back(&*pass.steps[i]);
  }
  // The lists merged ahead hold every step read.
  MergedWrite ahead = pass.takeCurrentLists(everyStep);
  if (steps.empty()) return outcome;
  try {
    // The folders of the files written are flushed once, when all are in place.
    const AtomicFile::FolderFlushes flushes;
    _stores.writeAsSync([&] { writeSteps(_stores, steps, &ahead); });
  } catch (const std::exception& e) {
    throw SyncStorageException(messageOf(e));
  }
  return outcome;
}

QCoro::Task<bool> DeviceSyncLocalStore::saveListsAhead(std::shared_ptr<SyncPreparedPass> given) {
  std::shared_ptr<DevicePass> pass = std::dynamic_pointer_cast<DevicePass>(given);
  if (pass == nullptr || pass->watch == nullptr) co_return false;
  // Each list is saved inside its own lock, only while it is the version merged: a delivery
  // stored meanwhile makes the write merge that list anew.
  auto saved = std::make_shared<std::vector<std::pair<bool, StoreList>>>();
  for (const bool dm : {false, true}) {
    const GameTables& tables = dm ? _stores.doubleMixed : _stores.classic;
    if (!tables.endScoresUtf8 || !tables.loadEndScores) continue;
    try {
      std::vector<EndScore> scores = tables.loadEndScores();
      // Where the text is held otherwise, the write merges them.
      if (const std::optional<std::string_view> text = tables.endScoresUtf8()) {
        pass->storedEndScores[dm ? 1 : 0].emplace(std::string(*text), std::move(scores));
      }
    } catch (const std::exception&) {
      // Merged where the pass is written, which reports what fails there.
    }
  }
  try {
    // Read as the write reads them, which may write their ids back.
    _stores.writeAsSync([&] { pass->storedTeams = readTeamsOfSteps(_stores, pass->readSteps()); });
  } catch (const std::exception&) {
    // Read and written where the pass is written, which reports what fails there.
    pass->storedTeams.reset();
  }
  std::function<void()> work = [stores = _stores, pass, saved] {
    const std::vector<const PreparedStep*> read = pass->readSteps();
    for (const bool dm : {false, true}) {
      MergedRecordLists& lists = dm ? pass->merged.doubleMixed : pass->merged.classic;
      const auto release = [&pass, dm](StoreList list) {
        pass->releaseRecords(dm, list);
        releaseFreedMemory();
      };
      for (const StoreList list :
           saveMergedAhead(dm ? stores.doubleMixed : stores.classic, dm, lists, read, release)) {
        saved->emplace_back(dm, list);
      }
    }
    // The boards are the classic store's.
    if (saveBoardsAhead(stores, pass->merged)) saved->emplace_back(false, StoreList::tacticBoards);
    // The games and end scores as the steps leave them, made once the long lists are saved
    // (the memory they held is given back by then); the write takes them while the stored
    // lists are still the ones they were made from.
    for (const bool dm : {false, true}) {
      MergedGameLists& games = dm ? pass->merged.doubleMixedGames : pass->merged.classicGames;
      const GameTables& tables = dm ? stores.doubleMixed : stores.classic;
      try {
        games = mergeGameLists(tables, dm, read, pass->storedEndScores[dm ? 1 : 0]);
      } catch (const std::exception&) {
        games = {};
      }
      pass->storedEndScores[dm ? 1 : 0].reset();
      if (games.endScoresFrom && tables.prepareEndScoresText) {
        try {
          tables.prepareEndScoresText(games.endScoresText);
        } catch (const std::exception&) {
          // Made where the end scores are stored.
        }
      }
      // Their file too, which the write then only puts in place while the stored games are
      // still those they were made from.
      if (games.games && games.games->text && tables.prepareGames) {
        try {
          pass->merged.files.push_back(tables.prepareGames(*games.games->text));
        } catch (const std::exception&) {
          // Written where the pass is written.
        }
      }
    }
    // The team files as the steps leave the lists read before; the write takes each where it
    // writes exactly that text.
    if (pass->storedTeams) {
      try {
        for (auto& file : prepareTeamFiles(stores, *pass->storedTeams, read)) {
          pass->merged.files.push_back(std::move(file));
        }
      } catch (const std::exception&) {
        // Written where the pass is written.
      }
      pass->storedTeams.reset();
    }
  };
  const QPointer<const QObject> alive = _lifetime.watch();
  QCoro::Task<> saving = onWorkerThread(std::move(work));
  co_await std::move(saving);
  if (!alive || saved->empty()) co_return false;
  // Told here, on the stores' thread, as the synchronisation's writes.
  _stores.writeAsSync([&] {
    for (const auto& [dm, list] : *saved) {
      const GameTables& tables = dm ? _stores.doubleMixed : _stores.classic;
      if (tables.changes != nullptr) tables.changes->announce(list);
    }
  });
  co_return true;
}

std::unique_ptr<SyncWriteWatch> DeviceSyncLocalStore::watchUserWrites() {
  const std::vector<StoreChanges*> stores = noticesOf(_stores);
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
