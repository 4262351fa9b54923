// Records added at the end of a list are written in place through a redo record; the files stay
// byte for byte what the whole-file writer writes.
#include "records.h"
#include "storage/redo_journal.h"
#include "storage/storage_error.h"
#include "storage/local_storage.h"
#include "storage_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>

#include <sys/resource.h>
#include <sys/stat.h>

namespace brumora {
namespace {

using test::readBytes;
using test::inodeOf;
using test::writeBytes;


using TailAppendTest = test::StoreFixture;

// An unchanged inode is the sign of an in-place write here: a new file put under the same name
// would have another inode even with equal bytes.
TEST_F(TailAppendTest, DeliveryAppendsInPlaceAndTheFileIsWhatTheWholeWriterWrites) {
  _store->gameStore().addGame(test::game("g"));
  _store->deliveries().addShot(test::shot("g", 1, 1, "first"));
  _store->deliveries().addStonePositions({test::stone("g", 1, 1, 0.1)});
  const ino_t shots = inodeOf(path("shots.json"));
  const ino_t stones = inodeOf(path("stones.json"));
  // The two calls below must raise this count by exactly 2, although they add three records
  // between them.
  const auto before = uploads();

  // The note mixes Cyrillic with a character outside the BMP, which takes four bytes in UTF-8 but
  // two units in a QString, so an append that took its file offset from a character count would
  // land in the wrong place.
  _store->deliveries().addShot(test::shot("g", 1, 2, "Бросок \U0001F94C"));
  _store->deliveries().addStonePositions({test::stone("g", 1, 2, 0.2), test::stone("g", 1, 2, 0.3)});
  EXPECT_EQ(inodeOf(path("shots.json")), shots) << "the shots file was replaced, not appended to";
  EXPECT_EQ(inodeOf(path("stones.json")), stones);
  EXPECT_EQ(uploads(), before + 2);
  EXPECT_FALSE(QFile::exists(path("shots.json.journal")));

  auto fresh = reopen();
  EXPECT_EQ(readBytes(path("shots.json")),
            QByteArray::fromStdString(encodeRecordList(fresh->deliveries().loadShots(true))));
  EXPECT_EQ(readBytes(path("stones.json")),
            QByteArray::fromStdString(encodeRecordList(fresh->deliveries().loadStonePositions(true))));
  // The comparisons above take both sides from the same file, so they would also hold if a record
  // had been lost. The count rules that out: one position from the first call and two from the
  // second.
  EXPECT_EQ(fresh->deliveries().loadStonePositions(true).size(), 3u);

  // The last shot recorded again rewrites only its own record, in place.
  _store->deliveries().addShot(test::shot("g", 1, 2, "again"));
  EXPECT_EQ(inodeOf(path("shots.json")), shots);
  EXPECT_EQ(reopen()->deliveries().loadShots(true)[1].note, QString("again"));
}

// Recording a delivery's positions again and undoing the last delivery change only the end of
// each file, in place; the files stay what the whole-file writer writes for the records.
TEST_F(TailAppendTest, LastDeliveryRecordedAgainOrUndoneIsRewrittenInPlace) {
  _store->gameStore().addGame(test::game("g"));
  for (int shot = 1; shot <= 4; ++shot) {
    _store->deliveries().addShot(test::shot("g", 1, shot));
    // Two positions for each delivery, so the steps below start from 4 shots and 8 positions.
    _store->deliveries().replaceStonePositions("g", 1, shot,
                                  {test::stone("g", 1, shot, 0.1), test::stone("g", 1, shot, 0.2)});
  }
  const ino_t shots = inodeOf(path("shots.json"));
  const ino_t stones = inodeOf(path("stones.json"));
  // Hands the reopened store back so that the caller can count records in it. EXPECT is needed
  // inside, since a failing ASSERT returns without a value, which a lambda with a result does not
  // allow.
  const auto sameAsWholeWriter = [&] {
    auto fresh = reopen();
    EXPECT_EQ(readBytes(path("shots.json")),
              QByteArray::fromStdString(encodeRecordList(fresh->deliveries().loadShots(true))));
    EXPECT_EQ(readBytes(path("stones.json")),
              QByteArray::fromStdString(encodeRecordList(fresh->deliveries().loadStonePositions(true))));
    return fresh;
  };

  // shots and stones are the totals expected on disk after the step, not the change it makes.
  struct Step {
    const char* what;
    std::function<void()> run;
    size_t shots, stones;
  };
  // The steps build on each other, so their order matters. Positions go 8 to 7 (two of shot 4
  // become one), to 6 (the same for shot 2), to 5 (shot 4 goes with its one), to 3 (shot 3 goes
  // with its two), stay at 3, fall to 0, then rise to 1.
  const std::vector<Step> steps = {
      {"the last delivery's positions again, one stone fewer",
       [&] { _store->deliveries().replaceStonePositions("g", 1, 4, {test::stone("g", 1, 4, 0.7)}); }, 4, 7},
      {"an earlier delivery's positions again",
       [&] { _store->deliveries().replaceStonePositions("g", 1, 2, {test::stone("g", 1, 2, 0.9)}); }, 4, 6},
      {"undo of the last shot", [&] { _store->deliveries().deleteShot("g", 1, 4); }, 3, 5},
      {"undo of the one before", [&] { _store->deliveries().deleteShot("g", 1, 3); }, 2, 3},
      {"undo of a delivery whose positions are not stored",
       [&] {
         // Shot 3 comes back without positions, so deleting it again must remove a shot and leave
         // the 3 stored positions alone.
         _store->deliveries().addShot(test::shot("g", 1, 3));
         _store->deliveries().deleteShot("g", 1, 3);
       },
       2, 3},
      {"undo down to an empty list",
       [&] {
         _store->deliveries().deleteShot("g", 1, 2);
         _store->deliveries().deleteShot("g", 1, 1);
       },
       0, 0},
      {"a delivery after that", [&] {
         // The files still exist but hold empty lists, so this append has no earlier record to
         // follow and must not begin with a comma.
         _store->deliveries().addShot(test::shot("g", 1, 1));
         _store->deliveries().replaceStonePositions("g", 1, 1, {test::stone("g", 1, 1, 0.3)});
       }, 1, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    // Both inodes were taken before the first step, so a file replaced in one step keeps failing
    // in the later ones; the first trace reported names the step at fault.
    EXPECT_EQ(inodeOf(path("shots.json")), shots);
    EXPECT_EQ(inodeOf(path("stones.json")), stones);
    auto fresh = sameAsWholeWriter();
    EXPECT_EQ(fresh->deliveries().loadShots(true).size(), step.shots);
    EXPECT_EQ(fresh->deliveries().loadStonePositions(true).size(), step.stones);
  }
  const auto positions = reopen()->deliveries().loadStonePositions(true);
  ASSERT_EQ(positions.size(), 1u);
  // Shot 1 had positions at 0.1 and 0.2 before; 0.3 shows that the one left is from the last step.
  EXPECT_DOUBLE_EQ(positions[0].x, 0.3);
  EXPECT_TRUE(QDir(_dir.path()).entryList({"*.journal", "*.tmp"}, QDir::Files).isEmpty());
}

TEST_F(TailAppendTest, FileWrittenByAnotherClientIsRewrittenWholeBeforeAppendsGoInPlace) {
  // Same records, other spacing: an append in place would leave a file mixing both writers.
  writeBytes(path("shots.json"),
             R"([ {"gameId": "g", "endNumber": 1, "shotNumber": 1} ])");
  _store->deliveries().addShot(test::shot("g", 1, 2));
  EXPECT_EQ(readBytes(path("shots.json")),
            QByteArray::fromStdString(encodeRecordList(reopen()->deliveries().loadShots(true))));
  // Taken only after the first append, which is expected to write the whole file anew. From here
  // on the text is the store's own, and the next append must keep the file.
  const ino_t inode = inodeOf(path("shots.json"));
  _store->deliveries().addShot(test::shot("g", 1, 3));
  EXPECT_EQ(inodeOf(path("shots.json")), inode);
}

// A long list is encoded and checked in blocks side by side: its text is still exactly the
// sequential writer's, appends go in place after a read, and a file whose text differs only deep
// inside (a record spaced by another client) is written whole before appends go in place.
TEST_F(TailAppendTest, LongListsAreWrittenAndCheckedAsTheSequentialWriterWritesThem) {
  std::vector<StonePosition> stones;
  // Each position gets its own game, end and shot, as a game covers 10 ends of 16 shots. For i =
  // 1234 that is game g7, end 8, shot 3, with 0.237 as the last argument.
  for (int i = 0; i < 50'003; ++i) {
    stones.push_back(test::stone("g" + QString::number(i / 160), 1 + i / 16 % 10, 1 + i % 16,
                                 0.001 * (i % 997)));
  }
  _store->deliveries().saveStonePositions(stones);
  ASSERT_EQ(readBytes(path("stones.json")), QByteArray::fromStdString(encodeRecordList(stones)));

  struct Case {
    const char* what;
    std::function<void()> make;
    bool inPlace;
  };
  const std::vector<Case> cases = {
      {"our own text", [] {}, true},
      {"one record spaced by another client, deep inside",
       [&] {
         QByteArray text = readBytes(path("stones.json"));
         // Game g250 starts at record 40,000 of 50,003, so neither the start nor the end of the
         // file shows the difference. The 9 characters replaced are the quoted key and its colon;
         // one space is added and the records stay the same.
         const qsizetype at = text.indexOf("\"gameId\":\"g250\"");
         ASSERT_GT(at, 0);
         text.replace(at, 9, "\"gameId\": ");
         writeBytes(path("stones.json"), text);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same text again, without the position appended by the case before.
    _store->deliveries().saveStonePositions(stones);
    c.make();
    auto store = reopen();
    ASSERT_EQ(store->deliveries().loadStonePositions().size(), stones.size());
    // Taken after the load, so that a change of inode can only come from the append.
    const ino_t before = inodeOf(path("stones.json"));
    store->deliveries().addStonePositions({test::stone("new", 1, 1, 0.5)});
    // Checked both ways: the file must be kept for our own text and must be replaced for the
    // foreign one.
    EXPECT_EQ(inodeOf(path("stones.json")) == before, c.inPlace);
    // The expected list is built from memory and not read back, so a record lost or reordered on
    // disk shows up as well.
    std::vector<StonePosition> all = stones;
    all.push_back(test::stone("new", 1, 1, 0.5));
    EXPECT_EQ(readBytes(path("stones.json")), QByteArray::fromStdString(encodeRecordList(all)));
  }
}

// After any sequence of store calls each list file holds exactly the text the whole-file writer
// gives for its records, and the records are those the calls made.
TEST_F(TailAppendTest, RandomOperationsLeaveFilesIdenticalToTheWholeFileWriter) {
  // The fixed seed repeats the same calls in every run, so the step number in a failure is enough
  // to find it again. With 3 games, 3 ends and 6 shots there are only 54 keys, so repeats and
  // deletes of stored shots are frequent.
  std::mt19937 random(1219);
  std::map<QString, ShotRecord> model;  // shot key -> shot, for the count
  std::vector<QString> order;
  for (int step = 0; step < 400; ++step) {
    const QString game = "g" + QString::number(random() % 3);
    const int end = 1 + static_cast<int>(random() % 3);
    const int shot = 1 + static_cast<int>(random() % 6);
    const QString key = game + "_" + QString::number(end) + "_" + QString::number(shot);
    switch (random() % 11) {
      case 0: _store->deliveries().deleteShot(game, end, shot); model.erase(key); break;
      case 1: _store->gameStore().addGame(test::game("new" + QString::number(step))); break;
      case 2: {
        std::vector<Game> games = _store->games().load();
        if (!games.empty()) {
          Game g = games[random() % games.size()];
          g.finalRedScore = step;
          _store->games().update(g);
        }
        break;
      }
      // Later calls then start from what is on disk and not from what the earlier store held in
      // memory.
      case 3: _store = reopen(); break;
      case 4: _store->deliveries().addStonePositions({test::stone(game, end, shot, step * 1e-3)}); break;
      case 5:
        // Passes 0 to 2 equal positions, so replacing with an empty list is covered too. Like case
        // 4 it leaves the model alone, which counts shots only.
        _store->deliveries().replaceStonePositions(
            game, end, shot,
            std::vector<StonePosition>(random() % 3, test::stone(game, end, shot, step * 1e-3)));
        break;
      // Five of the eleven values end here, so the lists grow more often than they shrink. A shot
      // whose key is already stored must replace the old one, as the model keeps one entry for
      // each key.
      default: {
        const ShotRecord s = test::shot(game, end, shot, "n" + QString::number(step));
        _store->deliveries().addShot(s);
        model[key] = s;
      }
    }
    auto fresh = reopen();
    const auto shots = fresh->deliveries().loadShots(true);
    ASSERT_EQ(shots.size(), model.size()) << "step " << step;
    // A list that was never written has no file, which counts as equal to the empty list's text.
    const auto sameAsWholeWriter = [&](const QString& name, const std::string& whole) {
      return !QFile::exists(path(name)) ? whole == "[]"
                                        : readBytes(path(name)) == QByteArray::fromStdString(whole);
    };
    ASSERT_TRUE(sameAsWholeWriter("shots.json", encodeRecordList(shots))) << "step " << step;
    ASSERT_TRUE(sameAsWholeWriter("stones.json", encodeRecordList(fresh->deliveries().loadStonePositions(true))))
        << "step " << step;
    ASSERT_TRUE(sameAsWholeWriter("games.json", encodeRecordList(fresh->games().load(true))))
        << "step " << step;
  }
  EXPECT_TRUE(QDir(_dir.path()).entryList({"*.journal", "*.tmp"}, QDir::Files).isEmpty());
}

// A kill after the redo record was flushed, while the tail was half written: the next start
// completes the append.
TEST_F(TailAppendTest, RedoRecordLeftByAKillIsAppliedAtStart) {
  _store->deliveries().addShot(test::shot("g", 1, 1));
  const QByteArray old = readBytes(path("shots.json"));
  // The tail takes the place of the closing bracket, hence the leading comma and the new bracket
  // at the end. With a list [A] of 3 bytes, 2 are kept and the tail ,B] makes it [A,B].
  const std::string added = "," + json::write(test::shot("g", 1, 2, "after the kill").toJson()) + "]";
  RedoRecord record;
  record.keepLength = old.size() - 1;
  record.oldSize = old.size();
  record.tail = added;
  record.write(RedoRecord::journalPath(path("shots.json")));
  // The kill comes before any byte of the tail, after 7 bytes, or after all of it. In the last
  // case applying the record again must not add the shot twice.
  for (const int written : {0, 7, static_cast<int>(added.size())}) {
    SCOPED_TRACE(written);
    QByteArray torn = old.left(old.size() - 1) + QByteArray::fromStdString(added.substr(0, written));
    writeBytes(path("shots.json"), torn);
    // The first round uses the record written before the loop. Each start removes the record, so
    // the later rounds have to write it again.
    if (written > 0) record.write(RedoRecord::journalPath(path("shots.json")));
    auto started = reopen();
    const auto shots = started->deliveries().loadShots(true);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1].note, QString("after the kill"));
    EXPECT_FALSE(QFile::exists(path("shots.json.journal")));
    EXPECT_EQ(readBytes(path("shots.json")), QByteArray::fromStdString(encodeRecordList(shots)));
  }
}

TEST_F(TailAppendTest, TornRedoRecordIsDroppedAndTheListKeepsItsOldContent) {
  _store->deliveries().addShot(test::shot("g", 1, 1));
  const QByteArray old = readBytes(path("shots.json"));
  RedoRecord record{old.size() - 1, old.size(), ",{\"gameId\":\"g\",\"endNumber\":1}]"};
  // Written under another name first, to get the complete bytes that are then cut short by 5 under
  // the name the store looks for.
  record.write(path("whole.journal"));
  const QByteArray whole = readBytes(path("whole.journal"));
  writeBytes(path("shots.json.journal"), whole.left(whole.size() - 5));
  // The list itself was not touched, so dropping the record leaves the one old shot.
  EXPECT_EQ(reopen()->deliveries().loadShots(true).size(), 1u);
  EXPECT_EQ(readBytes(path("shots.json")), old);
  EXPECT_FALSE(QFile::exists(path("shots.json.journal")));
}

TEST_F(TailAppendTest, FailedAppendLeavesTheListAsItWasAndNoRedoRecord) {
  _store->deliveries().addShot(test::shot("g", 1, 1));
  const QByteArray old = readBytes(path("shots.json"));
  {
    // Room for the redo record, not for the list to grow.
    const rlimit previous = [] {
      rlimit r{};
      ::getrlimit(RLIMIT_FSIZE, &r);
      return r;
    }();
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, which the store can report.
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // without privileges.
    const rlimit limit{static_cast<rlim_t>(old.size() + 100), previous.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The note alone is 400 characters, so the list would outgrow its old size plus 100 bytes.
    ShotRecord big = test::shot("g", 1, 2, QString(400, 'x'));
    EXPECT_THROW(_store->deliveries().addShot(big), StorageError);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
  }
  EXPECT_EQ(readBytes(path("shots.json")), old);
  EXPECT_FALSE(QFile::exists(path("shots.json.journal")));
  // The same store goes on after the failure. A total of 2 shows that the failed shot 2 was not
  // carried into this later write.
  _store->deliveries().addShot(test::shot("g", 1, 3));
  EXPECT_EQ(reopen()->deliveries().loadShots(true).size(), 2u);
}

// Lists read ahead on another thread at start: the first calls wait for them and see them whole;
// a damaged file read ahead is still kept before it is replaced.
TEST_F(TailAppendTest, ListsReadAheadServeTheFirstCallsAndKeepDamagedFiles) {
  std::vector<ShotRecord> shots;
  // These shots reach end 188 at most, so those added below at ends 900 to 904 are new records and
  // replace none.
  for (int i = 1; i <= 3000; ++i) shots.push_back(test::shot("g", 1 + i / 16, 1 + i % 16));
  _store->deliveries().saveShots(shots);
  const QByteArray damagedStones = "[{\"gameId\":";
  writeBytes(path("stones.json"), damagedStones);
  for (int round = 0; round < 5; ++round) {
    auto store = reopen();
    store->preload();
    store->deliveries().addShot(test::shot("g", 900 + round, 1));
    store->deliveries().addStonePositions({test::stone("g", 900 + round, 1, 0.5)});
    // Every round reopens the same folder and adds one shot, so the total runs from 3001 to 3005.
    EXPECT_EQ(store->deliveries().loadShots().size(), shots.size() + 1 + round);
  }
  // Only the first round meets the damaged file; its append leaves a readable one, so the later
  // rounds must not set another copy aside.
  ASSERT_EQ(QDir(_dir.path()).entryList({"stones.json.damaged-*"}, QDir::Files).size(), 1);
  auto fresh = reopen();
  EXPECT_EQ(readBytes(path("shots.json")),
            QByteArray::fromStdString(encodeRecordList(fresh->deliveries().loadShots(true))));
  EXPECT_EQ(fresh->deliveries().loadStonePositions(true).size(), 5u);
}

}  // namespace
}  // namespace brumora
