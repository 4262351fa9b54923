/*
 * Runs the VK ID sign-in screen and the VK link tile against a scripted back end, browser launcher
 * and clock. A click sends a start request, opens the returned page and polls until the back end
 * answers with an end, with a pause on the test clock between polls. The tests therefore alternate
 * between pumping events until a request or pause appears and advancing the clock by two seconds.
 * They check what the user sees, how many polls went out and whether a session was stored.
 */
#include "support/sign_in_test_support.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "sign_in/vk_link_tile.h"
#include "screens/auth/vk_auth_screen.h"
#include "sign_in/vk_login_section.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using sign_in_test::pumpUntil;
using sign_in_test::settle;
using test::FakeReply;
using test::FakeRequest;

// The screen is not made by the fixture, so a test can script the back end before calling open().
// The helpers that reach the section need open() to have run, because they go through the
// optional.
class VkScreenTest : public ::testing::Test {
 protected:
  void open() { pushed.emplace(world.navigator(), new VkAuthScreen(world.env())); }

  [[nodiscard]] VkLoginSection* section() const { return pushed->screen->section(); }
  // Counts the poll requests the server has received, so a poll still waiting for its answer is
  // included.
  [[nodiscard]] int polls() const { return static_cast<int>(world.server.requestsTo("/auth/vk/poll").size()); }

  void tapVk() { QTest::mouseClick(section()->vkButton(), Qt::LeftButton); }
  // Lets the pause between polls pass and waits for the next poll to be answered.
  void nextPoll() {
    // The count is taken before the pause ends, so a poll sent at once is still noticed. The wait
    // also stops when the screen is gone or the flow has ended; the null test has to come before
    // section(), which would use the deleted screen.
    const int before = polls();
    passThePause();
    ASSERT_TRUE(pumpUntil([&] { return polls() > before || pushed->screen.isNull() || !section()->isWaiting(); }));
    settle(10);
  }
  // Once the pause between polls has begun, lets it pass.
  void passThePause() {
    // Advancing before the pause has begun would end nothing. A failed assertion in a helper
    // leaves only the helper, and the calling test goes on.
    ASSERT_TRUE(pumpUntil([this] { return world.clock.pendingCount() > 0; }));
    world.clock.advance(2s);
  }
  void waitForFirstPoll() {
    // The first poll follows the start without a pause, so the clock is left alone here.
    ASSERT_TRUE(pumpUntil([this] { return polls() == 1 || !section()->isWaiting(); }));
    settle(10);
  }

  // Declared before the pushed screen, so that it is destroyed after it: the screen uses the
  // navigator and the environment of this world.
  sign_in_test::SignInWorld world;
  std::optional<sign_in_test::PushedScreen<VkAuthScreen>> pushed;
};

TEST_F(VkScreenTest, PendingPendingDoneShowsTheCodeThenClosesWithTheProfile) {
  // One answer for each poll: the first wait takes the first "pending", the first nextPoll() the
  // second, and the last nextPoll() takes "done", which makes the three polls counted below.
  world.backend.vkPolls = {"pending", "pending", "done"};
  open();
  tapVk();
  // Checked without pumping events, so the switch from the button to the wait panel has to happen
  // in the click itself.
  EXPECT_TRUE(section()->isWaiting());
  EXPECT_TRUE(section()->waitPanel()->isVisible());
  EXPECT_FALSE(section()->vkButton()->isVisible());
  waitForFirstPoll();
  EXPECT_EQ(world.launcher.launched, (QList<QUrl>{QUrl(world.backend.vkAuthUrl)}));
  EXPECT_TRUE(section()->codeLabel()->isVisible());
  EXPECT_EQ(section()->codeLabel()->text(), AppLocale::s().vkConfirmCode("4821"));
  nextPoll();
  EXPECT_FALSE(pushed->isClosed());
  nextPoll();
  ASSERT_TRUE(pumpUntil([this] { return pushed->isClosed(); }));
  EXPECT_EQ(polls(), 3);
  ASSERT_TRUE(pushed->result().has_value());
  EXPECT_EQ(pushed->result()->tgUserId, "vk_2002");
  EXPECT_TRUE(world.auth->isLoggedIn());
  EXPECT_EQ(world.auth->signInCount(), 1);
}

TEST_F(VkScreenTest, AnEmptyCodeShowsTheWaitPanelWithoutTheCodeLines) {
  // An empty code still lets the flow run; only the line that would show it stays hidden.
  world.backend.vkConfirmCode.clear();
  open();
  tapVk();
  waitForFirstPoll();
  EXPECT_TRUE(section()->waitPanel()->isVisible());
  EXPECT_FALSE(section()->codeLabel()->isVisible());
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The message is a function so that the text is looked up when the test runs, not when the case is
// registered.
struct EndCase {
  const char* name;
  std::function<void(sign_in_test::SignInWorld&)> setUp;
  // Empty: no message (a cancel).
  std::function<QString()> message;
};

// Adds the parameter to the existing fixture, so the ends share the helpers of the plain screen
// tests.
class VkSectionEnds : public VkScreenTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(VkSectionEnds, BackToTheButtonWithItsMessage) {
  // The script has to be in place before the click, because some cases already fail at the start
  // request.
  GetParam().setUp(world);
  open();
  tapVk();
  // The clock is never advanced, so every case has to end by its first poll.
  ASSERT_TRUE(pumpUntil([this] { return !section()->isWaiting(); }));
  EXPECT_FALSE(pushed->isClosed());
  EXPECT_TRUE(section()->vkButton()->isVisible());
  const QString expected = GetParam().message();
  EXPECT_EQ(section()->messageLabel()->isVisible(), !expected.isEmpty());
  if (!expected.isEmpty()) {
    EXPECT_EQ(section()->messageLabel()->text(), expected);
  }
  EXPECT_FALSE(world.auth->isLoggedIn());
}

// Cases end at the start request, on the page address it returns, or at the first poll. Three
// different causes share the generic message, while a cancel reported by the back end shows none.
INSTANTIATE_TEST_SUITE_P(
    Ends, VkSectionEnds,
    ::testing::Values(
        EndCase{"AlreadyUsed", [](auto& w) { w.backend.vkPolls = {"error:vk_already_used"}; },
                [] { return AppLocale::s().vkErrorAlreadyUsed(); }},
        EndCase{"CancelledByTheBackEndIsSilent", [](auto& w) { w.backend.vkPolls = {"error:cancelled"}; },
                [] { return QString(); }},
        EndCase{"NotConfiguredIsGeneric", [](auto& w) { w.backend.vkPolls = {"error:vk_not_configured"}; },
                [] { return AppLocale::s().vkErrorGeneric(); }},
        EndCase{"StartAnswering503IsGeneric", [](auto& w) { w.backend.vkConfigured = false; },
                [] { return AppLocale::s().vkErrorGeneric(); }},
        EndCase{"NoConnectionAtStart",
                [](auto& w) { w.server.on("POST", "/auth/vk/start", FakeReply{.reset = true}); },
                [] { return AppLocale::s().vkErrorNetwork(); }},
        EndCase{"GoneWhilePollingIsTimedOut", [](auto& w) { w.backend.vkPolls = {"gone"}; },
                [] { return AppLocale::s().vkErrorExpired(); }},
        EndCase{"PlainHttpPageIsGeneric", [](auto& w) { w.backend.vkAuthUrl = "http://id.vk.example/a"; },
                [] { return AppLocale::s().vkErrorGeneric(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VkScreenTest, CancelDuringAPollEndsAfterItWithoutMessageOrSignIn) {
  open();
  // The user presses Cancel while the first poll is on its way; the back end answers "done".
  world.server.on("POST", "/auth/vk/poll", [this](const FakeRequest&) {
    // Clicking inside the reply handler places the cancel exactly between the request and its
    // answer.
    QTest::mouseClick(section()->cancelButton(), Qt::LeftButton);
    return FakeReply::json(R"({"status":"done","session_token":"tok","tg_user_id":"vk_9"})");
  });
  tapVk();
  ASSERT_TRUE(pumpUntil([this] { return !section()->isWaiting(); }));
  EXPECT_TRUE(section()->isCancelled());
  EXPECT_EQ(polls(), 1);
  EXPECT_FALSE(section()->messageLabel()->isVisible());
  EXPECT_FALSE(pushed->isClosed());
  EXPECT_FALSE(world.auth->isLoggedIn());
  // The late answer carried a session token; nothing stored means that it was dropped along with
  // the sign-in.
  EXPECT_TRUE(world.secrets.values().isEmpty());
}

TEST_F(VkScreenTest, CancelDuringThePauseSendsNoFurtherPoll) {
  open();
  tapVk();
  waitForFirstPoll();
  ASSERT_TRUE(pumpUntil([this] { return world.clock.pendingCount() > 0; }));
  QTest::mouseClick(section()->cancelButton(), Qt::LeftButton);
  // Cancelling takes effect in two steps: the button is disabled at once, but the section goes on
  // waiting until the pause has run out.
  EXPECT_FALSE(section()->cancelButton()->isEnabled());
  EXPECT_TRUE(section()->isWaiting());
  world.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([this] { return !section()->isWaiting(); }));
  EXPECT_EQ(polls(), 1);
  EXPECT_FALSE(section()->messageLabel()->isVisible());
}

TEST_F(VkScreenTest, LeavingWhilePollingSignsNobodyInAndPollsNoMore) {
  // The second answer is "done", so a poll sent after leaving would both raise the count and sign
  // the user in.
  world.backend.vkPolls = {"pending", "done"};
  open();
  tapVk();
  waitForFirstPoll();
  world.navigator().pop();
  ASSERT_TRUE(pumpUntil([this] { return pushed->screen.isNull(); }));
  EXPECT_TRUE(pushed->isClosed());
  EXPECT_EQ(pushed->result(), std::nullopt);
  // Time passes twice, so a poll delayed by one more pause would show up as well.
  world.clock.advance(2s);
  settle(20);
  world.clock.advance(2s);
  settle(20);
  EXPECT_EQ(polls(), 1);
  EXPECT_FALSE(world.auth->isLoggedIn());
}

TEST_F(VkScreenTest, LeavingWhileTheStartRequestRunsOpensNoBrowser) {
  // The delay keeps the start request unanswered while the screen is being closed.
  world.backend.latencyMs = 50;
  open();
  tapVk();
  world.navigator().pop();
  ASSERT_TRUE(pumpUntil([this] { return pushed->screen.isNull(); }));
  settle(20);
  EXPECT_TRUE(world.launcher.launched.isEmpty());
  EXPECT_EQ(polls(), 0);
}

// --- the link tile -----------------------------------------------------------------------------

TEST(VkLinkTileShows, OnlyForTelegramAccounts) {
  sign_in_test::SignInWorld world;
  struct Case {
    const char* id;
    bool vkLinked;
    bool visible;
    QString title;
  };
  const AppStrings& s = AppLocale::s();
  // The title is compared only for visible tiles, so the two hidden cases leave it empty.
  const Case cases[] = {
      {"1001", false, true, s.linkVk()},
      {"1001", true, true, s.vkLinkedLabel()},
      {"vk_77", false, false, {}},
      {"apple.000123", false, false, {}},
  };
  QWidget host;
  for (const Case& c : cases) {
    VkLinkTile tile(world.env(), UserProfile{.tgUserId = c.id, .vkLinked = c.vkLinked}, {}, &host);
    // A child counts as visible only while its parent is shown, so the host comes first.
    host.show();
    EXPECT_EQ(tile.isVisible(), c.visible) << c.id;
    if (c.visible) {
      EXPECT_EQ(tile.title(), c.title) << c.id;
    }
    if (c.visible && !c.vkLinked) {
      EXPECT_EQ(tile.subtitle(), s.linkVkHint());
    }
    if (c.vkLinked) {
      EXPECT_EQ(tile.subtitle(), QString());
    }
  }
  VkLinkTile none(world.env(), std::nullopt, {}, &host);
  EXPECT_FALSE(none.isVisible());
}

TEST(VkLinkTileLinks, ShowsTheCodeThenReportsTheLink) {
  sign_in_test::SignInWorld world;
  world.signInWithTelegram();
  world.backend.vkPolls = {"pending", "done"};
  int linked = 0;
  QWidget host;
  auto* tile = new VkLinkTile(world.env(), world.auth->loadCachedProfile(), [&linked] { ++linked; }, &host);
  host.show();
  QTest::mouseClick(tile, Qt::LeftButton);
  EXPECT_TRUE(tile->isLinking());
  ASSERT_TRUE(pumpUntil([&] { return world.server.requestsTo("/auth/vk/poll").size() == 1; }));
  settle(10);
  const AppStrings& s = AppLocale::s();
  // Both texts share the subtitle, the code on the first line and the hint on the second.
  EXPECT_EQ(tile->subtitle(), s.vkConfirmCode("4821") + "\n" + s.vkConfirmHint());
  // Taps while linking are ignored.
  QTest::mouseClick(tile, Qt::LeftButton);
  EXPECT_EQ(world.server.requestsTo("/auth/vk/start").size(), 1);
  ASSERT_TRUE(pumpUntil([&] { return world.clock.pendingCount() > 0; }));
  world.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([&] { return linked == 1; }));
  EXPECT_FALSE(tile->isLinking());
  // The cached profile is already updated by the time the callback has run, so a listener can
  // reload it there.
  EXPECT_TRUE(world.auth->loadCachedProfile()->vkLinked);
  // The start request carries the token of the current session, which tells the back end whose
  // account to link.
  EXPECT_EQ(world.server.requestsTo("/auth/vk/start")[0].header("X-Session-Token"),
            world.secrets.values().value("session_token").toUtf8());
  tile->setProfile(world.auth->loadCachedProfile());
  EXPECT_EQ(tile->title(), s.vkLinkedLabel());
}

TEST(VkLinkTileLinks, FailuresShowTheirMessage) {
  const AppStrings& s = AppLocale::s();
  struct Case {
    const char* poll;
    QString message;
  };
  // The tile words two ends differently from the screen: "gone" gives the generic message instead
  // of the expired one, and a cancel brings back the usual hint.
  for (const Case& c : {Case{"error:vk_already_used", s.vkErrorAlreadyUsed()}, Case{"gone", s.vkErrorGeneric()},
                        Case{"error:cancelled", s.linkVkHint()}}) {
    sign_in_test::SignInWorld world;
    world.signInWithTelegram();
    world.backend.vkPolls = {QString::fromLatin1(c.poll)};
    int linked = 0;
    QWidget host;
    auto* tile = new VkLinkTile(world.env(), world.auth->loadCachedProfile(), [&linked] { ++linked; }, &host);
    host.show();
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !tile->isLinking(); }));
    EXPECT_EQ(tile->subtitle(), c.message) << c.poll;
    EXPECT_EQ(linked, 0);
  }
}

TEST(VkLinkTileLinks, SignedOutFailsWithTheGenericMessageAndSendsNothing) {
  sign_in_test::SignInWorld world;
  QWidget host;
  // A stale profile on screen after the session ended.
  auto* tile = new VkLinkTile(world.env(), UserProfile{.tgUserId = "1001"}, {}, &host);
  host.show();
  QTest::mouseClick(tile, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return !tile->isLinking(); }));
  EXPECT_EQ(tile->subtitle(), AppLocale::s().vkErrorGeneric());
  // No request and no browser launch: without a session the link fails before it reaches the start
  // request.
  EXPECT_TRUE(world.server.requests().isEmpty());
  EXPECT_TRUE(world.launcher.launched.isEmpty());
}

}  // namespace
}  // namespace brumora
