// Runs that find the device as the last good run left it read none of its entities; anything that
// may have changed them makes the next run read them again.

#include "services/sync/engine/quiet_sync_device.h"
#include "services/sync/engine/sync_applier.h"
#include "services/sync/engine/sync_planner.h"
#include "services/sync/protocol/sync_keys.h"
#include "support/sync_fixture_data.h"
#include "storage/memory_preference_store.h"
#include "support/two_device_harness.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace brumora::test {
namespace {

// The tests lean on this small shape: they take a mixed doubles game, two classic games and a team
// from it. A smaller count here would leave some of them calling front() or at(0) on an empty
// list.
SyncFixtureShape smallShape() {
  SyncFixtureShape shape;
  shape.games = 3;
  shape.dmEvery = 3;
  shape.ends = 1;
  shape.deliveriesPerEnd = 3;
  shape.teams = 1;
  shape.tournaments = 1;
  shape.tactics = 1;
  shape.previewBytes = 16;
  return shape;
}

// The folder of the state file is also the data folder: the lists, the changed keys' file and the
// apply marker are looked for here.
QString folderOf(const SyncDevice& d) { return QFileInfo(d.stateFile()).path(); }

// A missing file is created, which is how the stamp test gets its games.json. The bytes reach the
// disk when f is destroyed at the end of the helper, so a stamp taken after the call sees them.
// The ASSERT leaves this helper alone; the calling test goes on with the failure recorded.
void appendToFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(bytes);
}

// A stamp is given again as it was only while nothing it covers changed: any change of a
// preference value, however it is made, or of a data file gives another.
struct StampCase {
  const char* name;
  // Run between two stamps of the same store and folder.
  std::function<void(MemoryPreferenceStore& prefs, const QString& dir)> change;
  // Whether the second stamp has to differ. The cases with false matter as much as the others: a
  // stamp that changed for nothing would make quiet runs read the device.
  bool changed;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure,
// where it would otherwise print the raw bytes of the struct.
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class DeviceStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(DeviceStamp, ChangesWithWhatItCovers) {
  const StampCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  appendToFile(dir.path() + "/games.json", "[]");
  MemoryPreferenceStore prefs;
  // A long value, which the cases replace with one of the same length: 20000 times x becomes 20000
  // times y. A stamp that looked at lengths alone would miss it.
  prefs.setString(QStringLiteral("end_scores"), QString(20000, QLatin1Char('x')));
  prefs.setStringList(QStringLiteral("list"), {QStringLiteral("a")});
  const QByteArray before = syncDeviceStamp(dir.path(), prefs);
  // Two stamps with nothing between them must agree, or a difference found below would prove
  // nothing about the change.
  EXPECT_EQ(syncDeviceStamp(dir.path(), prefs), before);
  c.change(prefs, dir.path());
  const QByteArray after = syncDeviceStamp(dir.path(), prefs);
  // Compares the difference with the flag, so a missed change and a false alarm both fail.
  EXPECT_EQ(after != before, c.changed);
  // As a stamp taken afresh, by a store of the same values.
  MemoryPreferenceStore same;
  // The second store gets the values without the history of writes that led to them. If the stamp
  // depended on that history, a restarted program would not recognise its own data.
  same.restore(*prefs.snapshot());
  EXPECT_EQ(syncDeviceStamp(dir.path(), same), after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceStamp,
    ::testing::Values(
        StampCase{"NothingChanged",
                  [](MemoryPreferenceStore& p, const QString&) {
                    (void)p.getString(QStringLiteral("end_scores"));
                    // Writes the value that is already there: the stamp follows values, not the
                    // number of writes.
                    p.setString(QStringLiteral("end_scores"), QString(20000, QLatin1Char('x')));
                  },
                  false},
        StampCase{"SetString",
                  [](MemoryPreferenceStore& p, const QString&) {
                    p.setString(QStringLiteral("end_scores"), QString(20000, QLatin1Char('y')));
                  },
                  true},
        StampCase{"SetStringUtf8",
                  [](MemoryPreferenceStore& p, const QString&) {
                    // A separate way into the store from setString, so it has to be seen by the
                    // stamp on its own account.
                    p.setStringUtf8(QStringLiteral("end_scores"), std::string(20000, 'y'));
                  },
                  true},
        StampCase{"Remove",
                  [](MemoryPreferenceStore& p, const QString&) { p.remove(QStringLiteral("list")); },
                  true},
        StampCase{"WriteStrings",
                  [](MemoryPreferenceStore& p, const QString&) {
                    p.writeStrings({{QStringLiteral("lineup_g"), QStringLiteral("{}")}});
                  },
                  true},
        StampCase{"WriteTogether",
                  [](MemoryPreferenceStore& p, const QString&) {
                    // A change made inside a group must show in the stamp once the group is
                    // through.
                    p.writeTogether([&p] { p.setInt(QStringLiteral("count"), 1); });
                  },
                  true},
        StampCase{"FailedWriteTogether",
                  [](MemoryPreferenceStore& p, const QString&) {
                    // The failure hits the second write of the group. The list has by then been
                    // set to b, and has to be back at a when the exception comes out, so the stamp
                    // is the one from before.
                    p.setWriteFailure([](const QString& key) { return key == "count"; });
                    EXPECT_ANY_THROW(p.writeTogether([&p] {
                      p.setStringList(QStringLiteral("list"), {QStringLiteral("b")});
                      p.setInt(QStringLiteral("count"), 1);
                    }));
                  },
                  false},
        StampCase{"Restore",
                  [](MemoryPreferenceStore& p, const QString&) {
                    // Replaces the contents as a whole. The list is the same as before, so the
                    // difference comes from end_scores alone.
                    p.restore(R"({"end_scores":"z","list":["a"]})");
                  },
                  true},
        StampCase{"DataFile",
                  [](MemoryPreferenceStore&, const QString& dir) {
                    // The JSON still means the same with a newline after it, yet the stamp
                    // differs: a change to the file's bytes counts, whatever it means.
                    appendToFile(dir + "/games.json", "\n");
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// The device has sent everything; a second run found nothing to do.
class QuietRuns : public ::testing::Test {
 protected:
  // Two runs are needed. The first has nothing to compare with, so it reads the device and sends
  // it; the second has the state of the first to go by and must be quiet with an empty report. A
  // failed ASSERT here keeps the test body from running, so the tests can rely on a quiet start.
  void SetUp() override {
    storeFixture(SyncFixtureGenerator(5).make(smallShape()), device.classic(), device.dm());
    ASSERT_EQ(device.run().result, std::nullopt);
    ASSERT_FALSE(device.quiet.lastSnapshotQuiet());
    ASSERT_EQ(device.run(), SyncReport{});
    ASSERT_TRUE(device.quiet.lastSnapshotQuiet());
  }

  // The device opened again over its folder, as after a restart.
  [[nodiscard]] std::unique_ptr<QuietSyncDevice> reopened() {
    // Stores, states and folder stay the same; what the earlier object held in memory is gone, so
    // the new one can go only by what was saved. The stamp function refers to this fixture's
    // preferences, so the result must not outlive the fixture.
    const QString dir = folderOf(device);
    return std::make_unique<QuietSyncDevice>(QuietSyncDevice::Deps{
        .device = device.device,
        .states = device.states,
        .dataDir = dir,
        .stamp = [this, dir] { return syncDeviceStamp(dir, device.prefs); },
        .writes = [] { return harnessWrites(); },
        .account = [] { return std::optional<QString>(kHarnessAccount); }});
  }

  // The order of these three matters: members are built from the top down and destroyed in
  // reverse, and the back end uses the server, and the device both.
  FakeHttpServer server;
  FakeBackend backend{server};
  SyncDevice device{server, backend, QStringLiteral("device-a")};
};

TEST_F(QuietRuns, AQuietRunSeesWhatAReadingWouldSee) {
  // Answered from what the last run left, while the second snapshot below goes past the quiet
  // device to the entities themselves. The two must not be told apart by digest, discipline, kind
  // or data.
  const SyncEntities quiet = device.quiet.localStore().snapshot();
  ASSERT_TRUE(device.quiet.lastSnapshotQuiet());
  const SyncEntities read = device.device.snapshot();
  // Has to be an ASSERT: with equal keys the find() below cannot come back empty, so its result is
  // used without a check.
  ASSERT_EQ(quiet.keys(), read.keys());
  for (const LocalEntity& e : read) {
    const LocalEntity* q = quiet.find(e.key);
    EXPECT_EQ(q->etag(), e.etag()) << e.key.toStdString();
    EXPECT_EQ(q->discipline, e.discipline) << e.key.toStdString();
    EXPECT_EQ(q->kind, e.kind);
    // Data asked for is the device's own.
    EXPECT_EQ(q->data(), e.data()) << e.key.toStdString();
  }
  // The counts must come out the same from entities that were not read.
  EXPECT_EQ(deviceCounts(quiet), deviceCounts(read));
}

TEST_F(QuietRuns, RestartedDeviceStaysQuietUntilItsFilesChange) {
  // No run takes place on the reopened device: its first snapshot alone decides whether it is
  // quiet.
  std::unique_ptr<QuietSyncDevice> restarted = reopened();
  (void)restarted->localStore().snapshot();
  EXPECT_TRUE(restarted->lastSnapshotQuiet());

  // Changed behind the program's back, between two starts.
  appendToFile(folderOf(device) + "/games.json", " ");
  // A second opening is made after the file changed, since the first has already compared its
  // stamp. The appended space leaves the JSON's meaning alone and must still end the quiet.
  restarted = reopened();
  (void)restarted->localStore().snapshot();
  EXPECT_FALSE(restarted->lastSnapshotQuiet());
}

struct ChangeCase {
  const char* name;
  std::function<void(SyncDevice&, FakeBackend&)> change;
  // Empty where the change gives nothing to send, as with an unrelated preference or a newline in
  // tactic_boards.json: the stamp cannot tell such a change from a real one, so the device is read
  // and found equal.
  SyncReport next;  // the run after the change
};

// QuietRuns is a ::testing::Test already, so the parameter comes from the plain interface;
// TestWithParam would bring in a second Test base.
class QuietChanges : public QuietRuns, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(QuietChanges, MakeTheNextRunReadTheDevice) {
  GetParam().change(device, backend);
  EXPECT_EQ(device.run(), GetParam().next);
  // Asked after the run, as the flag speaks of the latest snapshot. The empty reports in the table
  // would look the same from a quiet run, so this line is what shows that the device was read.
  EXPECT_FALSE(device.quiet.lastSnapshotQuiet());
  // Once sent, quiet again.
  EXPECT_EQ(device.run(), SyncReport{});
  EXPECT_TRUE(device.quiet.lastSnapshotQuiet());
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuietChanges,
    ::testing::Values(
        ChangeCase{"StoreWrite",
                   [](SyncDevice& d, FakeBackend&) {
                     // One team renamed among the saved ones gives one item to push.
                     std::vector<Team> teams = d.classic().teams().loadClassic();
                     teams.at(0).name += QStringLiteral(" renamed");
                     d.classic().teams().save(teams);
                   },
                   SyncReport{.pushed = 1}},
        ChangeCase{"PreferenceBehindTheStores",
                   [](SyncDevice& d, FakeBackend&) { d.prefs.setString(QStringLiteral("unrelated_to_sync"), "x"); },
                   SyncReport{}},
        ChangeCase{"FileBehindTheStores",
                   [](SyncDevice& d, FakeBackend&) { appendToFile(folderOf(d) + "/tactic_boards.json", "\n"); },
                   SyncReport{}},
        ChangeCase{"InterruptedApply",
                   [](SyncDevice& d, FakeBackend&) {
                     // Leaves a marker in the folder as an apply that was cut short would. No
                     // entity changed, but the last good run can no longer vouch for the device,
                     // so the next run has to read it.
                     SyncApplyMarker(folderOf(d)).begin({QStringLiteral("team:classic:x")});
                   },
                   SyncReport{}},
        ChangeCase{"PushRefused",
                   [](SyncDevice& d, FakeBackend& backend) {
                     std::vector<Team> teams = d.classic().teams().loadClassic();
                     teams.at(0).name += QStringLiteral(" again");
                     d.classic().teams().save(teams);
                     // Refuses the push alone, so the run gets through its earlier steps and fails
                     // with the rename still unsent.
                     backend.alterReply = [](const FakeRequest& r, FakeReply& reply) {
                       if (r.path == "/sync/v3/push") reply.status = 503;
                     };
                     EXPECT_EQ(d.run().result, QStringLiteral("network"));
                     // The reply is put back before the checked run, which must then read the
                     // device again and send the same rename: one item, not none.
                     backend.alterReply = nullptr;
                   },
                   SyncReport{.pushed = 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts the whole readings of the device under a quiet device opened after a restart.
class CountingLocalStore final : public SyncLocalStore {
 public:
  // Holds a reference, so the inner store must outlive this one. Writes are passed on uncounted.
  explicit CountingLocalStore(SyncLocalStore& inner) : _inner(inner) {}
  // Kept apart from snapshotOf, so that a test can tell a whole reading from one of the changed
  // keys.
  SyncEntities snapshot() override {
    ++wholeReads;
    return _inner.snapshot();
  }
  SyncEntities snapshotOf(const SyncChangedKeys& changes) override {
    ++partReads;
    return _inner.snapshotOf(changes);
  }
  void applyEntity(const LocalEntity& entity) override { _inner.applyEntity(entity); }
  void deleteEntity(const QString& key) override { _inner.deleteEntity(key); }
  SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) override {
    return _inner.applyEntities(ops);
  }
  QSet<QString> legacyTombstoneKeys() override { return _inner.legacyTombstoneKeys(); }

  int wholeReads = 0;
  int partReads = 0;

 private:
  SyncLocalStore& _inner;
};

// Sync key -> etag of what a snapshot answers.
QMap<QString, QString> digestsOf(const SyncEntities& entities) {
  // The map is ordered by key, so two snapshots compare equal whatever order they list their
  // entities in, while a missing, extra or changed entity shows.
  QMap<QString, QString> out;
  for (const LocalEntity& e : entities) out.insert(e.key, e.etag());
  return out;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  // A missing file and an empty one give the same answer; the caller that needs the file to exist
  // asserts that the bytes are not empty.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // Truncate matters where the new text is shorter than the old: a tail of the old bytes would
  // otherwise stay behind it.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

struct ChangedKeysCase {
  const char* name;
  std::function<void(SyncDevice&)> change;
  // Items the next run has to send. It is one throughout the table, even where a whole list is
  // saved or one delivery makes two writes.
  std::int64_t pushed;
};

void PrintTo(const ChangedKeysCase& c, std::ostream* os) { *os << c.name; }

// A write of the user's is noted by key; the next run reads only what it touched, sees what a
// whole reading would see, and leaves the device quiet again.
class ChangedKeys : public QuietRuns, public ::testing::WithParamInterface<ChangedKeysCase> {};

TEST_P(ChangedKeys, TheNextRunReadsOnlyWhatTheWriteTouched) {
  GetParam().change(device);
  // No value and an empty set are different answers, so both are ruled out: the write must be
  // known, and known by its keys.
  const std::optional<SyncChangedKeys> noted = device.quiet.changedKeys();
  ASSERT_TRUE(noted.has_value());
  EXPECT_FALSE(noted->empty());

  // This snapshot must not use up the noted keys. The run below takes its own, and has to find
  // them still there to be partial again; they go once a run has saved its state.
  const SyncEntities partial = device.quiet.localStore().snapshot();
  EXPECT_TRUE(device.quiet.lastSnapshotPartial());
  // Entities outside the noted keys were not read, yet must appear with the digests the device
  // has.
  EXPECT_EQ(digestsOf(partial), device.digests());

  EXPECT_EQ(device.run(), SyncReport{.pushed = GetParam().pushed});
  EXPECT_TRUE(device.quiet.lastSnapshotPartial());
  // The state now carries the device's digests, and nothing is left to read.
  QMap<QString, QString> base;
  // Gathers the base digests of what the state holds as present. The entry of a deleted game is
  // left out, since the device has no digest to set against it.
  for (const auto& [key, entry] : device.state().items) {
    EXPECT_FALSE(entry.dirty) << key.toStdString();
    if (!entry.deleted) base.insert(key, entry.baseEtag.value_or(QString()));
  }
  // Covers the untouched entities too: a partial reading must not drop or blank their bases in the
  // saved state.
  EXPECT_EQ(base, device.digests());
  EXPECT_TRUE(device.quiet.changedKeys().value_or(SyncChangedKeys()).empty());
  EXPECT_EQ(device.run(), SyncReport{});
  EXPECT_TRUE(device.quiet.lastSnapshotQuiet());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedKeys,
    ::testing::Values(
        ChangedKeysCase{"OneDelivery",
                        [](SyncDevice& d) {
                          // The shot and its stone positions are two writes to two lists, but both
                          // belong to one game, so one item is sent.
                          const Game game = d.classic().games().load().front();
                          d.classic().deliveries().addShot(SyncFixtureGenerator(9).shot(game.id, 4, 1));
                          d.classic().deliveries().addStonePositions(SyncFixtureGenerator(9).stones(game.id, 4, 1, 3));
                        },
                        1},
        ChangedKeysCase{"MixedDoublesGameEdited",
                        [](SyncDevice& d) {
                          // Goes through the mixed doubles stores, whose writes must be noted like
                          // the classic ones.
                          Game game = d.dm().games().load().front();
                          game.redTeamName = QStringLiteral("Edited");
                          d.dm().games().update(game);
                        },
                        1},
        ChangedKeysCase{"GameDeleted",
                        [](SyncDevice& d) { d.classic().gameStore().deleteGame(d.classic().games().load().back().id); },
                        1},
        ChangedKeysCase{"WholeTeamListSaved",
                        [](SyncDevice& d) {
                          std::vector<Team> teams = d.classic().teams().loadClassic();
                          teams.at(0).name += QStringLiteral(" renamed");
                          d.classic().teams().save(teams);
                        },
                        1},
        ChangedKeysCase{"WholeGameListSaved",
                        [](SyncDevice& d) {
                          // The save hands over the other classic games as well, unaltered.
                          // Whatever was noted for them, they must not be sent: their digests
                          // still equal their bases.
                          std::vector<Game> games = d.classic().games().load();
                          games.at(0).redTeamName = QStringLiteral("Saved whole");
                          d.classic().games().save(games);
                        },
                        1}),
    [](const auto& info) { return std::string(info.param.name); });

struct RestartCase {
  const char* name;
  // Done to the folder between the two starts, with the changed keys' file as it was before
  // the write.
  std::function<void(const QString& changedFile, const QByteArray& before)> between;
  // True just where the note is left as written. With the note lost the file is well formed but
  // does not name the game, so reading it without trouble is not enough: it also has to fit the
  // device as it is now. In the other cases the answer must be a whole reading, not a guess.
  bool partial;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class ChangedKeysAfterARestart : public QuietRuns, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(ChangedKeysAfterARestart, DetectionSeesTheChange) {
  const QString changedFile = folderOf(device) + "/" + QuietSyncDevice::kChangedFileName;
  const QByteArray before = fileBytes(changedFile);
  // Ensures that the quiet runs left a file behind; otherwise the cases would be altering
  // something that was never there.
  ASSERT_FALSE(before.isEmpty());
  const Game game = device.classic().games().load().front();
  // Noted through the running device before the folder is altered, so the case starts from a
  // complete note.
  device.classic().deliveries().addShot(SyncFixtureGenerator(9).shot(game.id, 5, 1));
  GetParam().between(changedFile, before);

  // The program starts again over the same folder.
  CountingLocalStore counting(device.device);
  const QString dir = folderOf(device);
  QuietSyncDevice restarted(QuietSyncDevice::Deps{
      .device = counting,
      .states = device.states,
      .dataDir = dir,
      .stamp = [this, dir] { return syncDeviceStamp(dir, device.prefs); },
      .writes = [] { return harnessWrites(); },
      .account = [] { return std::optional<QString>(kHarnessAccount); }});
  const SyncEntities seen = restarted.localStore().snapshot();
  // Must hold in each case: a bad note may cost a reading, but may not hide the shot.
  EXPECT_EQ(digestsOf(seen), device.digests());
  EXPECT_EQ(restarted.lastSnapshotPartial(), GetParam().partial);
  // Either no whole reading or exactly one; a partial answer that had read everything first would
  // fail here.
  EXPECT_EQ(counting.wholeReads, GetParam().partial ? 0 : 1);
  // The detection marks the game to send.
  SyncState state = device.state();
  // The list must hold this one key: a missed game and an unchanged one marked by mistake both
  // fail.
  EXPECT_EQ(SyncPlanner::detect(state, seen, 1000), QStringList{SyncKeys::game(game.id)});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedKeysAfterARestart,
    ::testing::Values(
        RestartCase{"Noted", [](const QString&, const QByteArray&) {}, true},
        // The program ended between the write and its note.
        RestartCase{"NoteLost",
                    [](const QString& file, const QByteArray& before) { writeFile(file, before); },
                    false},
        RestartCase{"Damaged",
                    [](const QString& file, const QByteArray&) { writeFile(file, "{\"version\":1,\"keys\":"); },
                    false},
        RestartCase{"Missing", [](const QString& file, const QByteArray&) { QFile::remove(file); },
                    false},
        RestartCase{"OfAnotherBase",
                    [](const QString& file, const QByteArray&) {
                      QByteArray bytes = fileBytes(file);
                      // Puts an x before the recorded base, so a base of ab would become xab. The
                      // file stays well formed and its keys are right, but they were noted against
                      // another base and so do not tell all that changed since this one.
                      bytes.replace("\"base\":\"", "\"base\":\"x");
                      writeFile(file, bytes);
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// Makes a write of the user's while the changed games are read on the worker thread, as a coach
// may record a delivery while a detection is under way.
class WriteWhileReading final : public SyncLocalStore {
 public:
  WriteWhileReading(SyncLocalStore& inner, std::function<void()> write)
      : _inner(inner), _write(std::move(write)) {}
  SyncEntities snapshot() override { return _inner.snapshot(); }
  QCoro::Task<SyncEntities> snapshotOfAsync(const SyncChangedKeys& changes) override {
    // QCoro starts a task at the call, so the reading of the given keys is under way before the
    // write is made. The write then falls between the choice of the keys and the answer, which is
    // the gap under test.
    QCoro::Task<SyncEntities> reading = _inner.snapshotOfAsync(changes);
    // Emptied before it is called, so the write happens once and a later reading does not repeat
    // it.
    if (_write) std::exchange(_write, nullptr)();
    co_return co_await std::move(reading);
  }
  void applyEntity(const LocalEntity& entity) override { _inner.applyEntity(entity); }
  void deleteEntity(const QString& key) override { _inner.deleteEntity(key); }
  SyncApplyOutcome applyEntities(const std::vector<SyncApplyOp>& ops) override {
    return _inner.applyEntities(ops);
  }
  QSet<QString> legacyTombstoneKeys() override { return _inner.legacyTombstoneKeys(); }

 private:
  SyncLocalStore& _inner;
  std::function<void()> _write;
};

TEST_F(QuietRuns, AWriteWhileTheChangesAreReadStaysChangedAfterTheRun) {
  const std::vector<Game> games = device.classic().games().load();
  // One game is changed before the reading and another during it, so two are needed.
  ASSERT_GE(games.size(), 2u);
  const QString first = SyncKeys::game(games[0].id);
  const QString second = SyncKeys::game(games[1].id);
  WriteWhileReading store(device.device, [&] {
    device.classic().deliveries().addShot(SyncFixtureGenerator(9).shot(games[1].id, 6, 1));
  });
  const QString dir = folderOf(device);
  QuietSyncDevice quiet(QuietSyncDevice::Deps{
      .device = store,
      .states = device.states,
      .dataDir = dir,
      .stamp = [this, dir] { return syncDeviceStamp(dir, device.prefs); },
      .writes = [] { return harnessWrites(); },
      .account = [] { return std::optional<QString>(kHarnessAccount); }});
  // This quiet device is a second one over the same stores, and learns of their writes through
  // this subscription. Without it, neither shot would be noted here.
  const StoreChanges::Subscription noting =
      device.classic().changes().subscribe([&](const StoreChange& c) { quiet.noteChange(c); });
  device.classic().deliveries().addShot(SyncFixtureGenerator(9).shot(games[0].id, 6, 1));

  // A detection, then the state as a run leaves it once the first game was sent.
  QCoro::Task<SyncEntities> reading = quiet.localStore().snapshotAsync();
  // The second game's shot is added while this waits. Its key is noted after the keys to read were
  // chosen.
  const SyncEntities seen = awaitTask(std::move(reading));
  EXPECT_TRUE(quiet.lastSnapshotPartial());
  SyncState state = quiet.stateStore().load();
  // Only the first game is marked: the second was not among the keys read, so the snapshot shows
  // it as it was.
  EXPECT_EQ(SyncPlanner::detect(state, seen, 1000), QStringList{first});
  state.items.find(first)->dirty = false;
  // Saving settles the changes the snapshot covered. If it cleared all the noted keys, the second
  // game's shot would never be found by a partial reading.
  quiet.stateStore().save(state);

  // The second game's write is still to be read, and the next detection sees it.
  const std::optional<SyncChangedKeys> changed = quiet.changedKeys();
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->keys(), QSet<QString>{second});
  EXPECT_EQ(digestsOf(quiet.localStore().snapshot()), device.digests());
  EXPECT_TRUE(quiet.lastSnapshotPartial());
  // The subscribed function refers to the local quiet device, which is gone when the test ends,
  // while the stores belong to the fixture and live longer.
  device.classic().changes().unsubscribe(noting);
}

}  // namespace
}  // namespace brumora::test
