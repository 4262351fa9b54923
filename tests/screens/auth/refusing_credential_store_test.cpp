// A desktop whose credential store refuses (no keyring service, a locked or missing collection,
// access denied): the back end accepted the sign-in, so the user is signed in for this run, on
// every sign-in screen; the refusal is never shown as a server error or a failed sign-in.

#include "support/scripted_credentials.h"
#include "support/sign_in_test_support.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "platform/keychain_secret_store.h"
#include "screens/auth/auth_screen.h"
#include "screens/auth/code_input.h"
#include "screens/auth/vk_auth_screen.h"
#include "sign_in/vk_login_section.h"

#include <QLabel>
#include <QTest>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using sign_in_test::pumpUntil;
using sign_in_test::settle;

// Every text the screen shows.
QStringList shownTexts(QWidget* screen) {
  QStringList texts;
  if (screen == nullptr) return texts;
  for (const QLabel* label : screen->findChildren<QLabel*>()) {
    if (label->isVisible()) texts << label->text();
  }
  return texts;
}

class RefusingCredentialStore : public ::testing::TestWithParam<test::CredentialRefusal> {};

TEST_P(RefusingCredentialStore, TheTelegramCodeSignsInForThisRun) {
  sign_in_test::SignInWorld world(test::keychainOver(GetParam().answer));
  sign_in_test::PushedScreen<AuthScreen> pushed(world.navigator(), new AuthScreen(world.env()));
  QTest::mouseClick(pushed.screen->botButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return pushed.screen->step() == AuthScreen::Step::verify && !pushed.screen->isBusy(); }));
  world.clock.advance(AuthScreen::kFocusAfterStart);
  settle();
  pushed.screen->codeInput()->box(0)->setFocus();
  for (const QChar digit : world.backend.signInCode) QTest::keyClick(QApplication::focusWidget(), digit.toLatin1());
  // The screen goes away as its route closes, a moment before the route's answer arrives.
  ASSERT_TRUE(pumpUntil([&] { return pushed.isClosed() || (pushed.screen != nullptr && !pushed.screen->isBusy()); }));
  EXPECT_FALSE(shownTexts(pushed.screen).contains(AppLocale::s().serverError()));
  ASSERT_TRUE(pushed.isClosed());
  ASSERT_TRUE(pushed.result().has_value());
  EXPECT_EQ(pushed.result()->tgUserId, world.backend.signInAccount);
  EXPECT_TRUE(world.auth->isLoggedIn());
  EXPECT_TRUE(world.auth->sessionKeptForThisRunOnly());
  EXPECT_EQ(world.backend.sessionsOf(world.backend.signInAccount).size(), 1);
}

TEST_P(RefusingCredentialStore, VkIdSignsInForThisRun) {
  sign_in_test::SignInWorld world(test::keychainOver(GetParam().answer));
  world.backend.vkPolls = {"done"};
  sign_in_test::PushedScreen<VkAuthScreen> pushed(world.navigator(), new VkAuthScreen(world.env()));
  QTest::mouseClick(pushed.screen->section()->vkButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] {
    if (world.clock.pendingCount() > 0) world.clock.advance(2s);
    return pushed.isClosed() || (pushed.screen != nullptr && !pushed.screen->section()->isWaiting());
  }));
  ASSERT_TRUE(pushed.isClosed());
  ASSERT_TRUE(pushed.result().has_value());
  EXPECT_EQ(pushed.result()->tgUserId, world.backend.vkAccount);
  EXPECT_TRUE(world.auth->isLoggedIn());
  EXPECT_TRUE(world.auth->sessionKeptForThisRunOnly());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, RefusingCredentialStore, ::testing::ValuesIn(test::credentialRefusals()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorkingCredentialStore, KeepsTheSessionForTheNextRun) {
  sign_in_test::SignInWorld world(test::keychainOver(CredentialAnswer::ok));
  world.signInWithTelegram();
  EXPECT_TRUE(world.auth->isLoggedIn());
  EXPECT_FALSE(world.auth->sessionKeptForThisRunOnly());
}

}  // namespace
}  // namespace brumora
