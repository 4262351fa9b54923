// A delivery's shot and its stone positions are written as one change: three flushes to storage,
// and a kill at any step leaves both of them or neither.
#include "support/fsync_counter.h"
#include "records.h"
#include "storage/redo_journal.h"
#include "storage/storage_error.h"
#include "storage/local_storage.h"
#include "storage_fixture.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace brumora {
namespace {

using test::readBytes;
using test::inodeOf;
using test::writeBytes;


std::vector<StonePosition> snapshot(const QString& gameId, std::int64_t shot, int stones,
                                    double x = 0.1) {
  std::vector<StonePosition> out;
  for (int k = 0; k < stones; ++k) out.push_back(test::stone(gameId, 1, shot, x + 0.05 * k));
  return out;
}

template <class Record>
std::size_t ofDelivery(const std::vector<Record>& records, std::int64_t shot) {
  return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [&](const Record& r) {
    return r.gameId == "g" && r.endNumber == 1 && r.shotNumber == shot;
  }));
}

class JointDeliveryTest : public test::StoreFixture {
 protected:
  // Game "g" with deliveries 1..4 of end 1, each with two stones.
  void recordFour() {
    _store->gameStore().addGame(test::game("g"));
    for (int n = 1; n <= 4; ++n) _store->deliveries().recordDelivery(test::shot("g", 1, n), snapshot("g", n, 2));
  }
  [[nodiscard]] QStringList leftovers() const {
    return QDir(_dir.path()).entryList({"*.journal", "*.tmp", "*.damaged*"}, QDir::Files);
  }
};

// Each change of a delivery the live screen makes: at most three flushes, both files changed in
// place, and the files what the whole writer gives their records.
TEST_F(JointDeliveryTest, EveryDeliveryChangeIsOneChangeOfBothFilesInPlace) {
  struct Case {
    const char* name;
    std::function<void(LocalStorage&)> change;
    std::int64_t delivery;  // the delivery looked at afterwards
    std::size_t shots;      // its shots afterwards
    std::size_t stones;     // its stones afterwards
    std::size_t allShots;
  };
  const Case cases[] = {
      {"a new delivery",
       [](LocalStorage& s) { s.deliveries().recordDelivery(test::shot("g", 1, 5), snapshot("g", 5, 3)); }, 5, 1,
       3, 5},
      {"the last one recorded again",
       [](LocalStorage& s) { s.deliveries().recordDelivery(test::shot("g", 1, 4, "again"), snapshot("g", 4, 1)); },
       4, 1, 1, 4},
      {"an earlier one recorded again",
       [](LocalStorage& s) { s.deliveries().recordDelivery(test::shot("g", 1, 2, "again"), snapshot("g", 2, 5)); },
       2, 1, 5, 4},
      {"the last one undone", [](LocalStorage& s) { s.deliveries().deleteShot("g", 1, 4); }, 4, 0, 0, 3},
      {"an earlier one undone", [](LocalStorage& s) { s.deliveries().deleteShot("g", 1, 2); }, 2, 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& name : filesInDir()) QFile::remove(path(name));
    _store = reopen();
    recordFour();
    const ino_t shotsFile = inodeOf(path("shots.json"));
    const ino_t stonesFile = inodeOf(path("stones.json"));
    const std::int64_t uploadsBefore = uploads();

    const int before = test::fsyncCount();
    c.change(*_store);
    EXPECT_LE(test::fsyncCount() - before, 3);
    EXPECT_EQ(uploads(), uploadsBefore + 2) << "the shots and the positions are announced";
    EXPECT_EQ(inodeOf(path("shots.json")), shotsFile) << "the shots file was written whole";
    EXPECT_EQ(inodeOf(path("stones.json")), stonesFile) << "the positions file was written whole";
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    const std::vector<ShotRecord> shots = _store->deliveries().loadShots();
    const std::vector<StonePosition> stones = _store->deliveries().loadStonePositions();
    EXPECT_EQ(shots.size(), c.allShots);
    EXPECT_EQ(ofDelivery(shots, c.delivery), c.shots);
    EXPECT_EQ(ofDelivery(stones, c.delivery), c.stones);
    // What the next start reads is what this store holds, written as the whole writer would.
    auto fresh = reopen();
    EXPECT_EQ(encodeRecordList(fresh->deliveries().loadShots(true)), encodeRecordList(shots));
    EXPECT_EQ(encodeRecordList(fresh->deliveries().loadStonePositions(true)), encodeRecordList(stones));
    EXPECT_EQ(readBytes(path("shots.json")), QByteArray::fromStdString(encodeRecordList(shots)));
    EXPECT_EQ(readBytes(path("stones.json")), QByteArray::fromStdString(encodeRecordList(stones)));
  }
}

// A kill between any two steps of a delivery (or of its undo): the next start finds both files
// before the change or both after it, whichever list it reads first.
TEST_F(JointDeliveryTest, KillAtAnyStepLeavesBothFilesBeforeOrBothAfter) {
  recordFour();
  const QByteArray shotsBefore = readBytes(path("shots.json"));
  const QByteArray stonesBefore = readBytes(path("stones.json"));
  _store->deliveries().recordDelivery(test::shot("g", 1, 5, "the fifth"), snapshot("g", 5, 3));
  const QByteArray shotsAfter = readBytes(path("shots.json"));
  const QByteArray stonesAfter = readBytes(path("stones.json"));
  ASSERT_TRUE(leftovers().isEmpty());

  // The record a delivery (from..to) writes before it touches the files.
  struct Change {
    QByteArray shotsFrom, stonesFrom, shotsTo, stonesTo;
    [[nodiscard]] JointRedoRecord record() const {
      const auto entry = [](const char* name, const QByteArray& from, const QByteArray& to) {
        // Both files differ only from their closing "]" on.
        const auto keep = std::min(from.size(), to.size()) - 1;
        return RedoEntry{name, keep, from.size(), to.mid(keep).toStdString()};
      };
      return {{entry("shots.json", shotsFrom, shotsTo), entry("stones.json", stonesFrom, stonesTo)}};
    }
  };
  const Change deliver{shotsBefore, stonesBefore, shotsAfter, stonesAfter};
  const Change undo{shotsAfter, stonesAfter, shotsBefore, stonesBefore};

  const auto half = [](const QByteArray& from, const QByteArray& to) {
    const auto keep = std::min(from.size(), to.size()) - 1;
    return to.left(keep + (to.size() - keep) / 2);
  };
  enum class Journal { none, torn, whole };
  struct Case {
    const char* name;
    const Change* change;
    Journal journal;
    std::function<QByteArray(const Change&)> shots, stones;
    bool after;  // both files hold the change afterwards
  };
  const auto from = [](bool shots) {
    return [shots](const Change& c) { return shots ? c.shotsFrom : c.stonesFrom; };
  };
  const auto to = [](bool shots) {
    return [shots](const Change& c) { return shots ? c.shotsTo : c.stonesTo; };
  };
  const auto halfOf = [&](bool shots) {
    return [shots, half](const Change& c) {
      return shots ? half(c.shotsFrom, c.shotsTo) : half(c.stonesFrom, c.stonesTo);
    };
  };
  const Case cases[] = {
      {"before the record", &deliver, Journal::none, from(true), from(false), false},
      {"record half written", &deliver, Journal::torn, from(true), from(false), false},
      {"record flushed", &deliver, Journal::whole, from(true), from(false), true},
      {"shots half written", &deliver, Journal::whole, halfOf(true), from(false), true},
      {"shots written", &deliver, Journal::whole, to(true), from(false), true},
      {"positions half written", &deliver, Journal::whole, to(true), halfOf(false), true},
      {"both written, record left", &deliver, Journal::whole, to(true), to(false), true},
      {"after the record's removal", &deliver, Journal::none, to(true), to(false), true},
      {"undo: record half written", &undo, Journal::torn, from(true), from(false), false},
      {"undo: shots cut", &undo, Journal::whole, to(true), from(false), true},
      {"undo: both cut, record left", &undo, Journal::whole, to(true), to(false), true},
  };
  for (const Case& c : cases) {
    for (const bool positionsFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (positionsFirst ? ", positions read first" : ""));
      _store.reset();
      writeBytes(path("shots.json"), c.shots(*c.change));
      writeBytes(path("stones.json"), c.stones(*c.change));
      QFile::remove(path("shots.json.journal"));
      if (c.journal != Journal::none) {
        c.change->record().write(path("shots.json.journal"));
        if (c.journal == Journal::torn) {
          const QByteArray whole = readBytes(path("shots.json.journal"));
          writeBytes(path("shots.json.journal"), whole.left(whole.size() - 9));
        }
      }
      auto started = reopen();
      std::vector<StonePosition> stones;
      if (positionsFirst) stones = started->deliveries().loadStonePositions(true);
      const std::vector<ShotRecord> shots = started->deliveries().loadShots(true);
      if (!positionsFirst) stones = started->deliveries().loadStonePositions(true);
      EXPECT_EQ(readBytes(path("shots.json")), c.after ? c.change->shotsTo : c.change->shotsFrom);
      EXPECT_EQ(readBytes(path("stones.json")), c.after ? c.change->stonesTo : c.change->stonesFrom);
      EXPECT_EQ(ofDelivery(shots, 5), ofDelivery(stones, 5) == 0 ? 0u : 1u)
          << "the shot and its positions disagree";
      EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
  }
}

// Completing a delivery a kill interrupted writes both files like any other delivery: it is
// announced, as a change of the whole lists (the record does not say which game it was), after
// the read that completed it and on the store's thread.
TEST_F(JointDeliveryTest, CompletingAnInterruptedDeliveryIsAnnounced) {
  recordFour();
  const QByteArray shotsFrom = readBytes(path("shots.json"));
  const QByteArray stonesFrom = readBytes(path("stones.json"));
  _store->deliveries().recordDelivery(test::shot("g", 1, 5, "the fifth"), snapshot("g", 5, 3));
  const QByteArray shotsTo = readBytes(path("shots.json"));
  const QByteArray stonesTo = readBytes(path("stones.json"));
  _store.reset();
  writeBytes(path("shots.json"), shotsFrom);
  writeBytes(path("stones.json"), stonesFrom);
  const auto entry = [](const char* name, const QByteArray& from, const QByteArray& to) {
    const auto keep = from.size() - 1;
    return RedoEntry{name, keep, from.size(), to.mid(keep).toStdString()};
  };
  JointRedoRecord{{entry("shots.json", shotsFrom, shotsTo), entry("stones.json", stonesFrom, stonesTo)}}
      .write(path("shots.json.journal"));

  auto started = reopen();
  _changes.clear();
  EXPECT_EQ(ofDelivery(started->deliveries().loadShots(true), 5), 1U);
  EXPECT_TRUE(_changes.changes().empty());
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(_changes.changes().size(), 2U);
  EXPECT_EQ(_changes.changes()[0].list, StoreList::shots);
  EXPECT_EQ(_changes.changes()[1].list, StoreList::stonePositions);
  for (const StoreChange& change : _changes.changes()) {
    EXPECT_TRUE(change.keys.isEmpty());
    EXPECT_FALSE(change.bySync);
  }
  // Once: the files are complete now.
  (void)started->deliveries().loadStonePositions(true);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(_changes.changes().size(), 2U);
}

// The positions' file cannot grow (a full disk): the delivery fails with the system's cause, and
// neither file holds any of it, in the files or in the store's memory.
TEST_F(JointDeliveryTest, FailedPositionsWriteLeavesTheShotUnstoredToo) {
  _store->gameStore().addGame(test::game("g"));
  _store->deliveries().recordDelivery(test::shot("g", 1, 1), snapshot("g", 1, 400));
  const QByteArray shots = readBytes(path("shots.json"));
  const QByteArray stones = readBytes(path("stones.json"));
  ASSERT_GT(stones.size(), shots.size() + 4096);
  {
    // Room for the record and the shots, not for the positions to grow.
    const rlimit previous = [] {
      rlimit r{};
      ::getrlimit(RLIMIT_FSIZE, &r);
      return r;
    }();
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(stones.size() + 100), previous.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      _store->deliveries().recordDelivery(test::shot("g", 1, 2, "lost"), snapshot("g", 2, 16));
      ADD_FAILURE() << "the delivery was reported stored";
    } catch (const StorageError& e) {
      EXPECT_NE(std::string(e.what()).find("stones.json"), std::string::npos) << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
  }
  EXPECT_EQ(readBytes(path("shots.json")), shots);
  EXPECT_EQ(readBytes(path("stones.json")), stones);
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
  EXPECT_EQ(ofDelivery(_store->deliveries().loadShots(), 2), 0u);
  EXPECT_EQ(ofDelivery(_store->deliveries().loadStonePositions(), 2), 0u);

  // Recorded again once there is room: once, whole.
  _store->deliveries().recordDelivery(test::shot("g", 1, 2, "kept"), snapshot("g", 2, 16));
  auto fresh = reopen();
  EXPECT_EQ(ofDelivery(fresh->deliveries().loadShots(true), 2), 1u);
  EXPECT_EQ(ofDelivery(fresh->deliveries().loadStonePositions(true), 2), 16u);
}

// A joint record that names a file outside its folder is not applied (nor one that is torn).
TEST(JointRedoRecordTest, RecordNamingAFileOutsideItsFolderIsDropped) {
  QTemporaryDir dir;
  const QString inside = dir.path() + "/shots.json";
  QDir(dir.path()).mkdir("sub");
  const QString outside = dir.path() + "/outside.json";
  test::writeBytes(inside, "[]");
  test::writeBytes(outside, "[]");
  for (const QString& name : {QString("../outside.json"), QString("sub/../outside.json"),
                              QString(".."), QString()}) {
    SCOPED_TRACE(name.toStdString());
    JointRedoRecord{{RedoEntry{"shots.json", 1, 2, "1]"}, RedoEntry{name, 1, 2, "2]"}}}.write(
        RedoRecord::journalPath(dir.path() + "/sub/shots.json"));
    EXPECT_FALSE(JointRedoRecord::read(RedoRecord::journalPath(dir.path() + "/sub/shots.json")));
  }
  // A sound one is applied to each of its files.
  JointRedoRecord{{RedoEntry{"shots.json", 1, 2, "1]"}, RedoEntry{"outside.json", 1, 2, "2]"}}}
      .write(RedoRecord::journalPath(inside));
  EXPECT_TRUE(settleRedoRecord(inside));
  EXPECT_EQ(test::readBytes(inside), "[1]");
  EXPECT_EQ(test::readBytes(outside), "[2]");
  EXPECT_FALSE(QFile::exists(RedoRecord::journalPath(inside)));
}

}  // namespace
}  // namespace brumora
