/*
 * Runs the administrator service against a fake back end and checks both ends of each request: the
 * path, query and headers the server recorded, and the list, error or file contents the caller
 * got. SetUp seeds `backend`, and tests then change its stores, its token or its replies before
 * calling the service through awaitTask. Apart from the test of the missing token, tests sign in
 * first, and many end by checking that a failure left the session alone, since only a 401 may end
 * it. The later tests feed the dataset export with character sets, damaged bodies and a large
 * stream.
 */
#include "admin_fixture.h"
#include "support/event_loop.h"

#include "support/large_bodies.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <QStringEncoder>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <vector>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeReply;
using test::FakeRequest;

json::Object requestObj(const char* text) { return json::asObject(json::parse(text)); }

// Stores a game the way the back end keeps it: the key is "game:" plus the id, so g1 becomes
// game:g1, and the summary goes under `data`. With withData false there is no `data` member at
// all, which leaves the key as the one place to learn the id from.
json::Object gameItem(const QString& id, const char* discipline, bool deleted, bool withData) {
  json::Object item;
  item["key"] = json::str(QStringLiteral("game:") + id);
  item["kind"] = "game";
  item["discipline"] = discipline;
  item["updated_at"] = 5;
  item["deleted"] = deleted;
  if (withData) {
    // The listing test expects ends 6 and red score 4 back, and the package test counts the single
    // shot, so changing these values means changing those expectations.
    json::Object data = requestObj(R"({"redTeamName":"Red","yellowTeamName":"Yellow","ends":6,"finalRedScore":4,
        "shots":[{"gameId":"g","endNumber":1,"shotNumber":1,"team":"red"}],"stones":[],"endScores":[]})");
    data["id"] = json::str(id);
    data["discipline"] = discipline;
    item["data"] = std::move(data);
  }
  return item;
}

// The key is passed whole, as in team:dm:p&1=2, and unlike a game item no discipline member is set
// beside it.
json::Object teamItem(const QString& key, const char* data, bool deleted = false) {
  json::Object item;
  item["key"] = json::str(key);
  item["kind"] = "team";
  item["deleted"] = deleted;
  item["data"] = requestObj(data);
  return item;
}

// Decodes fully so that the value can be compared with the key as stored: %26 turns back into an
// ampersand. An ampersand sent bare would split the item in two, and the comparison would fail.
QString decodedQueryItem(const FakeRequest& request, const QString& name) {
  return QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(name, QUrl::FullyDecoded);
}

class AdminRequests : public test::AdminFixture {
 protected:
  void SetUp() override {
    backend.adminUsers = json::Array{requestObj(R"({"tg_user_id":"vk_1","full_name":"Anna"})")};
    // The slash and the space in this user id are there for the path test: sent unescaped, the
    // slash would make two path segments out of one id.
    backend.adminTeams[QStringLiteral("a/b c")] = json::Array{requestObj(R"({"name":"Lions","players":["A"]})")};
    backend.adminTournaments[QStringLiteral("vk_1")] = json::Array{requestObj(R"({"id":"t1","name":"Cup"})")};
    backend.adminTactics[QStringLiteral("vk_1")] = json::Array{
        requestObj(R"({"id":"b1","name":"Guard","createdAt":"2026-03-05T14:07:09","stones":[],"strokes":[]})")};
    // The three games cover the states the service must tell apart: g1 is live, g2 is deleted and
    // has no data, g3 is deleted but still has its data and is a double mixed game.
    backend.store(QStringLiteral("vk_1"), gameItem(QStringLiteral("g1"), "classic", false, true));
    backend.store(QStringLiteral("vk_1"), gameItem(QStringLiteral("g2"), "classic", true, false));
    backend.store(QStringLiteral("vk_1"), gameItem(QStringLiteral("g3"), "double_mixed", true, true));
    backend.adminDataset = QByteArray("{\"n\":1}\n");
  }

  // Every operation of the service that asks the back end with the token, by name.
  std::vector<std::pair<const char*, std::function<void()>>> everyRequest() {
    // The lambdas capture the fixture and look up `admin` only when run, so one list stays usable
    // across remake() calls. Results are dropped, because the callers check the requests sent and
    // the session afterwards.
    return {
        {"users", [this] { (void)awaitTask(admin->fetchUsers()); }},
        {"teams", [this] { (void)awaitTask(admin->fetchUserTeams(QStringLiteral("a/b c"))); }},
        {"tournaments", [this] { (void)awaitTask(admin->fetchUserTournaments(QStringLiteral("vk_1"))); }},
        {"tactics", [this] { (void)awaitTask(admin->fetchUserTactics(QStringLiteral("vk_1"))); }},
        {"items", [this] { (void)awaitTask(admin->fetchItems(QStringLiteral("vk_1"), QStringLiteral("game"))); }},
        {"games", [this] { (void)awaitTask(admin->fetchUserGames(QStringLiteral("vk_1"))); }},
        {"package", [this] { (void)awaitTask(admin->fetchGamePackage(QStringLiteral("vk_1"), QStringLiteral("g1"))); }},
        {"export",
         [this] {
           // The buffer can be local because awaitTask returns only after the export has finished
           // writing to it.
           QBuffer out;
           out.open(QIODevice::WriteOnly);
           (void)awaitTask(admin->exportAiDataset(&out));
         }},
    };
  }
};

TEST_F(AdminRequests, EveryRequestCarriesExactlyTheAdministratorsHeaders) {
  signIn();
  for (const auto& [name, run] : everyRequest()) {
    // Drops the requests of the operation before, so that the checks below judge this one alone.
    server.clearRequests();
    run();
    // An operation that sent nothing would skip the inner loop and pass, hence the stop here.
    ASSERT_FALSE(server.requests().isEmpty()) << name;
    for (const FakeRequest& request : server.requests()) {
      EXPECT_EQ(request.method, "GET") << name;
      EXPECT_EQ(test::appHeaders(request),
                (QStringList{"Content-Type: application/json", "X-Admin-Token: admin-token-1",
                             "X-App-Platform: windows"}))
          << name;
    }
  }
  EXPECT_TRUE(admin->loggedIn());
}

TEST_F(AdminRequests, WithoutATokenNoAdminHeaderIsSent) {
  // No sign-in comes before this call. The request goes out all the same, without the header, and
  // the caller gets an empty list rather than an exception.
  EXPECT_TRUE(awaitTask(admin->fetchUsers()).isEmpty());
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_FALSE(server.requests()[0].hasHeader("X-Admin-Token"));
}

TEST_F(AdminRequests, A401ToAnyRequestSignsTheAdministratorOut) {
  for (const auto& [name, run] : everyRequest()) {
    // Puts back the token that the round before replaced, so each operation starts from a session
    // the back end accepts.
    backend.adminToken = QStringLiteral("admin-token-1");
    remake();
    signIn();
    // Signing in reports a change of its own. Clearing it here lets the last check demand exactly
    // one entry, the false of the sign-out.
    changes.clear();
    // From here the service holds a token the back end no longer accepts, so the operation itself
    // meets the 401.
    backend.adminToken = QStringLiteral("issued-elsewhere");
    run();
    EXPECT_FALSE(admin->loggedIn()) << name;
    EXPECT_EQ(admin->token(), std::nullopt) << name;
    EXPECT_EQ(storedToken(), QString()) << name;
    EXPECT_EQ(changes, QList<bool>{false}) << name;
  }
}

TEST_F(AdminRequests, OtherFailuresKeepTheSessionAndAnswerNothing) {
  FakeReply silent;
  silent.neverAnswer = true;
  // The silent reply can end only by running out of time, so a short limit keeps that round quick.
  // It is set ahead of remake() so that the service used below is made with it.
  timeout = 300ms;
  remake();
  signIn();
  // A server error, a refusal other than 401 and no answer at all must look the same to the
  // caller: an empty result with the session kept.
  for (const FakeReply& scripted : {FakeReply::json("{}", 500), FakeReply::json("{}", 403), silent}) {
    // Installed after signIn(), so it cannot disturb the sign-in. It replaces the answer to
    // whatever is asked, so one script serves the five calls below.
    backend.alterReply = [scripted](const FakeRequest&, FakeReply& reply) { reply = scripted; };
    EXPECT_TRUE(awaitTask(admin->fetchUsers()).isEmpty());
    EXPECT_TRUE(awaitTask(admin->fetchUserGames(QStringLiteral("vk_1"))).isEmpty());
    EXPECT_EQ(awaitTask(admin->fetchGamePackage(QStringLiteral("vk_1"), QStringLiteral("g1"))), std::nullopt);
    // An empty list alone cannot say whether the user has no teams or the read failed, so
    // fetchTeams reports failure through this flag. It starts false so that a true must come from
    // the call.
    bool failed = false;
    EXPECT_TRUE(awaitTask(admin->fetchTeams(QStringLiteral("vk_1"), &failed)).isEmpty());
    EXPECT_TRUE(failed) << scripted.status;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_FALSE(awaitTask(admin->exportAiDataset(&out)));
    EXPECT_TRUE(out.data().isEmpty());
    EXPECT_TRUE(admin->loggedIn()) << scripted.status;
  }
}

TEST_F(AdminRequests, AnEmptyTeamListingIsNoFailureAndA401Is) {
  signIn();
  bool failed = false;
  EXPECT_TRUE(awaitTask(admin->fetchTeams(QStringLiteral("nobody"), &failed)).isEmpty());
  EXPECT_FALSE(failed);
  backend.adminToken = QStringLiteral("issued-elsewhere");
  // The flag is still false from the call before, so a true afterwards shows that this call set
  // it.
  EXPECT_TRUE(awaitTask(admin->fetchTeams(QStringLiteral("nobody"), &failed)).isEmpty());
  EXPECT_TRUE(failed);
  EXPECT_FALSE(admin->loggedIn());
}

TEST_F(AdminRequests, UserIdsAreOnePathSegmentAndQueriesAreExact) {
  signIn();
  // The fake back end knows these teams under the decoded id, so getting Lions back shows that the
  // escaped id arrives as the same user.
  const QList<AdminTeam> teams = awaitTask(admin->fetchUserTeams(QStringLiteral("a/b c")));
  ASSERT_EQ(teams.size(), 1);
  EXPECT_EQ(teams[0].name, "Lions");
  (void)awaitTask(admin->fetchUserTournaments(QStringLiteral("a/b c")));
  (void)awaitTask(admin->fetchUserTactics(QStringLiteral("q?x#y")));
  (void)awaitTask(admin->fetchUserGames(QStringLiteral("vk_1")));
  (void)awaitTask(admin->fetchTeams(QStringLiteral("a/b c")));
  (void)awaitTask(admin->fetchGamePackage(QStringLiteral("vk_1"), QStringLiteral("g1")));
  // Paths and queries are compared as recorded, still escaped, because decoding would hide the
  // difference between a slash in an id and a slash between segments.
  QStringList sent;
  for (const FakeRequest& request : server.requests()) {
    sent << request.path + (request.query.isEmpty() ? QString() : u'?' + QString::fromLatin1(request.query));
  }
  // Six calls give six requests in call order. The user "a/b c" has no stored items, so fetchTeams
  // ends after its listing and asks for no single item. The game listing asks for deleted items as
  // well, the team listing does not, and the colon in game:g1 goes out as %3A.
  EXPECT_EQ(sent, (QStringList{
                      "/admin/user/a%2Fb%20c/teams",
                      "/admin/user/a%2Fb%20c/tournaments",
                      "/admin/user/q%3Fx%23y/tactics",
                      "/admin/v3/user/vk_1/items?kind=game&include_deleted=1",
                      "/admin/v3/user/a%2Fb%20c/items?kind=team",
                      "/admin/v3/user/vk_1/item?key=game%3Ag1",
                  }));
}

TEST_F(AdminRequests, TeamItemsAreFetchedOneAfterAnotherWithTheirKeysIntact) {
  const QString user = QStringLiteral("u 1");
  // The plus, ampersand and equals signs all have a meaning in a query string, so a key that is
  // not escaped would reach the back end changed or cut.
  const QStringList keys{"team:classic:a+b:c", "team:dm:p&1=2", "team:classic:unreadable", "team:classic:gone"};
  backend.store(user, teamItem(keys[0], R"({"id":"a+b:c","name":"Four","players":[]})"));
  backend.store(user, teamItem(keys[1], R"({"id":"p&1=2","name":"Pair","lead":{"firstName":"L","lastName":"A"},
                                            "second":{"firstName":"S","lastName":"B"}})"));
  // A number where the name should be text makes this team unreadable. It is still listed and
  // asked for, and must drop out of the result without stopping the fetch of the team after it.
  backend.store(user, teamItem(keys[2], R"({"name":5})"));
  backend.store(user, teamItem(keys[3], R"({"name":"Old"})", true));
  // A game of the same user, which must not turn up among the teams.
  backend.store(user, gameItem(QStringLiteral("g9"), "classic", false, true));
  // With a delay on the answers, requests sent all at once would overlap and need more than one
  // connection, which the last check would show.
  backend.latencyMs = 20;
  signIn();

  const QList<AdminTeamFull> teams = awaitTask(admin->fetchTeams(user));
  // Five items are stored, three are live teams and two of those can be read. In key order
  // "classic" comes before "dm", so the unreadable team is asked for between the two that are
  // returned.
  ASSERT_EQ(teams.size(), 2);
  EXPECT_EQ(teams[0].team.id, "a+b:c");
  EXPECT_FALSE(teams[0].isDm);
  EXPECT_EQ(teams[1].team.name, "Pair");
  EXPECT_TRUE(teams[1].isDm);
  // This team has no players list: its two players come from `lead` and `second`.
  EXPECT_EQ(teams[1].team.players.size(), 2);

  const QList<FakeRequest> items = server.requestsTo(QStringLiteral("/admin/v3/user/u%201/item"));
  QStringList asked;
  QSet<int> connections;
  for (const FakeRequest& request : items) {
    asked << decodedQueryItem(request, QStringLiteral("key"));
    connections << request.connection;
  }
  // The listing's order (the fake back end lists by key), the deleted team not listed; one
  // connection carries one request at a time, so requests that share one were sent each after the
  // answer to the one before.
  EXPECT_EQ(asked, (QStringList{keys[0], keys[2], keys[1]}));
  EXPECT_EQ(connections.size(), 1);
}

TEST_F(AdminRequests, GamesListedWithTheirDeletedOnesAndTheirPackages) {
  signIn();
  const QList<AdminGame> games = awaitTask(admin->fetchUserGames(QStringLiteral("vk_1")));
  // The deleted games g2 and g3 are listed too, in key order, which fixes the indexes used below.
  ASSERT_EQ(games.size(), 3);
  EXPECT_EQ(games[0].id, "g1");
  EXPECT_EQ(games[0].redTeamName, "Red");
  EXPECT_EQ(games[0].ends, 6);
  EXPECT_EQ(games[0].finalRedScore, 4);
  EXPECT_FALSE(games[0].deleted);
  EXPECT_EQ(games[1].id, "g2");  // from its key: a tombstone carries no summary
  EXPECT_TRUE(games[1].deleted);
  EXPECT_TRUE(games[2].isDoubleMixed());

  const auto live = awaitTask(admin->fetchGamePackage(QStringLiteral("vk_1"), QStringLiteral("g1")));
  ASSERT_TRUE(live);
  EXPECT_EQ(live->game.id, "g1");
  EXPECT_EQ(live->shots.size(), 1);
  EXPECT_FALSE(live->isDm);
  EXPECT_FALSE(live->deleted);

  // Deletion alone does not hide a package: g3 still has its data, so it opens and is marked as
  // deleted.
  const auto deleted = awaitTask(admin->fetchGamePackage(QStringLiteral("vk_1"), QStringLiteral("g3")));
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->deleted);
  EXPECT_TRUE(deleted->isDm);

  // Two ways to have no package: g2 exists without data, and "nope" does not exist. Both give
  // nullopt.
  EXPECT_EQ(awaitTask(admin->fetchGamePackage(QStringLiteral("vk_1"), QStringLiteral("g2"))), std::nullopt);
  EXPECT_EQ(awaitTask(admin->fetchGamePackage(QStringLiteral("vk_1"), QStringLiteral("nope"))), std::nullopt);
  json::Object broken = gameItem(QStringLiteral("g4"), "classic", false, true);
  // An object where the array of shots belongs. The whole package is refused rather than returned
  // without its shots.
  broken["data"].as_object()["shots"] = json::Object();
  backend.store(QStringLiteral("vk_1"), broken);
  EXPECT_EQ(awaitTask(admin->fetchGamePackage(QStringLiteral("vk_1"), QStringLiteral("g4"))), std::nullopt);
  EXPECT_TRUE(admin->loggedIn());
}

TEST_F(AdminRequests, AListOfTheWrongShapeIsAnErrorTheCallerCatches) {
  signIn();
  struct Case {
    const char* body;
    // A count of zero or more is the size of the list expected; the loop turns a negative value
    // into an expected AdminListError.
    int users;  // -1: the read fails
  };
  // A missing or null `users`, a body that is an array and a body that is not JSON all read as an
  // empty list. Once `users` is there with the wrong type, or one entry in it is bad, the read
  // throws: ids "1" and 5 together give an error, not a list of one.
  for (const Case& c : {Case{R"({"users":[{"tg_user_id":"1"},{"tg_user_id":"2"}]})", 2}, Case{"{}", 0},
                        Case{R"({"users":null})", 0}, Case{R"({"users":{}})", -1}, Case{R"({"users":[1]})", -1},
                        Case{R"({"users":[{"tg_user_id":"1"},{"tg_user_id":5}]})", -1},
                        Case{R"({"users":[{"games_count":"many"}]})", -1}, Case{"[]", 0}, Case{"not json", 0}}) {
    const QByteArray body = c.body;
    backend.alterReply = [body](const FakeRequest&, FakeReply& reply) { reply = FakeReply::json(body); };
    if (c.users < 0) {
      EXPECT_THROW((void)awaitTask(admin->fetchUsers()), AdminListError) << c.body;
    } else {
      EXPECT_EQ(awaitTask(admin->fetchUsers()).size(), c.users) << c.body;
    }
  }
  // The game listing reads each entry as a game.
  backend.alterReply = [](const FakeRequest&, FakeReply& reply) {
    // `ends` is a word where a number belongs, so this one entry fails the whole listing.
    reply = FakeReply::json(R"({"items":[{"key":"game:g1","ends":"six"}]})");
  };
  EXPECT_THROW((void)awaitTask(admin->fetchUserGames(QStringLiteral("vk_1"))), AdminListError);
  EXPECT_TRUE(admin->loggedIn());
}

// For exports expected to succeed. A failure is recorded here but does not stop the test, and the
// caller still gets whatever was written.
QByteArray exported(AdminService& admin) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  EXPECT_TRUE(awaitTask(admin.exportAiDataset(&out)));
  return out.data();
}

TEST_F(AdminRequests, TheDatasetIsWrittenAsUtf8ByTheDeclaredCharacterSet) {
  signIn();
  // Cyrillic letters take different bytes in UTF-8 and windows-1251, so text read with the wrong
  // set would not match. Plain ASCII would match in both.
  const QString text = QStringLiteral("{\"team\":\"Жёлтые\",\"note\":\"тест\"}\n{\"team\":\"Red\"}\n");
  backend.adminDataset = text.toUtf8();
  // The first and last type declare no character set, and the text is then read as UTF-8. The
  // middle one shows that the set's name may be in capitals.
  for (const QByteArray& type : {QByteArray("application/x-ndjson"), QByteArray("text/plain; charset=UTF-8"),
                                 QByteArray("application/octet-stream")}) {
    backend.adminDatasetType = type;
    EXPECT_EQ(exported(*admin), text.toUtf8()) << type.toStdString();
  }
  // The set is given in quotes, which must be taken off before it is looked up. The file must come
  // out as UTF-8 although the body was not.
  backend.adminDatasetType = "text/plain; charset=\"windows-1251\"";
  backend.adminDataset = QStringEncoder("windows-1251").encode(text);
  EXPECT_EQ(exported(*admin), text.toUtf8());

  // A character cut by the pieces the text is written in.
  backend.adminDatasetType = "application/x-ndjson";
  // With 1048575 one-byte letters in front, the two bytes of the Cyrillic letter sit at offsets
  // 1048575 and 1048576, on either side of the 1 MiB mark. A piece ending there holds half a
  // character, which has to be carried over to the next.
  const QByteArray large = QByteArray((1 << 20) - 1, 'a') + QStringLiteral("Ж\n").toUtf8();
  backend.adminDataset = large;
  EXPECT_EQ(exported(*admin), large);
}

TEST_F(AdminRequests, ADatasetThatCannotBeWrittenIsAFailure) {
  signIn();
  // Without a decoder for the declared set the export fails and writes nothing, instead of
  // guessing another set.
  backend.adminDatasetType = "text/plain; charset=x-no-such-set";
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  EXPECT_FALSE(awaitTask(admin->exportAiDataset(&out)));
  EXPECT_TRUE(out.data().isEmpty());

  backend.adminDatasetType = "application/x-ndjson";
  QBuffer closed;  // refuses every write
  EXPECT_FALSE(awaitTask(admin->exportAiDataset(&closed)));
  EXPECT_FALSE(awaitTask(admin->exportAiDataset(nullptr)));
  EXPECT_TRUE(admin->loggedIn());
}

TEST_F(AdminRequests, ADatasetThatIsNotTextInItsCharacterSetIsNoDownload) {
  signIn();
  // A valid line comes first in several cases, so the export meets good text before the bad bytes.
  const QByteArray good = QStringLiteral("{\"team\":\"Ж\"}\n").toUtf8();
  const struct {
    const char* name;
    QByteArray type;
    // A byte array, not a C string, because the UTF-16 body contains zero bytes. Its explicit
    // length of 5 holds two whole units and the first half of a third.
    QByteArray body;
  } cases[] = {
      // The last character cut: "... 22 d0".
      {"utf8 cut at the end", "application/x-ndjson", good + "{\"team\":\"\xd0"},
      {"utf8 invalid byte", "text/plain; charset=utf-8", good + "{\"team\":\"caf\xe9\"}\n"},
      {"utf8 invalid byte past a piece", "application/x-ndjson", QByteArray((1 << 20) + 5, 'a') + "\xff\n"},
      {"utf16 cut at the end", "text/plain; charset=utf-16le", QByteArray("{\0}\0\n", 5)},
      {"shift_jis cut at the end", "text/plain; charset=Shift_JIS", "{\"a\":1}\n\x82"},
  };
  for (const auto& c : cases) {
    backend.adminDatasetType = c.type;
    backend.adminDataset = c.body;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    AdminExportFailure why = AdminExportFailure::none;
    EXPECT_FALSE(awaitTask(admin->exportAiDataset(&out, &why))) << c.name;
    EXPECT_EQ(why, AdminExportFailure::notText) << c.name;
    // These three bytes are U+FFFD in UTF-8, the mark a decoder puts in place of bytes it cannot
    // read; finding it would mean damaged text was passed on as good. The check does not demand an
    // empty buffer.
    EXPECT_FALSE(out.data().contains("\xef\xbf\xbd")) << c.name;
  }
  // The same sets, whole: the text as sent (a byte order mark belongs to the set, not the text).
  backend.adminDatasetType = "text/plain; charset=Shift_JIS";
  backend.adminDataset = QStringEncoder("Shift_JIS").encode(QStringLiteral("{\"a\":\"あ\"}\n"));
  EXPECT_EQ(exported(*admin), QStringLiteral("{\"a\":\"あ\"}\n").toUtf8());
  backend.adminDatasetType = "application/x-ndjson";
  // The three bytes in front are the UTF-8 byte order mark. They must not reach the file, which
  // begins with the brace.
  backend.adminDataset = "\xef\xbb\xbf" + good;
  EXPECT_EQ(exported(*admin), good);
  // Starts at the wrong value on purpose: a successful export has to set the reason back to none,
  // not just leave it alone.
  AdminExportFailure why = AdminExportFailure::notText;
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  EXPECT_TRUE(awaitTask(admin->exportAiDataset(&out, &why)));
  EXPECT_EQ(why, AdminExportFailure::none);
  EXPECT_TRUE(admin->loggedIn());
}

// --- the dataset as it arrives ------------------------------------------------------------------

enum class Damage { none, cutInHalf, corrupt, bomb };

// GoogleTest uses `name` as the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct DatasetCase {
  const char* name;
  test::BodyCoding coding;
  Damage damage;
};

// Built on the plain fixture because each case scripts its own reply and needs none of the data
// seeded for AdminRequests.
class AdminDatasetBodies : public test::AdminFixture, public ::testing::WithParamInterface<DatasetCase> {};

TEST_P(AdminDatasetBodies, OnlyAWholeBodyIsADownload) {
  const DatasetCase& c = GetParam();
  // The limit is set before remake() so that the service under test is made with it. At 64 MiB it
  // lies far above the ordinary text and at half the size of the unpacked bomb.
  maxExportBytes = qint64(64) << 20;
  remake();
  signIn();
  QByteArray text;
  for (int i = 0; i < 20000; ++i) text += "{\"shot\":" + QByteArray::number(i) + ",\"player\":\"Анна\"}\n";
  // The bomb is 128 MiB of zeros, which pack down to very little. A limit that counted only the
  // bytes received would let it through, so the unpacked size must count.
  const QByteArray packed = c.damage == Damage::bomb ? test::compressedZeros(qint64(128) << 20, c.coding)
                                                     : test::compressed(text, c.coding);
  backend.alterReply = [&](const FakeRequest&, FakeReply& reply) {
    reply.headers.append({"Content-Encoding", test::contentEncodingOf(c.coding)});
    reply.body = packed;
    if (c.damage == Damage::cutInHalf) {
      reply.body = packed.left(packed.size() / 2);
      // The header still promises the full packed length while only half is sent, so the body ends
      // early both for HTTP and for the decompressor.
      reply.contentLength = packed.size();
      reply.closeAfterBytes = 1 << 30;
    } else if (c.damage == Damage::corrupt) {
      // Changes 16 bytes in the middle and leaves the length as it was, so only decompression or
      // the gzip checksum can notice. XOR with a value other than zero is sure to change each
      // byte.
      for (qsizetype i = packed.size() / 2; i < packed.size() / 2 + 16; ++i)
        reply.body[i] = static_cast<char>(reply.body[i] ^ 0x5A);
    }
  };
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  EXPECT_EQ(awaitTask(admin->exportAiDataset(&out)), c.damage == Damage::none);
  // The contents are compared only for a whole body. For the others the false result is what
  // counts, and nothing is asked of the buffer.
  if (c.damage == Damage::none) {
    EXPECT_EQ(out.data(), text);
  }
  EXPECT_TRUE(admin->loggedIn());
}

INSTANTIATE_TEST_SUITE_P(Cases, AdminDatasetBodies,
                         ::testing::Values(DatasetCase{"GzipWhole", test::BodyCoding::gzip, Damage::none},
                                           DatasetCase{"DeflateWhole", test::BodyCoding::deflate, Damage::none},
                                           DatasetCase{"GzipCutInHalf", test::BodyCoding::gzip, Damage::cutInHalf},
                                           DatasetCase{"DeflateCutInHalf", test::BodyCoding::deflate, Damage::cutInHalf},
                                           DatasetCase{"GzipCorrupt", test::BodyCoding::gzip, Damage::corrupt},
                                           DatasetCase{"GzipBomb", test::BodyCoding::gzip, Damage::bomb}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminRequests, ADatasetLargerThanAnyOtherAnswerGoesStraightToItsFile) {
  signIn();
  // About 73 MB, past the cap every other answer keeps, made by the server as it is sent.
  constexpr qint64 kLines = 420000;
  backend.adminDatasetStream = [] { return test::datasetStream(kLines); };
  QTemporaryDir dir;
  QFile out(dir.filePath(QStringLiteral("dataset.jsonl")));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  ASSERT_TRUE(awaitTask(admin->exportAiDataset(&out)));
  // Closing flushes what is still buffered, so the size below is the full one, and the file can
  // then be opened again for reading.
  out.close();
  EXPECT_GT(out.size(), qint64(64) << 20);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  qint64 lines = 0;
  QByteArray last;
  // Reads line by line and keeps only the last, so the test never holds the whole file in memory.
  while (!out.atEnd()) {
    last = out.readLine();
    ++lines;
  }
  EXPECT_EQ(lines, kLines);
  // Lines are numbered from 0, so the last of 420000 carries 419999. Together with the count this
  // shows that the end of the stream arrived.
  EXPECT_TRUE(last.startsWith("{\"shot\":" + QByteArray::number(kLines - 1) + ",")) << last.left(40).toStdString();
}

// Both parameters are moved into the coroutine's frame, so the task and the shared result stay
// alive while it waits. The optional is empty until the fetch ends, which lets the test tell "not
// finished" from "finished with no users".
QCoro::Task<> keepUsers(QCoro::Task<QList<AdminUser>> fetch, std::shared_ptr<std::optional<QList<AdminUser>>> into) {
  *into = co_await std::move(fetch);
}

// A request under way when the service goes ends with it: nothing resumes into the gone service.
TEST_F(AdminRequests, ARequestUnderWayWhenTheServiceGoesEndsWithIt) {
  signIn();
  // The answer is held back for 4 seconds and the wait after the reset lasts 1.5, so a result
  // within that time can only come from the service going away.
  server.on("GET", "/admin/users/list", FakeReply{.status = 401, .delayBeforeHeadersMs = 4000});
  auto users = std::make_shared<std::optional<QList<AdminUser>>>();
  QCoro::Task<> watching = keepUsers(admin->fetchUsers(), users);
  // Waits until the server has the request; otherwise the service could be destroyed before
  // anything was under way.
  ASSERT_TRUE(test::waitUntil([this] { return server.requestsTo("/admin/users/list").size() == 1; }));
  admin.reset();
  ASSERT_TRUE(test::waitUntil([&] { return users->has_value(); }, 1500ms));
  EXPECT_TRUE((*users)->isEmpty());
  (void)watching;
}

}  // namespace
}  // namespace brumora
