#pragma once

#include "storage/data_paths.h"
#include "storage/import_result.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/store_change_log.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace brumora::test {

// The file's inode number (0 when it does not exist): tells a file replaced from one written in place.
inline ino_t inodeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

inline QByteArray readBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A store over a fresh temporary data folder and in-memory preferences; the changes of every
// store it opens are logged (upload requests are counted from zero).
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    _store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
    _changes.watch(_store->changes());
  }

  [[nodiscard]] QString path(const QString& name) const { return _dir.path() + "/" + name; }
  [[nodiscard]] QStringList filesInDir() const {
    return QDir(_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }
  // A second store over the same folder and preferences, as a new process would see them.
  [[nodiscard]] std::unique_ptr<LocalStorage> reopen() {
    auto store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
    _changes.watch(store->changes());
    return store;
  }
  [[nodiscard]] std::int64_t uploads() const { return _changes.uploads(); }
  // Imports into the store, with a mixed-doubles store over the same folder for "double_mixed"
  // documents.
  ImportResult importText(const QString& text) {
    LocalStorage doubleMixed(GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs);
    return _store->importAllDataFromJsonString(text, doubleMixed);
  }

  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  test::StoreChangeLog _changes;
  std::unique_ptr<LocalStorage> _store;
};

}  // namespace brumora::test
