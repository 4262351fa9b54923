#pragma once

#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/sync_stores.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/store_change_log.h"
#include "support/sync_fixture_data.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace brumora::test {

// Both stores over a fresh folder and shared in-memory preferences, the device store over them
// with a digest cache of its own.
class SyncCoreFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  [[nodiscard]] DeviceSyncLocalStore device() { return DeviceSyncLocalStore(_stores, &_cache); }
  // A store that computes every digest afresh.
  [[nodiscard]] DeviceSyncLocalStore uncached() { return DeviceSyncLocalStore(_stores, nullptr); }

  [[nodiscard]] QString path(const QString& name) const { return _dir.path() + "/" + name; }
  [[nodiscard]] std::int64_t uploads() const { return _changes.uploads(); }
  // Whether a store's writes are still marked as the synchronisation's.
  [[nodiscard]] bool marked() const {
    return _classic->changes().syncWrites() || _dm->changes().syncWrites();
  }

  // Every file of the folder and every preference, as text.
  [[nodiscard]] std::map<QString, QByteArray> contents() const;

  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  StoreChangeLog _changes;
  std::unique_ptr<LocalStorage> _classic;
  std::unique_ptr<LocalStorage> _dm;
  SyncStores _stores;
  SyncDigestCache _cache;
};

}  // namespace brumora::test
