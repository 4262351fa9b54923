/*
 * Runs the Telegram bot sign-in of AuthService against a fake back end, launcher and stores: the
 * device id, the link opened by authStart, the code exchange of authVerify and the storing of a
 * reply by applyLoginResponse. The fixture records what the service does in `waits`,
 * `launcher.launched` and `journal`, so many tests compare whole sequences and not just the end
 * state. A route replaced with server.on() has to be in place before the call that uses it. A
 * changed `requestTimeout` is followed by remake(), which sets the service up again.
 */
#include "auth_fixture.h"

#include "services/auth/device_id.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeReply;

using SignIn = test::AuthFixture;

// --- device id ---------------------------------------------------------------------------------

TEST_F(SignIn, TheDeviceIdIsAPlainVersionFourUuidMadeOnce) {
  // The first call creates the id and writes it to the preferences. The pattern wants lower case,
  // no braces, the version digit 4 and a variant digit of 8, 9, a or b.
  const QString id = auth->getDeviceId();
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(id)
                  .hasMatch())
      << id.toStdString();
  EXPECT_EQ(prefs.getString("device_id"), id);
  remake();
  EXPECT_EQ(auth->getDeviceId(), id);
  // An empty stored value counts as no id, so a different one has to be made.
  prefs.setString("device_id", "");
  EXPECT_NE(auth->getDeviceId(), id);
}

// --- authStart ---------------------------------------------------------------------------------

TEST_F(SignIn, StartOpensTheBotInTheTelegramAppWithTheDeviceId) {
  EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
  // ASSERT and not EXPECT: the lines below index requests[0], so the test must stop here when the
  // list is empty.
  const auto requests = server.requestsTo("/auth/request");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].method, "GET");
  // The whole query is compared, so an additional parameter would fail the test as well.
  EXPECT_EQ(requests[0].query, "device_id=" + auth->getDeviceId().toLatin1());
  EXPECT_EQ(test::appHeaders(requests[0]),
            (QStringList{"Accept: application/json", "X-App-Platform: windows"}));
  ASSERT_EQ(launcher.launched.size(), 1);
  const QUrl opened = launcher.launched[0];
  EXPECT_EQ(opened.scheme(), "tg");
  EXPECT_EQ(opened.host(), "resolve");
  EXPECT_EQ(QUrlQuery(opened).queryItemValue("domain"), "brumora_bot");
  EXPECT_FALSE(QUrlQuery(opened).queryItemValue("start").isEmpty());
  EXPECT_TRUE(waits.empty());
}

TEST_F(SignIn, StartTriesThreeTimesThreeSecondsApartWhenTheBackEndIsSilent) {
  // Each of the three silent requests has to run into its timeout, so a short one keeps the test
  // quick.
  requestTimeout = 100ms;
  remake();
  server.on("GET", "/auth/request", FakeReply{.neverAnswer = true});
  EXPECT_EQ(awaitTask(auth->authStart()), AuthStartError::networkError);
  EXPECT_EQ(server.requestsTo("/auth/request").size(), 3);
  // Three attempts have two gaps: no pause follows the last failure.
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{3s, 3s}));
  EXPECT_TRUE(launcher.launched.isEmpty());
}

TEST_F(SignIn, StartRetriesABodyThatIsNotAnObjectAndSucceedsLater) {
  int answered = 0;
  server.on("GET", "/auth/request", [&answered](const test::FakeRequest&) {
    // Requests 1 and 2 get valid JSON of the wrong shape, and request 3 gets an object. Its link
    // has no start value, which still counts as a success.
    return ++answered < 3 ? FakeReply::json("[]") : FakeReply::json(R"({"deep_link":"https://t.me/b"})");
  });
  EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
  EXPECT_EQ(answered, 3);
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{3s, 3s}));
}

TEST_F(SignIn, StartStopsAtOnceOnAServerError) {
  // The body holds a usable link, so only the status 500 can cause the failure. Unlike silence or
  // a body that is not an object, it is not retried.
  server.on("GET", "/auth/request", FakeReply::json(R"({"deep_link":"https://t.me/b?start=x"})", 500));
  EXPECT_EQ(awaitTask(auth->authStart()), AuthStartError::backendError);
  EXPECT_EQ(server.requestsTo("/auth/request").size(), 1);
  EXPECT_TRUE(waits.empty());
  EXPECT_TRUE(launcher.launched.isEmpty());
}

// One answer to /auth/request and what authStart makes of it. An empty `result` stands for
// success, and an empty `opened` means that the launcher was not asked for anything.
struct LinkCase {
  // Becomes the suffix of the test name, so it has to be unique and made of letters and digits.
  const char* name;
  const char* answer;                            // body of the 200 answer
  std::optional<AuthStartError> result;
  std::vector<const char*> opened;               // links handed to the launcher, in order
};

class StartLink : public test::AuthFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(StartLink, OpensWhatTheLinkAllows) {
  server.on("GET", "/auth/request", FakeReply::json(GetParam().answer));
  launcher.refusedScheme = "http";  // only used by the cases that expect nothing opened
  EXPECT_EQ(awaitTask(auth->authStart()), GetParam().result);
  QStringList opened;
  // FullyEncoded keeps the percent escapes that the delimiter cases compare. The default form
  // would show %20 as a space.
  for (const QUrl& url : launcher.launched) opened << url.toString(QUrl::FullyEncoded);
  QStringList expected;
  for (const char* link : GetParam().opened) expected << link;
  // The launcher also records links it refuses, so an empty list proves that no attempt was made.
  EXPECT_EQ(opened, expected);
  // An object with an unusable link is a final answer: no case here leads to a second request.
  EXPECT_EQ(server.requestsTo("/auth/request").size(), 1);
}

// An https link with a start value is rebuilt as a tg link to brumora_bot, whatever bot its path
// names; without a value it is opened unchanged. For example a%26b%3Dc%23d%20e decodes to "a&b=c#d
// e" and must be escaped again, or the & would begin a second parameter and the # a fragment. The
// plus in a+b goes out as %2B because a bare plus can be read as a space. A missing or empty link
// is a back end error, while a link with another scheme or none is a launch failure.
INSTANTIATE_TEST_SUITE_P(
    Links, StartLink,
    ::testing::Values(
        LinkCase{"EmptyLink", R"({"deep_link":""})", AuthStartError::backendError, {}},
        LinkCase{"MissingLink", R"({"other":1})", AuthStartError::backendError, {}},
        LinkCase{"NoStartOpensTheLinkItself", R"({"deep_link":"https://t.me/brumora_bot"})", std::nullopt,
                 {"https://t.me/brumora_bot"}},
        LinkCase{"EmptyStartOpensTheLinkItself", R"({"deep_link":"https://t.me/b?start="})", std::nullopt,
                 {"https://t.me/b?start="}},
        LinkCase{"StartWithDelimitersStaysOneParameter",
                 R"({"deep_link":"https://t.me/b?start=a%26b%3Dc%23d%20e"})", std::nullopt,
                 {"tg://resolve?domain=brumora_bot&start=a%26b%3Dc%23d%20e"}},
        LinkCase{"PlusStaysAPlus", R"({"deep_link":"https://t.me/b?start=a+b"})", std::nullopt,
                 {"tg://resolve?domain=brumora_bot&start=a%2Bb"}},
        LinkCase{"PlainHttpIsNotOpened", R"({"deep_link":"http://t.me/b?start=x"})",
                 AuthStartError::launchFailed, {}},
        LinkCase{"TelegramSchemeIsNotOpened", R"({"deep_link":"tg://resolve?domain=evil&start=x"})",
                 AuthStartError::launchFailed, {}},
        LinkCase{"FileIsNotOpened", R"({"deep_link":"file:///etc/passwd?start=x"})",
                 AuthStartError::launchFailed, {}},
        LinkCase{"NotALink", R"({"deep_link":"not a link"})", AuthStartError::launchFailed, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignIn, StartFallsBackToTheBrowserWhenTelegramRefusesAndFailsWhenBothDo) {
  server.on("GET", "/auth/request", FakeReply::json(R"({"deep_link":"https://t.me/b?start=s1"})"));
  launcher.refusedScheme = "tg";
  EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
  // Both attempts are recorded: the refused tg link first, then the link exactly as the back end
  // sent it.
  ASSERT_EQ(launcher.launched.size(), 2);
  EXPECT_EQ(launcher.launched[1], QUrl("https://t.me/b?start=s1"));

  // The list grows over the whole test, so it is emptied before each further authStart.
  launcher.launched.clear();
  launcher.launchableSchemes.removeAll("tg");  // no Telegram application on this desktop
  EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
  EXPECT_EQ(launcher.launched, QList<QUrl>{QUrl("https://t.me/b?start=s1")});

  launcher.launched.clear();
  // The tg scheme is still missing from the launchable ones, so the web link is the only attempt
  // and its refusal is final.
  launcher.launchSucceeds = false;
  EXPECT_EQ(awaitTask(auth->authStart()), AuthStartError::launchFailed);
  EXPECT_EQ(launcher.launched.size(), 1);
}

// --- authVerify --------------------------------------------------------------------------------

TEST_F(SignIn, VerifySendsTheTrimmedCodeAndStoresTheSessionInOrder) {
  int counted = 0;
  QObject::connect(auth.get(), &AuthService::signInCountChanged, [&counted] { ++counted; });
  EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
  const QString deviceId = auth->getDeviceId();
  // authStart and getDeviceId have already stored the device id. Clearing the journal here leaves
  // only what the verify writes.
  journal.clear();

  const UserProfile profile = awaitTask(auth->authVerify(" \t123456 \n"));

  const auto requests = server.requestsTo("/auth/verify");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].method, "POST");
  // Compared byte for byte, so the order of the keys matters too. The code has lost the spaces,
  // tab and line break around it.
  EXPECT_EQ(requests[0].body, R"({"device_id":")" + deviceId.toLatin1() + R"(","code":"123456"})");
  EXPECT_EQ(test::appHeaders(requests[0]),
            (QStringList{"Accept: application/json", "Content-Type: application/json",
                         "X-App-Platform: windows"}));
  EXPECT_EQ(profile, (UserProfile{.tgUserId = "1001", .username = "coach", .deviceId = deviceId}));
  // The order is part of the contract: the token goes in first, the new count is announced once
  // the account id is stored, and syncNow comes last, when the cached profile is in place too.
  EXPECT_EQ(journal, (QStringList{"secret:session_token", "secret:session_account", "pref:tg_username", "pref:tg_user_id",
                                  "sharing:syncAccount", "signInCount:1", "pref:cached_profile_json",
                                  "syncNow"}));
  EXPECT_EQ(auth->signInCount(), 1);
  EXPECT_EQ(counted, 1);
  EXPECT_TRUE(auth->isLoggedIn());
  EXPECT_EQ(auth->loadCachedProfile(), profile);
  EXPECT_EQ(auth->accountId(), "1001");
  EXPECT_EQ(prefs.getString("tg_username"), "coach");
  const QString token = secrets.values().value("session_token");
  EXPECT_EQ(backend.sessionsOf("1001"), QStringList{token});
  EXPECT_EQ(awaitTask(auth->getSessionToken()), token);
  // The token belongs in the secret store only. Neither its key nor its text may turn up in the
  // preferences.
  EXPECT_FALSE(prefs.containsKey("session_token"));
  EXPECT_FALSE(prefsFileText().contains(token.toUtf8()));
}

// How a verify ended: "ok", "invalidCode", "networkError", "decoding".
std::string verifyOutcome(AuthService& auth, QString code) {
  // Other exceptions, such as PreferenceError, are not turned into a word. They leave this
  // function and fail the calling test.
  try {
    (void)awaitTask(auth.authVerify(std::move(code)));
    return "ok";
  } catch (const AuthVerifyException& e) {
    return authVerifyErrorName(e.error());
  } catch (const json::JsonError&) {
    return "decoding";
  }
}

struct VerifyCase {
  const char* name;
  FakeReply reply;
  const char* outcome;
};

// The NoAnswer case ends only when the request times out, so the service is set up again with a
// short timeout before each case.
class VerifyFailure : public test::AuthFixture, public ::testing::WithParamInterface<VerifyCase> {
 protected:
  void SetUp() override {
    requestTimeout = 100ms;
    remake();
  }
};

TEST_P(VerifyFailure, StoresNothingOfTheSession) {
  server.on("POST", "/auth/verify", GetParam().reply);
  journal.clear();
  EXPECT_EQ(verifyOutcome(*auth, "123456"), GetParam().outcome);
  // A verify is sent once, whatever comes back; authStart is the call that retries.
  EXPECT_EQ(server.requestsTo("/auth/verify").size(), 1);
  // The request itself needs a device id, so that one is created and kept even though the sign-in
  // fails. Nothing else may be written.
  EXPECT_EQ(journal, QStringList{"pref:device_id"});
  EXPECT_FALSE(auth->isLoggedIn());
  EXPECT_EQ(auth->signInCount(), 0);
  EXPECT_EQ(auth->loadCachedProfile(), std::nullopt);
}

// A failure status means invalidCode even when the body holds a token, as in ServerError. So does
// an object whose token is missing, null or empty. A body that cannot be read as the expected
// types is a decoding error: AccountIdNotText has a good token but the number 5 as its id, and
// still nothing is stored, so the reply has to be read completely before the first write.
INSTANTIATE_TEST_SUITE_P(
    Answers, VerifyFailure,
    ::testing::Values(
        VerifyCase{"WrongCode", FakeReply::json(R"({"error":"invalid_code"})", 401), "invalidCode"},
        VerifyCase{"ServerError", FakeReply::json(R"({"session_token":"t"})", 500), "invalidCode"},
        VerifyCase{"NoToken", FakeReply::json(R"({"tg_user_id":"1"})"), "invalidCode"},
        VerifyCase{"EmptyToken", FakeReply::json(R"({"session_token":"","tg_user_id":"1"})"), "invalidCode"},
        VerifyCase{"NullToken", FakeReply::json(R"({"session_token":null})"), "invalidCode"},
        VerifyCase{"NotAnObject", FakeReply::json(R"(["session_token"])"), "decoding"},
        VerifyCase{"NotJson", FakeReply::json("<html>"), "decoding"},
        VerifyCase{"AccountIdNotText", FakeReply::json(R"({"session_token":"t","tg_user_id":5})"), "decoding"},
        VerifyCase{"NoAnswer", FakeReply{.neverAnswer = true}, "networkError"}),
    [](const auto& info) { return std::string(info.param.name); });

// The token alone makes the user logged in. The absent id is stored as an empty text, which
// accountId() reports as no account and not as "".
TEST_F(SignIn, VerifyWithAnAbsentAccountIdStoresEmptyTexts) {
  server.on("POST", "/auth/verify", FakeReply::json(R"({"session_token":"tok-1"})"));
  const UserProfile profile = awaitTask(auth->authVerify("1"));
  EXPECT_EQ(profile.tgUserId, "");
  EXPECT_EQ(prefs.getString("tg_user_id"), "");
  EXPECT_EQ(prefs.getString("tg_username"), "");
  EXPECT_TRUE(auth->isLoggedIn());
  EXPECT_EQ(auth->accountId(), std::nullopt);
}

// The back end accepted the code: a credential store that cannot keep the token signs the user in
// for this run instead of failing the sign-in.
TEST_F(SignIn, ASecretStoreThatCannotKeepTheTokenSignsInForThisRunOnly) {
  EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
  secrets.failWrites = true;
  const UserProfile profile = awaitTask(auth->authVerify("123456"));
  EXPECT_EQ(profile.tgUserId, backend.signInAccount);
  EXPECT_TRUE(auth->isLoggedIn());
  EXPECT_TRUE(auth->sessionKeptForThisRunOnly());
  EXPECT_EQ(auth->signInCount(), 1);
  // Nothing reached the store, yet isLoggedIn() is true, so the session is held by the service
  // itself.
  EXPECT_FALSE(secrets.values().contains("session_token"));
  EXPECT_TRUE(journal.contains("syncNow"));
  secrets.failWrites = false;
  // A later sign-in with a working store has to clear the flag again.
  signIn();
  EXPECT_FALSE(auth->sessionKeptForThisRunOnly());
}

TEST_F(SignIn, APreferenceFailureTakesTheTokenBackOut) {
  EXPECT_EQ(awaitTask(auth->authStart()), std::nullopt);
  // The cached profile is written after the token, the account id and the count, so the failure
  // comes when the token is already stored. It has to be removed again, or the user would stay
  // logged in after a sign-in that threw.
  prefs.failWrite = [](const QString& key) { return key == "cached_profile_json"; };
  EXPECT_THROW((void)awaitTask(auth->authVerify("123456")), PreferenceError);
  EXPECT_FALSE(auth->isLoggedIn());
  EXPECT_FALSE(secrets.values().contains("session_token"));
  EXPECT_FALSE(journal.contains("syncNow"));
}

TEST_F(SignIn, AConsentFailureDoesNotBreakTheSignIn) {
  // The sharing step sits in the middle of the sequence; the count and the synchronisation after
  // it must still happen.
  sharing.fail = true;
  signIn();
  EXPECT_TRUE(auth->isLoggedIn());
  EXPECT_EQ(auth->signInCount(), 1);
  EXPECT_TRUE(journal.contains("syncNow"));
}

// --- applyLoginResponse ------------------------------------------------------------------------

TEST_F(SignIn, AFinishedVkSignInIsStoredLikeABotSignIn) {
  const json::Object reply = json::asObject(json::parse(
      R"({"session_token":"vk-tok","tg_user_id":"vk_77","username":"ivan","vk_linked":true,"device_id":"other"})"));
  journal.clear();
  const UserProfile profile = awaitTask(auth->applyLoginResponse(reply, "dev-1"));
  // The reply names the device "other", but the profile takes "dev-1" from the argument.
  EXPECT_EQ(profile, (UserProfile{.tgUserId = "vk_77", .username = "ivan", .deviceId = "dev-1", .vkLinked = true}));
  EXPECT_EQ(profile.provider(), AccountProvider::vk);
  EXPECT_EQ(journal, (QStringList{"secret:session_token", "secret:session_account", "pref:tg_username", "pref:tg_user_id",
                                  "sharing:syncAccount", "signInCount:1", "pref:cached_profile_json",
                                  "syncNow"}));
  EXPECT_EQ(auth->loadCachedProfile(), profile);
  EXPECT_EQ(awaitTask(auth->getSessionToken()), "vk-tok");

  try {
    (void)awaitTask(auth->applyLoginResponse(json::asObject(json::parse(R"({"tg_user_id":"vk_1"})")), "d"));
    // Without this line the test would also pass when nothing is thrown.
    ADD_FAILURE() << "a reply without a token was accepted";
  } catch (const AuthVerifyException& e) {
    EXPECT_EQ(e.error(), AuthVerifyError::invalidCode);
  }
  EXPECT_EQ(auth->signInCount(), 1);
}

}  // namespace
}  // namespace brumora
