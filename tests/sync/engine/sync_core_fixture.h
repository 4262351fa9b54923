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
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    _classic = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
    _dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs);
    _changes.watch(_classic->changes());
    _changes.watch(_dm->changes());
    _stores = SyncStores::of(*_classic, *_dm);
  }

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
  [[nodiscard]] std::map<QString, QByteArray> contents() const {
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(_dir.path()).entryList(QDir::Files, QDir::Name)) {
      QFile f(path(name));
      if (f.open(QIODevice::ReadOnly)) out[name] = f.readAll();
    }
    for (const QString& key : _prefs.keys()) {
      QString text;
      try {
        text = "s:" + _prefs.getString(key).value_or(QString());
      } catch (const std::exception&) {
        try {
          text = "l:" + _prefs.getStringList(key).value_or(QStringList()).join(QChar(0x1f));
        } catch (const std::exception&) {
          try {
            text = "i:" + QString::number(_prefs.getInt(key).value_or(0));
          } catch (const std::exception&) {
            text = _prefs.getBool(key).value_or(false) ? "b:1" : "b:0";
          }
        }
      }
      out[QStringLiteral("pref:") + key] = text.toUtf8();
    }
    return out;
  }

  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  StoreChangeLog _changes;
  std::unique_ptr<LocalStorage> _classic;
  std::unique_ptr<LocalStorage> _dm;
  SyncStores _stores;
  SyncDigestCache _cache;
};

}  // namespace brumora::test
