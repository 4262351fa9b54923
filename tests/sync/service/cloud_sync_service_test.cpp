#include "services/sync/service/cloud_sync_service.h"
#include "services/sync/service/sync_scheduler.h"

#include "frame/app_context.h"
#include "frame/frame_fixture.h"
#include "net/backend_settings.h"
#include "platform/memory_secret_store.h"
#include "services/auth/auth_service.h"
#include "services/sync/engine/device_sync_local_store.h"
#include "services/sync/engine/quiet_sync_device.h"
#include "services/sync/engine/sync_state.h"
#include "services/sync/engine/sync_stores.h"
#include "storage/memory_preference_store.h"
#include "storage/redo_journal.h"
#include "storage/local_storage.h"
#include "storage/store_changes.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/event_loop.h"
#include "support/sync_fixture_data.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <chrono>

namespace brumora::test {
namespace {

const QString kOldAccount = QStringLiteral("1001");
const QString kNewAccount = QStringLiteral("2002");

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

// One device against a fake back end: the app context over a data folder, a fake clock and an
// in-memory credential store. `start` makes the context as a program start would, signed in as
// the given account (or signed out).
struct ServiceRig {
  FakeHttpServer server;
  FakeBackend backend{server};
  testing::FrameEnv env;
  MemorySecretStore secrets;
  std::unique_ptr<AppContext> context;

  void start(std::optional<QString> account) {
    context.reset();
    env.clearSession(&secrets);
    env.preferences.remove(QStringLiteral("cached_profile_json"));
    if (account) {
      env.storeSession(backend.signIn(*account, "pc"), &secrets);
      env.preferences.setString(QStringLiteral("cached_profile_json"),
                                QStringLiteral(R"({"tg_user_id":"%1","username":"coach"})").arg(*account));
    }
    const QString base = server.baseAddress();
    context = std::make_unique<AppContext>(
        env.preferences, *env.store, *env.dmStore, env.clock, AppContext::Hooks{},
        AppContext::Backend{.settings = [base] { return BackendSettings::forLoopback(base); },
                            .secrets = &secrets});
  }
  // The program ends, `whileStopped` changes what the next start finds, and it starts again
  // over the same folder, signed in as `account`.
  void restart(const QString& account, const std::function<void()>& whileStopped = {}) {
    context.reset();
    env.store.reset();
    env.dmStore.reset();
    if (whileStopped) whileStopped();
    const DataPaths paths(env.dir.path(), env.dir.filePath(QStringLiteral("prefs.json")));
    env.store = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, env.preferences);
    env.dmStore = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, paths, env.preferences);
    start(account);
  }
  CloudSyncService& sync() { return context->cloudSync(); }
  SyncReport syncNow() { return awaitTask(sync().syncNow()); }
  SyncState state() { return FileSyncStateStore(env.dir.path()).load(); }
  void storeData(std::uint32_t seed) {
    SyncFixtureGenerator generator(seed);
    storeFixture(generator.make(smallShape()), *env.store, *env.dmStore);
  }
};

// ---- the last-sync time

TEST(CloudSyncLastSync, RestoredFromAndStoredAsWholeSeconds) {
  ServiceRig rig;
  rig.start(kOldAccount);
  rig.sync().init();
  EXPECT_EQ(rig.sync().lastSyncAt(), std::nullopt);

  rig.env.preferences.setInt(CloudSyncService::kLastSyncKey, 1700000123);
  rig.sync().init();
  EXPECT_EQ(rig.sync().lastSyncAt(), QDateTime::fromSecsSinceEpoch(1700000123));
  EXPECT_EQ(rig.sync().lastSyncAt()->timeSpec(), Qt::LocalTime);

  rig.env.clock.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(rig.syncNow(), SyncReport{});
  const QDateTime now = rig.env.clock.now();
  EXPECT_EQ(rig.sync().lastSyncAt(), now);
  EXPECT_EQ(rig.env.preferences.getInt(CloudSyncService::kLastSyncKey), now.toMSecsSinceEpoch() / 1000);
  EXPECT_NE(now.toMSecsSinceEpoch() % 1000, 0);
}

TEST(CloudSyncLastSync, RunsWithAResultWordChangeNothing) {
  ServiceRig rig;
  rig.start(std::nullopt);
  EXPECT_EQ(rig.syncNow(), SyncReport{.result = QStringLiteral("unauthorized")});
  rig.start(kOldAccount);
  rig.backend.alterReply = [](const FakeRequest&, FakeReply& reply) { reply.status = 503; };
  EXPECT_EQ(rig.syncNow().result, QStringLiteral("network"));
  EXPECT_EQ(rig.sync().lastSyncAt(), std::nullopt);
  EXPECT_FALSE(rig.env.preferences.containsKey(CloudSyncService::kLastSyncKey));
}

TEST(CloudSyncTrigger, StoreWritesArmTheTimersExceptTheSynchronisationsOwn) {
  ServiceRig rig;
  rig.start(kOldAccount);
  awaitTask(rig.context->auth().load());
  {
    const StoreChanges::SyncWrites classicMarked(rig.env.store->changes());
    const StoreChanges::SyncWrites dmMarked(rig.env.dmStore->changes());
    rig.storeData(1);
  }
  EXPECT_FALSE(rig.sync().wired());
  EXPECT_EQ(rig.env.clock.pendingCount(), 0);
  rig.storeData(2);
  testing::settle();
  EXPECT_EQ(rig.env.clock.pendingCount(), 2);
}

TEST(CloudSyncTrigger, EveryStoreChangeButTheSynchronisationsOwnAsksForAnUpload) {
  ServiceRig rig;
  rig.start(std::nullopt);
  awaitTask(rig.context->auth().load());
  LocalStorage& classic = *rig.env.store;
  LocalStorage& dm = *rig.env.dmStore;

  classic.gameStore().addGame(Game{.id = "c"});
  dm.gameStore().addGame(Game{.id = "d"});
  {
    const StoreChanges::SyncWrites classicMarked(classic.changes());
    const StoreChanges::SyncWrites dmMarked(dm.changes());
    classic.gameStore().deleteGame("c");
    dm.tournaments().save({});
  }
  // Settings and deletion records are not synchronised data.
  classic.saveLocale("en");
  classic.deletions().markGameDeleted("x");
  dm.gameStore().deleteGame("d");  // five lists written, five requests
  EXPECT_EQ(rig.sync().autoSyncRequests(), 7);
  // Signed out: nothing was armed, and nothing behind the scheduler was made.
  EXPECT_FALSE(rig.sync().wired());
  EXPECT_EQ(rig.env.clock.pendingCount(), 0);
}

TEST(CloudSyncTrigger, StopsListeningWhenItGoes) {
  ServiceRig rig;
  rig.start(std::nullopt);
  awaitTask(rig.context->auth().load());
  rig.env.store->gameStore().addGame(Game{.id = "a"});
  EXPECT_EQ(rig.sync().autoSyncRequests(), 1);
  rig.context.reset();
  // A write after the service is gone reaches no listener.
  rig.env.store->gameStore().addGame(Game{.id = "b"});
  EXPECT_EQ(rig.env.store->games().load().size(), 2u);
}

// ---- account switch decisions

// The device holds data sent to the old account; the new account signs in with data of its own.
struct SwitchRig : ServiceRig {
  std::vector<std::optional<AccountSwitchInfo>> decisions;
  std::vector<int> liveOfNewAtReset;
  std::int64_t sent = 0;

  explicit SwitchRig(bool unsent) {
    start(kOldAccount);
    storeData(1);
    const SyncReport first = syncNow();
    EXPECT_EQ(first.result, std::nullopt);
    sent = first.pushed;
    if (unsent) {
      std::vector<Team> teams = env.store->teams().loadClassic();
      teams.at(0).name += QStringLiteral(" B");
      env.store->teams().save(teams);
    }
    Team theirs{.id = QStringLiteral("theirs"), .name = QStringLiteral("Their team")};
    json::Object data = theirs.toJson();
    json::Object item{{"key", "team:classic:theirs"}, {"kind", "team"}, {"discipline", "classic"},
                      {"updated_at", 5}, {"deleted", false}};
    item["etag"] = json::etagOf(data);
    item["data"] = std::move(data);
    backend.store(kNewAccount, std::move(item));
    start(kNewAccount);
    QObject::connect(&sync().decision, &ObservableSignal::changed,
                     [this] { decisions.push_back(sync().decision()); });
    QObject::connect(&sync().reset, &ObservableSignal::changed, [this] {
      liveOfNewAtReset.push_back(static_cast<int>(backend.liveEtags(kNewAccount).size()));
    });
  }
};

TEST(CloudSyncDecision, ARunOfTheNewAccountAsksFirst) {
  SwitchRig rig(false);
  EXPECT_EQ(rig.syncNow(), SyncReport{.result = QStringLiteral("account_decision")});
  ASSERT_EQ(rig.decisions.size(), 1U);
  EXPECT_EQ(rig.decisions[0]->games, 3);
  EXPECT_FALSE(rig.decisions[0]->hasUnsent);
  EXPECT_EQ(rig.backend.liveEtags(kNewAccount).size(), 1);
  EXPECT_GT(rig.sent, 5);
  // The pending decision is reported on its own, without waiting for it.
  ASSERT_TRUE(::brumora::test::waitUntil([&rig] { return !rig.backend.reports.isEmpty(); }, std::chrono::milliseconds(5000)));
  EXPECT_EQ(rig.backend.reports.back(), json::Object({{"result", "account_decision"}}));
}

TEST(CloudSyncDecision, AcceptingTakesTheDeviceIntoTheNewAccountThenResets) {
  SwitchRig rig(false);
  rig.syncNow();
  const SyncReport report = awaitTask(rig.sync().acceptAccountTransfer());
  EXPECT_EQ(report.result, std::nullopt);
  EXPECT_EQ(rig.sync().decision(), std::nullopt);
  // Reset rose once, after the run had put the device's entities into the new account.
  EXPECT_EQ(rig.liveOfNewAtReset, (std::vector<int>{static_cast<int>(rig.sent) + 1}));
  EXPECT_EQ(rig.state().account, kNewAccount);
  // The acceptance ended with the good run.
  EXPECT_FALSE(rig.env.preferences.containsKey(CloudSyncService::kTransferAcceptedKey));
}

TEST(CloudSyncDecision, KeepingApartEmptiesTheDeviceAndFetchesTheNewAccount) {
  SwitchRig rig(false);
  // A deletion not yet sent is no unsent change; keeping apart forgets it with the device's data.
  rig.env.store->gameStore().deleteGame(rig.env.store->games().load().at(0).id);
  ASSERT_FALSE(rig.env.store->deletions().getPendingDeletedGameIds().isEmpty());
  rig.syncNow();
  const SyncReport report = awaitTask(rig.sync().declineAccountTransfer());
  EXPECT_EQ(report, (SyncReport{.pulled = 1}));
  EXPECT_EQ(rig.sync().decision(), std::nullopt);
  EXPECT_EQ(rig.liveOfNewAtReset, (std::vector<int>{1}));
  EXPECT_EQ(rig.env.store->games().load().size(), 0U);
  EXPECT_EQ(rig.env.dmStore->games().load().size(), 0U);
  EXPECT_EQ(rig.env.store->teams().loadClassic().size(), 1U);
  EXPECT_TRUE(rig.env.store->deletions().getPendingDeletedGameIds().isEmpty());
  EXPECT_TRUE(rig.env.store->deletions().getTombstoneDeletedGameIds().isEmpty());
  EXPECT_EQ(rig.state().account, kNewAccount);
}

TEST(CloudSyncDecision, RefusedKeepApartLogsClearsTheDecisionAndStillRuns) {
  SwitchRig rig(true);
  rig.syncNow();
  ASSERT_TRUE(rig.decisions.back()->hasUnsent);
  static QStringList lines;
  lines.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
  const SyncReport report = awaitTask(rig.sync().declineAccountTransfer());
  qInstallMessageHandler(previous);
  EXPECT_TRUE(lines.contains(QStringLiteral("[CloudSync] keep apart refused: unsent changes of 1001")))
      << lines.join('\n').toStdString();
  // The decision was cleared, and the run that still started asked again.
  ASSERT_EQ(rig.decisions.size(), 3U);
  EXPECT_EQ(rig.decisions[1], std::nullopt);
  EXPECT_TRUE(rig.decisions[2].has_value());
  EXPECT_EQ(report.result, QStringLiteral("account_decision"));
  EXPECT_TRUE(rig.liveOfNewAtReset.empty());
  EXPECT_EQ(rig.env.store->teams().loadClassic().at(0).name.endsWith(" B"), true);
}

TEST(CloudSyncDecision, SignOutDropsTheDecision) {
  SwitchRig rig(false);
  rig.syncNow();
  ASSERT_TRUE(rig.sync().decision().has_value());
  rig.sync().accountLink().clearDecision();
  EXPECT_EQ(rig.sync().decision(), std::nullopt);
}

// ---- deletions across a sign-out

// A device of the old account that sent six games and a team, then deleted four of the classic
// games and signed out before a run sent the deletions: far too many records gone at once to pass
// for anything but the user's own deletions.
struct SignedOutDeletionsRig : ServiceRig {
  QStringList deleted;

  SignedOutDeletionsRig() {
    start(kOldAccount);
    SyncFixtureShape shape;
    shape.games = 6;
    shape.dmEvery = 6;
    shape.ends = 1;
    shape.deliveriesPerEnd = 2;
    shape.teams = 1;
    shape.tournaments = 0;
    shape.tactics = 0;
    shape.previewBytes = 16;
    storeFixture(SyncFixtureGenerator(3).make(shape), *env.store, *env.dmStore);
    EXPECT_EQ(syncNow().result, std::nullopt);
    const std::vector<Game> games = env.store->games().load();
    EXPECT_GE(games.size(), 4U);
    for (std::size_t i = 0; i < 4 && i < games.size(); ++i) {
      env.store->gameStore().deleteGame(games[i].id);
      deleted << QStringLiteral("game:") + games[i].id;
    }
    awaitTask(context->auth().logout());
  }
  [[nodiscard]] QStringList liveOf(const QString& account) const {
    QStringList live;
    const QStringList keys = backend.liveEtags(account).keys();
    for (const QString& key : deleted) {
      if (keys.contains(key)) live << key;
    }
    return live;
  }
};

TEST(CloudSyncSignOut, DeletionsNotYetSentReachTheSameAccountAfterASignOut) {
  SignedOutDeletionsRig rig;
  rig.start(kOldAccount);
  const SyncReport report = rig.syncNow();
  EXPECT_EQ(report.result, std::nullopt);
  EXPECT_TRUE(rig.liveOf(kOldAccount).isEmpty()) << rig.liveOf(kOldAccount).join(u' ').toStdString();
  // Once sent, the records go with the next sign-out.
  awaitTask(rig.context->auth().logout());
  EXPECT_TRUE(rig.env.store->deletions().getTombstoneDeletedGameIds().isEmpty());
  EXPECT_TRUE(rig.env.store->deletions().getPendingDeletedGameIds().isEmpty());
}

// The new account holds the same games (the device's data reached it before): a transfer takes the
// device's data there but deletes nothing of it; keeping apart forgets the deletions with the data.
TEST(CloudSyncSignOut, AnotherAccountLosesNothingByTheEarlierAccountsDeletions) {
  for (const bool transfer : {true, false}) {
    SCOPED_TRACE(transfer ? "transfer" : "keep apart");
    SignedOutDeletionsRig rig;
    rig.backend.entities[kNewAccount] = rig.backend.entities[kOldAccount];
    const qsizetype newLive = rig.backend.liveEtags(kNewAccount).size();
    rig.start(kNewAccount);
    EXPECT_EQ(rig.syncNow().result, QStringLiteral("account_decision"));
    const SyncReport report = awaitTask(transfer ? rig.sync().acceptAccountTransfer()
                                                 : rig.sync().declineAccountTransfer());
    EXPECT_EQ(report.result, std::nullopt);
    EXPECT_EQ(rig.liveOf(kNewAccount), rig.deleted);
    EXPECT_EQ(rig.backend.liveEtags(kNewAccount).size(), newLive);
    EXPECT_EQ(rig.env.store->games().load().size(), 5U);
    EXPECT_TRUE(rig.env.store->deletions().getTombstoneDeletedGameIds().isEmpty());
    EXPECT_EQ(rig.state().account, kNewAccount);
  }
}

// ---- a run and the session it began with

// The first run of the old account pushes 120 tactics boards in batches of 50 to a slow back end;
// after the first batch reached it, the old account signs out and the new one, which holds data of
// its own, signs in.
TEST(CloudSyncSession, ARunEndsWithItsSessionAndTheNextAccountIsAskedFirst) {
  ServiceRig rig;
  rig.start(kOldAccount);
  SyncFixtureShape shape;
  shape.games = 0;
  shape.teams = 0;
  shape.tournaments = 0;
  shape.tactics = 120;
  shape.previewBytes = 16;
  storeFixture(SyncFixtureGenerator(7).make(shape), *rig.env.store, *rig.env.dmStore);
  json::Object theirs{{"key", "team:classic:theirs"}, {"kind", "team"}, {"discipline", "classic"},
                      {"updated_at", 5}, {"deleted", false}};
  const json::Object team = Team{.id = QStringLiteral("theirs"), .name = QStringLiteral("Theirs")}.toJson();
  theirs["etag"] = json::etagOf(team);
  theirs["data"] = team;
  rig.backend.store(kNewAccount, theirs);
  const QString oldToken = rig.backend.sessionsOf(kOldAccount).value(0);
  rig.backend.latencyMs = 300;

  QCoro::Task<SyncReport> first = rig.sync().syncNow();
  ASSERT_TRUE(::brumora::test::waitUntil([&rig] { return rig.server.requestsTo("/sync/v3/push").size() == 1; }, std::chrono::milliseconds(10000)));
  awaitTask(rig.context->auth().logout());
  const QString newToken = rig.backend.signIn(kNewAccount, "pc");
  awaitTask(rig.context->auth().applyLoginResponse(
      json::Object{{"session_token", json::str(newToken)}, {"tg_user_id", json::str(kNewAccount)}, {"username", "b"}},
      QStringLiteral("pc")));
  const SyncReport ofOld = awaitTask(std::move(first));
  const SyncReport ofNew = rig.syncNow();

  // The old run ended with its session: no request of it went out with the new one.
  EXPECT_EQ(ofOld.result, QStringLiteral("unauthorized"));
  for (const FakeRequest& push : rig.server.requestsTo("/sync/v3/push"))
    EXPECT_EQ(push.header("X-Session-Token"), oldToken.toUtf8());
  // The new account holds only its own data, and the device's data waits for the user's answer.
  EXPECT_EQ(rig.backend.liveEtags(kNewAccount).keys(), QStringList{QStringLiteral("team:classic:theirs")});
  EXPECT_EQ(ofNew.result, QStringLiteral("account_decision"));
  ASSERT_TRUE(rig.sync().decision().has_value());
  EXPECT_EQ(rig.sync().decision()->tactics, 120);
  EXPECT_EQ(rig.state().account, kOldAccount);
}

// ---- writes the synchronisation was not told about

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sync key -> digest of every entity the device's stores hold.
QMap<QString, QString> deviceDigests(ServiceRig& rig) {
  DeviceSyncLocalStore device(SyncStores::of(disciplinesOver(*rig.env.store, *rig.env.dmStore)), nullptr);
  QMap<QString, QString> out;
  for (const LocalEntity& e : device.snapshot()) out.insert(e.key, e.etag());
  return out;
}

// A delivery to a classic game killed once its redo record was flushed: the list files are as
// before it, the record beside them (made as the store makes it, over a copy of the lists).
void leaveInterruptedDelivery(const QString& dir) {
  QTemporaryDir beside;
  for (const char* name : {"games.json", "shots.json", "stones.json"})
    ASSERT_TRUE(QFile::copy(dir + "/" + name, beside.filePath(name)));
  const QByteArray shotsFrom = fileBytes(dir + "/shots.json");
  const QByteArray stonesFrom = fileBytes(dir + "/stones.json");
  {
    MemoryPreferenceStore preferences;
    LocalStorage store(GameDiscipline::classic, DataPaths(beside.path()), preferences);
    const QString game = store.games().load().at(0).id;
    SyncFixtureGenerator generator(9);
    store.deliveries().recordDelivery(generator.shot(game, 6, 1), generator.stones(game, 6, 1, 3));
  }
  const QByteArray shotsTo = fileBytes(beside.filePath("shots.json"));
  const QByteArray stonesTo = fileBytes(beside.filePath("stones.json"));
  // Both files differ only from their closing "]" on.
  const auto entry = [](const char* name, const QByteArray& from, const QByteArray& to) {
    const auto keep = from.size() - 1;
    EXPECT_EQ(to.left(keep), from.left(keep)) << name;
    return RedoEntry{name, keep, from.size(), to.mid(keep).toStdString()};
  };
  JointRedoRecord{{entry("shots.json", shotsFrom, shotsTo), entry("stones.json", stonesFrom, stonesTo)}}
      .write(RedoRecord::journalPath(dir + "/shots.json"));
}

struct UnannouncedCase {
  const char* name;
  // What the next start finds in the folder.
  std::function<void(const QString& dir)> whileStopped;
  // Done while the first run after the start waits for its manifest.
  std::function<void(ServiceRig&)> duringRun;
};

class UnannouncedWrites : public ::testing::TestWithParam<UnannouncedCase> {};

// The device had sent everything and its last run found it quiet; after a restart, a write the
// synchronisation did not make and was not told of lands while a run waits for the back end. The
// runs that follow, and a further restart, still send it.
TEST_P(UnannouncedWrites, ReachTheBackEnd) {
  const UnannouncedCase& c = GetParam();
  ServiceRig rig;
  rig.start(kOldAccount);
  rig.storeData(1);
  ASSERT_EQ(rig.syncNow().result, std::nullopt);
  ASSERT_EQ(rig.syncNow(), SyncReport{});
  const QString dir = rig.env.dir.path();
  ASSERT_TRUE(QFile::exists(dir + "/" + QuietSyncDevice::kFileName));
  rig.restart(kOldAccount, [&] { c.whileStopped(dir); });

  bool done = false;
  rig.backend.alterReply = [&](const FakeRequest& request, FakeReply&) {
    if (done || request.path != QStringLiteral("/sync/v3/manifest")) return;
    done = true;
    c.duringRun(rig);
  };
  EXPECT_EQ(rig.syncNow().result, std::nullopt);
  ASSERT_TRUE(done);
  rig.backend.alterReply = nullptr;
  EXPECT_EQ(rig.syncNow().result, std::nullopt);
  rig.restart(kOldAccount);
  EXPECT_EQ(rig.syncNow().result, std::nullopt);
  EXPECT_EQ(rig.backend.liveEtags(kOldAccount), deviceDigests(rig));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnannouncedWrites,
    ::testing::Values(
        // The first read of the shots completes the delivery.
        UnannouncedCase{"DeliveryCompletedByARead", leaveInterruptedDelivery,
                        [](ServiceRig& rig) { (void)rig.env.store->deliveries().loadShots(); }},
        UnannouncedCase{"FileChangedByAnotherProgram", [](const QString&) {},
                        [](ServiceRig& rig) {
                          const QString path = rig.env.dir.filePath(QStringLiteral("tactic_boards.json"));
                          json::Value boards = json::parse(fileBytes(path).toStdString());
                          boards.as_array().at(0).as_object()["name"] = "Renamed elsewhere";
                          writeFileBytes(path, QByteArray::fromStdString(json::write(boards)));
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- back ends without the per-entity protocol

TEST(CloudSyncLegacy, TheFirst404SwitchesToTheWholeDataExchangeInTheSameRun) {
  ServiceRig rig;
  rig.start(kOldAccount);
  rig.env.store->teams().save({Team{.id = "a", .name = "Alpha"}});
  rig.backend.legacyData[kOldAccount] = json::asObject(json::parse(R"({"teams":[{"name":"Gamma"}]})"));
  rig.backend.alterReply = [](const FakeRequest& request, FakeReply& reply) {
    if (request.path.startsWith("/sync/v3/")) reply.status = 404;
  };
  QList<int> revisions;
  QObject::connect(&rig.sync().revision, &ObservableSignal::changed,
                   [&] { revisions.append(rig.sync().revision()); });

  EXPECT_EQ(rig.syncNow(), SyncReport{.pulled = 1});
  EXPECT_TRUE(rig.sync().scheduler().v3Unsupported());
  ASSERT_EQ(rig.server.requestsTo("/sync/push").size(), 1);
  ASSERT_EQ(rig.server.requestsTo("/sync/pull").size(), 1);
  EXPECT_EQ(revisions, QList<int>{1});
  EXPECT_EQ(rig.env.store->teams().loadClassic().size(), 2U);
  EXPECT_EQ(rig.sync().lastSyncAt(), rig.env.clock.now());
  EXPECT_FALSE(rig.sync().syncing());

  // Later runs go straight to the pair; one that adds nothing leaves the revision alone.
  rig.server.clearRequests();
  EXPECT_EQ(rig.syncNow(), SyncReport{});
  EXPECT_TRUE(rig.server.requestsUnder("/sync/v3/").isEmpty());
  EXPECT_EQ(rig.server.requestsTo("/sync/push").size(), 1);
  EXPECT_EQ(revisions, QList<int>{1});

  // A failed push skips the pull and ends the run as a network failure.
  rig.server.clearRequests();
  rig.backend.alterReply = [](const FakeRequest&, FakeReply& reply) { reply.status = 500; };
  EXPECT_EQ(rig.syncNow().result, QStringLiteral("network"));
  EXPECT_TRUE(rig.server.requestsTo("/sync/pull").isEmpty());
}

TEST(CloudSyncLegacy, ThePullsWritesAskForTheNextUpload) {
  ServiceRig rig;
  rig.start(kOldAccount);
  awaitTask(rig.context->auth().load());
  rig.backend.legacyData[kOldAccount] = json::asObject(json::parse(R"({"teams":[{"name":"Gamma"}]})"));
  const std::int64_t before = rig.sync().autoSyncRequests();
  const SyncPullResult pulled = awaitTask(rig.sync().restoreAllFromCloud());
  EXPECT_EQ(pulled, (SyncPullResult{.success = true, .teams = 1}));
  EXPECT_EQ(rig.sync().autoSyncRequests(), before + 1);
  const SyncPushResult pushed = awaitTask(rig.sync().syncAllToCloud());
  EXPECT_EQ(pushed, (SyncPushResult{.success = true, .teams = 1}));
}


// ---- the context goes while a request is out

// A request of the synchronisation that the back end holds unanswered while the program's
// context is torn down: its aborted request must end the coroutines awaiting it without
// touching the services that are gone.
struct RequestOut {
  const char* name;
  const char* path;
  std::function<void(ServiceRig&)> prepare;
};

void PrintTo(const RequestOut& c, std::ostream* out) { *out << c.name; }

json::Object theirTeam() {
  json::Object item{{"key", "team:classic:theirs"}, {"kind", "team"}, {"discipline", "classic"},
                    {"updated_at", 5}, {"deleted", false}};
  const json::Object team = Team{.id = QStringLiteral("theirs"), .name = QStringLiteral("Theirs")}.toJson();
  item["etag"] = json::etagOf(team);
  item["data"] = team;
  return item;
}

void tearDownWithRequestOut(const RequestOut& c) {
  ServiceRig rig;
  rig.start(kOldAccount);
  c.prepare(rig);
  const QString held = QString::fromLatin1(c.path);
  const auto previous = rig.backend.alterReply;
  rig.backend.alterReply = [held, previous](const FakeRequest& request, FakeReply& reply) {
    if (previous) previous(request, reply);
    if (request.path == held) reply.neverAnswer = true;
  };
  rig.server.clearRequests();
  {
    QCoro::Task<SyncReport> running = rig.sync().syncNow();
    ASSERT_TRUE(waitUntil([&] { return !rig.server.requestsTo(held).isEmpty(); }))
        << "no request to " << c.path;
    rig.context.reset();
    settle();
  }
  settle();
}

class ContextGoesWithRequestOut : public ::testing::TestWithParam<RequestOut> {};

// Each case in a process of its own: a fault here ends the process.
TEST_P(ContextGoesWithRequestOut, TheRunEndsWithoutTouchingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        tearDownWithRequestOut(GetParam());
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 2 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ContextGoesWithRequestOut,
    ::testing::Values(
        RequestOut{"FirstListing", "/sync/v3/manifest", [](ServiceRig& rig) { rig.storeData(1); }},
        RequestOut{"Listing", "/sync/v3/manifest",
                   [](ServiceRig& rig) {
                     rig.storeData(1);
                     EXPECT_EQ(rig.syncNow().result, std::nullopt);
                   }},
        RequestOut{"Fetch", "/sync/v3/get",
                   [](ServiceRig& rig) { rig.backend.store(kOldAccount, theirTeam()); }},
        RequestOut{"Upload", "/sync/v3/push", [](ServiceRig& rig) { rig.storeData(1); }},
        RequestOut{"Report", "/sync/v3/report", [](ServiceRig& rig) { rig.storeData(1); }},
        RequestOut{"AccountCheck", "/sync/v3/manifest",
                   [](ServiceRig& rig) {
                     rig.storeData(1);
                     EXPECT_EQ(rig.syncNow().result, std::nullopt);
                     rig.backend.store(kNewAccount, theirTeam());
                     rig.start(kNewAccount);
                   }},
        RequestOut{"WholeDataUpload", "/sync/push",
                   [](ServiceRig& rig) {
                     rig.storeData(1);
                     rig.backend.alterReply = [](const FakeRequest& request, FakeReply& reply) {
                       if (request.path.startsWith("/sync/v3/")) reply.status = 404;
                     };
                   }},
        RequestOut{"WholeDataDownload", "/sync/pull",
                   [](ServiceRig& rig) {
                     rig.storeData(1);
                     rig.backend.alterReply = [](const FakeRequest& request, FakeReply& reply) {
                       if (request.path.startsWith("/sync/v3/")) reply.status = 404;
                     };
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::test
