/*
 * Checks where the session token may live and what the service makes of stores that are slow,
 * locked, damaged or inconsistent. The tests on loading plant values straight into the secret
 * store and the preferences, then ask for the token, which makes the service load and tidy what it
 * finds; remake() repeats this as a later start would. A token counts only with a cached profile
 * beside it, so tests that expect one plant kProfile too. The last part runs whole flows under a
 * log capture and searches the log lines and the preferences file for secrets.
 */
#include "auth_fixture.h"

#include <QTcpServer>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeReply;

using Secrets = test::AuthFixture;

const QString kProfile = QStringLiteral(R"({"tg_user_id":"1001","username":"coach","device_id":"d","vk_linked":false})");

// --- reading the token -------------------------------------------------------------------------

TEST_F(Secrets, ATokenUnderTheOldPreferenceKeyMovesToTheSecretStoreOnce) {
  prefs.setString("session_token", "legacy-tok");
  prefs.setString("cached_profile_json", kProfile);
  journal.clear();
  // Planted values do not sign the service in until the token is asked for.
  EXPECT_FALSE(auth->isLoggedIn());
  EXPECT_EQ(awaitTask(auth->getSessionToken()), "legacy-tok");
  EXPECT_TRUE(auth->isLoggedIn());
  EXPECT_EQ(journal, (QStringList{"secret:session_token", "pref-remove:session_token"}));
  EXPECT_EQ(secrets.values().value("session_token"), "legacy-tok");
  EXPECT_FALSE(prefsFileText().contains("legacy-tok"));

  journal.clear();
  remake();
  EXPECT_EQ(awaitTask(auth->getSessionToken()), "legacy-tok");
  EXPECT_TRUE(journal.isEmpty()) << journal.join(", ").toStdString();
}

TEST_F(Secrets, TheSecretStoresTokenWinsOverAnOldPreferenceValue) {
  awaitTask(secrets.write("session_token", "current"));
  prefs.setString("session_token", "older");
  prefs.setString("cached_profile_json", kProfile);
  EXPECT_EQ(awaitTask(auth->getSessionToken()), "current");
  EXPECT_FALSE(prefs.containsKey("session_token"));
}

TEST_F(Secrets, AnOldTokenTheSecretStoreRefusesServesThisRunOnlyAndLeavesThePreferences) {
  prefs.setString("session_token", "legacy-tok");
  prefs.setString("cached_profile_json", kProfile);
  secrets.failWrites = true;
  EXPECT_EQ(awaitTask(auth->getSessionToken()), "legacy-tok");
  // The old copy goes although the new one was refused, so the token is held only in this
  // service's memory; the later remake() finds it in neither store and answers none.
  EXPECT_FALSE(prefs.containsKey("session_token"));
  secrets.failWrites = false;
  remake();
  EXPECT_EQ(awaitTask(auth->getSessionToken()), std::nullopt);
}

TEST_F(Secrets, ATokenWithoutACachedProfileIsRemoved) {
  // Both places a token can come from: false plants it in the secret store, true under the old
  // preference key.
  for (const bool legacy : {false, true}) {
    if (legacy) prefs.setString("session_token", "half");
    else awaitTask(secrets.write("session_token", "half"));
    remake();
    EXPECT_EQ(awaitTask(auth->getSessionToken()), std::nullopt) << legacy;
    EXPECT_FALSE(secrets.values().contains("session_token")) << legacy;
    EXPECT_FALSE(prefs.containsKey("session_token")) << legacy;
  }
}

TEST_F(Secrets, AProfileWhoseSessionWasNotKeptIsRemovedUnlessTheStoreCouldNotBeRead) {
  prefs.setString("tg_user_id", "1001");
  prefs.setString("tg_username", "coach");
  prefs.setString("cached_profile_json", kProfile);
  prefs.setString("device_id", "dev");
  // A locked store cannot show that the token is missing, so the profile has to stay; once the
  // store can be read and holds no token, the profile goes and the device id alone remains.
  secrets.failReads = true;
  EXPECT_EQ(awaitTask(auth->getSessionToken()), std::nullopt);
  EXPECT_EQ(auth->accountId(), "1001");

  secrets.failReads = false;
  remake();
  EXPECT_EQ(awaitTask(auth->getSessionToken()), std::nullopt);
  EXPECT_EQ(auth->loadCachedProfile(), std::nullopt);
  EXPECT_EQ(prefs.keys(), QStringList{"device_id"});
}

TEST_F(Secrets, AnUnreadableSecretStoreMeansSignedOut) {
  awaitTask(secrets.write("session_token", "tok"));
  prefs.setString("cached_profile_json", kProfile);
  secrets.failReads = true;
  EXPECT_EQ(awaitTask(auth->getSessionToken()), std::nullopt);
  EXPECT_EQ(awaitTask(auth->deleteAccount()), AccountDeletionError::unauthorized);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Secrets, CallersDuringASlowReadShareIt) {
  awaitTask(secrets.write("session_token", "tok"));
  prefs.setString("cached_profile_json", kProfile);
  secrets.readDelay = 50ms;
  remake();
  // QCoro tasks run up to their first suspension when called, so both calls are under way during
  // the 50 ms delay and the second finds the first one's load still pending.
  auto first = auth->getSessionToken();
  auto headers = auth->authHeaders();
  EXPECT_FALSE(auth->isLoggedIn());
  EXPECT_EQ(awaitTask(std::move(first)), "tok");
  EXPECT_TRUE(awaitTask(std::move(headers)).has_value());
  // The token and the account it was issued for, once each.
  EXPECT_EQ(secrets.reads, 2);
  EXPECT_TRUE(auth->isLoggedIn());
}

TEST_F(Secrets, ADamagedCachedProfileReadsAsNone) {
  // Not JSON, not an object, an id that is not text, and empty text: each has to read as no
  // profile instead of throwing.
  for (const char* text : {"{not json", "[]", R"({"tg_user_id":5})", ""}) {
    prefs.setString("cached_profile_json", text);
    EXPECT_EQ(auth->loadCachedProfile(), std::nullopt) << text;
    EXPECT_EQ(auth->accountId(), std::nullopt) << text;
  }
  prefs.file.setInt("cached_profile_json", 3);
  EXPECT_EQ(auth->loadCachedProfile(), std::nullopt);
}

TEST_F(Secrets, StartWithNoServerListeningEndsInANetworkError) {
  QTcpServer closed;
  // With no port given the system picks a free one; closing it again leaves a port where
  // connections are refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  HttpClient unreachable(BackendSettings::forLoopback(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                         {.noProxy = true});
  AuthService service({.preferences = prefs, .secrets = secrets, .http = unreachable, .launcher = launcher,
                       .clearAllTombstones = {}},
                      {.wait = [this](std::chrono::milliseconds d) { return test::recordWait(&waits, d); }});
  EXPECT_EQ(awaitTask(service.authStart()), AuthStartError::networkError);
  // recordWait returns at once, so the two 3 s pauses are noted but not slept.
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{3s, 3s}));
  EXPECT_TRUE(launcher.launched.isEmpty());
}

// --- nothing secret in files or logs -----------------------------------------------------------

class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    // Qt takes a plain function pointer here, so the lambda cannot capture and the lines sit in a
    // static list. That list outlives the object, which is why the constructor empties it. The
    // handler before this one gets nothing until the destructor puts it back.
    _previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
      lines().append(m);
    });
  }
  ~LogCapture() { qInstallMessageHandler(_previous); }
  static QStringList& lines() {
    static QStringList captured;
    return captured;
  }

 private:
  QtMessageHandler _previous;
};

TEST_F(Secrets, NoFlowLogsOrStoresTheTokenTheDeviceIdOrTheSignInLink) {
  const QString token = QStringLiteral("tok-SECRET-4711");
  const QString deviceId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  const QString start = QStringLiteral("START-SECRET-99");
  const QString deepLink = QStringLiteral("https://t.me/brumora_bot?start=") + start;
  // A reply body holding both secrets: logging the body of a failed answer would put them in the
  // captured lines.
  const QByteArray echo = (R"({"detail":")" + token + " " + deviceId + R"("})").toUtf8();
  prefs.setString("device_id", deviceId);
  // The scripted verify reply below hands out this token without the back end issuing it, so it is
  // registered here for the later session check to accept.
  backend.addSession(token, "1001");
  LogCapture capture;

  // Sign-in, with every way the first step can fail.
  for (const FakeReply& reply : {FakeReply::json(echo, 500), FakeReply::json(echo), FakeReply{.reset = true},
                                 FakeReply::json(R"({"deep_link":"http://t.me/b?start=)" + start.toUtf8() + "\"}")}) {
    server.on("GET", "/auth/request", reply);
    (void)awaitTask(auth->authStart());
  }
  server.on("GET", "/auth/request", FakeReply::json(R"({"deep_link":")" + deepLink.toUtf8() + "\"}"));
  // With the tg link refused, authStart has to succeed through another link; with launches failing
  // altogether it reports launchFailed.
  launcher.refusedScheme = "tg";
  EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
  launcher.launchSucceeds = false;
  EXPECT_EQ(awaitTask(auth->authStart()), AuthStartError::launchFailed);
  for (const FakeReply& reply : {FakeReply::json(echo, 401), FakeReply::json("[" + echo + "]"), FakeReply{.reset = true}}) {
    server.on("POST", "/auth/verify", reply);
    try {
      (void)awaitTask(auth->authVerify("1"));
    } catch (const std::exception&) {
    }
  }
  server.on("POST", "/auth/verify", FakeReply::json(R"({"session_token":")" + token.toUtf8() + R"(","tg_user_id":"1001"})"));
  // A failing consent step is logged and must not undo the sign-in.
  sharing.fail = true;
  (void)awaitTask(auth->authVerify("1"));
  ASSERT_TRUE(auth->isLoggedIn());

  // Session checks, a failing deletion, a damaged profile.
  backend.dataSharing = true;
  EXPECT_TRUE(awaitTask(auth->getMeDetailed()).profile);
  for (const FakeReply& reply : {FakeReply::json(echo, 503), FakeReply::json(echo), FakeReply{.reset = true}}) {
    server.on("GET", "/session/check", reply);
    (void)awaitTask(auth->getMeDetailed());
  }
  for (const FakeReply& reply : {FakeReply::json(echo, 500), FakeReply{.reset = true}}) {
    server.on("DELETE", "/account", reply);
    EXPECT_NE(awaitTask(auth->deleteAccount()), std::nullopt);
  }
  const QString cached = *prefs.getString("cached_profile_json");
  // Cutting two characters off the end breaks the JSON. The loaded session stays signed in all the
  // same.
  prefs.setString("cached_profile_json", cached.left(cached.size() - 2));
  EXPECT_EQ(auth->loadCachedProfile(), std::nullopt);
  EXPECT_TRUE(auth->isLoggedIn());
  EXPECT_FALSE(prefsFileText().contains(token.toUtf8()));

  // A session ended elsewhere, and a sign-out the secret store fails.
  server.on("GET", "/session/check", FakeReply::json(R"({"error":"session_replaced","platform":"ios"})", 401));
  prefs.setString("cached_profile_json", cached);
  secrets.failRemoves = true;
  EXPECT_TRUE(awaitTask(auth->getMeDetailed()).sessionRevoked);
  EXPECT_FALSE(prefsFileText().contains(token.toUtf8()));

  // The next start finds the old token in the secret store without a profile.
  secrets.failRemoves = false;
  remake();
  EXPECT_EQ(awaitTask(auth->getSessionToken()), std::nullopt);

  const QStringList lines = LogCapture::lines();
  // Guards the search below, which would pass on an empty list.
  EXPECT_GT(lines.size(), 15);
  for (const QString& line : lines) {
    // The short pieces catch a secret or link that was logged only in part.
    for (const QString& secret : {token, deviceId, start, QStringLiteral("t.me"), QStringLiteral("SECRET")}) {
      EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
  }
  // Proves that the failing steps did write their log lines, so the search covered them.
  for (const char* expected : {"[AuthService] authStart: HTTP 500", "[AuthService] authStart attempt 1 error:",
                               "[AuthService] authVerify network error:", "[AuthService] getMe error:",
                               "AuthService deleteAccount HTTP 500", "AuthService deleteAccount error:",
                               "[AuthService] loadCachedProfile error:", "[AuthService] data sharing error:",
                               "[AuthService] logout error:"}) {
    EXPECT_TRUE(lines.filter(QString::fromLatin1(expected)).size() > 0) << expected;
  }
}

}  // namespace
}  // namespace brumora
