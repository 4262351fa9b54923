/*
 * Runs the VK ID sign-in and the linking of VK to an existing session against the fake back end.
 * VkAuthService sends a start request, opens the returned page, hands on the confirmation code and
 * then polls until it gets a final answer, the user cancels or the time is up. A finished sign-in
 * is stored through the fixture's AuthService, so the tests look at its journal and secret store
 * to see whether a session came about. Time passes only on a fake clock that the service's own
 * pauses move forward. Tests that change a timeout call remakeVk() before they sign in.
 */
#include "auth_fixture.h"

#include "platform/fake_clock.h"
#include "services/auth/vk_auth_service.h"

#include <QUrlQuery>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeReply;
using test::FakeRequest;

// Stands in for a pause: it notes the duration, moves the clock on and finishes without
// suspending, so ten minutes of polling take no real time. It is a free function with pointer
// parameters because parameters are copied into the coroutine, whereas the captures of a lambda
// coroutine would die with the lambda.
QCoro::Task<> advanceBy(FakeClock* clock, std::vector<std::chrono::milliseconds>* waits,
                        std::chrono::milliseconds duration) {
  waits->push_back(duration);
  clock->advance(duration);
  co_return;
}

// A signed-out device, the fake back end with VK ID, and a service whose pauses only move a
// fake clock on.
class VkAuth : public test::AuthFixture {
 protected:
  VkAuth() { remakeVk(); }

  // The timeouts are handed over here, so this has to be called again after `timeout` or
  // `requestTimeout` changes. The same holds after remake(), because the service refers to the
  // AuthService that `auth` holds now.
  void remakeVk() {
    vk = std::make_unique<VkAuthService>(
        VkAuthServiceDeps{.auth = *auth, .http = client, .launcher = launcher, .clock = clock},
        VkAuthServiceOptions{.pollInterval = 2s,
                             .timeout = timeout,
                             .startTimeout = requestTimeout,
                             .pollTimeout = requestTimeout,
                             .wait = [this](std::chrono::milliseconds d) { return advanceBy(&clock, &vkWaits, d); }});
  }

  UserProfile login() {
    // `cancelled` is read anew on each call of the first callback, so a server handler can set it
    // in the middle of a sign-in.
    return awaitTask(vk->login([this] { return cancelled; }, [this](QString code) { codes << code; }));
  }

  // The error a sign-in ended with; fails the test when it did not end with one.
  VkAuthError loginError() {
    // Only VkAuthException is caught. An AuthVerifyException from storing the session passes
    // through to the test.
    try {
      (void)login();
    } catch (const VkAuthException& e) {
      return e.error();
    }
    ADD_FAILURE() << "the sign-in did not fail";
    // Only there to return something: the test has already been marked as failed.
    return VkAuthError::backend;
  }

  VkAuthError linkError() {
    try {
      awaitTask(vk->link([this] { return cancelled; }, [this](QString code) { codes << code; }));
    } catch (const VkAuthException& e) {
      return e.error();
    }
    ADD_FAILURE() << "the link did not fail";
    return VkAuthError::backend;
  }

  // The journal is checked as well, so a sign-in that was announced and then undone still counts.
  [[nodiscard]] bool signedIn() const { return auth->isLoggedIn() || journal.contains("signInCount:1"); }

  FakeClock clock;
  std::chrono::milliseconds timeout{600s};
  bool cancelled = false;
  QStringList codes;
  std::vector<std::chrono::milliseconds> vkWaits;
  // Declared last and so destroyed first, while the clock and the lists used by its callbacks
  // still exist.
  std::unique_ptr<VkAuthService> vk;
};

// --- sign-in -----------------------------------------------------------------------------------

TEST_F(VkAuth, PendingPendingDoneSignsInOnceWithTheBackEndsSession) {
  // One entry answers one poll, in this order.
  backend.vkPolls = {"pending", "pending", "done"};
  const UserProfile profile = login();

  EXPECT_EQ(profile.tgUserId, "vk_2002");
  EXPECT_EQ(profile.username, "vk_coach");
  EXPECT_EQ(profile.deviceId, auth->getDeviceId());
  EXPECT_TRUE(profile.vkLinked);
  EXPECT_EQ(profile.provider(), AccountProvider::vk);
  EXPECT_EQ(auth->loadCachedProfile(), profile);
  EXPECT_TRUE(auth->isLoggedIn());
  // The back end knows exactly one session for the account, and it is the one in the secret store.
  EXPECT_EQ(backend.sessionsOf("vk_2002"), (QStringList{secrets.values().value("session_token")}));
  // One applyLoginResponse: one session stored, one count, one synchronisation.
  EXPECT_EQ(journal.count("signInCount:1"), 1);
  EXPECT_FALSE(journal.contains("signInCount:2"));
  EXPECT_EQ(journal.count("syncNow"), 1);

  const auto starts = server.requestsTo("/auth/vk/start");
  ASSERT_EQ(starts.size(), 1);
  const json::Object startBody = json::asObject(json::parse(starts[0].body.toStdString()));
  EXPECT_EQ(json::string(startBody, "device_id"), auth->getDeviceId());
  EXPECT_EQ(json::string(startBody, "mode"), "login");
  EXPECT_EQ(test::appHeaders(starts[0]),
            (QStringList{"Content-Type: application/json", "X-App-Platform: windows"}));

  const auto polls = server.requestsTo("/auth/vk/poll");
  ASSERT_EQ(polls.size(), 3);
  for (const FakeRequest& poll : polls) {
    // A poll carries no platform header, unlike the start request.
    EXPECT_EQ(test::appHeaders(poll), (QStringList{"Content-Type: application/json"}));
    const json::Object body = json::asObject(json::parse(poll.body.toStdString()));
    // A poll identifies itself by the login id and the poll token alone; the device id is not
    // repeated.
    EXPECT_EQ(body.size(), 2u);
    EXPECT_FALSE(json::string(body, "login_id").isEmpty());
    EXPECT_FALSE(json::string(body, "poll_token").isEmpty());
  }
  EXPECT_EQ(launcher.launched, (QList<QUrl>{QUrl(backend.vkAuthUrl)}));
  EXPECT_EQ(codes, (QStringList{"4821"}));
  // The first poll goes out at once and a pause follows each pending answer, so three polls have
  // two pauses.
  EXPECT_EQ(vkWaits, (std::vector<std::chrono::milliseconds>{2s, 2s}));
}

TEST_F(VkAuth, AnEmptyConfirmationCodeIsHandedOnEmpty) {
  backend.vkConfirmCode.clear();
  backend.vkPolls = {"done"};
  (void)login();
  // The list has one empty entry: the callback is still called when there is no code to show.
  EXPECT_EQ(codes, (QStringList{""}));
}

// `polls` is the script for the back end, and `pollCount` says how many polls may be sent before
// the sign-in ends.
struct PollEndCase {
  const char* name;
  QStringList polls;
  VkAuthError error;
  int pollCount;
};

class VkPollEnd : public VkAuth, public ::testing::WithParamInterface<PollEndCase> {};

TEST_P(VkPollEnd, EndsTheWaitingWithoutSigningIn) {
  backend.vkPolls = GetParam().polls;
  EXPECT_EQ(loginError(), GetParam().error);
  // A higher count would mean that the service went on polling after a final answer.
  EXPECT_EQ(server.requestsTo("/auth/vk/poll").size(), GetParam().pollCount);
  EXPECT_FALSE(signedIn());
  EXPECT_EQ(auth->loadCachedProfile(), std::nullopt);
  EXPECT_TRUE(secrets.values().isEmpty());
}

// Three error words have an error of their own; another word, or none, becomes the general back
// end error. "gone" on the second poll ends the sign-in as expired without using up the 600 s.
INSTANTIATE_TEST_SUITE_P(
    Answers, VkPollEnd,
    ::testing::Values(PollEndCase{"AlreadyUsed", {"pending", "error:vk_already_used"}, VkAuthError::alreadyUsed, 2},
                      PollEndCase{"CancelledByTheBackEnd", {"error:cancelled"}, VkAuthError::cancelled, 1},
                      PollEndCase{"NotConfigured", {"error:vk_not_configured"}, VkAuthError::notConfigured, 1},
                      PollEndCase{"OtherError", {"error:vk_denied"}, VkAuthError::backend, 1},
                      PollEndCase{"ErrorWithoutWord", {"error:"}, VkAuthError::backend, 1},
                      PollEndCase{"GoneIsExpiredAtOnce", {"pending", "gone"}, VkAuthError::expired, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VkAuth, FailingPollsGoOnUntilTheDeadlineThenExpire) {
  // Polls go out at 0, 2, ... 18 s, which makes ten. After the tenth pause the clock stands at 20
  // s and no further poll is sent.
  timeout = 20s;
  remakeVk();
  int answered = 0;
  // Every kind of failed poll: no connection, a server error, an unreadable body, an unknown status.
  server.on("POST", "/auth/vk/poll", [&answered](const FakeRequest&) {
    // The remainder walks through the four failures in turn. If each reset is sent again once,
    // four requests serve three polls, so ten polls take 14 requests, which is within the bounds
    // below.
    switch (answered++ % 4) {
      case 0: return FakeReply{.reset = true};
      case 1: return FakeReply::json(R"({"error":"busy"})", 503);
      case 2: return FakeReply::json("[1, 2]");
      default: return FakeReply::json(R"({"status":"waiting_for_user"})");
    }
  });
  const QDateTime started = clock.now();
  EXPECT_EQ(loginError(), VkAuthError::expired);
  // Bounded by the time: one poll every 2 s for 20 s (the network layer may send a request again
  // once after a reset connection).
  EXPECT_EQ(vkWaits, std::vector<std::chrono::milliseconds>(10, 2s));
  EXPECT_GE(answered, 10);
  EXPECT_LE(answered, 15);
  // The ten pauses of 2 s account for all the time that passed.
  EXPECT_EQ(started.msecsTo(clock.now()), 20'000);
  EXPECT_FALSE(signedIn());
}

TEST_F(VkAuth, ASilentPollCountsAsFailedAndTheWaitingGoesOn) {
  // The first poll is never answered, so it has to run into a short timeout. The second gets a
  // definite error, which shows that the waiting went on.
  requestTimeout = 100ms;
  remakeVk();
  int answered = 0;
  server.on("POST", "/auth/vk/poll", [&answered](const FakeRequest&) {
    return ++answered == 1 ? FakeReply{.neverAnswer = true} : FakeReply::json(R"({"status":"error","error":"cancelled"})");
  });
  EXPECT_EQ(loginError(), VkAuthError::cancelled);
  EXPECT_EQ(answered, 2);
}

TEST_F(VkAuth, CancelDuringAPollWinsOverItsDoneAnswer) {
  int polls = 0;
  server.on("POST", "/auth/vk/poll", [this, &polls](const FakeRequest&) {
    if (++polls == 1) return FakeReply::json(R"({"status":"pending"})");
    // The user pressed Cancel while this poll was on its way; the back end has finished.
    cancelled = true;
    // This reply has a token and an account id and could be stored as it is. The service therefore
    // has to ask about cancelling after the answer arrives and before it applies it.
    return FakeReply::json(R"({"status":"done","session_token":"tok","tg_user_id":"vk_1"})");
  });
  EXPECT_EQ(loginError(), VkAuthError::cancelled);
  EXPECT_EQ(polls, 2);
  EXPECT_FALSE(signedIn());
  EXPECT_TRUE(secrets.values().isEmpty());
  EXPECT_EQ(auth->loadCachedProfile(), std::nullopt);
}

TEST_F(VkAuth, CancelBeforeTheFirstPollSendsNoPoll) {
  // Cancelled while the start request ran: the page does not open either.
  server.on("POST", "/auth/vk/start", [this](const FakeRequest&) {
    cancelled = true;
    return FakeReply::json(R"({"auth_url":"https://id.vk.example/a","login_id":"l","poll_token":"p"})");
  });
  // The start reply is complete, so only the cancel check between that reply and the launch keeps
  // the page closed.
  EXPECT_EQ(loginError(), VkAuthError::cancelled);
  EXPECT_TRUE(server.requestsTo("/auth/vk/poll").isEmpty());
  EXPECT_TRUE(launcher.launched.isEmpty());
}

TEST_F(VkAuth, ADoneReplyWithoutASessionTokenIsARefusedSignIn) {
  server.on("POST", "/auth/vk/poll", FakeReply::json(R"({"status":"done","tg_user_id":"vk_1"})"));
  // The session is refused while it is being stored, so the exception is the one of AuthService.
  // EXPECT_THROW checks only the type; the inner catch looks at the error and throws on, or the
  // macro would see nothing.
  EXPECT_THROW(
      {
        try {
          (void)login();
        } catch (const AuthVerifyException& e) {
          EXPECT_EQ(e.error(), AuthVerifyError::invalidCode);
          throw;
        }
      },
      AuthVerifyException);
  EXPECT_FALSE(signedIn());
}

// A start that must fail before the first poll. `launched` counts the attempts to open the page,
// including refused ones.
struct StartCase {
  const char* name;
  // Runs inside the test body, so a case can change the back end, replace a route or alter the
  // launcher of its own fixture.
  std::function<void(test::FakeBackend&, test::FakeHttpServer&, test::PickyLauncher&)> setUp;
  VkAuthError error;
  int launched;
};

class VkStartFails : public VkAuth, public ::testing::WithParamInterface<StartCase> {};

TEST_P(VkStartFails, WithoutPolling) {
  GetParam().setUp(backend, server, launcher);
  EXPECT_EQ(loginError(), GetParam().error);
  EXPECT_TRUE(server.requestsTo("/auth/vk/poll").isEmpty());
  EXPECT_EQ(launcher.launched.size(), GetParam().launched);
  // BrowserRefuses gets as far as the launcher and still reports no code: the code is handed on
  // only once the page is open.
  EXPECT_TRUE(codes.isEmpty());
  EXPECT_FALSE(signedIn());
}

void answerStart(test::FakeHttpServer& server, const char* body, int status = 200) {
  server.on("POST", "/auth/vk/start", FakeReply::json(body, status));
}

// A lost connection is a network error, while a 500 or an incomplete body is a back end error.
// Without a poll token the sign-in could not be followed, so NoPollToken fails before the page
// opens. Pages with a scheme other than https are turned down without asking the launcher, hence 0
// there and 1 only for BrowserRefuses.
INSTANTIATE_TEST_SUITE_P(
    Starts, VkStartFails,
    ::testing::Values(
        StartCase{"NotConfigured503", [](auto& b, auto&, auto&) { b.vkConfigured = false; },
                  VkAuthError::notConfigured, 0},
        StartCase{"ServerError", [](auto&, auto& s, auto&) { answerStart(s, "{}", 500); }, VkAuthError::backend, 0},
        StartCase{"NoConnection", [](auto&, auto& s, auto&) { s.on("POST", "/auth/vk/start", FakeReply{.reset = true}); },
                  VkAuthError::network, 0},
        StartCase{"NotAnObject", [](auto&, auto& s, auto&) { answerStart(s, R"(["https://id.vk.example"])"); },
                  VkAuthError::backend, 0},
        StartCase{"NoPollToken",
                  [](auto&, auto& s, auto&) { answerStart(s, R"({"auth_url":"https://id.vk.example","login_id":"l"})"); },
                  VkAuthError::backend, 0},
        StartCase{"PlainHttpPageIsNotOpened", [](auto& b, auto&, auto&) { b.vkAuthUrl = "http://id.vk.example/a"; },
                  VkAuthError::launchFailed, 0},
        StartCase{"ScriptPageIsNotOpened", [](auto& b, auto&, auto&) { b.vkAuthUrl = "javascript:alert(1)"; },
                  VkAuthError::launchFailed, 0},
        StartCase{"FilePageIsNotOpened", [](auto& b, auto&, auto&) { b.vkAuthUrl = "file:///etc/passwd"; },
                  VkAuthError::launchFailed, 0},
        StartCase{"BrowserRefuses", [](auto&, auto&, auto& l) { l.launchSucceeds = false; }, VkAuthError::launchFailed,
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VkAuthException, NamesItsError) {
  EXPECT_STREQ(VkAuthException(VkAuthError::alreadyUsed).what(), "VkAuthException(VkAuthError.alreadyUsed)");
  EXPECT_STREQ(VkAuthException(VkAuthError::launchFailed).what(), "VkAuthException(VkAuthError.launchFailed)");
}

// --- linking -----------------------------------------------------------------------------------

TEST_F(VkAuth, LinkingSendsTheSessionAndRefreshesTheCachedProfile) {
  const QString token = signIn();
  // Starts from an unlinked profile, so the true further down can only come from the link.
  ASSERT_FALSE(auth->loadCachedProfile()->vkLinked);
  journal.clear();
  backend.vkPolls = {"pending", "done"};
  awaitTask(vk->link([] { return false; }, [this](QString code) { codes << code; }));

  const auto starts = server.requestsTo("/auth/vk/start");
  ASSERT_EQ(starts.size(), 1);
  // The session token in the header tells the back end which account to link.
  EXPECT_EQ(starts[0].header("X-Session-Token"), token.toUtf8());
  EXPECT_EQ(json::string(json::asObject(json::parse(starts[0].body.toStdString())), "mode"), "link");
  EXPECT_EQ(codes, (QStringList{"4821"}));
  // The session check picked up the link; the session itself is unchanged.
  EXPECT_EQ(server.requestsTo("/session/check").size(), 1);
  EXPECT_TRUE(auth->loadCachedProfile()->vkLinked);
  EXPECT_EQ(auth->loadCachedProfile()->tgUserId, backend.signInAccount);
  EXPECT_EQ(secrets.values().value("session_token"), token);
  // Linking must not count as another sign-in, or listeners to the count would react to a session
  // that did not change.
  EXPECT_FALSE(journal.contains("signInCount:2"));
}

TEST_F(VkAuth, LinkingWhileSignedOutFailsWithoutSendingAnything) {
  EXPECT_EQ(linkError(), VkAuthError::backend);
  // No request on any route: the missing session is noticed before the start.
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_TRUE(launcher.launched.isEmpty());
}

TEST_F(VkAuth, ALinkTheBackEndRefusesShowsItsError) {
  (void)signIn();
  backend.vkPolls = {"error:vk_already_used"};
  EXPECT_EQ(linkError(), VkAuthError::alreadyUsed);
  EXPECT_FALSE(auth->loadCachedProfile()->vkLinked);
  // The profile is refreshed only after a successful link.
  EXPECT_TRUE(server.requestsTo("/session/check").isEmpty());
}

// --- what reaches the log ----------------------------------------------------------------------

QStringList* gLog = nullptr;
// Qt takes a plain function as message handler, so the list is reached through a global pointer.
// Messages are dropped while it is null.
void keepLine(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (gLog != nullptr) gLog->append(message);
}

TEST_F(VkAuth, NoIdTokenOrCodeReachesTheLog) {
  QStringList log;
  gLog = &log;
  // The previous handler is put back after the sign-in and the pointer is cleared, because `log`
  // is a local variable that ends with this test.
  const QtMessageHandler previous = qInstallMessageHandler(keepLine);
  QStringList secretsSeen;
  server.on("POST", "/auth/vk/start", [&secretsSeen](const FakeRequest&) {
    secretsSeen << "login-4f1c" << "poll-9a7e" << "code-5513";
    // The page address carries the login id too, so a log line with the full address would also be
    // found.
    return FakeReply::json(
        R"({"auth_url":"https://id.vk.example/a?x=login-4f1c","login_id":"login-4f1c","poll_token":"poll-9a7e","confirm_code":"code-5513"})");
  });
  int polls = 0;
  server.on("POST", "/auth/vk/poll", [&polls](const FakeRequest&) {
    // A reset, a server error and a refusal, so that the failure paths get their chance to write
    // log lines.
    switch (polls++) {
      case 0: return FakeReply{.reset = true};
      case 1: return FakeReply::json(R"({"status":"pending"})", 502);
      default: return FakeReply::json(R"({"status":"error","error":"vk_already_used"})");
    }
  });
  EXPECT_EQ(loginError(), VkAuthError::alreadyUsed);
  qInstallMessageHandler(previous);
  gLog = nullptr;
  // With an empty log the loop below would pass without checking anything.
  EXPECT_FALSE(log.isEmpty());
  // Added last, after the three values from the start reply: mid(0, 3) below leaves it out because
  // the device id is stored in the preferences on purpose.
  secretsSeen << auth->getDeviceId();
  for (const QString& line : log)
    for (const QString& secret : secretsSeen) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  // Nor a preference or a file.
  for (const QString& secret : secretsSeen.mid(0, 3)) EXPECT_FALSE(prefsFileText().contains(secret.toUtf8()));
}

}  // namespace
}  // namespace brumora
