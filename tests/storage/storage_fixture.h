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
ino_t inodeOf(const QString& path);

QByteArray readBytes(const QString& path);

void writeBytes(const QString& path, const QByteArray& bytes);

// A store over a fresh temporary data folder and in-memory preferences; the changes of every
// store it opens are logged (upload requests are counted from zero).
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  [[nodiscard]] QString path(const QString& name) const { return _dir.path() + "/" + name; }
  [[nodiscard]] QStringList filesInDir() const;
  // A second store over the same folder and preferences, as a new process would see them.
  [[nodiscard]] std::unique_ptr<LocalStorage> reopen();
  [[nodiscard]] std::int64_t uploads() const { return _changes.uploads(); }
  // Imports into the store, with a mixed-doubles store over the same folder for "double_mixed"
  // documents.
  ImportResult importText(const QString& text);

  QTemporaryDir _dir;
  MemoryPreferenceStore _prefs;
  test::StoreChangeLog _changes;
  std::unique_ptr<LocalStorage> _store;
};

}  // namespace brumora::test
