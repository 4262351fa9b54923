#include "services/sync/sync_applying.h"
#include "support/sync_fixture_data.h"
#include "support/two_device_harness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace brumora::test {
namespace {

struct FaultCase {
  const char* name;
  const char* path;  // the route whose answer is spoiled
  int call;          // which request to it, from 0
  std::function<void(FakeReply&)> spoil;
  std::optional<QString> result;
  bool stateSaved = true;
  bool reported = true;
  int times = 1;  // consecutive requests spoiled (the network layer resends once on a dropped
                  // keep-alive connection)
};

std::function<void(FakeReply&)> status(int code) {
  return [code](FakeReply& r) { r.status = code; };
}
std::function<void(FakeReply&)> body(const char* text) {
  return [text](FakeReply& r) { r.body = QByteArray(text); };
}

const QString kNetwork = syncresult::network;

class FaultTable : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    setSyncApplying(false);
    backend.getPageSize = 4;
    storeFixture(SyncFixtureGenerator(11).make(shape(11)), a.classic(), a.dm());
    storeFixture(SyncFixtureGenerator(29).make(shape(29)), b.classic(), b.dm());
  }

  static SyncFixtureShape shape(std::uint32_t seed) {
    SyncFixtureShape s;
    s.games = 4;
    s.dmEvery = 2;
    s.ends = 2;
    s.deliveriesPerEnd = 3;
    s.teams = 2;
    s.tournaments = 1;
    s.tactics = 50;  // two push batches
    s.previewBytes = 16;
    s.seed = seed;
    return s;
  }

  bool stateFileExists(SyncDevice& d) { return QFile::exists(d.stateFile()); }

  FakeHttpServer server;
  FakeBackend backend{server};
  SyncDevice a{server, backend, QStringLiteral("device-a")};
  SyncDevice b{server, backend, QStringLiteral("device-b")};
};

TEST_P(FaultTable, EndsWithItsWordAndLosesNothing) {
  const FaultCase& c = GetParam();
  ASSERT_EQ(a.run(), (SyncReport{.pushed = a.digests().size()}));
  a.settleReports();
  const QMap<QString, QString> before = b.digests();

  int seen = 0;
  const QString path = QString::fromLatin1(c.path);
  b.signIn();
  if (path == "no token") {
    b.token.reset();
  } else {
    backend.alterReply = [&](const FakeRequest& request, FakeReply& reply) {
      if (request.path != path) return;
      const int index = seen++;
      if (index >= c.call && index < c.call + c.times) c.spoil(reply);
    };
  }
  const qsizetype reports = backend.reports.size();
  const SyncReport report = b.runAsIs();
  b.settleReports();
  EXPECT_EQ(report.result, c.result);
  EXPECT_EQ(stateFileExists(b), c.stateSaved);
  EXPECT_EQ(backend.reports.size() - reports, c.reported ? 1 : 0);
  // Nothing of the device's own data is lost by a failed run.
  const QMap<QString, QString> after = b.digests();
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    EXPECT_TRUE(after.contains(it.key())) << it.key().toStdString();

  // The fault switched off, clean runs converge.
  backend.alterReply = nullptr;
  for (SyncDevice* d : {&b, &a, &b}) EXPECT_EQ(d->run().result, std::nullopt);
  EXPECT_EQ(a.digests(), b.digests());
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    EXPECT_EQ(a.digests().value(it.key()), it.value()) << it.key().toStdString();
  for (SyncDevice* d : {&a, &b})
    for (const auto& [key, entry] : d->state().items) EXPECT_FALSE(entry.dirty) << key.toStdString();
  EXPECT_TRUE(backend.etagMismatches.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTable,
    ::testing::Values(
        FaultCase{"Manifest500", "/sync/v3/manifest", 0, status(500), kNetwork},
        FaultCase{"Manifest502", "/sync/v3/manifest", 0, status(502), kNetwork},
        FaultCase{"Manifest503", "/sync/v3/manifest", 0, status(503), kNetwork},
        FaultCase{"Manifest404", "/sync/v3/manifest", 0, status(404), syncresult::notSupported, true, false},
        FaultCase{"FirstGetChunk500", "/sync/v3/get", 0, status(500), kNetwork},
        FaultCase{"FirstPushBatch502", "/sync/v3/push", 0, status(502), kNetwork},
        FaultCase{"LaterPushBatch503", "/sync/v3/push", 1, status(503), kNetwork},
        FaultCase{"Unauthorized401AfterAGoodPush", "/sync/v3/push", 1, status(401),
                  syncresult::unauthorized, true, false},
        FaultCase{"NoToken", "no token", 0, nullptr, syncresult::unauthorized, true, false},
        FaultCase{"TimeOutBeforeHeaders", "/sync/v3/manifest", 0,
                  [](FakeReply& r) { r.delayBeforeHeadersMs = 1500; }, kNetwork},
        FaultCase{"StalledBody", "/sync/v3/get", 0, [](FakeReply& r) { r.stallAfterHeaders = true; },
                  kNetwork},
        FaultCase{"Reset", "/sync/v3/push", 0, [](FakeReply& r) { r.reset = true; }, kNetwork, true, true, 2},
        FaultCase{"TopLevelArray", "/sync/v3/manifest", 0, body("[]"), kNetwork},
        FaultCase{"ItemsNotAnArray", "/sync/v3/manifest", 0, body(R"({"items":{}})"), kNetwork},
        FaultCase{"ItemNotAnObject", "/sync/v3/get", 0, body(R"({"items":[5],"rest":[]})"), kNetwork}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::test
