// The synchronisation's own files, as a damaged or stray file would leave them: the state file,
// the record of an apply in progress, and the quiet-run files (the base and the changed keys).
// The first byte chooses the file; the rest is its content (for the quiet-run files, the base's
// first line and then the changed keys).
// Promises: the state file loads as a state or a fresh one, never throws, and a loaded state is
// saved and loaded again unchanged (as version 1, the version this client writes); under an
// account it is that account's or a fresh one. The apply record gives distinct keys, each turned
// into an entry fetched again, and keys added to it read back after those already there. The
// quiet-run files never make a snapshot differ from reading the device.

#include "discipline/discipline.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_target.h"
#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/quiet_sync_device.h"
#include "services/sync/engine/sync_applier.h"
#include "services/sync/engine/sync_state.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"

#include <QSet>
#include <QTemporaryDir>

using namespace brumora;

namespace {

const QString kAccount = QStringLiteral("u1");

void checkStateFile(const QString& dir, const QByteArray& content) {
  FUZZ_CHECK(fuzz::writeFile(dir + "/" + FileSyncStateStore::kFileName, content));
  FileSyncStateStore file(dir);
  const SyncState state = file.load();
  AccountSyncStateStore account(file, [] { return std::optional<QString>(kAccount); });
  const SyncState seen = account.load();
  FUZZ_CHECK(seen.account == kAccount);
  if (!state.account || state.account == kAccount) {
    FUZZ_CHECK(seen.items == state.items && seen.migrated == state.migrated);
  } else {
    FUZZ_CHECK(seen.items.empty() && !seen.migrated);
  }
  file.save(state);
  // This client writes its own version whatever version it read.
  const SyncState again = file.load();
  FUZZ_CHECK(again.version == 1);
  FUZZ_CHECK(again.items == state.items && again.migrated == state.migrated);
  FUZZ_CHECK(again.account == state.account);
}

void checkApplyRecord(const QString& dir, const QByteArray& content) {
  FUZZ_CHECK(fuzz::writeFile(dir + "/" + SyncApplyMarker::kFileName, content));
  SyncApplyMarker marker(dir);
  const QStringList left = marker.leftover();
  FUZZ_CHECK(QSet<QString>(left.begin(), left.end()).size() == left.size());
  SyncState state;
  FUZZ_CHECK(marker.recoverInterruptedApply(state, SyncEntities{}) == !left.isEmpty());
  for (const QString& key : left) {
    const SyncEntryState* entry = state.items.find(key);
    FUZZ_CHECK(entry != nullptr && entry->deleted && !entry->dirty && !entry->serverEtag);
  }
  const QStringList added{QStringLiteral("game:new"), left.value(0, QStringLiteral("team:classic:t"))};
  marker.begin(added);
  QStringList expected = left;
  for (const QString& key : added) {
    if (!expected.contains(key)) expected.append(key);
  }
  FUZZ_CHECK(marker.leftover() == expected);
}

struct Device {
  explicit Device(const QString& dir)
      : classic(GameDiscipline::classic, DataPaths(dir), prefs),
        dm(GameDiscipline::doubleMixed, DataPaths(dir), prefs),
        device(SyncStores::of(Discipline::both(borrowedStore(classic.gameStore()), borrowedStore(dm.gameStore()))), nullptr),
        states(dir) {
    const DateTime at = DateTime::utc(2024, 5, 1, 10, 0, 0);
    classic.games().save({Game{.id = "g1", .createdAt = at}});
    classic.deliveries().saveShots({ShotRecord{.gameId = "g1", .playerName = "A"}});
    classic.teams().save({Team{.id = "t1", .name = "Alpha"}});
    dm.games().save({Game{.id = "d1", .createdAt = at}});
  }
  MemoryPreferenceStore prefs;
  LocalStorage classic;
  LocalStorage dm;
  DeviceSyncLocalStore device;
  FileSyncStateStore states;
};

void checkQuietFiles(const QString& dir, const QByteArray& content) {
  const qsizetype lineEnd = content.indexOf('\n');
  FUZZ_CHECK(fuzz::writeFile(dir + "/" + QuietSyncDevice::kFileName, content.left(lineEnd)));
  FUZZ_CHECK(fuzz::writeFile(dir + "/" + QuietSyncDevice::kChangedFileName,
                             lineEnd < 0 ? QByteArray() : content.mid(lineEnd + 1)));
  Device d(dir);
  // A stamp the files can name, so that their whole content is read.
  QuietSyncDevice quiet({.device = d.device,
                         .states = d.states,
                         .dataDir = dir,
                         .stamp = [] { return QByteArray("\x01", 1); },
                         .writes = [] { return std::int64_t{0}; },
                         .account = [] { return std::optional<QString>(kAccount); },
                         .writesAtStart = 0});
  const SyncEntities seen = quiet.localStore().snapshot();
  const SyncEntities read = d.device.snapshot();
  FUZZ_CHECK(seen.keys() == read.keys());
  for (const LocalEntity& e : read) FUZZ_CHECK(seen.find(e.key)->etag() == e.etag());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QTemporaryDir dir;
  FUZZ_CHECK(dir.isValid());
  const QByteArray content = fuzz::bytesOf(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: checkStateFile(dir.path(), content); break;
    case 1: checkApplyRecord(dir.path(), content); break;
    default: checkQuietFiles(dir.path(), content); break;
  }
  return 0;
}
