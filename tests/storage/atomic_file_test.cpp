#include "storage/atomic_file.h"
#include "storage/storage_error.h"
#include "storage_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;

class AtomicFileTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return _dir.path() + "/" + name; }
  QTemporaryDir _dir;
};

TEST_F(AtomicFileTest, LaterWriteWinsAndNothingIsLeftBehind) {
  const QString target = path("list.json");
  AtomicFile::writeString(target, std::string_view("[\"A\"]"));
  AtomicFile::writeString(target, QStringLiteral("[\"B\",\"Ж\"]"));
  EXPECT_EQ(readBytes(target), QByteArray("[\"B\",\"Ж\"]"));
  EXPECT_FALSE(QFile::exists(target + ".tmp"));
  EXPECT_EQ(AtomicFile::busyPathCount(), 0);
  EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files), QStringList{"list.json"});
}

// Written as it is made: the pieces in order; what the maker throws reaches the caller and
// leaves the target as it was, with no temporary file.
TEST_F(AtomicFileTest, PiecesAreWrittenInOrderAndAFailingMakerLeavesTheTarget) {
  const QString target = path("stones.json");
  AtomicFile::writePieces(target, [](const AtomicFile::Put& put) {
    put("[");
    put(std::string(70000, ' '));
    put("1]");
  });
  EXPECT_EQ(readBytes(target), "[" + QByteArray(70000, ' ') + "1]");

  EXPECT_THROW(AtomicFile::writePieces(target,
                                       [](const AtomicFile::Put& put) {
                                         put("[2");
                                         throw std::runtime_error("a value the writer refuses");
                                       }),
               std::runtime_error);
  EXPECT_EQ(readBytes(target), "[" + QByteArray(70000, ' ') + "1]");
  EXPECT_FALSE(QFile::exists(target + ".tmp"));
  EXPECT_EQ(AtomicFile::busyPathCount(), 0);
}

TEST_F(AtomicFileTest, StaleTemporaryFileIsOverwrittenAndMovedOverTheTarget) {
  const QString target = path("games.json");
  writeBytes(target, "[1]");
  writeBytes(target + ".tmp", QByteArray(4096, 'x'));
  AtomicFile::writeString(target, std::string_view("[]"));
  EXPECT_EQ(readBytes(target), QByteArray("[]"));
  EXPECT_FALSE(QFile::exists(target + ".tmp"));
}

struct FailureCase {
  const char* name;
  bool dirAtTmp;     // a directory where the temporary file goes
  bool dirAtTarget;  // a directory where the target goes (the rename fails)
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class AtomicFileFailureTest : public AtomicFileTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AtomicFileFailureTest, FailureReachesTheCallerLeavesTheTargetAndDoesNotBlockLaterWrites) {
  const FailureCase& c = GetParam();
  const QString target = path("shots.json");
  if (c.dirAtTarget) {
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
  } else {
    writeBytes(target, "[\"old\"]");
  }
  if (c.dirAtTmp) {
    ASSERT_TRUE(QDir().mkpath(target + ".tmp/inside"));
  }

  EXPECT_THROW(AtomicFile::writeString(target, std::string_view("[\"new\"]")), StorageError);
  EXPECT_EQ(AtomicFile::busyPathCount(), 0);
  if (c.dirAtTarget) {
    EXPECT_TRUE(QFileInfo(target).isDir());
  } else {
    EXPECT_EQ(readBytes(target), QByteArray("[\"old\"]"));
  }

  // Once the obstacle is gone the next write to the same path goes through.
  if (c.dirAtTmp) {
    ASSERT_TRUE(QDir(target + ".tmp").removeRecursively());
  }
  if (c.dirAtTarget) {
    ASSERT_TRUE(QDir(target).removeRecursively());
  }
  AtomicFile::writeString(target, std::string_view("[\"second\"]"));
  EXPECT_EQ(readBytes(target), QByteArray("[\"second\"]"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicFileFailureTest,
                         ::testing::Values(FailureCase{"DirectoryAtTmpPath", true, false},
                                           FailureCase{"DirectoryAtTarget", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtomicFileTest, PermissionsApplyAlsoOverAStaleTemporaryFile) {
  const QString target = path("preferences.json");
  writeBytes(target + ".tmp", "junk");
  QFile::setPermissions(target + ".tmp", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  AtomicFile::writeString(target, std::string_view("{}"), ownerOnly);
  EXPECT_EQ(QFile::permissions(target) & 0x7077, ownerOnly & 0x7077);  // owner, group, other
}

TEST_F(AtomicFileTest, WritesToTwoPathsBothComplete) {
  std::thread other([&] { AtomicFile::writeString(path("a.json"), std::string_view("[1]")); });
  AtomicFile::writeString(path("b.json"), std::string_view("[2]"));
  other.join();
  EXPECT_EQ(readBytes(path("a.json")), QByteArray("[1]"));
  EXPECT_EQ(readBytes(path("b.json")), QByteArray("[2]"));
}

// Writers racing on one path must never leave a file mixed from two texts: each write is whole.
TEST_F(AtomicFileTest, ConcurrentWritesToOnePathNeverMixTexts) {
  const QString target = path("stones.json");
  constexpr int kWriters = 4;
  constexpr int kRounds = 25;
  std::vector<std::string> texts;
  for (int w = 0; w < kWriters; ++w) texts.push_back(std::string(200000, static_cast<char>('a' + w)));
  std::atomic<bool> torn{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int r = 0; r < kRounds; ++r) {
        AtomicFile::writeString(target, texts[static_cast<size_t>(w)]);
        const QByteArray now = readBytes(target);
        const bool whole = now.size() == 200000 && now.count(now.at(0)) == now.size();
        if (!whole) torn = true;
      }
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(AtomicFile::busyPathCount(), 0);
  EXPECT_FALSE(QFile::exists(target + ".tmp"));
}

}  // namespace
}  // namespace brumora
