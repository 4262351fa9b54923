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

struct FitCase {
  const char* name;
  QString stem;
  int maxBytes;
  QString expected;  // the stem as cut
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitFileNameTest : public ::testing::TestWithParam<FitCase> {};

// A name made from data is cut, at a character the user sees, so that the name with its suffix
// fits the limit in bytes of UTF-8.
TEST_P(FitFileNameTest, CutsTheStemBetweenCharactersToFitTheBytes) {
  const FitCase& c = GetParam();
  const QString suffix = QStringLiteral("_1772719629123.json");  // 19 bytes
  const QString name = fitFileName(c.stem, suffix, c.maxBytes);
  EXPECT_EQ(name, c.expected + suffix);
  EXPECT_LE(name.toUtf8().size(), c.maxBytes);
  EXPECT_TRUE(name.isValidUtf16());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitFileNameTest,
    ::testing::Values(
        FitCase{"ShortNameKept", "match_A_vs_B", 255, "match_A_vs_B"},
        FitCase{"LatinCutToTheLimit", "match_" + QString(300, 'A'), 255, "match_" + QString(230, 'A')},
        FitCase{"LatinExactlyAtTheLimit", QString(236, 'b'), 255, QString(236, 'b')},
        // 2 bytes a letter: 236 bytes of room hold 118 letters, 237 no more.
        FitCase{"CyrillicEvenRoom", QString(200, QChar(0x042F)), 255, QString(118, QChar(0x042F))},
        FitCase{"CyrillicOddRoomNeverHalfALetter", QString(200, QChar(0x042F)), 256, QString(118, QChar(0x042F))},
        // 4 bytes an emoji, two UTF-16 units: never one unit of it.
        FitCase{"EmojiKeptWhole", "x" + QString::fromUtf8("🥌🥌🥌"), 19 + 1 + 4 + 3, "x" + QString::fromUtf8("🥌")},
        // "é" written as e and a combining accent is one character of 3 bytes.
        FitCase{"CombiningAccentStaysWithItsLetter", QString::fromUtf8("e\u0301e\u0301"), 19 + 4, QString::fromUtf8("e\u0301")},
        FitCase{"NoRoomLeavesTheSuffix", "abc", 19, ""},
        FitCase{"MixedScripts", QString::fromUtf8("ab\u042Fc"), 19 + 3, "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileNameLimitTest, IsTheSystemsAndNeverMoreThan255) {
  QTemporaryDir dir;
  const int limit = fileNameLimit(dir.path());
  EXPECT_GT(limit, 100);
  EXPECT_LE(limit, 255);
}


// Whether the stores can write is found by writing: rights say nothing on a read-only disk or to
// an administrator. The check leaves nothing behind.
TEST(DataPathsTest, WriteProblemIsFoundByMakingAFile) {
  QTemporaryDir dir;
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const struct {
    const char* name;
    DataPaths paths;
    bool writable;
  } cases[] = {
      {"a folder of this user", DataPaths(dir.path()), true},
      {"a folder still to be made under one", DataPaths(dir.filePath("new/deeper")), true},
      {"a folder under a plain file", DataPaths(dir.filePath("plain/data")), false},
      {"a folder the system serves", DataPaths("/proc/self/fdinfo"), false},
      {"preferences in a folder the system serves",
       DataPaths(dir.path(), "/proc/self/fdinfo/preferences.json"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QString> problem = c.paths.writeProblem();
    EXPECT_EQ(!problem.has_value(), c.writable) << problem.value_or("").toStdString();
    if (problem) {
      EXPECT_TRUE(problem->startsWith('/')) << "names the folder: " << problem->toStdString();
    }
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"plain"});
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("new")));
}

TEST(DataPathsTest, AFolderTheOwnerMadeReadOnlyStaysSoAndIsFound) {
  QTemporaryDir dir;
  const QString data = dir.filePath("data");
  ASSERT_TRUE(QDir().mkpath(data));
  constexpr auto kReadOnlyForAll = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(data, kReadOnlyForAll));
  DataPaths(data).secureDataDir();
  // Others lose their access; the owner gains none.
  EXPECT_EQ(QFile::permissions(data) & 0xF0FF, (QFileDevice::ReadOwner | QFileDevice::ExeOwner) & 0xF0FF);
  const bool rightsHold = !QFile(data + "/x").open(QIODevice::WriteOnly);
  if (rightsHold) {
    EXPECT_TRUE(DataPaths(data).writeProblem().has_value());
  } else {
    QFile::remove(data + "/x");  // an administrator: rights stop no write
  }
  QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace brumora
