#include "support/sync_fixture_data.h"
#include "support/two_device_harness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <concepts>
#include <functional>

namespace brumora::test {
namespace {

// Spoils an answer, with or without a look at the request.
struct Spoil {
  std::function<void(const FakeRequest&, FakeReply&)> apply;

  Spoil(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <class F>
    requires std::invocable<F&, FakeReply&>
  Spoil(F f) : apply([f](const FakeRequest&, FakeReply& r) mutable { f(r); }) {}  // NOLINT
  template <class F>
    requires std::invocable<F&, const FakeRequest&, FakeReply&>
  Spoil(F f) : apply(std::move(f)) {}  // NOLINT
};

struct FaultCase {
  const char* name;
  const char* path;  // the route whose answer is spoiled
  int call;          // which request to it, from 0
  Spoil spoil;
  std::optional<QString> result;
  bool stateSaved = true;
  bool reported = true;
  int times = 1;  // consecutive requests spoiled (the network layer resends once on a dropped
                  // keep-alive connection)
  std::int64_t pushed = 0;  // what the run still counts of the work done before the fault
  std::int64_t pulled = 0;
};

std::function<void(FakeReply&)> status(int code) {
  return [code](FakeReply& r) { r.status = code; };
}
std::function<void(FakeReply&)> body(const char* text) {
  return [text](FakeReply& r) { r.body = QByteArray(text); };
}

// The answer rewritten as JSON.
std::function<void(FakeReply&)> edited(std::function<void(json::Object&)> edit) {
  return [edit](FakeReply& r) {
    json::Object answer = json::asObject(json::parse(r.body.toStdString()));
    edit(answer);
    r.body = QByteArray::fromStdString(json::write(answer));
  };
}
// The whole answer sent, a longer length declared, the connection closed a little later.
std::function<void(FakeReply&)> cutShort() {
  return [](FakeReply& r) {
    r.contentLength = r.body.size() + 40;
    r.closeAfterBytes = 1 << 24;
    r.closeDelayMs = 150;
  };
}
// Headers and the first bytes of the body, then the connection closes.
std::function<void(FakeReply&)> cutMidBody() {
  return [](FakeReply& r) {
    r.closeAfterBytes = 120 + r.body.size() / 2;
    r.closeDelayMs = 150;
  };
}

// Answers a get with no items and every key asked left for later.
void nothingAnswered(const FakeRequest& request, FakeReply& reply) {
  json::Object answer;
  answer["items"] = json::Array();
  answer["rest"] = json::asObject(json::parse(request.body.toStdString())).at("keys");
  reply.body = QByteArray::fromStdString(json::write(answer));
}

void firstDataAnArray(json::Object& answer) {
  answer.at("items").as_array().at(0).as_object()["data"] = json::Array();
}

const QString kNetwork = syncresult::network;

// A has pushed its data; B's first run meets the fault. B fetches A's four games in two get
// requests and pushes its own 57 entities in two batches.
class TwoDeviceFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.getPageSize = 2;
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

  // Records in the stores: one per entity, so nothing was written twice.
  static qsizetype records(SyncDevice& d) {
    const SyncStores& s = d.stores;
    return static_cast<qsizetype>(
        s.classic.loadGames(false).size() + s.doubleMixed.loadGames(false).size() +
        s.classicTeams.load(false).size() + s.dmTeams.load(false).size() +
        s.classic.loadTournaments(false).size() + s.doubleMixed.loadTournaments(false).size() +
        s.loadTacticBoards(false).size());
  }
  static qsizetype shots(SyncDevice& d) {
    return static_cast<qsizetype>(d.stores.classic.loadShots(false).size() +
                                  d.stores.doubleMixed.loadShots(false).size());
  }

  // B's first run has met the fault, which is now off: clean runs converge, B's own data is all
  // there with its digests, nothing is dirty or doubled.
  void expectCleanRunsConverge(const QMap<QString, QString>& before) {
    for (SyncDevice* d : {&b, &a, &b}) EXPECT_EQ(d->run().result, std::nullopt);
    const QMap<QString, QString> digestsA = a.digests();
    EXPECT_EQ(digestsA, b.digests());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
      EXPECT_EQ(digestsA.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(backend.liveEtags(kHarnessAccount), digestsA);
    for (SyncDevice* d : {&a, &b}) {
      EXPECT_EQ(records(*d), d->digests().size());
      for (const auto& [key, entry] : d->state().items) EXPECT_FALSE(entry.dirty) << key.toStdString();
    }
    EXPECT_EQ(shots(a), shots(b));
    EXPECT_TRUE(backend.etagMismatches.isEmpty());
  }

  FakeHttpServer server;
  FakeBackend backend{server};
  // Answers that never start time out after a second; the table's slow answer takes three.
  SyncDevice a{server, backend, QStringLiteral("device-a"), std::chrono::seconds(1)};
  SyncDevice b{server, backend, QStringLiteral("device-b"), std::chrono::seconds(1)};
};

class FaultTable : public TwoDeviceFaults, public ::testing::WithParamInterface<FaultCase> {};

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
      if (index >= c.call && index < c.call + c.times) {
        c.spoil.apply(request, reply);
      }
    };
  }
  const qsizetype reports = backend.reports.size();
  const SyncReport report = b.runAsIs();
  b.settleReports();
  EXPECT_EQ(report.result, c.result);
  if (path != "no token") {
    EXPECT_GT(seen, c.call) << "the spoiled request was never made";
  }
  EXPECT_EQ(report.pushed, c.pushed);
  EXPECT_EQ(report.pulled, c.pulled);
  EXPECT_EQ(stateFileExists(b), c.stateSaved);
  EXPECT_EQ(backend.reports.size() - reports, c.reported ? 1 : 0);
  // Nothing of the device's own data is lost by a failed run.
  const QMap<QString, QString> after = b.digests();
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    EXPECT_TRUE(after.contains(it.key())) << it.key().toStdString();

  backend.alterReply = nullptr;
  expectCleanRunsConverge(before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTable,
    ::testing::Values(
        FaultCase{"Manifest500", "/sync/v3/manifest", 0, status(500), kNetwork},
        FaultCase{"Manifest502", "/sync/v3/manifest", 0, status(502), kNetwork},
        FaultCase{"Manifest503", "/sync/v3/manifest", 0, status(503), kNetwork},
        FaultCase{"Manifest404", "/sync/v3/manifest", 0, status(404), syncresult::notSupported, true, false},
        FaultCase{"FirstGetChunk500", "/sync/v3/get", 0, status(500), kNetwork},
        FaultCase{"FirstPushBatch502", "/sync/v3/push", 0, status(502), kNetwork, true, true, 1, 0, 4},
        FaultCase{"LaterPushBatch503", "/sync/v3/push", 1, status(503), kNetwork, true, true, 1, 50, 4},
        FaultCase{"Unauthorized401AfterAGoodPush", "/sync/v3/push", 1, status(401),
                  syncresult::unauthorized, true, false, 1, 50, 4},
        FaultCase{"NoToken", "no token", 0, nullptr, syncresult::unauthorized, true, false},
        FaultCase{"TimeOutBeforeHeaders", "/sync/v3/manifest", 0,
                  [](FakeReply& r) { r.delayBeforeHeadersMs = 3000; }, kNetwork},
        FaultCase{"StalledBody", "/sync/v3/get", 0, [](FakeReply& r) { r.stallAfterHeaders = true; },
                  kNetwork},
        FaultCase{"Reset", "/sync/v3/push", 0, [](FakeReply& r) { r.reset = true; }, kNetwork, true, true, 2, 0, 4},
        FaultCase{"TopLevelArray", "/sync/v3/manifest", 0, body("[]"), kNetwork},
        FaultCase{"ItemsNotAnArray", "/sync/v3/manifest", 0, body(R"({"items":{}})"), kNetwork},
        FaultCase{"ItemNotAnObject", "/sync/v3/get", 0, body(R"({"items":[5],"rest":[]})"), kNetwork},
        FaultCase{"LaterGetChunk503", "/sync/v3/get", 1, status(503), kNetwork},
        FaultCase{"CutBody", "/sync/v3/get", 0, cutShort(), kNetwork},
        FaultCase{"CutPushAnswerAfterAGoodBatch", "/sync/v3/push", 1, cutMidBody(), kNetwork, true, true, 1, 50, 4},
        FaultCase{"DataAnArray", "/sync/v3/get", 0, edited(firstDataAnArray), kNetwork},
        // Answers already taken in are dropped with the rest of the fetch.
        FaultCase{"LaterGetDataAnArray", "/sync/v3/get", 1, edited(firstDataAnArray), kNetwork},
        FaultCase{"LaterGetTextEndsHalfWay", "/sync/v3/get", 1,
                  [](FakeReply& r) { r.body.truncate(r.body.size() / 2); }, kNetwork},
        // Every later get answered alike: the transport gives up instead of asking forever.
        FaultCase{"RestNotShrinking", "/sync/v3/get", 1, nothingAnswered, kNetwork, true, true, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// Faults of the device's stores and of the state file, met by B's first run.
struct StoreFaultCase {
  const char* name;
  std::function<void(SyncDevice&)> switchOn;
  std::optional<QString> result;  // when the run ends with a report
  bool stateSaved = true;
  bool reported = true;
  bool countsReported = true;     // the report carries the device's counts
  std::int64_t pulled = 0;
  bool fails = false;             // the run ends with an error instead of a report
};

class StoreFaultTable : public TwoDeviceFaults, public ::testing::WithParamInterface<StoreFaultCase> {};

TEST_P(StoreFaultTable, EndsWithItsWordAndLosesNothing) {
  const StoreFaultCase& c = GetParam();
  ASSERT_EQ(a.run(), (SyncReport{.pushed = a.digests().size()}));
  a.settleReports();
  const QMap<QString, QString> before = b.digests();

  c.switchOn(b);
  const qsizetype reports = backend.reports.size();
  std::optional<SyncReport> report;
  bool failed = false;
  try {
    report = b.run();
  } catch (const std::exception&) {
    failed = true;
  }
  b.settleReports();
  EXPECT_EQ(failed, c.fails);
  if (report) {
    EXPECT_EQ(report->result, c.result);
    EXPECT_EQ(report->pulled, c.pulled);
  }
  EXPECT_EQ(stateFileExists(b), c.stateSaved);
  ASSERT_EQ(backend.reports.size() - reports, c.reported ? 1 : 0);
  if (c.reported) {
    const json::Object& sent = backend.reports.last();
    EXPECT_EQ(json::string(sent, "result"), c.result.value_or(QStringLiteral("ok")));
    EXPECT_EQ(sent.contains("counts"), c.countsReported);
  }
  const QMap<QString, QString> after = b.digests();
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();

  b.localFaults.clear();
  b.stateFaults.clear();
  b.prefs.setWriteFailure({});
  expectCleanRunsConverge(before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StoreFaultTable,
    ::testing::Values(
        // Every pass of the run is skipped whole; the run goes on and says it could not store
        // what it pulled, and a later run fetches again.
        StoreFaultCase{"StoreWritesFail", [](SyncDevice& d) { d.localFaults.failWrites = 100; }, syncresult::storage},
        // The pass's preference changes (end scores, lineups, tournaments, deletion records)
        // go down in one write at its end; when that fails, the pass is skipped as a whole.
        StoreFaultCase{"PreferencesWriteFails",
                       [](SyncDevice& d) { d.prefs.setWriteFailure([](const QString&) { return true; }); },
                       syncresult::storage},
        StoreFaultCase{"SnapshotAfterApplyFails",
                       [](SyncDevice& d) { d.localFaults.failSnapshotAfterNextWrite(); }, syncresult::storage,
                       true, true, true, 4},
        StoreFaultCase{"SnapshotAtStartFails", [](SyncDevice& d) { d.localFaults.failSnapshots = 1; },
                       syncresult::storage, false, true, false},
        StoreFaultCase{"StateLoadFails", [](SyncDevice& d) { d.stateFaults.failLoad = true; }, syncresult::storage,
                       false, true, false},
        StoreFaultCase{"StateSaveFails", [](SyncDevice& d) { d.stateFaults.failSave = true; }, std::nullopt, false,
                       false, false, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Version times only grow, also when the device's clock goes back between detections: an edit
// made an hour "earlier" than the version the back end holds is still the newer one.
TEST_F(TwoDeviceFaults, ClockGoingBackNeverTurnsVersionTimesBack) {
  for (SyncDevice* d : {&a, &b, &a}) ASSERT_EQ(d->run().result, std::nullopt);
  ASSERT_FALSE(b.classic().tournaments().load().empty());
  const QString id = b.classic().tournaments().load().front().id;
  QString key;
  auto rename = [&](const QString& name) {
    const QMap<QString, QString> before = b.digests();
    std::vector<Tournament> all = b.classic().tournaments().load();
    all.front().name = name;
    b.classic().tournaments().save(all);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
      if (b.digests().value(it.key()) != it.value()) key = it.key();
  };
  auto versionTime = [&] {
    const SyncState state = b.state();
    const SyncEntryState* entry = state.items.find(key);
    return entry != nullptr ? entry->updatedAt : -1;
  };
  auto detect = [&] {
    QCoro::Task<> task = b.engine.detectOnly();
    awaitTask(std::move(task));
  };

  rename(QStringLiteral("First"));
  detect();
  ASSERT_FALSE(key.isEmpty());
  const std::int64_t first = versionTime();
  b.clockOffsetMs = -3'600'000;
  rename(QStringLiteral("Second"));
  detect();
  EXPECT_EQ(versionTime(), first + 1);
  EXPECT_EQ(b.run(), (SyncReport{.pushed = 1}));

  rename(QStringLiteral("Third"));
  EXPECT_EQ(b.run(), (SyncReport{.pushed = 1}));
  EXPECT_EQ(versionTime(), first + 2);
  EXPECT_EQ(a.run(), (SyncReport{.pulled = 1}));
  std::optional<QString> onA;
  for (const Tournament& t : a.classic().tournaments().load())
    if (t.id == id) onA = t.name;
  EXPECT_EQ(onA, QStringLiteral("Third"));
  expectCleanRunsConverge(b.digests());
}

// A full disk while applying the pull: every run that cannot store what it pulled says so (the
// settings screen shows it), and each pulls those items again, until one can store them.
TEST_F(TwoDeviceFaults, ARunThatCouldNotStoreWhatItPulledSaysSoAndPullsAgain) {
  ASSERT_EQ(a.run().result, std::nullopt);
  const QMap<QString, QString> onA = a.digests();
  b.localFaults.failWrites = 1000;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const qsizetype gets = server.requestsTo("/sync/v3/get").size();
    const SyncReport report = b.run();
    EXPECT_EQ(report.result, syncresult::storage) << attempt;
    EXPECT_EQ(report.pulled, 0) << attempt;
    EXPECT_GT(server.requestsTo("/sync/v3/get").size(), gets) << attempt;
    b.settleReports();
    EXPECT_EQ(json::string(backend.reports.last(), "result"), syncresult::storage) << attempt;
  }

  b.localFaults.clear();
  const SyncReport stored = b.run();
  EXPECT_EQ(stored.result, std::nullopt);
  EXPECT_GT(stored.pulled, 0);
  const QMap<QString, QString> onB = b.digests();
  for (auto it = onA.cbegin(); it != onA.cend(); ++it) EXPECT_TRUE(onB.contains(it.key())) << it.key().toStdString();
  expectCleanRunsConverge(onB);
}

// A write that failed wrote nothing: the user's edit of that entity made before the next run is
// the device's newest version, pushed and kept, not taken for a half-written server version.
TEST_F(TwoDeviceFaults, AnEditAfterAFailedWriteIsKept) {
  for (SyncDevice* d : {&a, &b, &a}) ASSERT_EQ(d->run().result, std::nullopt);
  auto rename = [](SyncDevice& d, const QString& name) {
    std::vector<Tournament> all = d.classic().tournaments().load();
    all.front().name = name;
    d.classic().tournaments().save(all);
  };
  rename(a, QStringLiteral("A's name"));
  ASSERT_EQ(a.run(), (SyncReport{.pushed = 1}));
  b.localFaults.failWrites = 1;
  EXPECT_EQ(b.run(), SyncReport{.result = syncresult::storage});
  b.clockOffsetMs = 5000;
  rename(b, QStringLiteral("B's later name"));
  QCoro::Task<> detect = b.engine.detectOnly();
  awaitTask(std::move(detect));
  EXPECT_EQ(b.run(), (SyncReport{.pushed = 1}));
  EXPECT_EQ(a.run(), (SyncReport{.pulled = 1}));
  for (SyncDevice* d : {&a, &b})
    EXPECT_EQ(d->classic().tournaments().load().front().name, QStringLiteral("B's later name"));
  expectCleanRunsConverge(b.digests());
}

// The account's first run on B: the back end's version of a game both hold wins (it has more
// shots), and a tactics board B still has is deleted there. Writing them fails: the run must not
// push B's losing versions over them.
TEST_F(TwoDeviceFaults, AFailedWriteInTheFirstRunPushesNoLosingVersion) {
  const Game game = a.classic().games().load().front();
  std::vector<ShotRecord> shotsOfGame;
  for (const ShotRecord& shot : a.classic().deliveries().loadShots())
    if (shot.gameId == game.id) shotsOfGame.push_back(shot);
  ASSERT_GE(shotsOfGame.size(), 2U);
  const TacticBoard board = a.classic().tacticBoards().load().front();
  ASSERT_EQ(a.run().result, std::nullopt);
  a.classic().tacticBoards().remove(board.id);
  ASSERT_EQ(a.run(), (SyncReport{.pushed = 1}));
  const QMap<QString, QString> onA = a.digests();

  b.classic().gameStore().addGame(game);
  std::vector<ShotRecord> shotsB = b.classic().deliveries().loadShots();
  shotsB.insert(shotsB.end(), shotsOfGame.begin(), shotsOfGame.end() - 1);
  b.classic().deliveries().saveShots(shotsB);
  b.classic().tacticBoards().add(board);
  const QMap<QString, QString> before = b.digests();
  const QString gameKey = QStringLiteral("game:") + game.id;
  const QString boardKey = QStringLiteral("tactic:") + board.id;
  ASSERT_TRUE(before.contains(gameKey));
  ASSERT_TRUE(before.contains(boardKey));
  ASSERT_NE(before.value(gameKey), onA.value(gameKey));

  b.localFaults.failWrites = 100;
  EXPECT_EQ(b.run().result, syncresult::storage);
  const json::Object* storedGame = backend.stored(kHarnessAccount, gameKey);
  ASSERT_NE(storedGame, nullptr);
  EXPECT_EQ(json::string(*storedGame, "etag"), onA.value(gameKey));
  const json::Object* storedBoard = backend.stored(kHarnessAccount, boardKey);
  ASSERT_NE(storedBoard, nullptr);
  EXPECT_TRUE(json::boolean(*storedBoard, "deleted", false));

  b.localFaults.clear();
  QMap<QString, QString> expected = before;
  expected.insert(gameKey, onA.value(gameKey));
  expected.remove(boardKey);
  expectCleanRunsConverge(expected);
  EXPECT_FALSE(b.digests().contains(boardKey));
}

}  // namespace
}  // namespace brumora::test
