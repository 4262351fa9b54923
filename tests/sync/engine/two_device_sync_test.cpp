#include "services/sync/sync_applying.h"
#include "support/sync_fixture_data.h"
#include "support/two_device_harness.h"

#include <gtest/gtest.h>

namespace brumora::test {
namespace {

class TwoDevices : public ::testing::Test {
 protected:
  void SetUp() override { setSyncApplying(false); }

  // Both devices and the back end hold the same keys with equal digests, none dirty.
  void expectConverged() {
    const QMap<QString, QString> a = deviceA.digests();
    const QMap<QString, QString> b = deviceB.digests();
    EXPECT_EQ(a, b);
    QMap<QString, QString> live;
    for (auto it = backend.entities.value(kHarnessAccount).cbegin();
         it != backend.entities.value(kHarnessAccount).cend(); ++it) {
      if (!it->at("deleted").as_bool())
        live.insert(it.key(), QString::fromStdString(std::string(it->at("etag").as_string())));
    }
    EXPECT_EQ(live, a);
    for (SyncDevice* d : {&deviceA, &deviceB})
      for (const auto& [key, entry] : d->state().items) EXPECT_FALSE(entry.dirty) << key.toStdString();
    EXPECT_TRUE(backend.etagMismatches.isEmpty());
  }

  int requestsTo(const QString& path) const { return static_cast<int>(server.requestsTo(path).size()); }

  FakeHttpServer server;
  FakeBackend backend{server};
  SyncDevice deviceA{server, backend, QStringLiteral("device-a")};
  SyncDevice deviceB{server, backend, QStringLiteral("device-b")};
};

TEST_F(TwoDevices, ConvergeThroughTheBackEnd) {
  SyncFixtureShape shape;
  shape.games = 6;
  shape.dmEvery = 3;
  shape.ends = 2;
  shape.deliveriesPerEnd = 4;
  shape.teams = 3;
  shape.tournaments = 2;
  shape.tactics = 2;
  shape.previewBytes = 64;
  const SyncFixtureData data = SyncFixtureGenerator(7).make(shape);
  storeFixture(data, deviceA.classic(), deviceA.dm());
  const qsizetype total = deviceA.digests().size();
  ASSERT_GT(total, 10);

  const SyncReport first = deviceA.run();
  EXPECT_EQ(first.result, std::nullopt);
  EXPECT_EQ(first.pushed, total);
  EXPECT_TRUE(deviceA.state().migrated);

  // An empty device's first run pulls everything.
  const SyncReport pulled = deviceB.run();
  EXPECT_EQ(pulled.result, std::nullopt);
  EXPECT_EQ(pulled.pulled, total);
  EXPECT_EQ(pulled.pushed, 0);
  expectConverged();

  // Edits of different entities on both sides, and a deletion.
  std::vector<Tournament> tournaments = deviceA.classic().loadTournaments();
  ASSERT_FALSE(tournaments.empty());
  tournaments.front().name = QStringLiteral("Renamed on A");
  deviceA.classic().saveTournaments(tournaments);
  const std::vector<Game> gamesB = deviceB.classic().loadGames();
  ASSERT_FALSE(gamesB.empty());
  deviceB.classic().deleteGame(gamesB.front().id);

  EXPECT_EQ(deviceA.run().pushed, 1);
  const SyncReport b = deviceB.run();
  EXPECT_EQ(b.result, std::nullopt);
  EXPECT_EQ(b.pushed, 1);
  EXPECT_EQ(b.pulled, 1);
  const SyncReport a = deviceA.run();
  EXPECT_EQ(a.deleted, 1);
  expectConverged();
  EXPECT_FALSE(deviceA.digests().contains(QStringLiteral("game:") + gamesB.front().id));

  // Nothing changed: one manifest request and one report, nothing pushed or fetched.
  deviceA.settleReports();
  deviceB.settleReports();
  server.clearRequests();
  EXPECT_EQ(deviceA.run(), SyncReport{});
  deviceA.settleReports();
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/manifest")), 1);
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/report")), 1);
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/push")), 0);
  EXPECT_EQ(requestsTo(QStringLiteral("/sync/v3/get")), 0);
}

TEST_F(TwoDevices, SameEntityEditedOnBothLaterVersionWins) {
  SyncFixtureShape shape;
  shape.games = 2;
  shape.teams = 1;
  shape.tournaments = 1;
  shape.tactics = 1;
  shape.previewBytes = 64;
  storeFixture(SyncFixtureGenerator(3).make(shape), deviceA.classic(), deviceA.dm());
  (void)deviceA.run();
  (void)deviceB.run();

  auto rename = [](SyncDevice& d, const QString& name) {
    std::vector<Tournament> t = d.classic().loadTournaments();
    t.front().name = name;
    d.classic().saveTournaments(t);
  };
  rename(deviceA, QStringLiteral("A's name"));
  QCoro::Task<> detectA = deviceA.engine.detectOnly();
  awaitTask(std::move(detectA));
  deviceB.clockOffsetMs = 5000;  // B's edit is stamped later
  rename(deviceB, QStringLiteral("B's name"));
  EXPECT_EQ(deviceB.run().pushed, 1);
  const SyncReport a = deviceA.run();
  EXPECT_EQ(a.stale, 1);
  EXPECT_EQ(a.pushed, 0);
  (void)deviceB.run();
  expectConverged();
  EXPECT_EQ(deviceA.classic().loadTournaments().front().name, QStringLiteral("B's name"));
}

TEST_F(TwoDevices, SessionEndedByTheOtherDeviceSeesUnauthorizedAndLosesNothing) {
  SyncFixtureShape shape;
  shape.games = 2;
  shape.teams = 1;
  shape.tournaments = 1;
  shape.tactics = 1;
  storeFixture(SyncFixtureGenerator(5).make(shape), deviceA.classic(), deviceA.dm());
  const QMap<QString, QString> before = deviceA.digests();

  deviceA.signIn();
  deviceB.signIn();  // ends A's session
  const qsizetype reports = backend.reports.size();
  const SyncReport ended = deviceA.runAsIs();
  deviceA.settleReports();
  EXPECT_EQ(ended.result, syncresult::unauthorized);
  EXPECT_EQ(ended.counts(), SyncCounts{});
  EXPECT_EQ(backend.reports.size(), reports);
  EXPECT_EQ(deviceA.digests(), before);
  EXPECT_TRUE(backend.entities.value(kHarnessAccount).isEmpty());

  // Signed in again, the device's data goes up as if nothing had happened.
  EXPECT_EQ(deviceA.run().pushed, before.size());
  (void)deviceB.run();
  expectConverged();
}

}  // namespace
}  // namespace brumora::test
