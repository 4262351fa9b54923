/*
 * Checks which store writes CloudSyncService counts as requests for an upload, and that it lets go
 * of a store when it is destroyed. Each test watches the change notices of real stores in a
 * temporary folder.
 */
#include "services/sync/cloud_sync_service.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"
#include "storage/memory_preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brumora {
namespace {

TEST(CloudSyncServiceTest, EveryStoreChangeButTheSynchronisationsOwnAsksForAnUpload) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  MemoryPreferenceStore prefs;
  LocalStorage classic(DataPaths(dir.path()), prefs);
  LocalStorageDm dm(DataPaths(dir.path()), prefs);
  CloudSyncService sync;
  sync.watch(classic.changes());
  sync.watch(dm.changes());

  classic.addGame(Game{.id = "c"});
  dm.addGame(Game{.id = "d"});
  {
    // The marks last until the end of this block, and each store needs its own.
    const StoreChanges::SyncWrites classicMarked(classic.changes());
    const StoreChanges::SyncWrites dmMarked(dm.changes());
    classic.deleteGame("c");
    dm.saveTournaments({});
  }
  // Settings and deletion records are not synchronised data.
  classic.saveLocale("en");
  classic.markGameDeleted("x");
  dm.deleteGame("d");  // five lists written, five requests
  // Two added games and the five lists of the last delete make 7; the marked writes, the locale
  // and the deletion record add nothing.
  EXPECT_EQ(sync.autoSyncRequests(), 7);
}

TEST(CloudSyncServiceTest, StopsListeningWhenItGoes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  MemoryPreferenceStore prefs;
  LocalStorage classic(DataPaths(dir.path()), prefs);
  {
    CloudSyncService sync;
    sync.watch(classic.changes());
    classic.addGame(Game{.id = "a"});
    EXPECT_EQ(sync.autoSyncRequests(), 1);
  }
  // A write after the service is gone reaches no listener.
  classic.addGame(Game{.id = "b"});
  // A listener left behind would be called here on a destroyed service.
  EXPECT_EQ(classic.loadGames().size(), 2u);
}

}  // namespace
}  // namespace brumora
