/*
 * Checks that a file is replaced whole or not at all. A write goes to a ".tmp" file beside the
 * target and is then moved over it, so a failure on the way must leave the old text readable and
 * the path free for later writes. A text can also be prepared ahead in an ".ahead" file, which a
 * later write takes over if its bytes and permissions match. The tests look at the folder from
 * outside, through file contents, listings and permissions, and count flushes to see what each
 * write costs. After many of them busyPathCount must be back at zero, which shows that no path is
 * still held.
 */
#include "storage/atomic_file.h"
#include "storage/storage_error.h"
#include "storage_fixture.h"
#include "support/fsync_counter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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
  // Every test gets a fixture object of its own, hence an empty folder, so the same file names can
  // be used again without clashing.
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
  // The listing catches a leftover under another name too, which the check for ".tmp" alone would
  // miss.
  EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files), QStringList{"list.json"});
}

// Written as it is made: the pieces in order; what the maker throws reaches the caller and
// leaves the target as it was, with no temporary file.
TEST_F(AtomicFileTest, PiecesAreWrittenInOrderAndAFailingMakerLeavesTheTarget) {
  const QString target = path("stones.json");
  AtomicFile::writePieces(target, [](const AtomicFile::Put& put) {
    put("[");
    // One long piece between two short ones: the result must be exactly 1 + 70000 + 2 bytes, with
    // nothing dropped or reordered where a large piece follows a small one.
    put(std::string(70000, ' '));
    put("1]");
  });
  EXPECT_EQ(readBytes(target), "[" + QByteArray(70000, ' ') + "1]");

  EXPECT_THROW(AtomicFile::writePieces(target,
                                       [](const AtomicFile::Put& put) {
                                         // Part of the new text has already been handed over when
                                         // the maker throws, so the target stays whole only if
                                         // that part went elsewhere.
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
  // The stale file is longer than the new text: were it not cut, 4094 of its bytes would follow
  // the "[]" into the target.
  writeBytes(target + ".tmp", QByteArray(4096, 'x'));
  AtomicFile::writeString(target, std::string_view("[]"));
  EXPECT_EQ(readBytes(target), QByteArray("[]"));
  EXPECT_FALSE(QFile::exists(target + ".tmp"));
}

// One obstacle for each step that can fail: opening the temporary file, or moving it over the
// target.
struct FailureCase {
  const char* name;
  bool dirAtTmp;     // a directory where the temporary file goes
  bool dirAtTarget;  // a directory where the target goes (the rename fails)
};

// GoogleTest finds this by name and prints the case's name in its messages, in place of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class AtomicFileFailureTest : public AtomicFileTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AtomicFileFailureTest, FailureReachesTheCallerLeavesTheTargetAndDoesNotBlockLaterWrites) {
  const FailureCase& c = GetParam();
  const QString target = path("shots.json");
  if (c.dirAtTarget) {
    // The inner directory keeps the obstacle from being empty, so it cannot be cleared away by
    // removing an empty directory.
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
  } else {
    writeBytes(target, "[\"old\"]");
  }
  if (c.dirAtTmp) {
    ASSERT_TRUE(QDir().mkpath(target + ".tmp/inside"));
  }

  EXPECT_THROW(AtomicFile::writeString(target, std::string_view("[\"new\"]")), StorageError);
  // The path must be released on the failing way out as well, or the write further down could not
  // go through.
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
  // The stale file is readable by group and others. Opening an existing file does not change its
  // mode, and a rename carries the mode along, so permissions set just for newly created files
  // would leave the target readable by all.
  QFile::setPermissions(target + ".tmp", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  AtomicFile::writeString(target, std::string_view("{}"), ownerOnly);
  // The mask leaves out Qt's "User" bits (0x0700), which tell what the current user may do and so
  // repeat other bits.
  EXPECT_EQ(QFile::permissions(target) & 0x7077, ownerOnly & 0x7077);  // owner, group, other
}

TEST_F(AtomicFileTest, WritesToTwoPathsBothComplete) {
  std::thread other([&] { AtomicFile::writeString(path("a.json"), std::string_view("[1]")); });
  AtomicFile::writeString(path("b.json"), std::string_view("[2]"));
  // The other write must have ended before its file is read, and a std::thread destroyed unjoined
  // would end the program.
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
  // Each writer's text is one letter repeated, so a file mixed from two texts shows up as soon as
  // one byte differs from the first.
  for (int w = 0; w < kWriters; ++w) texts.push_back(std::string(200000, static_cast<char>('a' + w)));
  std::atomic<bool> torn{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int r = 0; r < kRounds; ++r) {
        AtomicFile::writeString(target, texts[static_cast<size_t>(w)]);
        const QByteArray now = readBytes(target);
        // The size is compared first, so at(0) is never reached on an empty read. The text may be
        // any writer's, not just the one written above, since another may have replaced it
        // meanwhile.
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

// A text prepared without naming permissions is taken both by a write that names these and by one
// that names none.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A text written ahead is put in place by a write of exactly its bytes and permissions, flushing
// only the folder then; any other write is made as usual and leaves it standing for a later one.
struct PreparedCase {
  const char* name;
  const char* written;
  QFileDevice::Permissions permissions;
  // Whether the write of this case should use up the file prepared with ["ahead"].
  bool taken;
};

void PrintTo(const PreparedCase& c, std::ostream* os) { *os << c.name; }

class AtomicFilePreparedTest : public AtomicFileTest,
                               public ::testing::WithParamInterface<PreparedCase> {};

TEST_P(AtomicFilePreparedTest, OnlyAWriteOfItsBytesTakesIt) {
  const PreparedCase& c = GetParam();
  const QString target = path("games.json");
  writeBytes(target, "[\"old\"]");
  std::unique_ptr<AtomicFile::Prepared> prepared = AtomicFile::prepare(target, "[\"ahead\"]");
  EXPECT_EQ(readBytes(target), QByteArray("[\"old\"]"));

  // Counted after prepare, so that the flushes made ahead are left out and just the cost of the
  // write itself is measured.
  const int before = test::fsyncCount();
  AtomicFile::writeString(target, std::string_view(c.written), c.permissions);
  EXPECT_EQ(readBytes(target), QByteArray(c.written));
  EXPECT_EQ(QFile::permissions(target) & 0x7077, c.permissions & 0x7077);
  EXPECT_EQ(prepared->taken(), c.taken);
  // A taken text costs the folder's flush alone; an ordinary write flushes its text and then the
  // folder, which makes 2.
  EXPECT_EQ(test::fsyncCount() - before, c.taken ? 1 : 2);
  EXPECT_EQ(QFile::exists(target + ".ahead"), !c.taken);

  if (!c.taken) {
    AtomicFile::writeString(target, std::string_view("[\"ahead\"]"));
    EXPECT_TRUE(prepared->taken());
    EXPECT_EQ(readBytes(target), QByteArray("[\"ahead\"]"));
  }
  // Dropping the object after its file was taken must not remove the target, which is what that
  // file has become.
  prepared.reset();
  EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files), QStringList{"games.json"});
  EXPECT_EQ(AtomicFile::busyPathCount(), 0);
}

// MoreBytes begins with the whole prepared text and adds a space, so a comparison over the
// prepared length alone would wrongly match. OtherPermissions has equal bytes, so there the mode
// alone has to decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFilePreparedTest,
    ::testing::Values(PreparedCase{"SameBytes", "[\"ahead\"]", kOwnerOnly, true},
                      PreparedCase{"OtherBytes", "[\"other\"]", kOwnerOnly, false},
                      PreparedCase{"MoreBytes", "[\"ahead\"] ", kOwnerOnly, false},
                      PreparedCase{"OtherPermissions", "[\"ahead\"]",
                                   kOwnerOnly | QFileDevice::ReadGroup, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The path's file prepared again replaces the first, which leaves the second's file standing
// when it is dropped; a file never taken is removed with it.
TEST_F(AtomicFileTest, PreparingAgainReplacesTheFirst) {
  const QString target = path("teams.json");
  std::unique_ptr<AtomicFile::Prepared> first = AtomicFile::prepare(target, "[1]");
  std::unique_ptr<AtomicFile::Prepared> second = AtomicFile::prepare(target, "[2]");
  first.reset();
  // These are the bytes of the first preparation, which no longer counts, so this is an ordinary
  // write and the second stays untaken.
  AtomicFile::writeString(target, std::string_view("[1]"));
  EXPECT_FALSE(second->taken());
  AtomicFile::writeString(target, std::string_view("[2]"));
  EXPECT_TRUE(second->taken());
  EXPECT_EQ(readBytes(target), QByteArray("[2]"));

  std::unique_ptr<AtomicFile::Prepared> unused = AtomicFile::prepare(target, "[3]");
  unused.reset();
  EXPECT_EQ(readBytes(target), QByteArray("[2]"));
  EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files), QStringList{"teams.json"});
}

// Inside FolderFlushes the writes flush their texts at once and their folder once, at its end.
TEST_F(AtomicFileTest, FolderFlushesArePutOffToTheEndOfTheRun) {
  const int before = test::fsyncCount();
  {
    const AtomicFile::FolderFlushes outer;
    AtomicFile::writeString(path("a.json"), std::string_view("[1]"));
    {
      const AtomicFile::FolderFlushes inner;
      AtomicFile::writeString(path("b.json"), std::string_view("[2]"));
    }
    // Two texts flushed and no folder yet: the end of the inner scope flushes nothing while the
    // outer one is still open.
    EXPECT_EQ(test::fsyncCount() - before, 2);
  }
  // Both files lie in the same folder, so a single flush serves them: 2 + 1 = 3. The write after
  // it, outside any scope, pays for text and folder again, giving 5.
  EXPECT_EQ(test::fsyncCount() - before, 3);
  AtomicFile::writeString(path("c.json"), std::string_view("[3]"));
  EXPECT_EQ(test::fsyncCount() - before, 5);
}

}  // namespace
}  // namespace brumora
