/*
 * Checks what a signed-in service does with the back end's answers: session checks, sign-out,
 * account deletion and signed-in headers. Each test starts after a whole sign-in against the fake
 * back end, with the journal cleared, then typically scripts a reply on the fake server and looks
 * at the service, its stores and the journal. One rule runs through them: an answer that ends the
 * current session clears all of it, while a server error, a lost connection or an unreadable reply
 * leaves it in place. The parameterized suites hold the answer tables for revoked sessions and
 * deletions.
 */
#include "auth_fixture.h"
#include "support/event_loop.h"

#include "storage/data_paths.h"
#include "storage/local_storage.h"

#include <QDir>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeReply;

class Session : public test::AuthFixture {
 protected:
  // Sign-in itself fills the journal, so it is cleared to leave only the lines of the test body.
  void SetUp() override { token = signIn(); journal.clear(); }

  // Reads the stores rather than asking the service. The order is fixed and matches
  // allSessionKeys(), so a partly removed session shows up as a shorter list.
  [[nodiscard]] QStringList sessionKeys() const {
    QStringList present;
    for (const char* key : {"tg_user_id", "tg_username", "cached_profile_json"}) {
      if (prefs.containsKey(key)) present << key;
    }
    if (secrets.values().contains("session_token")) present << "secret";
    return present;
  }
  [[nodiscard]] static QStringList allSessionKeys() {
    return {"tg_user_id", "tg_username", "cached_profile_json", "secret"};
  }

  QString token;
};

// --- session check -----------------------------------------------------------------------------

TEST_F(Session, CheckAnswersTheProfileCachesItAndHandsOnTheConsentFlag) {
  backend.dataSharing = true;
  // A placeholder profile, so that the match below proves the check wrote the fresh one.
  prefs.setString("cached_profile_json", "{}");
  const SessionCheck check = awaitTask(auth->getMeDetailed());
  ASSERT_TRUE(check.profile);
  EXPECT_EQ(check.profile->tgUserId, "1001");
  EXPECT_EQ(check.profile->deviceId, auth->getDeviceId());
  EXPECT_FALSE(check.sessionRevoked);
  EXPECT_EQ(auth->loadCachedProfile(), check.profile);
  EXPECT_EQ(sharing.applied, (std::vector<std::optional<bool>>{true}));
  const auto requests = server.requestsTo("/session/check");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(test::appHeaders(requests[0]),
            (QStringList{"Accept: application/json", "X-App-Platform: windows", "X-Session-Token: " + token}));
}

TEST_F(Session, CheckRepeatsServerErrorsTwiceTwoSecondsApart) {
  int answered = 0;
  server.on("GET", "/session/check", [&answered](const test::FakeRequest&) {
    // Calls 1 and 2 get 503 and call 3 the profile, so two waits are noted. The data_sharing value
    // is text, not a boolean, and has to be handed on as none rather than as true.
    return ++answered < 3 ? FakeReply::json("{}", 503)
                          : FakeReply::json(R"({"tg_user_id":"1001","username":"new","data_sharing":"yes"})");
  });
  const SessionCheck check = awaitTask(auth->getMeDetailed());
  EXPECT_EQ(answered, 3);
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{2s, 2s}));
  ASSERT_TRUE(check.profile);
  EXPECT_EQ(auth->loadCachedProfile()->username, "new");
  EXPECT_EQ(sharing.applied, (std::vector<std::optional<bool>>{std::nullopt}));
}

TEST_F(Session, CheckKeepsTheSessionWhenTheBackEndCannotAnswer) {
  const auto before = auth->loadCachedProfile();
  // None of these says that the session has ended: a lasting server error, an unexpected status, a
  // dropped connection and a body that is not JSON.
  for (const FakeReply& reply : {FakeReply::json("{}", 503), FakeReply::json("{}", 404),
                                 FakeReply{.reset = true}, FakeReply::json("not json")}) {
    server.on("GET", "/session/check", reply);
    server.clearRequests();
    waits.clear();
    const SessionCheck check = awaitTask(auth->getMeDetailed());
    EXPECT_EQ(check.profile, std::nullopt);
    EXPECT_FALSE(check.sessionRevoked);
    EXPECT_EQ(sessionKeys(), allSessionKeys());
    EXPECT_TRUE(auth->isLoggedIn());
    EXPECT_EQ(auth->loadCachedProfile(), before);
  }
  EXPECT_TRUE(sharing.applied.empty());
  EXPECT_TRUE(journal.isEmpty()) << journal.join(", ").toStdString();
}

TEST_F(Session, CheckThreeServerErrorsMakeThreeRequests) {
  server.on("GET", "/session/check", FakeReply::json("{}", 503));
  const SessionCheck check = awaitTask(auth->getMeDetailed());
  EXPECT_EQ(check.profile, std::nullopt);
  EXPECT_FALSE(check.sessionRevoked);
  EXPECT_EQ(server.requestsTo("/session/check").size(), 3);
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{2s, 2s}));
  EXPECT_TRUE(auth->isLoggedIn());
}

struct RevokedCase {
  // Becomes the end of the test's name, so gtest allows only letters, digits and underscores here.
  const char* name;
  const char* body;
  // None means the session was not replaced; an empty string means it was, by a device whose
  // platform is not known.
  std::optional<QString> replacedBy;
};

class SessionRevoked : public Session, public ::testing::WithParamInterface<RevokedCase> {};

TEST_P(SessionRevoked, SignsOutAndNamesTheOtherDeviceWhenReplaced) {
  server.on("GET", "/session/check", FakeReply::json(GetParam().body, 401));
  std::vector<std::optional<QString>> told;
  QObject::connect(auth.get(), &AuthService::sessionReplacedChanged,
                   [&told](const std::optional<QString>& p) { told.push_back(p); });
  const SessionCheck check = awaitTask(auth->getMeDetailed());
  EXPECT_EQ(check.profile, std::nullopt);
  EXPECT_TRUE(check.sessionRevoked);
  EXPECT_FALSE(auth->isLoggedIn());
  EXPECT_TRUE(sessionKeys().isEmpty()) << sessionKeys().join(", ").toStdString();
  EXPECT_EQ(auth->sessionReplaced(), GetParam().replacedBy);
  // One signal for a replaced session, even with an empty platform, and none for any other 401.
  EXPECT_EQ(told.size(), GetParam().replacedBy ? 1u : 0u);
  EXPECT_TRUE(journal.contains("clearAllTombstones"));
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, SessionRevoked,
    ::testing::Values(
        RevokedCase{"ReplacedOnAndroid", R"({"error":"session_replaced","platform":"android"})", "android"},
        RevokedCase{"ReplacedWithoutPlatform", R"({"error":"session_replaced"})", ""},
        RevokedCase{"ReplacedWithPlatformNotText", R"({"error":"session_replaced","platform":3})", ""},
        RevokedCase{"OtherError", R"({"error":"unauthorized"})", std::nullopt},
        RevokedCase{"NotJson", "Unauthorized", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Session, CheckOfAGivenTokenThroughAGivenClient) {
  test::FakeHttpServer other;
  test::FakeBackend otherBackend(other);
  // The token is registered only on the second back end, so an answer for account 555 proves that
  // both the given client and the given token were used.
  otherBackend.addSession("other-token", "555");
  HttpClient otherClient(BackendSettings::forLoopback(other.baseAddress()), {.noProxy = true});
  const SessionCheck check = awaitTask(auth->getMeDetailed(&otherClient, QStringLiteral("other-token")));
  ASSERT_TRUE(check.profile);
  EXPECT_EQ(check.profile->tgUserId, "555");
  EXPECT_TRUE(server.requestsTo("/session/check").isEmpty());
  ASSERT_EQ(other.requestsTo("/session/check").size(), 1);
  EXPECT_EQ(other.requestsTo("/session/check")[0].header("X-Session-Token"), "other-token");
}

TEST_F(Session, CheckWithoutATokenSendsNothing) {
  awaitTask(auth->logout());
  server.clearRequests();
  const SessionCheck check = awaitTask(auth->getMeDetailed());
  EXPECT_EQ(check.profile, std::nullopt);
  EXPECT_FALSE(check.sessionRevoked);
  EXPECT_TRUE(server.requests().isEmpty());
}

// A session check still under way when the user signs out must not end or overwrite the session
// that follows.
TEST_F(Session, AnOutdatedCheckAnswerLeavesTheNextSessionAlone) {
  // The late answer is once a good profile and once a revocation; both must be ignored. The second
  // round starts from the session the first one left, which is why token is updated at the end.
  for (int status : {200, 401}) {
    const QByteArray outdated = token.toUtf8();
    server.on("GET", "/session/check", [outdated, status](const test::FakeRequest& r) {
      if (r.header("X-Session-Token") != outdated) return FakeReply::json(R"({"tg_user_id":"2002"})");
      FakeReply slow = status == 200 ? FakeReply::json(R"({"tg_user_id":"1001"})")
                                     : FakeReply::json(R"({"error":"session_replaced"})", 401);
      // Meant to let the sign-out and the next sign-in finish first.
      slow.delayBeforeHeadersMs = 300;
      return slow;
    });
    // The check starts with the old token and is awaited only after the next sign-in.
    auto checking = auth->getMeDetailed();
    awaitTask(auth->logout());
    const QString next = QStringLiteral("next-%1").arg(status);
    server.on("POST", "/auth/verify",
              FakeReply::json(R"({"session_token":")" + next.toUtf8() + R"(","tg_user_id":"2002"})"));
    (void)awaitTask(auth->authVerify("1"));
    const SessionCheck check = awaitTask(std::move(checking));
    // For the 401 the answer does say replaced, but it concerns a session already gone, so it must
    // not reach the caller or sessionReplaced().
    EXPECT_FALSE(check.sessionRevoked) << status;
    EXPECT_EQ(awaitTask(auth->getSessionToken()), next) << status;
    EXPECT_EQ(auth->accountId(), "2002") << status;
    EXPECT_EQ(auth->sessionReplaced(), std::nullopt) << status;
    token = next;
  }
}

// --- logout ------------------------------------------------------------------------------------

TEST_F(Session, LogoutRemovesTheSessionAndKeepsDeviceIdDataAndState) {
  const QString deviceId = auth->getDeviceId();
  prefs.setString("theme_mode", "dark");
  const DataPaths paths(dir.path(), prefs.file.path());
  LocalStorage store(GameDiscipline::classic, paths, prefs);
  Game game;
  game.id = "g1";
  store.gameStore().addGame(game);
  QFile state(dir.filePath("sync_state_v3.json"));
  ASSERT_TRUE(state.open(QIODevice::WriteOnly));
  state.write(R"({"account":"1001"})");
  state.close();
  const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
  QHash<QString, QByteArray> contents;
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Logout removes keys from the preferences file, so only its name is compared, not its
    // content.
    if (name != "preferences.json") contents.insert(name, f.readAll());
  }
  journal.clear();

  awaitTask(auth->logout());

  EXPECT_FALSE(auth->isLoggedIn());
  EXPECT_EQ(awaitTask(auth->getSessionToken()), std::nullopt);
  EXPECT_EQ(awaitTask(auth->authHeaders()), std::nullopt);
  EXPECT_TRUE(sessionKeys().isEmpty());
  // The order is part of the check: secrets, then the preferences, then the links. Neither the
  // theme nor the device id appears among the removals.
  EXPECT_EQ(journal, (QStringList{"secret-remove:session_token", "secret-remove:session_account", "pref-remove:tg_username",
                                  "pref-remove:tg_user_id", "pref-remove:cached_profile_json",
                                  "clearAllTombstones", "clearDecision", "sharing:reset"}));
  EXPECT_EQ(auth->getDeviceId(), deviceId);
  EXPECT_EQ(prefs.getString("theme_mode"), "dark");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);
  for (auto it = contents.begin(); it != contents.end(); ++it) {
    QFile f(dir.filePath(it.key()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString();
  }
  EXPECT_EQ(store.games().load().size(), 1u);
}

TEST_F(Session, LogoutFinishesItsStepsWhenTheSecretStoreFailsThenReportsIt) {
  secrets.failRemoves = true;
  sharing.fail = true;
  // Two steps fail, the secret removal and the consent reset. Logout still runs to its end and
  // then throws the secret store's error, not the consent one.
  EXPECT_THROW(awaitTask(auth->logout()), SecretStoreError);
  EXPECT_FALSE(auth->isLoggedIn());
  // No secret lines: a refused removal throws before it is journalled. The consent reset does
  // appear, since its line is written before it throws.
  EXPECT_EQ(journal, (QStringList{"pref-remove:tg_username", "pref-remove:tg_user_id",
                                  "pref-remove:cached_profile_json", "clearAllTombstones",
                                  "clearDecision", "sharing:reset"}));
  // The token left behind has no profile beside it: the next start removes it.
  secrets.failRemoves = false;
  ASSERT_TRUE(secrets.values().contains("session_token"));
  remake();
  EXPECT_EQ(awaitTask(auth->getSessionToken()), std::nullopt);
  EXPECT_FALSE(secrets.values().contains("session_token"));
}

// --- deleteAccount -----------------------------------------------------------------------------

struct DeletionCase {
  const char* name;
  std::optional<FakeReply> reply;  // none: the fake back end's own answer (200)
  std::optional<AccountDeletionError> result;
  // Not the same as a successful result: a 401 reports an error and signs out all the same.
  bool signedOut;
};

class Deletion : public Session, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(Deletion, EndsAsTheBackEndAnswers) {
  // Set before remake(), which hands it to the service; the NoAnswer case would otherwise wait the
  // full 15 s.
  requestTimeout = 100ms;
  remake();
  if (GetParam().reply) server.on("DELETE", "/account", *GetParam().reply);
  EXPECT_EQ(awaitTask(auth->deleteAccount()), GetParam().result);
  const auto requests = server.requestsTo("/account");
  // One request in every case: a failed deletion is not repeated, unlike a session check.
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].method, "DELETE");
  EXPECT_EQ(test::appHeaders(requests[0]),
            (QStringList{"Accept: application/json", "X-App-Platform: windows", "X-Session-Token: " + token}));
  EXPECT_EQ(auth->isLoggedIn(), !GetParam().signedOut);
  EXPECT_EQ(sessionKeys(), GetParam().signedOut ? QStringList{} : allSessionKeys());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Deletion,
    ::testing::Values(DeletionCase{"Deleted", std::nullopt, std::nullopt, true},
                      DeletionCase{"NoContent", FakeReply{.status = 204}, std::nullopt, true},
                      DeletionCase{"Unauthorized", FakeReply::json("{}", 401), AccountDeletionError::unauthorized, true},
                      DeletionCase{"ServerError", FakeReply::json(R"({"detail":"x"})", 500),
                                   AccountDeletionError::backendError, false},
                      DeletionCase{"NoAnswer", FakeReply{.neverAnswer = true}, AccountDeletionError::networkError, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Session, DeletionReachesTheBackEnd) {
  EXPECT_EQ(awaitTask(auth->deleteAccount()), std::nullopt);
  // With no scripted reply the fake back end handles the call itself, so this shows the account
  // and its sessions gone on that side.
  EXPECT_EQ(backend.deletedAccounts, QStringList{"1001"});
  EXPECT_TRUE(backend.sessionsOf("1001").isEmpty());
}

TEST_F(Session, DeletionWithoutATokenSendsNothing) {
  awaitTask(auth->logout());
  server.clearRequests();
  // The same answer as for a 401, but decided without asking the back end.
  EXPECT_EQ(awaitTask(auth->deleteAccount()), AccountDeletionError::unauthorized);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Session, SignedInHeadersCarryTheToken) {
  const auto headers = awaitTask(auth->authHeaders());
  ASSERT_TRUE(headers);
  // Includes Content-Type, which the session check and deletion requests above do not carry.
  EXPECT_EQ(*headers, (HttpHeaders{{"X-Session-Token", token.toUtf8()},
                                   {"X-App-Platform", "windows"},
                                   {"Accept", "application/json"},
                                   {"Content-Type", "application/json"}}));
  EXPECT_EQ(awaitTask(auth->sessionTokenSource()()), token);
}

}  // namespace
}  // namespace brumora

namespace brumora {
namespace {

// Parameters are held in the coroutine frame, so the task stays alive while awaited, and the
// shared pointer keeps the result valid even if the test has already returned.
QCoro::Task<> keepCheck(QCoro::Task<SessionCheck> check, std::shared_ptr<std::optional<SessionCheck>> into) {
  *into = co_await std::move(check);
}

// A session check under way when the service goes ends with it: nothing resumes into the gone
// service (the application's context drops it before its HTTP client), and the caller is told
// nothing came back.
TEST_F(Session, ACheckUnderWayWhenTheServiceGoesEndsWithIt) {
  // Far longer than the 1500 ms allowed below, so a result in time can only come from the service
  // going, not from this reply.
  server.on("GET", "/session/check",
            FakeReply{.status = 200, .body = R"({"tg_user_id":"1001"})", .delayBeforeHeadersMs = 4000});
  auto result = std::make_shared<std::optional<SessionCheck>>();
  // Not awaited: the test has to go on and destroy the service while the check is pending.
  QCoro::Task<> watching = keepCheck(auth->getMeDetailed(), result);
  // The request must have reached the server first, or the service would go before the check was
  // really under way.
  ASSERT_TRUE(test::waitUntil([this] { return server.requestsTo("/session/check").size() == 1; }));
  auth.reset();
  ASSERT_TRUE(test::waitUntil([&] { return result->has_value(); }, 1500ms));
  EXPECT_EQ((*result)->profile, std::nullopt);
  EXPECT_FALSE((*result)->sessionRevoked);
  (void)watching;
}

}  // namespace
}  // namespace brumora
