// Pulled entities written to the device's stores: a get answer's items (games with their shots,
// stone positions, end scores and lineups, teams, tournaments, tactics boards, deletions) applied
// over stores that hold data of their own.
// Promises: an apply either writes or fails with an error; every list reads strictly afterwards;
// no game id is stored twice in one discipline; the records of a game no item names stay as they
// were; the state agrees with the device on every entity it records, except those the apply
// record keeps to fetch again after a failed write; a game read back from the device and applied
// again is stored the same.

#include "discipline/discipline.h"
#include "fuzz/fuzz_json.h"
#include "fuzz/fuzz_target.h"
#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/sync_applier.h"
#include "services/sync/protocol/sync_answers.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QSet>
#include <QTemporaryDir>

#include <exception>

using namespace brumora;

namespace {

struct Device {
  explicit Device(const QString& dir)
      : classic(GameDiscipline::classic, DataPaths(dir), prefs),
        dm(GameDiscipline::doubleMixed, DataPaths(dir), prefs),
        device(SyncStores::of(Discipline::both(borrowedStore(classic.gameStore()), borrowedStore(dm.gameStore()))), nullptr),
        marker(dir) {}
  MemoryPreferenceStore prefs;
  LocalStorage classic;
  LocalStorage dm;
  DeviceSyncLocalStore device;
  SyncApplyMarker marker;
};

void storeLocal(Device& d) {
  const DateTime at = DateTime::utc(2024, 5, 1, 10, 0, 0);
  d.classic.games().save({Game{.id = "g-local", .createdAt = at}});
  d.classic.deliveries().saveShots({ShotRecord{.gameId = "g-local", .playerName = "Local"}});
  d.classic.deliveries().saveStonePositions({StonePosition{.gameId = "g-local"}});
  d.classic.teams().save({Team{.id = "t-local", .name = "Alpha"}});
  d.dm.games().save({Game{.id = "d-local", .createdAt = at}});
}

// The records of the local games, as text.
std::vector<std::string> localRecords(Device& d) {
  std::vector<std::string> texts;
  for (const ShotRecord& s : d.classic.deliveries().loadShots(true)) {
    if (s.gameId == "g-local") texts.push_back(fuzz::textOf(s));
  }
  for (const StonePosition& s : d.classic.deliveries().loadStonePositions(true)) {
    if (s.gameId == "g-local") texts.push_back(fuzz::textOf(s));
  }
  return texts;
}

void checkUnique(const std::vector<Game>& games) {
  QSet<QString> ids;
  for (const Game& g : games) {
    FUZZ_CHECK(!ids.contains(g.id));
    ids.insert(g.id);
  }
}

void checkReadable(Device& d) {
  try {
    checkUnique(d.classic.games().load(true));
    checkUnique(d.dm.games().load(true));
    (void)d.classic.deliveries().loadShots(true);
    (void)d.dm.deliveries().loadShots(true);
    (void)d.classic.deliveries().loadStonePositions(true);
    (void)d.dm.deliveries().loadStonePositions(true);
    (void)d.classic.teams().loadClassic(true);
    (void)d.dm.teams().loadDm(true);
    (void)d.classic.tournaments().load(true);
    (void)d.dm.tournaments().load(true);
    (void)d.classic.tacticBoards().load(true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a list does not read after the apply: %s\n", e.what());
    FUZZ_CHECK(false);
  }
}

// The state of a device that has just synchronised what it holds.
SyncState syncedState(const SyncEntities& entities) {
  SyncState state{.account = QStringLiteral("u1"), .migrated = true};
  for (const LocalEntity& e : entities) {
    state.items.set(e.key, SyncEntryState{.baseEtag = e.etag(), .serverEtag = e.etag(), .updatedAt = 1});
  }
  return state;
}

bool touches(const std::vector<SyncItem>& items, const QString& gameId) {
  for (const SyncItem& item : items) {
    if (item.key.endsWith(u':' + gameId)) return true;
  }
  return false;
}

// A game as the device stores it, applied again, is stored the same.
void checkFixedPoint(Device& d, const LocalEntity& stored) {
  SyncState state = syncedState(d.device.snapshot());
  SyncItem again{.key = stored.key, .kind = stored.kind, .discipline = stored.discipline,
                 .updatedAt = 2, .etag = QStringLiteral("server-2"), .data = stored.data()};
  state.items.find(stored.key)->serverEtag = QStringLiteral("server-1");
  SyncCounts counts;
  try {
    (void)SyncApplier(d.device, nullptr).apply(state, {stored.key}, {again}, counts);
  } catch (const std::exception&) {
    return;
  }
  const SyncEntities after = d.device.snapshot();
  const LocalEntity* now = after.find(stored.key);
  FUZZ_CHECK(now != nullptr && now->etag() == stored.etag());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SyncAnswerItems answer;
  try {
    readSyncAnswerItems(decodeSyncAnswer(fuzz::bytesOf(data, size), "/sync/v3/get"), answer);
  } catch (const json::JsonError&) {
    return 0;
  }
  if (answer.items.empty()) return 0;
  QTemporaryDir dir;
  FUZZ_CHECK(dir.isValid());
  Device d(dir.path());
  storeLocal(d);
  const std::vector<std::string> before = localRecords(d);
  SyncState state = syncedState(d.device.snapshot());
  const SyncState initial = state;
  QStringList asked;
  for (const SyncItem& item : answer.items) asked.append(item.key);
  SyncCounts counts;
  try {
    (void)SyncApplier(d.device, &d.marker).apply(state, asked, answer.items, counts);
  } catch (const std::exception&) {
  }
  checkReadable(d);
  if (!touches(answer.items, QStringLiteral("g-local"))) FUZZ_CHECK(localRecords(d) == before);

  const SyncEntities now = d.device.snapshot();
  // Keys of a pass that failed stay in the apply record with the entry they had.
  const QStringList marked = d.marker.leftover();
  auto recorded = [&](const QString& key) {
    const SyncEntryState* was = initial.items.find(key);
    const SyncEntryState* is = state.items.find(key);
    return is != nullptr && (was == nullptr || !(*was == *is));
  };
  for (const auto& [key, entry] : state.items) {
    if ((marked.contains(key) && !recorded(key)) || entry.deleted || !entry.baseEtag) continue;
    const LocalEntity* entity = now.find(key);
    FUZZ_CHECK(entity != nullptr && entity->etag() == *entry.baseEtag);
  }
  for (const SyncItem& item : answer.items) {
    const LocalEntity* stored = now.find(item.key);
    if (item.kind == SyncKind::game && stored != nullptr && item.data && recorded(item.key)) {
      checkFixedPoint(d, *stored);
      break;
    }
  }
  return 0;
}
