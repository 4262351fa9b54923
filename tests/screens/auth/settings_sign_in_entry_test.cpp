/*
 * Clicks through from a settings page to the sign-in screen it opens, in a fresh test world, and
 * checks what the settings show once that screen has gone. One test completes a sign-in by each
 * button and expects a welcome with the account's name; the other leaves without signing in and
 * expects no change. The snack bars are replaced by a recorder, so messages can be compared as
 * text.
 */
#include "support/sign_in_test_support.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "screens/auth/auth_screen.h"
#include "screens/auth/code_input.h"
#include "sign_in/sign_in_elements.h"
#include "sign_in/vk_link_tile.h"
#include "screens/auth/vk_auth_screen.h"
#include "sign_in/vk_login_section.h"
#include "screens/settings/settings_screen.h"
#include "ui/snack_bar.h"
#include "screens/shell/app_screen_openers.h"

#include <QPushButton>
#include <QTest>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using sign_in_test::pumpUntil;
using sign_in_test::settle;

// Hiding does nothing here, so the list holds every message since construction, and comparing it
// with a one-item list also catches a second welcome.
class RecordingSnackBars : public SnackBars {
 public:
  QStringList shown;
  void showSnackBar(SnackBarOptions options) override { shown << options.message; }
  void hideCurrentSnackBar() override {}
};

// The Settings tab's account entry: both sign-in buttons open their screens, a sign-in comes back
// as the account with a welcome, and a Telegram account gets the VK ID link row.
TEST(SettingsSignInEntry, SignsInWithEitherButtonAndShowsTheAccount) {
  for (const bool withVk : {false, true}) {
    sign_in_test::SignInWorld world;
    // With "done" as the first scripted answer the VK ID pass ends on its first poll, so the clock
    // never has to be advanced. The Telegram pass does not use it.
    world.backend.vkPolls = {"done"};
    RecordingSnackBars snackBars;
    auto* settings = new SettingsScreen({.signIn = world.env(), .snackBars = &snackBars, .openers = &appScreenOpeners()});
    (void)world.navigator().push(std::make_unique<PageRoute>(settings));
    settle();
    ASSERT_NE(settings->signInButtons(), nullptr);
    EXPECT_TRUE(settings->signInButtons()->isVisible());
    EXPECT_FALSE(settings->vkLinkTile()->isVisible());

    if (withVk) {
      QTest::mouseClick(settings->signInButtons()->vkButton(), Qt::LeftButton);
      settle();
      // The cast gives null for a screen of another type, so the assertion proves which screen the
      // button opened.
      auto* vk = qobject_cast<VkAuthScreen*>(world.top());
      ASSERT_NE(vk, nullptr);
      QTest::mouseClick(vk->section()->vkButton(), Qt::LeftButton);
    } else {
      QTest::mouseClick(settings->signInButtons()->telegramButton(), Qt::LeftButton);
      settle();
      auto* telegram = qobject_cast<AuthScreen*>(world.top());
      ASSERT_NE(telegram, nullptr);
      QTest::mouseClick(telegram->botButton(), Qt::LeftButton);
      ASSERT_TRUE(pumpUntil([&] { return telegram->step() == AuthScreen::Step::verify && !telegram->isBusy(); }));
      // Each digit goes to its own box by index, so typing does not depend on the focus having
      // moved on. No button is pressed afterwards: the last digit submits the code.
      for (int i = 0; i < kSignInCodeLength; ++i)
        QTest::keyClick(telegram->codeInput()->box(i), world.backend.signInCode.at(i).toLatin1());
    }
    // The sign-in screen closes by itself, so its pointer must not be used after this wait.
    ASSERT_TRUE(pumpUntil([&] { return world.top() == settings; }));
    EXPECT_TRUE(world.auth->isLoggedIn());
    EXPECT_FALSE(settings->signInButtons()->isVisible());
    const QString name = withVk ? world.backend.vkUsername : world.backend.signInUsername;
    EXPECT_EQ(snackBars.shown, (QStringList{AppLocale::s().welcomeUser(name)}));
    // Only a Telegram account can link a VK ID.
    EXPECT_EQ(settings->vkLinkTile()->isVisible(), !withVk);
  }
}

TEST(SettingsSignInEntry, LeavingTheSignInScreenChangesNothing) {
  sign_in_test::SignInWorld world;
  RecordingSnackBars snackBars;
  auto* settings = new SettingsScreen({.signIn = world.env(), .snackBars = &snackBars, .openers = &appScreenOpeners()});
  (void)world.navigator().push(std::make_unique<PageRoute>(settings));
  settle();
  QTest::mouseClick(settings->signInButtons()->telegramButton(), Qt::LeftButton);
  settle();
  ASSERT_NE(qobject_cast<AuthScreen*>(world.top()), nullptr);
  world.navigator().pop();
  settle();
  EXPECT_EQ(world.top(), settings);
  EXPECT_TRUE(settings->signInButtons()->isVisible());
  // An empty list shows that closing without a result is not greeted as a sign-in.
  EXPECT_TRUE(snackBars.shown.isEmpty());
}

}  // namespace
}  // namespace brumora
