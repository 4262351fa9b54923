#include "storage/data_paths.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QFile>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brumora {
namespace {

TEST(DataPathsTest, EnvironmentOverridePutsEverythingInOneOwnerOnlyFolder) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/nested/data";
  qputenv("BRUMORA_DATA_DIR", root.toUtf8() + "/");
  const DataPaths paths = DataPaths::standard();
  qunsetenv("BRUMORA_DATA_DIR");
  EXPECT_EQ(paths.dataDir(), root);
  EXPECT_EQ(paths.filePath("games.json"), root + "/games.json");
  EXPECT_EQ(paths.preferencesFile(), root + "/preferences.json");
  EXPECT_FALSE(QFileInfo::exists(root));
  paths.ensureDataDir();
  ASSERT_TRUE(QFileInfo(root).isDir());
  EXPECT_EQ(QFile::permissions(root) & 0x7077,
            (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) & 0x7077);
}

TEST(DataPathsTest, ExportFolderIsThisUsersOwnPrivateFolder) {
  QTemporaryDir root;
  const DataPaths paths = DataPaths(root.path() + "/data").withTempRoot(root.path());
  const QString dir = paths.ensureExportDir();
  EXPECT_TRUE(dir.startsWith(root.path() + "/brumora-exports"));
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  EXPECT_EQ(QFile::permissions(dir) & 0x7077, ownerOnly & 0x7077);
  // A folder left open to others is closed again; something else in its place is refused.
  QFile::setPermissions(dir, ownerOnly | QFileDevice::ReadOther | QFileDevice::ExeOther);
  EXPECT_EQ(paths.ensureExportDir(), dir);
  EXPECT_EQ(QFile::permissions(dir) & 0x7077, ownerOnly & 0x7077);
#ifndef Q_OS_WIN
  ASSERT_TRUE(QDir(dir).removeRecursively());
  ASSERT_TRUE(QFile::link(root.path() + "/data", dir));
  EXPECT_THROW((void)paths.ensureExportDir(), StorageError);
#endif
}

}  // namespace
}  // namespace brumora
