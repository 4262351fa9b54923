#include "storage/data_paths.h"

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

}  // namespace
}  // namespace brumora
