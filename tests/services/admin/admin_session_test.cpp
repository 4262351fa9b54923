/*
 * Follows the administrator's session from login through restart to sign-out and checks that its
 * copies agree: the token in the running service, the one in the secret store, the old preference
 * entry and the signed-in values collected in `changes`. Tests make the secret store refuse reads,
 * writes or removals, and the session of the current run must still behave. remake() stands for a
 * restart: the service starts afresh while the stores keep their contents, and init() has to bring
 * the session back. The last tests cover the account sign-out, plain HTTP and the log.
 */
#include "admin_fixture.h"

#include "platform/url_launcher.h"
#include "services/auth/auth_service.h"

#include <QBuffer>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeReply;

using AdminSession = test::AdminFixture;

// The secret store and the old preferences use the same key, so tests can look for one token in
// both places.
const QString kKey = QStringLiteral("admin_master_token");

TEST_F(AdminSession, LoginSendsTheTrimmedPasswordAndKeepsTheTokenInTheSecretStore) {
  EXPECT_FALSE(admin->loggedIn());
  // The spaces and the line break around the password must be gone from the body checked below.
  EXPECT_TRUE(awaitTask(admin->login(QStringLiteral("  master-pass \n"))));
  const auto sent = server.requestsTo(QStringLiteral("/admin/auth"));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, R"({"password":"master-pass"})");
  // Compares the full list of headers, so a login that carried X-Admin-Token would fail here.
  EXPECT_EQ(test::appHeaders(sent[0]),
            (QStringList{"Content-Type: application/json", "X-App-Platform: windows"}));
  EXPECT_TRUE(admin->loggedIn());
  EXPECT_EQ(admin->token(), backend.adminToken);
  EXPECT_EQ(storedToken(), backend.adminToken);
  EXPECT_FALSE(prefs.containsKey(kKey));
  EXPECT_EQ(changes, QList<bool>{true});
}

TEST_F(AdminSession, AFailedLoginStoresNothingAndKeepsTheSignedInValue) {
  // Each reply lacks a usable token or has a failing status. "500 with a token" shows that a token
  // in the body does not count when the status is an error.
  struct Case {
    const char* name;
    FakeReply reply;
  };
  FakeReply silent;
  silent.neverAnswer = true;
  const std::vector<Case> cases{
      {"no token", FakeReply::json("{}")},
      {"null token", FakeReply::json(R"({"admin_token":null})")},
      {"token of another type", FakeReply::json(R"({"admin_token":5})")},
      {"empty token", FakeReply::json(R"({"admin_token":""})")},
      {"401", FakeReply::json(R"({"error":"invalid_password"})", 401)},
      {"500 with a token", FakeReply::json(R"({"admin_token":"x"})", 500)},
      {"not an object", FakeReply::json(R"(["x"])")},
      {"not JSON", FakeReply::json("<html>admin_token</html>")},
      {"silent", silent},
  };
  timeout = 300ms;
  // Runs each reply from both starting states, because a failed login must neither begin a session
  // nor end the one already there.
  for (const bool signedInBefore : {false, true}) {
    for (const Case& c : cases) {
      secrets.failReads = false;
      remake();
      // The script of the round before would spoil the login that prepares this one, so it is
      // removed first.
      backend.alterReply = nullptr;
      if (signedInBefore) {
        ASSERT_TRUE(awaitTask(admin->login(backend.adminPassword)));
      } else {
        // remake() leaves the secret store as it was, so a token from an earlier round has to be
        // removed by a logout.
        awaitTask(admin->logout());
      }
      changes.clear();
      const FakeReply scripted = c.reply;
      backend.alterReply = [scripted](const test::FakeRequest& r, FakeReply& reply) {
        // Only the login is scripted; other paths keep their normal answers.
        if (r.path == QLatin1String("/admin/auth")) reply = scripted;
      };
      EXPECT_FALSE(awaitTask(admin->login(backend.adminPassword))) << c.name;
      EXPECT_EQ(admin->loggedIn(), signedInBefore) << c.name;
      EXPECT_EQ(storedToken(), signedInBefore ? backend.adminToken : QString()) << c.name;
      EXPECT_TRUE(changes.isEmpty()) << c.name;
    }
  }
  backend.alterReply = nullptr;
  EXPECT_FALSE(awaitTask(admin->login(QStringLiteral("wrong"))));
}

// The back end accepted the password: a credential store that refuses the token signs the
// administrator in for this run, never reports a wrong password.
TEST_F(AdminSession, ATokenTheSecretStoreRefusesSignsInForThisRun) {
  secrets.failWrites = true;
  EXPECT_TRUE(awaitTask(admin->login(backend.adminPassword)));
  EXPECT_TRUE(admin->loggedIn());
  EXPECT_EQ(admin->token(), backend.adminToken);
  // The token lives only in memory here, so the session ends with this run.
  EXPECT_TRUE(storedToken().isEmpty());
}

TEST_F(AdminSession, LogoutClearsTheSecretAndTheFlagEvenWhenTheStoreFails) {
  for (const bool storeFails : {false, true}) {
    secrets.failRemoves = false;
    signIn();
    changes.clear();
    secrets.failRemoves = storeFails;
    awaitTask(admin->logout());
    EXPECT_FALSE(admin->loggedIn()) << storeFails;
    EXPECT_EQ(admin->token(), std::nullopt);
    EXPECT_EQ(changes, QList<bool>{false});
    // When the removal fails the secret is still in the store, yet the checks above hold: the
    // running session ends and reports it once.
    EXPECT_EQ(secrets.values().contains(kKey), storeFails);
  }
}

TEST_F(AdminSession, InitReadsTheStoredTokenWithoutAskingTheBackEnd) {
  struct Case {
    std::optional<QString> stored;
    bool loggedIn;
  };
  for (const Case& c : {Case{QStringLiteral("stale-or-not"), true}, Case{QString(), false}, Case{std::nullopt, false}}) {
    // Starts each case from an empty slot, so that the last case really has nothing stored.
    awaitTask(secrets.remove(kKey));
    if (c.stored) awaitTask(secrets.write(kKey, *c.stored));
    remake();
    awaitTask(admin->init());
    // init() trusts the stored token without a request, so starting up does not depend on the back
    // end being reachable.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(admin->loggedIn(), c.loggedIn) << c.stored.value_or("none").toStdString();
    EXPECT_EQ(admin->isAdminLoggedIn(), c.loggedIn);
    // A stale token is found out by the first request.
    (void)awaitTask(admin->fetchUsers());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].hasHeader("X-Admin-Token"), c.loggedIn);
    // In the first case the back end rejects "stale-or-not" and the 401 signs the administrator
    // out. In the other two there was no session to end.
    EXPECT_FALSE(admin->loggedIn());
    server.clearRequests();
  }
}

TEST_F(AdminSession, ATokenUnderTheOldPreferenceKeyMovesToTheSecretStoreOnce) {
  prefs.setString(kKey, QStringLiteral("old-token"));
  awaitTask(admin->init());
  EXPECT_TRUE(admin->loggedIn());
  EXPECT_EQ(storedToken(), "old-token");
  EXPECT_FALSE(prefs.containsKey(kKey));

  // After a second start the preference is gone, so the token can only come from the secret store.
  remake();
  awaitTask(admin->init());
  EXPECT_EQ(admin->token(), "old-token");

  // A secret store that refuses it: this run only, and never left in preferences.
  awaitTask(admin->logout());
  prefs.setString(kKey, QStringLiteral("old-token"));
  secrets.failWrites = true;
  remake();
  awaitTask(admin->init());
  EXPECT_EQ(admin->token(), "old-token");
  EXPECT_FALSE(prefs.containsKey(kKey));
  // The store works again, but the token was saved nowhere, so the next start finds no session.
  secrets.failWrites = false;
  remake();
  awaitTask(admin->init());
  EXPECT_FALSE(admin->loggedIn());
}

TEST_F(AdminSession, AnInitThatCannotReadTheStoreKeepsTheSessionOfThisRun) {
  signIn();
  // A store that cannot be read is not the same as a store without a token: init() must not take
  // the error as a sign-out.
  secrets.failReads = true;
  awaitTask(admin->init());
  EXPECT_TRUE(admin->loggedIn());

  // An old preference value then serves this run, and leaves the preferences all the same.
  remake();
  prefs.setString(kKey, QStringLiteral("old-token"));
  awaitTask(admin->init());
  EXPECT_EQ(admin->token(), "old-token");
  EXPECT_FALSE(prefs.containsKey(kKey));
}

TEST_F(AdminSession, AnAccountSignOutEndsTheAdministratorsSession) {
  signIn();
  FakeUrlLauncher launcher;
  // Shares the preferences and secrets with the administrator service, so both sign-outs act on
  // the same stores.
  AuthService auth(AuthServiceDeps{.preferences = prefs, .secrets = secrets, .http = client, .launcher = launcher});
  auth.setAdminSessionLink(*admin);
  awaitTask(auth.logout());
  EXPECT_FALSE(admin->loggedIn());
  EXPECT_FALSE(secrets.values().contains(kKey));

  // Also when an earlier step of the sign-out fails.
  signIn();
  secrets.failRemoves = true;
  // The error still reaches the caller, but the administrator's session must have ended by then,
  // so that step cannot depend on the others succeeding.
  EXPECT_THROW(awaitTask(auth.logout()), SecretStoreError);
  EXPECT_FALSE(admin->loggedIn());
  EXPECT_EQ(admin->token(), std::nullopt);
}

TEST_F(AdminSession, NothingGoesOverPlainHttpToAnotherHost) {
  BackendSettings plain;
  plain.baseAddress = server.baseAddress();  // http, and loopback not allowed
  HttpClient insecure(plain, {.noProxy = true});
  // Stored directly, so that init() finds a token and the calls after it have one they could give
  // away.
  awaitTask(secrets.write(kKey, QStringLiteral("kept")));
  AdminService service({.preferences = prefs, .secrets = secrets, .http = insecure});
  EXPECT_FALSE(awaitTask(service.login(backend.adminPassword)));
  awaitTask(service.init());
  EXPECT_TRUE(awaitTask(service.fetchUsers()).isEmpty());
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  EXPECT_FALSE(awaitTask(service.exportAiDataset(&out)));
  // Returning false or empty is not enough: the server must not have been contacted at all, by
  // login, listing or export.
  EXPECT_TRUE(server.requests().isEmpty());
}

// Every diagnostic line printed while `run` runs.
QStringList linesOf(const std::function<void()>& run) {
  // Qt takes the handler as a plain function pointer, so the lambda cannot capture the list and
  // reaches it through this static. Calls therefore must not be nested or run at the same time.
  static QStringList* sink = nullptr;
  QStringList lines;
  sink = &lines;
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
  run();
  // The old handler goes back before `sink` is cleared; the other way round, a message in between
  // would be appended through a null pointer.
  qInstallMessageHandler(previous);
  sink = nullptr;
  return lines;
}

TEST_F(AdminSession, NoLogLineCarriesThePasswordOrTheToken) {
  backend.adminToken = QStringLiteral("tok-SECRET-1");
  const QStringList lines = linesOf([this] {
    // A login answer with a token of the wrong type takes the path where a message might quote the
    // body.
    backend.alterReply = [](const test::FakeRequest& r, FakeReply& reply) {
      if (r.path == QLatin1String("/admin/auth")) reply = FakeReply::json(R"({"admin_token":[1]})", 200);
    };
    EXPECT_FALSE(awaitTask(admin->login(backend.adminPassword)));
    backend.alterReply = nullptr;
    EXPECT_FALSE(awaitTask(admin->login(QStringLiteral("pw-SECRET-2"))));
    EXPECT_TRUE(awaitTask(admin->login(backend.adminPassword)));
    backend.alterReply = [](const test::FakeRequest& r, FakeReply& reply) {
      if (r.path.contains(QLatin1String("tournaments"))) reply = FakeReply::json("not json");
      if (r.path.contains(QLatin1String("teams"))) reply = FakeReply::json("{}", 500);
    };
    (void)awaitTask(admin->fetchUserTournaments(QStringLiteral("u1")));
    (void)awaitTask(admin->fetchUserTeams(QStringLiteral("u1")));
    // With removals failing and the back end's token changed, the last request meets a 401 whose
    // clean-up fails too, so that path is covered by the captured lines.
    secrets.failRemoves = true;
    backend.adminToken = QStringLiteral("rotated");
    (void)awaitTask(admin->fetchUsers());
  });
  // If nothing had been logged, the loop below would pass without checking anything.
  EXPECT_FALSE(lines.isEmpty());
  for (const QString& line : lines) {
    EXPECT_FALSE(line.contains(QLatin1String("SECRET"))) << line.toStdString();
    EXPECT_FALSE(line.contains(backend.adminPassword)) << line.toStdString();
  }
}

}  // namespace
}  // namespace brumora
