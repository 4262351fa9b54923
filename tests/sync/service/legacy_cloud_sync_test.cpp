/*
 * Drives LegacyCloudSync end to end against an in-process fake back end and checks what reaches
 * the wire and what ends up in the stores. LegacyRig joins one device's classic and mixed-doubles
 * stores, which share a folder and a preference store, to the exchange and a signed-in account. A
 * test fills the stores or the account's data set, bends the fake's answer through alterReply,
 * runs a push or pull to its end, then looks at the result, the pending deletions, the marks and
 * the busy flag. Pushes must clear just the deletions they sent; pulls must add missing records
 * and leave stored ones alone. The last tests end an exchange midway and run push and pull as one
 * step.
 */
#include "services/sync/service/legacy_cloud_sync.h"

#include "net/backend_settings.h"
#include "net/http_client.h"
#include "storage/data_paths.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "storage/store_changes.h"
#include "support/await_task.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/large_bodies.h"
#include "support/sync_fixture_data.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace brumora::test {
namespace {

using std::chrono::milliseconds;

// The key for both sign-in and the fake's data set: the rig signs in as this account, and serve()
// stores under it, so a pull with the rig's token answers with that set.
const QString kAccount = QStringLiteral("1001");

// Ten o'clock UTC on a day of May 2024. at(1) appears in the expected push body as
// "2024-05-01T10:00:00.000Z", so a change here must be repeated there.
DateTime at(int day) { return DateTime::utc(2024, 5, day, 10, 0, 0); }

// Stored data of both disciplines, small enough to read the push body byte for byte.
void storeSmallFixture(LocalStorage& classic, LocalStorage& dm) {
  classic.games().save({Game{.id = "c1", .redTeamName = "Alpha", .yellowTeamName = "Beta", .createdAt = at(1),
                          .ends = 8, .tournamentId = "t1"}});
  // Fields left unset take the record's defaults, and the expected body spells them out: end 1,
  // shot 1, team "red", category "draw_guard", turn "in". Changing a default in the record breaks
  // the byte comparison.
  ShotRecord shot{.gameId = "c1", .playerName = "Ann"};
  // No stored game has the id "gone". Shots travel nested inside their game, so this one has no
  // package to go into and must be absent from the body.
  ShotRecord orphan{.gameId = "gone", .shotNumber = 2};
  classic.deliveries().saveShots({shot, orphan});
  // No stone number is set here, and the expected body then has no stoneNumber key at all rather
  // than a null. The mixed-doubles stone below sets 3 and does get the key.
  classic.deliveries().saveStonePositions({StonePosition{.gameId = "c1", .x = 0.5, .y = 0.25}});
  classic.endScores().save({EndScore{.gameId = "c1", .redScore = 2}});
  classic.teams().save({Team{.id = "team-a", .name = "Alpha", .players = {Player{.firstName = "Ann", .lastName = "Lee"}}}});
  classic.tournaments().save({Tournament{.id = "t1", .name = "Cup", .createdAt = at(2)}});
  classic.tacticBoards().save({TacticBoard{.id = "b1", .name = "Board", .createdAt = at(3)}});

  // d1 has a stone position but no shots or end scores, which pins that empty lists are still
  // written as "shots":[] and "endScores":[].
  dm.games().save({Game{.id = "d1", .redTeamName = "Pair", .yellowTeamName = "Duo", .createdAt = at(4), .ends = 8}});
  dm.deliveries().saveStonePositions({StonePosition{.gameId = "d1", .team = "yellow", .x = 1.0, .y = 2.0, .stoneNumber = 3}});
  dm.teams().save({DmTeam{.storedId = "pair-1", .name = "Pair", .lead = {"Kim", "Roe"}, .second = {"Max", "Fox"}}});
  dm.tournaments().save({Tournament{.id = "t2", .name = "Mixed", .createdAt = at(5)}});

  // One pending deletion of each kind, all marked through the classic store. The team is marked
  // with both a name and an id; the body carries the name, "Old Team", under deleted_team_ids.
  classic.deletions().markGameDeleted("old-game");
  classic.deletions().markTournamentDeleted("old-cup");
  classic.deletions().markTeamDeleted("Old Team", QStringLiteral("old-team-id"));
  classic.deletions().markTacticDeleted("old-board");
}

// The body of a push of storeSmallFixture: keys in the exchange's order, every record in its
// stored JSON form, the orphan shot left out, teams deleted by name.
const char* const kSmallFixtureBody =
    R"({"games":[)"
    R"({"id":"c1","redTeamName":"Alpha","yellowTeamName":"Beta","createdAt":"2024-05-01T10:00:00.000Z",)"
    R"("ends":8,"tournamentId":"t1","status":"ongoing","winnerTeamName":null,"finalRedScore":null,)"
    R"("finalYellowScore":null,"hammerTeamColor":"yellow","dmGuardPlacementIndex":null,"team1Color":"red",)"
    R"("team2Color":"yellow","buttonRadiusFeet":1.6,"discipline":"classic",)"
    R"("shots":[{"gameId":"c1","endNumber":1,"shotNumber":1,"team":"red","shotCategory":"draw_guard",)"
    R"("difficulty":1,"scorePercent":null,"turn":"in","playerName":"Ann","note":null,"tacticNote":null,)"
    R"("teamNote":null,"targetX":null,"targetY":null,"broomX":null,"broomY":null,"firstContactX":null,)"
    R"("firstContactY":null,"contactShiftsJson":null,"stoneEndX":null,"stoneEndY":null,"stoneOutsJson":null,)"
    R"("throwingStoneNumber":null}],)"
    R"("stones":[{"gameId":"c1","endNumber":1,"shotNumber":1,"team":"red","x":0.5,"y":0.25}],)"
    R"("endScores":[{"gameId":"c1","endNumber":1,"redScore":2,"yellowScore":0}]},)"
    R"({"id":"d1","redTeamName":"Pair","yellowTeamName":"Duo","createdAt":"2024-05-04T10:00:00.000Z",)"
    R"("ends":8,"tournamentId":null,"status":"ongoing","winnerTeamName":null,"finalRedScore":null,)"
    R"("finalYellowScore":null,"hammerTeamColor":"yellow","dmGuardPlacementIndex":null,"team1Color":"red",)"
    R"("team2Color":"yellow","buttonRadiusFeet":1.6,"discipline":"double_mixed","shots":[],)"
    R"("stones":[{"gameId":"d1","endNumber":1,"shotNumber":1,"team":"yellow","x":1.0,"y":2.0,"stoneNumber":3}],)"
    R"("endScores":[]}],)"
    R"("teams":[{"id":"team-a","name":"Alpha","players":[{"firstName":"Ann","lastName":"Lee","positionNumber":1}]}],)"
    R"("dm_teams":[{"id":"pair-1","name":"Pair","lead":{"firstName":"Kim","lastName":"Roe"},)"
    R"("second":{"firstName":"Max","lastName":"Fox"}}],)"
    R"("tournaments":[{"id":"t1","name":"Cup","createdAt":"2024-05-02T10:00:00.000Z","location":null,)"
    R"("trackedTeamName":null,"defaultButtonRadiusFeet":1.6,"defaultTeam1Color":"red",)"
    R"("defaultTeam2Color":"yellow","discipline":"classic"},)"
    R"({"id":"t2","name":"Mixed","createdAt":"2024-05-05T10:00:00.000Z","location":null,)"
    R"("trackedTeamName":null,"defaultButtonRadiusFeet":1.6,"defaultTeam1Color":"red",)"
    R"("defaultTeam2Color":"yellow","discipline":"double_mixed"}],)"
    R"("tactics":[{"id":"b1","name":"Board","createdAt":"2024-05-03T10:00:00.000Z","stones":[],"strokes":[],)"
    R"("preview":null}],)"
    R"("deleted_game_ids":["old-game"],"deleted_tournament_ids":["old-cup"],"deleted_team_ids":["Old Team"],)"
    R"("deleted_tactic_ids":["old-board"]})";

// One device's stores and the exchange against a fake back end, signed in as kAccount.
struct LegacyRig {
  // Declaration order matters: the back end and the HTTP client need the running server, and the
  // stores need the folder. The exchange is declared last and so destroyed first, while the
  // members its callbacks reach through `this` still exist.
  FakeHttpServer server;
  FakeBackend backend{server};
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  // Both stores point at the same folder and preferences, as on a real device. The discipline
  // keeps their lists apart, for example stones.json against dm_stones.json.
  LocalStorage classic{GameDiscipline::classic, DataPaths(dir.path(), dir.filePath("prefs.json")), preferences};
  LocalStorage dm{GameDiscipline::doubleMixed, DataPaths(dir.path(), dir.filePath("prefs.json")), preferences};
  HttpClient http{BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true}};
  // The busy flag belongs to the rig and is handed to the exchange, so a test can raise it itself
  // to stand for a run already going.
  Observable<bool> syncing{false};
  // Read afresh by the token callback at each call, so a test can replace or clear it after the
  // exchange is built and the next run sees the change.
  std::optional<QString> token;
  // Counts calls of markSynced. A good push or pull adds one; a failed or ended one must add none.
  int marks = 0;
  milliseconds timeout{std::chrono::seconds(30)};
  std::unique_ptr<LegacyCloudSync> legacy;

  LegacyRig() {
    token = backend.signIn(kAccount, "pc");
    legacy = std::make_unique<LegacyCloudSync>(LegacyCloudSyncDeps{
        .http = http,
        .readToken = [this] { return tokenTask(token); },
        .disciplines = disciplinesOver(classic, dm),
        .syncing = syncing,
        .markSynced = [this] { ++marks; },
        .timeout = timeout});
  }
  // Both limits of a request: its start and pauses, and (for the pull, which streams) the whole
  // transfer.
  void setTimeout(milliseconds limit) {
    timeout = limit;
    // The limits are handed over at construction, so a new limit needs a new exchange. The old one
    // is destroyed first, which keeps two exchanges from sharing the busy flag and callbacks at
    // the same time.
    legacy.reset();
    legacy = std::make_unique<LegacyCloudSync>(LegacyCloudSyncDeps{
        .http = http,
        .readToken = [this] { return tokenTask(token); },
        .disciplines = disciplinesOver(classic, dm),
        .syncing = syncing,
        .markSynced = [this] { ++marks; },
        .timeout = timeout,
        .pullLimit = timeout});
  }
  // Takes the token by value, so the coroutine owns its copy even if the rig's token changes
  // before the task is read. Static, so a test that builds its own exchange can use it too.
  static QCoro::Task<std::optional<QString>> tokenTask(std::optional<QString> t) { co_return t; }

  SyncPushResult push() { return awaitTask(legacy->syncAllToCloud()); }
  SyncPullResult pull() { return awaitTask(legacy->restoreAllFromCloud()); }
  [[nodiscard]] QString path(const QString& name) const { return dir.filePath(name); }
  // The account's data set on the back end, as the pull answers it.
  void serve(const char* dataSet) { backend.legacyData[kAccount] = json::asObject(json::parse(dataSet)); }
  // Pending game ids, tournament ids, team names and tactics board ids.
  [[nodiscard]] std::vector<QStringList> pending() const {
    // Reads the classic store alone, since that is where these tests mark their deletions. The
    // order of the four lists is the order kFixtureDeletions and kNoDeletions are written in.
    return {classic.deletions().getPendingDeletedGameIds(), classic.deletions().getPendingDeletedTournamentIds(),
            classic.deletions().getPendingDeletedTeamNames(), classic.deletions().getPendingDeletedTacticIds()};
  }
};

// What pending() gives right after storeSmallFixture. Failure tests compare with it to show that
// no deletion was dropped without the server having confirmed it.
const std::vector<QStringList> kFixtureDeletions{{"old-game"}, {"old-cup"}, {"Old Team"}, {"old-board"}};
const std::vector<QStringList> kNoDeletions{{}, {}, {}, {}};

// ---- the push

TEST(LegacyPush, SendsEveryRecordOfBothDisciplinesWithThePendingDeletionsByteForByte) {
  LegacyRig rig;
  storeSmallFixture(rig.classic, rig.dm);
  const SyncPushResult result = rig.push();

  // Each count joins both disciplines: games c1 and d1, teams team-a and pair-1, tournaments t1
  // and t2, and the single tactics board. The fake's answer must agree.
  EXPECT_EQ(result, (SyncPushResult{.success = true, .games = 2, .teams = 2, .tournaments = 2, .tactics = 1}));
  const QList<FakeRequest> sent = rig.server.requestsTo("/sync/push");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].method, "POST");
  // Compared as raw text, not as parsed JSON, so key order, number form (1.0, not 1) and explicit
  // nulls are all part of the contract.
  EXPECT_EQ(sent[0].body.toStdString(), std::string(kSmallFixtureBody));
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].header("X-Session-Token"), rig.token->toUtf8());
  EXPECT_EQ(sent[0].header("X-App-Platform"), "windows");

  // A confirmed push empties the pending lists, so the same deletions are not sent again on the
  // next run.
  EXPECT_EQ(rig.pending(), kNoDeletions);
  // The tombstones stay, so the pull does not bring the deleted records back.
  EXPECT_EQ(rig.classic.deletions().getTombstoneDeletedTeamNames(), QStringList{"Old Team"});
  EXPECT_EQ(rig.marks, 1);
  EXPECT_FALSE(rig.syncing());
  // Looks at the far side: the pair reached the account's data set under dm_teams, with lead and
  // second intact and apart from the classic teams.
  EXPECT_EQ(json::write(json::Value(rig.backend.legacyData[kAccount]["dm_teams"])),
            R"([{"id":"pair-1","name":"Pair","lead":{"firstName":"Kim","lastName":"Roe"},)"
            R"("second":{"firstName":"Max","lastName":"Fox"}}])");
}

// Each count is decided on its own. In the fractions case 2.9 becomes 2 and 0.5 becomes 0, while
// teams and tournaments, absent from the answer, fall back to the 2 and 2 that were sent. The 0
// stands: it is an answer, not a missing value, so the one sent board does not replace it.
TEST(LegacyPush, CountsComeFromTheAnswerWhenGivenFractionsCutElseFromWhatWasSent) {
  struct Case {
    const char* name;
    const char* answer;
    SyncPushResult expected;
  };
  const Case cases[] = {
      {"all four", R"({"synced_games":5,"synced_teams":6,"synced_tournaments":7,"synced_tactics":8})",
       {.success = true, .games = 5, .teams = 6, .tournaments = 7, .tactics = 8}},
      {"fractions", R"({"synced_games":2.9,"synced_tactics":0.5})",
       {.success = true, .games = 2, .teams = 2, .tournaments = 2, .tactics = 0}},
      {"none", R"({})", {.success = true, .games = 2, .teams = 2, .tournaments = 2, .tactics = 1}},
  };
  for (const Case& c : cases) {
    LegacyRig rig;
    storeSmallFixture(rig.classic, rig.dm);
    const QByteArray answer = c.answer;
    rig.backend.alterReply = [answer](const FakeRequest&, FakeReply& reply) { reply.body = answer; };
    EXPECT_EQ(rig.push(), c.expected) << c.name;
  }
}

TEST(LegacyPush, ClearsOnlyTheDeletionsItSent) {
  LegacyRig rig;
  storeSmallFixture(rig.classic, rig.dm);
  // Made while the push is on its way.
  rig.backend.alterReply = [&rig](const FakeRequest&, FakeReply&) {
    // The fake calls this while it prepares its answer, so the request body has already left
    // without these two. A push that wiped the pending lists on success would lose them, and the
    // server would never hear of the deletions.
    rig.classic.deletions().markGameDeleted("late-game");
    rig.classic.deletions().markTeamDeleted("Late Team", std::nullopt);
  };
  ASSERT_TRUE(rig.push().success);
  // "old-game" and "Old Team" were sent and are gone from their lists; the late entries stay for
  // the next push. The tournament and board lists received nothing new and end empty.
  EXPECT_EQ(rig.pending(), (std::vector<QStringList>{{"late-game"}, {}, {"Late Team"}, {}}));
}

// Covers refusal by status and a good status with an unusable body. The last case shows that a
// count sent as the text "2" is not converted: it fails the whole push, although a missing count
// would have been accepted.
TEST(LegacyPush, AFailedAnswerKeepsEveryPendingDeletionAndMarksNothing) {
  struct Case {
    const char* name;
    std::function<void(FakeReply&)> fault;
    QString message;
  };
  const Case cases[] = {
      {"server error", [](FakeReply& r) { r.status = 500; }, QStringLiteral("Ошибка сервера: 500")},
      {"refused session", [](FakeReply& r) { r.status = 401; }, QStringLiteral("Ошибка сервера: 401")},
      {"not json", [](FakeReply& r) { r.body = "<html>"; }, {}},
      {"not an object", [](FakeReply& r) { r.body = "[1]"; }, {}},
      {"count of the wrong type", [](FakeReply& r) { r.body = R"({"synced_games":"2"})"; }, {}},
  };
  for (const Case& c : cases) {
    LegacyRig rig;
    storeSmallFixture(rig.classic, rig.dm);
    rig.backend.alterReply = [&c](const FakeRequest&, FakeReply& reply) { c.fault(reply); };
    const SyncPushResult result = rig.push();
    EXPECT_FALSE(result.success) << c.name;
    EXPECT_EQ(result.total(), 0) << c.name;
    ASSERT_TRUE(result.message) << c.name;
    // Only the status failures have wording fixed by the test. For unreadable bodies it is enough
    // that some message is there.
    if (!c.message.isEmpty()) {
      EXPECT_EQ(*result.message, c.message) << c.name;
    }
    // The message may be shown or logged, so the session token must not turn up in it, whatever
    // the cause of the failure.
    EXPECT_FALSE(result.message->contains(*rig.token)) << c.name;
    // Without a usable answer the client can't know what the server took, so it keeps the
    // deletions and sends them again. Repeating a deletion costs little; dropping one would leave
    // the record on the server.
    EXPECT_EQ(rig.pending(), kFixtureDeletions) << c.name;
    EXPECT_EQ(rig.marks, 0) << c.name;
    EXPECT_FALSE(rig.syncing()) << c.name;
  }
}

// Takes list files from both disciplines and of several kinds, because one unreadable list must
// stop the whole push. Sending the rest would pass off a damaged list as an empty one.
TEST(LegacyPush, ADamagedListFailsThePushAndNothingIsSent) {
  for (const char* file : {"shots.json", "dm_stones.json", "games.json", "tactic_boards.json", "dm_teams.json"}) {
    LegacyRig rig;
    storeSmallFixture(rig.classic, rig.dm);
    QFile damaged(rig.path(file));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Valid JSON cut off in the middle of a record, as an interrupted write might leave it.
    damaged.write("[{\"gameId\":");
    damaged.close();
    // The stores keep what they read; a new pair of stores reads the file as it is now.
    LocalStorage classic(GameDiscipline::classic, DataPaths(rig.dir.path(), rig.dir.filePath("prefs.json")), rig.preferences);
    LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(rig.dir.path(), rig.dir.filePath("prefs.json")), rig.preferences);
    // A second exchange over the freshly opened stores, since rig.legacy still works on the old
    // pair. It shares the rig's client, token, flag and mark counter, so the checks below read the
    // rig as usual.
    LegacyCloudSync legacy(LegacyCloudSyncDeps{.http = rig.http,
                                               .readToken = [&rig] { return LegacyRig::tokenTask(rig.token); },
                                               .disciplines = disciplinesOver(classic, dm),
                                               .syncing = rig.syncing,
                                               .markSynced = [&rig] { ++rig.marks; }});
    const SyncPushResult result = awaitTask(legacy.syncAllToCloud());
    EXPECT_FALSE(result.success) << file;
    ASSERT_TRUE(result.message) << file;
    EXPECT_TRUE(result.message->contains(QString::fromUtf8(file))) << file << " " << result.message->toStdString();
    // The lists are read before the request is made, so a damaged one is found while the server
    // has still seen nothing.
    EXPECT_TRUE(rig.server.requests().isEmpty()) << file;
    EXPECT_EQ(rig.pending(), kFixtureDeletions) << file;
    EXPECT_FALSE(rig.syncing()) << file;
  }
}

// ---- both directions

TEST(LegacyExchange, RefusesToStartWithoutASessionOrWhileARunIsGoing) {
  LegacyRig rig;
  storeSmallFixture(rig.classic, rig.dm);
  // An absent token and a present but empty one both count as not signed in. Either way the run is
  // refused before the busy flag is raised.
  for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())}) {
    rig.token = none;
    EXPECT_EQ(rig.push(), SyncPushResult::failure(QStringLiteral("Требуется авторизация через Telegram")));
    EXPECT_EQ(rig.pull(), SyncPullResult::failure(QStringLiteral("Требуется авторизация через Telegram")));
    EXPECT_FALSE(rig.syncing());
  }
  rig.token = rig.backend.signIn(kAccount, "pc");
  rig.syncing.set(true);
  EXPECT_EQ(rig.push(), SyncPushResult::failure(QStringLiteral("Синхронизация уже выполняется")));
  EXPECT_EQ(rig.pull(), SyncPullResult::failure(QStringLiteral("Синхронизация уже выполняется")));
  // A refused run did not raise the flag and must not lower it, or it would release the run that
  // holds it.
  EXPECT_TRUE(rig.syncing());
  // Checked once for all the attempts above: neither the missing session nor the busy flag let a
  // request out.
  EXPECT_TRUE(rig.server.requests().isEmpty());
  EXPECT_EQ(rig.pending(), kFixtureDeletions);
}

// Records each change of the flag, not just its last value. One push and one pull must give
// exactly on, off, on, off: a flag dropped between the steps of a run would show up as extra
// entries.
TEST(LegacyExchange, HoldsTheBusyFlagWhileItRuns) {
  LegacyRig rig;
  std::vector<bool> seen;
  QObject::connect(&rig.syncing, &ObservableSignal::changed, [&] { seen.push_back(rig.syncing()); });
  ASSERT_TRUE(rig.push().success);
  ASSERT_TRUE(rig.pull().success);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

TEST(LegacyExchange, TheTimeLimitCoversTheWholeTransfer) {
  LegacyRig rig;
  // Sets the limit on the whole pull as well as on its start and pauses. The 60 ms gaps below
  // never reach 200 ms, so the overall limit is the one that has to end this run.
  rig.setTimeout(milliseconds(200));
  // Each piece comes well within the limit; the whole answer does not.
  rig.backend.alterReply = [](const FakeRequest&, FakeReply& reply) {
    reply.body = QByteArray(R"({"games":[],"pad":")") + QByteArray(3000, 'x') + QByteArray(R"("})");
    // The body is a little over 3,000 bytes, so at 100 bytes every 60 ms it needs about 31 pieces
    // and 1.8 seconds, roughly nine times the limit.
    reply.trickleBytes = 100;
    reply.trickleIntervalMs = 60;
  };
  const SyncPullResult result = rig.pull();
  EXPECT_FALSE(result.success);
  ASSERT_TRUE(result.message);
  EXPECT_TRUE(result.message->contains(QStringLiteral("timeout"))) << result.message->toStdString();
  EXPECT_FALSE(result.message->contains(*rig.token));
  EXPECT_FALSE(rig.syncing());
}

// ---- the pull

// Stored on the device before the pull.
void storeLocalRecords(LegacyRig& rig) {
  // Each local record shares its id, or for teams its name, with one in kServerDataSet but differs
  // in its text, so an overwrite would show as "Server" in place of "Local".
  rig.classic.games().save({Game{.id = "g1", .redTeamName = "Local Red", .createdAt = at(1)}});
  rig.classic.deliveries().saveShots({ShotRecord{.gameId = "g1", .playerName = "Local"}});
  rig.classic.teams().save({Team{.id = "a", .name = "Alpha", .players = {Player{.firstName = "Local"}}}});
  rig.classic.tacticBoards().save({TacticBoard{.id = "b1", .name = "Local board", .createdAt = at(1)}});
  rig.dm.tournaments().save({Tournament{.id = "t1", .name = "Local cup", .createdAt = at(1)}});
  rig.classic.deletions().markGameDeleted("deleted-game");
  // Marked by name in the classic store. The data set lists "Deleted Team" among both the classic
  // teams and the pairs, and the pull must leave out both.
  rig.classic.deletions().markTeamDeleted("Deleted Team", std::nullopt);
  rig.classic.deletions().markTournamentDeleted("deleted-cup");
  rig.classic.deletions().markTacticDeleted("deleted-board");
}

// Holds one example of each merge rule: a record already stored, a new one, a repeated one, a
// deleted one, and a shot for g1 tucked into g2's package. Games and tournaments without a
// discipline are classic, so the two t1 entries belong to different stores and don't clash.
const char* const kServerDataSet = R"({
  "games":[
    {"id":"g1","redTeamName":"Server Red","createdAt":"2024-05-01T10:00:00.000Z",
     "shots":[{"gameId":"g1","playerName":"Server"}]},
    {"id":"g2","redTeamName":"New","createdAt":"2024-05-02T10:00:00.000Z",
     "shots":[{"gameId":"g2","shotNumber":1},{"gameId":"g1","shotNumber":9}],
     "stones":[{"gameId":"g2","x":0.5,"y":0.5}],"endScores":[{"gameId":"g2","endNumber":1,"redScore":1,"yellowScore":0}]},
    {"id":"g2","redTeamName":"Repeated","createdAt":"2024-05-02T10:00:00.000Z",
     "shots":[{"gameId":"g2","shotNumber":2}]},
    {"id":"deleted-game","createdAt":"2024-05-02T10:00:00.000Z"},
    {"id":"d1","discipline":"double_mixed","redTeamName":"Mixed","createdAt":"2024-05-03T10:00:00.000Z",
     "stones":[{"gameId":"d1","x":1.0,"y":1.0}]}
  ],
  "teams":[{"name":"Alpha","players":[{"firstName":"Server"}]},{"name":"Deleted Team"},{"name":"Gamma"},
           {"name":"Gamma","players":[{"firstName":"Twice"}]}],
  "dm_teams":[{"name":"Pair","lead":{"firstName":"Kim"},"second":{"firstName":"Max"}},{"name":"Deleted Team"}],
  "tournaments":[{"id":"t1","name":"Server cup","createdAt":"2024-05-01T10:00:00.000Z","discipline":"double_mixed"},
                 {"id":"t1","name":"Classic twin","createdAt":"2024-05-01T10:00:00.000Z"},
                 {"id":"deleted-cup","name":"Gone","createdAt":"2024-05-01T10:00:00.000Z"}],
  "tactics":[{"id":"b1","name":"Server board","createdAt":"2024-05-01T10:00:00.000Z"},
             {"id":"deleted-board","name":"Gone","createdAt":"2024-05-01T10:00:00.000Z"},
             {"id":"b2","name":"New board","createdAt":"2024-05-01T10:00:00.000Z"}]
})";

// Keeps the store's order, so comparing with a list of ids checks the order of the games as well
// as which ones are there.
QStringList idsOf(const std::vector<Game>& games) {
  QStringList ids;
  for (const Game& g : games) ids.append(g.id);
  return ids;
}

TEST(LegacyPull, AddsOnlyWhatTheDeviceLacksAndNeverChangesAStoredRecord) {
  LegacyRig rig;
  storeLocalRecords(rig);
  rig.serve(kServerDataSet);
  std::vector<StoreChange> changes;
  // Subscribed after the local records are stored, so the list holds the changes made by the pull
  // and none from the setup.
  rig.classic.changes().subscribe([&](const StoreChange& c) { changes.push_back(c); });
  rig.dm.changes().subscribe([&](const StoreChange& c) { changes.push_back(c); });

  const SyncPullResult result = rig.pull();
  // Counts what was added, not what was received: games g2 and d1, teams Gamma and Pair, the
  // classic t1, and board b2. Stored, deleted and repeated entries count for nothing.
  EXPECT_EQ(result, (SyncPullResult{.success = true, .games = 2, .teams = 2, .tournaments = 1, .tactics = 1}))
      << result.message.value_or("").toStdString();
  EXPECT_EQ(rig.marks, 1);
  EXPECT_FALSE(rig.syncing());

  const std::vector<Game> classicGames = rig.classic.games().load(true);
  EXPECT_EQ(idsOf(classicGames), (QStringList{"g1", "g2"}));
  EXPECT_EQ(classicGames[0].redTeamName, "Local Red");
  // Of two entries with the id g2 the first wins. The second, "Repeated", is dropped together with
  // its shot number 2, which is why the store holds two shots in all.
  EXPECT_EQ(classicGames[1].redTeamName, "New");
  EXPECT_EQ(idsOf(rig.dm.games().load(true)), QStringList{"d1"});

  // g1 keeps its one shot: neither its own package nor another game's adds to it.
  const std::vector<ShotRecord> shots = rig.classic.deliveries().loadShots(true);
  ASSERT_EQ(shots.size(), 2U);
  EXPECT_EQ(shots[0].playerName, "Local");
  EXPECT_EQ(shots[1].gameId, "g2");
  EXPECT_EQ(shots[1].shotNumber, 1);
  EXPECT_EQ(rig.classic.deliveries().loadStonePositions(true).size(), 1U);
  EXPECT_EQ(rig.classic.endScores().load().size(), 1U);
  EXPECT_EQ(rig.dm.deliveries().loadStonePositions(true).size(), 1U);
  EXPECT_TRUE(rig.dm.deliveries().loadShots(true).empty());

  const std::vector<Team> teams = rig.classic.teams().loadClassic(true);
  ASSERT_EQ(teams.size(), 2U);
  EXPECT_EQ(teams[0].players.front().firstName, "Local");
  EXPECT_EQ(teams[1].name, "Gamma");
  // The first Gamma had no players; the second entry of that name has one, and it must not be
  // merged into the team just added.
  EXPECT_TRUE(teams[1].players.isEmpty());
  const std::vector<DmTeam> pairs = rig.dm.teams().loadDm(true);
  ASSERT_EQ(pairs.size(), 1U);
  EXPECT_EQ(pairs[0].name, "Pair");

  // The mixed-doubles tournament t1 is stored; its classic twin is new to the classic store.
  const std::vector<Tournament> dmCups = rig.dm.tournaments().load(true);
  ASSERT_EQ(dmCups.size(), 1U);
  EXPECT_EQ(dmCups[0].name, "Local cup");
  const std::vector<Tournament> classicCups = rig.classic.tournaments().load(true);
  ASSERT_EQ(classicCups.size(), 1U);
  EXPECT_EQ(classicCups[0].name, "Classic twin");

  const std::vector<TacticBoard> boards = rig.classic.tacticBoards().load(true);
  ASSERT_EQ(boards.size(), 2U);
  EXPECT_EQ(boards[0].name, "Local board");
  EXPECT_EQ(boards[1].id, "b2");

  // Ordinary writes: the next run uploads what was merged.
  ASSERT_FALSE(changes.empty());
  for (const StoreChange& c : changes) EXPECT_FALSE(c.bySync);

  // A second pull of the same set adds nothing and writes nothing.
  changes.clear();
  // The default counts are zero. This also shows that everything the first pull added is
  // recognised the second time, so repeated runs don't pile up copies.
  EXPECT_EQ(rig.pull(), (SyncPullResult{.success = true}));
  EXPECT_TRUE(changes.empty());
}

TEST(LegacyPull, MissingListsReadAsEmpty) {
  LegacyRig rig;
  // The answer has no teams, tournaments or tactics, and the game itself has no shots, stones or
  // end scores. Both levels must read as empty rather than as an error.
  rig.serve(R"({"games":[{"id":"g1","createdAt":"2024-05-01T10:00:00.000Z"}]})");
  EXPECT_EQ(rig.pull(), (SyncPullResult{.success = true, .games = 1}));
  EXPECT_EQ(idsOf(rig.classic.games().load(true)), QStringList{"g1"});
  EXPECT_TRUE(rig.classic.deliveries().loadShots(true).empty());
}

// These faults concern the answer as a whole, so they are found before the first record is merged.
// A bad record inside a well-formed list behaves differently; see the next test.
TEST(LegacyPull, AFailedAnswerWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(FakeReply&)> fault;
    QString message;
  };
  const Case cases[] = {
      {"server error", [](FakeReply& r) { r.status = 500; }, QStringLiteral("Ошибка сервера: 500")},
      {"not json", [](FakeReply& r) { r.body = "{\"games\":["; }, {}},
      {"a list of the wrong type", [](FakeReply& r) { r.body = R"({"tactics":[],"games":{}})"; }, {}},
  };
  for (const Case& c : cases) {
    LegacyRig rig;
    rig.serve(kServerDataSet);
    rig.backend.alterReply = [&c](const FakeRequest&, FakeReply& reply) { c.fault(reply); };
    const SyncPullResult result = rig.pull();
    EXPECT_FALSE(result.success) << c.name;
    ASSERT_TRUE(result.message) << c.name;
    if (!c.message.isEmpty()) {
      EXPECT_EQ(*result.message, c.message) << c.name;
    }
    EXPECT_TRUE(rig.classic.tacticBoards().load(true).empty()) << c.name;
    EXPECT_TRUE(rig.classic.games().load(true).empty()) << c.name;
    EXPECT_EQ(rig.marks, 0) << c.name;
    EXPECT_FALSE(rig.syncing()) << c.name;
  }
}

TEST(LegacyPull, AFailurePartWayKeepsWhatWasMergedBeforeIt) {
  {
    // A malformed game: boards, teams and tournaments are merged before the games are read.
    LegacyRig rig;
    // The last game's id is a number where text is expected. It spoils the whole games list: g1 is
    // well formed and comes first, yet it is not stored.
    rig.serve(R"({"tactics":[{"id":"b2","name":"B","createdAt":"2024-05-01T10:00:00.000Z"}],
                  "teams":[{"name":"Gamma"}],
                  "tournaments":[{"id":"t9","name":"Cup","createdAt":"2024-05-01T10:00:00.000Z"}],
                  "games":[{"id":"g1","createdAt":"2024-05-01T10:00:00.000Z"},{"id":7}]})");
    const SyncPullResult result = rig.pull();
    EXPECT_FALSE(result.success);
    // The result reports nothing added even though a board, a team and a tournament are now
    // stored. Don't read a total of 0 on failure as "the stores are unchanged".
    EXPECT_EQ(result.total(), 0);
    EXPECT_EQ(rig.classic.tacticBoards().load(true).size(), 1U);
    EXPECT_EQ(rig.classic.teams().loadClassic(true).size(), 1U);
    EXPECT_EQ(rig.classic.tournaments().load(true).size(), 1U);
    EXPECT_TRUE(rig.classic.games().load(true).empty());
    EXPECT_EQ(rig.marks, 0);
  }
  {
    // The mixed-doubles games cannot be written: the games of the pull land together, so the
    // classic game and its shot are not stored either (the next pull brings them all).
    LegacyRig rig;
    rig.serve(R"({"tactics":[{"id":"b2","name":"B","createdAt":"2024-05-01T10:00:00.000Z"}],
                  "games":[
        {"id":"g1","createdAt":"2024-05-01T10:00:00.000Z","shots":[{"gameId":"g1"}]},
        {"id":"d1","discipline":"double_mixed","createdAt":"2024-05-01T10:00:00.000Z"}]})");
    // A folder with something in it takes the place of the temporary file the store writes before
    // replacing dm_games.json, so that write fails while the classic lists remain writable.
    ASSERT_TRUE(QDir(rig.dir.path()).mkpath("dm_games.json.tmp/blocked"));
    const SyncPullResult result = rig.pull();
    EXPECT_FALSE(result.success);
    ASSERT_TRUE(result.message);
    EXPECT_TRUE(result.message->contains("dm_games.json")) << result.message->toStdString();
    EXPECT_EQ(rig.classic.tacticBoards().load(true).size(), 1U);
    EXPECT_TRUE(rig.classic.games().load(true).empty());
    EXPECT_TRUE(rig.classic.deliveries().loadShots(true).empty());
    EXPECT_TRUE(rig.dm.games().load(true).empty());
    EXPECT_FALSE(rig.syncing());
    // rmdir removes only empty folders, so the inner one has to go first; && keeps that order.
    ASSERT_TRUE(QDir(rig.dir.path()).rmdir("dm_games.json.tmp/blocked") && QDir(rig.dir.path()).rmdir("dm_games.json.tmp"));
    // Counts g1 and d1. The board is not counted again, because the failed pull had already stored
    // it.
    EXPECT_EQ(rig.pull(), (SyncPullResult{.success = true, .games = 2}));
    EXPECT_EQ(idsOf(rig.classic.games().load(true)), QStringList{"g1"});
    EXPECT_EQ(rig.classic.deliveries().loadShots(true).size(), 1U);
    EXPECT_EQ(idsOf(rig.dm.games().load(true)), QStringList{"d1"});
  }
}

TEST(LegacyPull, ADataSetLargerThanAnyOtherAnswerIsReadAsItArrives) {
  LegacyRig rig;
  // About 70 MB, past the cap every other answer keeps; the server makes it game by game.
  constexpr int kGames = 760;
  constexpr int kShots = 160;
  // Replaces the data set with a generated stream, so the test never holds the full answer in
  // memory on the server side.
  rig.backend.legacyPullStream = [] { return legacyDataSetStream(kGames, kShots); };
  const SyncPullResult result = rig.pull();
  EXPECT_EQ(result, (SyncPullResult{.success = true, .games = kGames, .teams = 1}))
      << result.message.value_or("").toStdString();
  // 64 << 20 is 67,108,864 bytes. This guards the test itself: if the generated records shrank,
  // the answer might slip under the usual cap and prove nothing.
  EXPECT_GT(rig.server.traffic().value(QStringLiteral("GET /sync/pull")).bytesOut, qint64(64) << 20);
  const std::vector<Game> games = rig.classic.games().load(true);
  ASSERT_EQ(games.size(), std::size_t(kGames));
  // Ids count from zero, so the last of 760 games is g000759. Finding it at the end shows that the
  // tail of the stream arrived and that order was kept.
  EXPECT_EQ(games.back().id, "g000759");
  // 760 games of 160 shots make 121,600 records, and there are as many stone positions.
  EXPECT_EQ(rig.classic.deliveries().loadShots(true).size(), std::size_t(kGames * kShots));
  EXPECT_EQ(rig.classic.deliveries().loadStonePositions(true).size(), std::size_t(kGames * kShots));
  EXPECT_EQ(rig.marks, 1);
}

TEST(LegacyPull, ADataSetCutShortWritesNothing) {
  LegacyRig rig;
  rig.serve(kServerDataSet);
  rig.backend.alterReply = [](const FakeRequest&, FakeReply& reply) {
    // The announced length is taken before the body is shortened, so the client is promised the
    // full size and receives about two thirds of it. Swapping these two lines would announce the
    // shorter size instead, and the cut would no longer look like a broken transfer.
    reply.contentLength = reply.body.size();
    reply.body.chop(reply.body.size() / 3);
    reply.closeAfterBytes = 1 << 30;
  };
  const SyncPullResult result = rig.pull();
  EXPECT_FALSE(result.success);
  // A merge that ran while data was still arriving could have stored part of the set; boards and
  // teams must wait until the transfer is complete.
  EXPECT_TRUE(rig.classic.tacticBoards().load(true).empty());
  EXPECT_TRUE(rig.classic.teams().loadClassic(true).empty());
  EXPECT_EQ(rig.marks, 0);
}

TEST(LegacyPull, ADamagedLocalListFailsThePullAndIsLeftAsItWas) {
  LegacyRig rig;
  rig.serve(kServerDataSet);
  // This rig has no stored teams, so opening the file creates it, and the exchange meets the
  // damaged list when it first reads the teams.
  QFile damaged(rig.path("teams.json"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("[{\"name\":");
  damaged.close();
  const SyncPullResult result = rig.pull();
  EXPECT_FALSE(result.success);
  ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
  // The file must stay byte for byte the same. Treating it as empty and saving the merged list
  // over it would destroy whatever could still be recovered from it.
  EXPECT_EQ(damaged.readAll(), "[{\"name\":");
}

// ---- the pair as the scheduler runs it

// Sign-out or another account's sign-in during an exchange: the exchange ends, and nothing it
// pulled is merged and nothing it pushed is cleared or marked, so the next account never receives
// the last one's data.
TEST(LegacyExchange, AnEndedSessionEndsTheExchangeAndChangesNothing) {
  for (const bool pull : {false, true}) {
    SCOPED_TRACE(pull ? "pull" : "push");
    LegacyRig rig;
    storeSmallFixture(rig.classic, rig.dm);
    // g9 is the bait for the pull: had the ended exchange still merged its answer, the game would
    // appear beside c1 below.
    rig.serve(R"({"games":[{"id":"g9","createdAt":"2024-05-01T10:00:00.000Z"}]})");
    // Holds the answer back for 400 ms, which leaves room to end the exchange after its request
    // has arrived and before it has a reply.
    rig.backend.alterReply = [](const FakeRequest&, FakeReply& reply) { reply.delayBeforeHeadersMs = 400; };
    const QString path = pull ? QStringLiteral("/sync/pull") : QStringLiteral("/sync/push");
    QCoro::Task<LegacyExchangeResult> exchange = pull ? rig.legacy->restoreAllFromCloud() : rig.legacy->syncAllToCloud();
    // QCoro tasks start running when they are created, so the request goes out before anyone
    // awaits the task. Waiting for it here makes sure the session ends in mid-exchange, not before
    // it began.
    ASSERT_TRUE(waitUntil([&] { return !rig.server.requestsTo(path).isEmpty(); }));
    rig.legacy->endExchanges();
    const LegacyExchangeResult result = awaitTask(std::move(exchange));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(rig.marks, 0);
    EXPECT_FALSE(rig.syncing());
    // In the push case these deletions had already reached the server, but they stay pending
    // because the exchange ended before it could take the answer.
    EXPECT_EQ(rig.pending(), kFixtureDeletions);
    EXPECT_EQ(idsOf(rig.classic.games().load(true)), QStringList{"c1"});
  }
}

TEST(LegacySyncV2, PullsOnlyAfterAGoodPushAndCountsWhatThePullAdded) {
  LegacyRig rig;
  rig.serve(R"({"teams":[{"name":"Gamma"}],"games":[{"id":"g9","createdAt":"2024-05-01T10:00:00.000Z"}]})");
  rig.backend.alterReply = [](const FakeRequest& request, FakeReply& reply) {
    // Fails the push alone; a pull would have been answered normally. The empty list of pull
    // requests below therefore comes from the client's own decision to stop.
    if (request.path == "/sync/push") reply.status = 503;
  };
  EXPECT_EQ(awaitTask(rig.legacy->syncV2()), LegacySyncOutcome{});
  EXPECT_TRUE(rig.server.requestsTo("/sync/pull").isEmpty());

  rig.backend.alterReply = nullptr;
  storeSmallFixture(rig.classic, rig.dm);
  // The two pulled records are the team Gamma and the game g9. What the device pushed itself is
  // not counted.
  EXPECT_EQ(awaitTask(rig.legacy->syncV2()), (LegacySyncOutcome{.success = true, .pulled = 2}));
  // The push stored the device's records; the pull added the server's two it lacked.
  EXPECT_EQ(rig.classic.teams().loadClassic(true).size(), 2U);
  EXPECT_EQ(idsOf(rig.classic.games().load(true)), (QStringList{"c1", "g9"}));
  // One mark for the good push and one for the good pull. The first run, whose push failed, added
  // none.
  EXPECT_EQ(rig.marks, 2);
}

}  // namespace
}  // namespace brumora::test
