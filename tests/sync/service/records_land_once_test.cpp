// Records that come in by any way (a file import, a package of the synchronisation, a pull from
// the older back end) land once per key: of a record named twice the first wins, and the later one
// is left out and counted.
#include "json/json.h"
#include "net/backend_settings.h"
#include "net/http_client.h"
#include "screens/game/core/final_score.h"
#include "services/sync/service/legacy_cloud_sync.h"
#include "storage/data_paths.h"
#include "storage/import_result.h"
#include "storage/local_storage.h"
#include "storage/memory_preference_store.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/sync_fixture_data.h"
#include "support/two_device_harness.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace brumora::test {
namespace {

// The two enums are crossed to make 3 x 6 = 18 cases.
enum class WayIn { syncPackage, olderPull, fileImport };
enum class Repeated { game, shot, stone, endScore, tournament, team };

// What the device holds after the way in, and what it let the log say.
struct Landed {
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  std::vector<StonePosition> stones;
  std::vector<EndScore> endScores;
  std::vector<Tournament> tournaments;
  std::vector<Team> teams;
  // Left empty by heldBy and filled by the way in: with captured lines for the two that go over
  // the network, with a line made from the import's result for the file.
  QStringList log;
};

// Every line the code under test writes, kept while it lives.
class LogCapture {
 public:
  LogCapture() {
    // The list is shared by all captures, so it is emptied first; lines from an earlier case could
    // otherwise satisfy the check. For the same reason two captures must not overlap.
    lines().clear();
    // Qt takes a plain function pointer here, so the lambda can capture nothing and writes to the
    // static list instead of a member.
    _previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      lines().append(text);
    });
  }
  ~LogCapture() { qInstallMessageHandler(_previous); }
  // A copy would put the former handler back a second time, possibly while another capture is in
  // use.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  static QStringList& lines() {
    static QStringList kept;
    return kept;
  }

 private:
  QtMessageHandler _previous = nullptr;
};

json::Object object(const char* text) { return json::asObject(json::parse(text)); }

// The records of one game, one tournament and one team, each marked "First"; the repeated kind
// is named again right after its first record, marked "Later".
struct DataSet {
  // The records refer to each other: shots, stones and end scores name game g1, and the game names
  // tournament t1. A changed id has to be changed in all of them.
  json::Object game = object(R"({"id":"g1","redTeamName":"First","yellowTeamName":"Beta",
      "createdAt":"2024-05-01T10:00:00.000Z","ends":8,"tournamentId":"t1"})");
  json::Array shots{object(R"({"gameId":"g1","endNumber":1,"shotNumber":1,"team":"red","playerName":"First"})")};
  json::Array stones{object(R"({"gameId":"g1","endNumber":1,"shotNumber":1,"team":"red","x":0.5,"y":0.25,"stoneNumber":1})")};
  json::Array endScores{object(R"({"gameId":"g1","endNumber":1,"redScore":2,"yellowScore":0})")};
  json::Object tournament = object(R"({"id":"t1","name":"First","createdAt":"2024-05-02T10:00:00.000Z"})");
  json::Object team = object(R"({"id":"a1","name":"Alpha","players":[{"firstName":"First"}]})");
  // Empty unless that kind is the repeated one. Shots, stones and end scores need no such field,
  // as their repeat goes straight into the array.
  std::optional<json::Object> laterGame, laterTournament, laterTeam;

  // The members above are already initialized when the body runs, so a later record can start as a
  // copy of the first. It keeps the key and differs in the one field the test reads.
  explicit DataSet(Repeated repeated) {
    switch (repeated) {
      case Repeated::game:
        laterGame = game;
        (*laterGame)["redTeamName"] = "Later";
        break;
      case Repeated::shot:
        shots.push_back(object(R"({"gameId":"g1","endNumber":1,"shotNumber":1,"team":"red","playerName":"Later"})"));
        break;
      case Repeated::stone:
        // Only stoneNumber differs here, and the test expects one stone to remain, so this number
        // must not count as part of a stone's key.
        stones.push_back(object(R"({"gameId":"g1","endNumber":1,"shotNumber":1,"team":"red","x":0.5,"y":0.25,"stoneNumber":2})"));
        break;
      case Repeated::endScore:
        endScores.push_back(object(R"({"gameId":"g1","endNumber":1,"redScore":3,"yellowScore":0})"));
        break;
      case Repeated::tournament:
        laterTournament = tournament;
        (*laterTournament)["name"] = "Later";
        break;
      case Repeated::team:
        laterTeam = team;
        (*laterTeam)["players"] = json::Array{object(R"({"firstName":"Later"})")};
        break;
    }
  }

  // The game with its own records added, as the exchanges carry it.
  [[nodiscard]] json::Object package(const json::Object& g) const {
    // Works on a copy of the game it is given, so the first and the later game both carry the same
    // shots, stones and end scores.
    json::Object p = g;
    p["discipline"] = "classic";
    p["shots"] = shots;
    p["stones"] = stones;
    p["endScores"] = endScores;
    return p;
  }
  template <class F>
  static json::Array twice(const json::Object& first, const std::optional<json::Object>& later, F form) {
    // The order matters: the first record must come before the later one, because the test expects
    // the first to win.
    json::Array out{form(first)};
    if (later) out.push_back(form(*later));
    return out;
  }
  static json::Object asIs(const json::Object& o) { return o; }

  // An exchange document of the classic store.
  [[nodiscard]] std::string document() const {
    // Here shots, stones and end scores are lists beside the games, tied to them by gameId,
    // whereas the older back end's data nests them in each game.
    json::Object d;
    d["games"] = twice(game, laterGame, asIs);
    d["shots"] = shots;
    d["stones"] = stones;
    d["endScores"] = endScores;
    d["tournaments"] = twice(tournament, laterTournament, asIs);
    d["teams"] = twice(team, laterTeam, asIs);
    return json::write(json::Value(std::move(d)));
  }
  // The older back end's whole data set.
  [[nodiscard]] json::Object legacyData() const {
    json::Object d;
    // Capturing this is fine because twice calls the lambda at once and does not keep it.
    d["games"] = twice(game, laterGame, [this](const json::Object& g) { return package(g); });
    d["tournaments"] = twice(tournament, laterTournament, [](const json::Object& t) {
      json::Object o = t;
      o["discipline"] = "classic";
      return o;
    });
    d["teams"] = twice(team, laterTeam, asIs);
    return d;
  }
};

json::Object item(const QString& key, const char* kind, json::Object data) {
  json::Object i;
  i["key"] = json::str(key);
  i["kind"] = kind;
  i["discipline"] = "classic";
  // The first and the later item get the same time, so neither is newer by this field and only
  // their order tells them apart.
  i["updated_at"] = 1714557600000;
  // The tag is computed from the data, so this has to come before the data is moved into the item
  // below.
  i["etag"] = json::str(QString::fromStdString(json::etagOf(json::Value(data))));
  i["deleted"] = false;
  i["data"] = std::move(data);
  return i;
}

// The item's key, such as "game:g1", carries the id instead. The record is taken by value, so the
// data set keeps its own id.
json::Object withoutId(json::Object o) {
  o.erase("id");
  return o;
}

Landed heldBy(LocalStorage& store) {
  // The values follow the field order of Landed, with an empty log last; a field added or moved
  // there must be matched here.
  return {store.games().load(true),       store.deliveries().loadShots(true), store.deliveries().loadStonePositions(true),
          store.endScores().load(),       store.tournaments().load(true),    store.teams().loadClassic(true),
          {}};
}

Landed bySyncPackage(const DataSet& set) {
  FakeHttpServer server;
  FakeBackend backend(server);
  SyncDevice device(server, backend, QStringLiteral("pc"));
  backend.store(kHarnessAccount, item("game:g1", "game", set.package(withoutId(set.game))));
  backend.store(kHarnessAccount, item("tournament:t1", "tournament", withoutId(set.tournament)));
  backend.store(kHarnessAccount, item("team:classic:a1", "team", withoutId(set.team)));
  // The back end's answer names the repeated entity a second time, with the later data.
  const std::vector<std::pair<QString, json::Object>> later = [&] {
    // Stays empty when a shot, stone or end score is repeated, since that repeat already lies
    // inside the game's package.
    std::vector<std::pair<QString, json::Object>> out;
    if (set.laterGame) out.emplace_back("game:g1", item("game:g1", "game", set.package(withoutId(*set.laterGame))));
    if (set.laterTournament) {
      out.emplace_back("tournament:t1", item("tournament:t1", "tournament", withoutId(*set.laterTournament)));
    }
    if (set.laterTeam) out.emplace_back("team:classic:a1", item("team:classic:a1", "team", withoutId(*set.laterTeam)));
    return out;
  }();
  // The hook holds the later items by reference, so it is usable only while this function runs.
  backend.alterReply = [&later](const FakeRequest& request, FakeReply& reply) {
    if (!request.path.endsWith(QStringLiteral("/sync/v3/get")) || reply.status != 200) return;
    json::Object body = json::asObject(json::parse(reply.body.toStdString()));
    json::Array& items = body["items"].as_array();
    // Built as a new array because adding to the items while looping over them would invalidate
    // the loop. Each repeat goes right behind the item with its key.
    json::Array out;
    for (const json::Value& i : items) {
      out.push_back(i);
      const QString key = json::requireString(i.as_object(), "key");
      for (const auto& [k, again] : later) {
        if (k == key) out.push_back(again);
      }
    }
    items = std::move(out);
    reply.body = QByteArray::fromStdString(json::write(json::Value(std::move(body))));
  };
  // Starts after the back end is filled, so lines written during the setup are not taken for lines
  // of the run.
  const LogCapture log;
  const SyncReport report = device.run();
  EXPECT_FALSE(report.result) << report.result.value_or("").toStdString();
  Landed landed = heldBy(device.classic());
  landed.log = LogCapture::lines();
  return landed;
}

// The token is a by-value parameter, so the coroutine owns its copy and does not depend on the
// lambda that called it.
QCoro::Task<std::optional<QString>> tokenTask(std::optional<QString> token) { co_return token; }

Landed byOlderPull(const DataSet& set) {
  FakeHttpServer server;
  FakeBackend backend(server);
  const QString account = QStringLiteral("1001");
  const std::optional<QString> token = backend.signIn(account, "pc");
  // Must be stored under the account that signed in above, since the pull is made with that
  // account's token.
  backend.legacyData[account] = set.legacyData();
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  LocalStorage classic(GameDiscipline::classic, DataPaths(dir.path()), preferences);
  LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir.path()), preferences);
  HttpClient http(BackendSettings::forLoopback(server.baseAddress()), {.noProxy = true});
  Observable<bool> syncing{false};
  LegacyCloudSync legacy(LegacyCloudSyncDeps{
      .http = http,
      .readToken = [token] { return tokenTask(token); },
      .disciplines = disciplinesOver(classic, dm),
      .syncing = syncing,
      .markSynced = [] {},
      .timeout = std::chrono::seconds(30)});
  const LogCapture log;
  const SyncPullResult result = awaitTask(legacy.restoreAllFromCloud());
  EXPECT_TRUE(result.success) << result.message.value_or("").toStdString();
  Landed landed = heldBy(classic);
  landed.log = LogCapture::lines();
  return landed;
}

Landed byFileImport(const DataSet& set) {
  QTemporaryDir dir;
  MemoryPreferenceStore preferences;
  LocalStorage classic(GameDiscipline::classic, DataPaths(dir.path()), preferences);
  LocalStorage dm(GameDiscipline::doubleMixed, DataPaths(dir.path()), preferences);
  // The import reports repeats in its result, so this way needs neither a server nor a log
  // capture. The line added below lets the test check all three ways alike.
  const ImportResult result =
      classic.importAllDataFromJsonString(QString::fromStdString(set.document()), dm);
  Landed landed = heldBy(classic);
  // The import tells its user what it left out.
  if (!result.repeated.none()) landed.log.append(QStringLiteral("named again"));
  return landed;
}

struct Case {
  // Not owned: it points into the static list of names built in everyWayAndRecord.
  const char* name;
  WayIn way;
  Repeated repeated;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RecordsLandOnce : public ::testing::TestWithParam<Case> {};

TEST_P(RecordsLandOnce, TheFirstRecordOfEachKeyWinsAndTheLaterOneIsCounted) {
  const Case& c = GetParam();
  const DataSet set(c.repeated);
  const Landed landed = c.way == WayIn::syncPackage ? bySyncPackage(set)
                        : c.way == WayIn::olderPull ? byOlderPull(set)
                                                    : byFileImport(set);
  // The sizes are asserted, not just expected, because the next lines index element 0 and would
  // read past an empty list.
  ASSERT_EQ(landed.games.size(), 1U);
  EXPECT_EQ(landed.games[0].redTeamName, "First");
  ASSERT_EQ(landed.shots.size(), 1U);
  EXPECT_EQ(landed.shots[0].playerName, "First");
  ASSERT_EQ(landed.stones.size(), 1U);
  EXPECT_EQ(landed.stones[0].stoneNumber, 1);
  ASSERT_EQ(landed.endScores.size(), 1U);
  EXPECT_EQ(landed.endScores[0].redScore, 2);
  // If both end scores had landed, the red total would be 2 + 3 = 5.
  EXPECT_EQ(ScoreTotals::of(landed.endScores).red, 2);
  ASSERT_EQ(landed.tournaments.size(), 1U);
  EXPECT_EQ(landed.tournaments[0].name, "First");
  ASSERT_EQ(landed.teams.size(), 1U);
  ASSERT_FALSE(landed.teams[0].players.isEmpty());
  EXPECT_EQ(landed.teams[0].players[0].firstName, "First");
  // Nothing is left out without a word.
  EXPECT_TRUE(landed.log.join('\n').contains(QStringLiteral("named again"))) << landed.log.join('\n').toStdString();
}

std::vector<Case> everyWayAndRecord() {
  const std::pair<WayIn, const char*> ways[] = {
      {WayIn::syncPackage, "SyncPackage"}, {WayIn::olderPull, "OlderPull"}, {WayIn::fileImport, "FileImport"}};
  const std::pair<Repeated, const char*> records[] = {
      {Repeated::game, "Game"},         {Repeated::shot, "Shot"},
      {Repeated::stone, "Stone"},       {Repeated::endScore, "EndScore"},
      {Repeated::tournament, "Tournament"}, {Repeated::team, "Team"}};
  // Static because the cases keep pointers to these strings and outlive this call.
  static std::vector<std::string> names;
  std::vector<Case> cases;
  // Room for all 18 names up front, so no push_back moves the strings and breaks the pointers
  // already handed out. This holds for one call; a second would outgrow the reserved room.
  names.reserve(std::size(ways) * std::size(records));
  for (const auto& [way, wayName] : ways) {
    for (const auto& [record, recordName] : records) {
      names.push_back(std::string(wayName) + "_" + recordName);
      cases.push_back({names.back().c_str(), way, record});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWayIn, RecordsLandOnce, ::testing::ValuesIn(everyWayAndRecord()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::test
