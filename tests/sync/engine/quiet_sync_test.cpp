// Runs that find the device as the last good run left it read none of its entities; anything that
// may have changed them makes the next run read them again.

#include "services/sync/core/quiet_sync_device.h"
#include "services/sync/core/sync_applier.h"
#include "support/sync_fixture_data.h"
#include "support/two_device_harness.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace brumora::test {
namespace {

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

QString folderOf(const SyncDevice& d) { return QFileInfo(d.stateFile()).path(); }

void appendToFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(bytes);
}

// The device has sent everything; a second run found nothing to do.
class QuietRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    storeFixture(SyncFixtureGenerator(5).make(smallShape()), device.classic(), device.dm());
    ASSERT_EQ(device.run().result, std::nullopt);
    ASSERT_FALSE(device.quiet.lastSnapshotQuiet());
    ASSERT_EQ(device.run(), SyncReport{});
    ASSERT_TRUE(device.quiet.lastSnapshotQuiet());
  }

  // The device opened again over its folder, as after a restart.
  [[nodiscard]] std::unique_ptr<QuietSyncDevice> reopened() {
    const QString dir = folderOf(device);
    return std::make_unique<QuietSyncDevice>(QuietSyncDevice::Deps{
        .device = device.device,
        .states = device.states,
        .dataDir = dir,
        .stamp = [this, dir] { return syncDeviceStamp(dir, device.prefs); },
        .writes = [] { return harnessWrites(); },
        .account = [] { return std::optional<QString>(kHarnessAccount); }});
  }

  FakeHttpServer server;
  FakeBackend backend{server};
  SyncDevice device{server, backend, QStringLiteral("device-a")};
};

TEST_F(QuietRuns, AQuietRunSeesWhatAReadingWouldSee) {
  const SyncEntities quiet = device.quiet.localStore().snapshot();
  ASSERT_TRUE(device.quiet.lastSnapshotQuiet());
  const SyncEntities read = device.device.snapshot();
  ASSERT_EQ(quiet.keys(), read.keys());
  for (const LocalEntity& e : read) {
    const LocalEntity* q = quiet.find(e.key);
    EXPECT_EQ(q->etag(), e.etag()) << e.key.toStdString();
    EXPECT_EQ(q->discipline, e.discipline) << e.key.toStdString();
    EXPECT_EQ(q->kind, e.kind);
    // Data asked for is the device's own.
    EXPECT_EQ(q->data(), e.data()) << e.key.toStdString();
  }
  EXPECT_EQ(deviceCounts(quiet), deviceCounts(read));
}

TEST_F(QuietRuns, RestartedDeviceStaysQuietUntilItsFilesChange) {
  std::unique_ptr<QuietSyncDevice> restarted = reopened();
  (void)restarted->localStore().snapshot();
  EXPECT_TRUE(restarted->lastSnapshotQuiet());

  // Changed behind the program's back, between two starts.
  appendToFile(folderOf(device) + "/games.json", " ");
  restarted = reopened();
  (void)restarted->localStore().snapshot();
  EXPECT_FALSE(restarted->lastSnapshotQuiet());
}

struct ChangeCase {
  const char* name;
  std::function<void(SyncDevice&, FakeBackend&)> change;
  SyncReport next;  // the run after the change
};

class QuietChanges : public QuietRuns, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(QuietChanges, MakeTheNextRunReadTheDevice) {
  GetParam().change(device, backend);
  EXPECT_EQ(device.run(), GetParam().next);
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
                     std::vector<Team> teams = d.classic().loadTeams();
                     teams.at(0).name += QStringLiteral(" renamed");
                     d.classic().saveTeams(teams);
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
                     SyncApplyMarker(folderOf(d)).begin({QStringLiteral("team:classic:x")});
                   },
                   SyncReport{}},
        ChangeCase{"PushRefused",
                   [](SyncDevice& d, FakeBackend& backend) {
                     std::vector<Team> teams = d.classic().loadTeams();
                     teams.at(0).name += QStringLiteral(" again");
                     d.classic().saveTeams(teams);
                     backend.alterReply = [](const FakeRequest& r, FakeReply& reply) {
                       if (r.path == "/sync/v3/push") reply.status = 503;
                     };
                     EXPECT_EQ(d.run().result, QStringLiteral("network"));
                     backend.alterReply = nullptr;
                   },
                   SyncReport{.pushed = 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::test
