// List files that are not what they should be: a link, a file that is no list at all, a disk
// that is full. Nothing is written through a link, nothing huge is read to learn that it is not
// a list, and a failure names its cause.
#include "json/json.h"
#include "records.h"
#include "storage/redo_journal.h"
#include "storage/storage_error.h"
#include "storage/local_storage.h"
#include "storage_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace brumora {
namespace {

using test::readBytes;
using test::writeBytes;
using ListFileGuardTest = test::StoreFixture;

// Both ways a list is written (a new record appended in place, a whole rewrite) refuse a link:
// the file it points to and the link stay as they were, and the message says why.
TEST_F(ListFileGuardTest, ListFileThatIsASymbolicLinkIsNeverWrittenThrough) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString target = elsewhere.path() + "/shots.json";
  const std::vector<ShotRecord> stored = {test::shot("g", 1, 1)};
  writeBytes(target, QByteArray::fromStdString(encodeRecordList(stored)));
  ASSERT_TRUE(QFile::link(target, path("shots.json")));
  const QByteArray before = readBytes(target);

  struct Write {
    const char* what;
    std::function<void(LocalStorage&)> run;
  };
  const std::vector<Write> writes = {
      {"append", [](LocalStorage& s) { s.deliveries().addShot(test::shot("g", 1, 2)); }},
      {"undo", [](LocalStorage& s) { s.deliveries().deleteShot("g", 1, 1); }},
      {"whole write", [](LocalStorage& s) { s.deliveries().saveShots({test::shot("g", 2, 1)}); }},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.what);
    auto store = reopen();
    ASSERT_EQ(store->deliveries().loadShots(true).size(), 1u) << "reading through the link is fine";
    try {
      write.run(*store);
      ADD_FAILURE() << "written through the link";
    } catch (const StorageError& e) {
      EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(QFileInfo(path("shots.json")).isSymLink());
    EXPECT_EQ(readBytes(target), before);
    EXPECT_EQ(store->deliveries().loadShots(true).size(), 1u);
  }
  EXPECT_TRUE(QDir(_dir.path()).entryList({"*.journal", "*.tmp", "*.damaged-*"}, QDir::Files).isEmpty());
}

// A big file whose first bytes are no list (here a sparse file of zero bytes) is damaged at
// once: strict reads say so, lenient ones see no records, and the first write sets it aside
// whole, by renaming it, before writing the list anew.
TEST_F(ListFileGuardTest, FileThatDoesNotStartLikeAListIsSetAsideWithoutReadingIt) {
  constexpr qint64 kSize = qint64{1} << 30;
  {
    QFile file(path("shots.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(kSize));
  }
  auto store = reopen();
  EXPECT_THROW((void)store->deliveries().loadShots(true), json::FormatError);
  EXPECT_TRUE(store->deliveries().loadShots(false).empty());
  store->deliveries().addShot(test::shot("g", 1, 1));
  const QStringList aside = QDir(_dir.path()).entryList({"shots.json.damaged-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(QFileInfo(path(aside[0])).size(), kSize);
  EXPECT_EQ(reopen()->deliveries().loadShots(true).size(), 1u);

  // Leading blanks are skipped; a list after them reads as before.
  writeBytes(path("stones.json"), QByteArray(5000, ' ') + "\n[]");
  EXPECT_TRUE(reopen()->deliveries().loadStonePositions(true).empty());
  writeBytes(path("stones.json"), QByteArray(5000, ' ') + "\n{}");
  EXPECT_THROW((void)reopen()->deliveries().loadStonePositions(true), json::FormatError);
}

TEST(RedoRecordTest, WriteOnAFullDiskNamesTheCause) {
  if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  RedoRecord record{1, 2, std::string(4096, 'x')};
  // /dev/full answers every write as a full disk does.
  try {
    record.applyTo("/dev/full");
    ADD_FAILURE() << "written to a full disk";
  } catch (const StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace brumora
