/*
 * Walks the sign-in screens through their states and saves a picture of each, once per combination
 * of language, theme and window size. Every group of pictures gets its own world, so scripted
 * replies and sessions do not leak into the next group. States that would pass quickly are held by
 * a reply that never comes or by a clock that the test advances. Few values are checked: the waits
 * mainly make sure that a state is reached before it is drawn.
 */
#include "support/sign_in_test_support.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "l10n/app_strings.h"
#include "screens/auth/auth_screen.h"
#include "screens/auth/code_input.h"
#include "sign_in/vk_link_tile.h"
#include "screens/auth/vk_auth_screen.h"
#include "sign_in/vk_login_section.h"
#include "screens/settings/settings_screen.h"
#include "support/test_theme.h"
#include "ui/typography.h"
#include "screens/shell/app_screen_openers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using sign_in_test::pumpUntil;
using sign_in_test::settle;

// One combination to draw. The suffix keeps file names apart: "en", dark and "wide" give
// "en_dark_wide".
struct Look {
  QString lang;
  Brightness brightness;
  QSize size;
  QString sizeName;
  [[nodiscard]] QString suffix() const {
    return QStringLiteral("%1_%2_%3")
        .arg(lang, brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"), sizeName);
  }
};

// The link tile in its three looks, on a page.
QWidget* linkTilesPage(sign_in_test::SignInWorld& world, VkLinkTile** linking) {
  auto* page = new QWidget;
  // A plain child widget does not paint its own background, so without this the parent would show
  // through the page.
  page->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(8);
  keepReadableWidth(page, column, 560, 16);
  column->addWidget(new VkLinkTile(world.env(), UserProfile{.tgUserId = "1001", .username = "coach"}, {}, page));
  *linking = new VkLinkTile(world.env(), world.auth->loadCachedProfile(), {}, page);
  // This middle tile is built from the cached profile and handed out through the pointer, because
  // the caller clicks it to show linking in progress. Its neighbours stay unlinked and linked.
  column->addWidget(*linking);
  column->addWidget(
      new VkLinkTile(world.env(), UserProfile{.tgUserId = "1001", .username = "coach", .vkLinked = true}, {}, page));
  column->addStretch(1);
  return page;
}

// Renders both sign-in steps, the VK ID screen (waiting, failed), the link tile and the settings
// tab's sign-in entry in both themes and languages, narrow and wide:
// build/tests/screens/auth/*.png
TEST(SignInGallery, RendersTheScreens) {
  // The pictures go beside the test program, so the check at the end finds them whatever the
  // working directory is.
  const QString out = QCoreApplication::applicationDirPath();
  QDir().mkpath(out);
  // Two languages, two themes and two sizes make eight looks, the last being English, dark and
  // wide.
  std::vector<Look> looks;
  for (const char* lang : {"ru", "en"})
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      looks.push_back({QString::fromLatin1(lang), b, {420, 760}, QStringLiteral("narrow")});
      looks.push_back({QString::fromLatin1(lang), b, {1600, 1000}, QStringLiteral("wide")});
    }
  for (const Look& look : looks) {
    // Language and theme are set before the look's screens are built. The lambda may hold the look
    // by reference because the provider ends with this pass of the loop.
    AppLocaleProvider locale({.loadLocale = [&look] { return look.lang; }, .saveLocale = [](const QString&) {}});
    locale.loadLocale();
    TestTheme theme(look.brightness);
    const auto save = [&](sign_in_test::SignInWorld& world, const char* name) {
      // Settling first lets queued layout and repaint work finish, so the grab shows the state
      // just reached.
      settle();
      world.root.grab().save(out + QStringLiteral("/%1_%2.png").arg(QLatin1String(name), look.suffix()));
    };

    {
      sign_in_test::SignInWorld world;
      theme.on(world.root);
      world.root.resize(look.size);
      auto* screen = new AuthScreen(world.env());
      sign_in_test::PushedScreen<AuthScreen> pushed(world.navigator(), screen);
      save(world, "auth_start");
      // With no launch succeeding and no scheme launchable, the click ends in the error state. The
      // launcher is repaired below so that a second click on the same screen reaches the code
      // step.
      world.launcher.launchSucceeds = false;
      world.launcher.launchableSchemes.clear();
      QTest::mouseClick(screen->botButton(), Qt::LeftButton);
      save(world, "auth_start_busy");
      ASSERT_TRUE(pumpUntil([&] { return !screen->isBusy(); }));
      save(world, "auth_start_error");
      world.launcher.launchSucceeds = true;
      world.launcher.launchableSchemes << QStringLiteral("tg");
      QTest::mouseClick(screen->botButton(), Qt::LeftButton);
      ASSERT_TRUE(pumpUntil([&] { return !screen->isBusy(); }));
      world.clock.advance(AuthScreen::kFocusAfterStart);
      // Only two boxes are filled, so the picture shows a partly typed code and nothing is
      // submitted yet.
      QTest::keyClicks(screen->codeInput()->box(0), QStringLiteral("4"));
      QTest::keyClicks(screen->codeInput()->box(1), QStringLiteral("8"));
      save(world, "auth_code");
      // Must be set before the remaining digits are typed, since the last one sends the request.
      // The reply never comes, which keeps the screen busy for its picture.
      world.server.on("POST", "/auth/verify", test::FakeReply{.neverAnswer = true});
      for (int i = 2; i < kSignInCodeLength; ++i) QTest::keyClick(screen->codeInput()->box(i), '1');
      save(world, "auth_code_busy");
      world.navigator().pop();
      settle();
    }
    {
      sign_in_test::SignInWorld world;
      theme.on(world.root);
      world.root.resize(look.size);
      // The sevens typed below cannot match this code, so the back end turns the sign-in down.
      world.backend.signInCode = QStringLiteral("000000");
      auto* screen = new AuthScreen(world.env());
      sign_in_test::PushedScreen<AuthScreen> pushed(world.navigator(), screen);
      QTest::mouseClick(screen->botButton(), Qt::LeftButton);
      ASSERT_TRUE(pumpUntil([&] { return !screen->isBusy(); }));
      for (int i = 0; i < kSignInCodeLength; ++i) QTest::keyClick(screen->codeInput()->box(i), '7');
      ASSERT_TRUE(pumpUntil([&] { return !screen->isBusy(); }));
      world.clock.advance(AuthScreen::kFocusAfterError);
      save(world, "auth_code_error");
    }
    {
      sign_in_test::SignInWorld world;
      theme.on(world.root);
      world.root.resize(look.size);
      auto* screen = new VkAuthScreen(world.env());
      sign_in_test::PushedScreen<VkAuthScreen> pushed(world.navigator(), screen);
      save(world, "vk_screen");
      QTest::mouseClick(screen->section()->vkButton(), Qt::LeftButton);
      ASSERT_TRUE(pumpUntil([&] { return world.server.requestsTo("/auth/vk/poll").size() == 1; }));
      save(world, "vk_waiting");
      // Replaces the reply only after the first poll has been received, so the waiting picture
      // comes first and the error arrives with the next poll.
      world.server.on("POST", "/auth/vk/poll",
                      test::FakeReply::json(R"({"status":"error","error":"vk_already_used"})"));
      // The pause has to be running before the clock moves, or the advance would have nothing to
      // end.
      ASSERT_TRUE(pumpUntil([&] { return world.clock.pendingCount() > 0; }));
      world.clock.advance(2s);
      ASSERT_TRUE(pumpUntil([&] { return !screen->section()->isWaiting(); }));
      save(world, "vk_error");
    }
    {
      sign_in_test::SignInWorld world;
      theme.on(world.root);
      world.root.resize(look.size);
      // Signing in first gives the middle tile a cached profile and a session to link with.
      world.signInWithTelegram();
      VkLinkTile* linking = nullptr;
      (void)world.navigator().push(std::make_unique<PageRoute>(linkTilesPage(world, &linking)));
      settle();
      QTest::mouseClick(linking, Qt::LeftButton);
      ASSERT_TRUE(pumpUntil([&] { return world.server.requestsTo("/auth/vk/poll").size() == 1; }));
      save(world, "vk_link_tile");
      // The page goes with the link still polling: the flow ends with the page.
      world.navigator().pop();
      settle();
      // Five seconds outlast the two-second pause between polls. If the flow had survived its
      // page, it would start another pause and the count below would not be zero.
      if (world.clock.pendingCount() > 0) world.clock.advance(5s);
      settle();
      EXPECT_EQ(world.clock.pendingCount(), 0);
    }
    {
      sign_in_test::SignInWorld world;
      theme.on(world.root);
      world.root.resize(look.size);
      (void)world.navigator().push(std::make_unique<PageRoute>(new SettingsScreen({.signIn = world.env(), .openers = &appScreenOpeners()})));
      save(world, "settings_sign_in");
      // The second settings screen is built after the sign-in and pushed over the first, so its
      // picture shows the account as found at construction.
      world.signInWithTelegram();
      (void)world.navigator().push(std::make_unique<PageRoute>(new SettingsScreen({.signIn = world.env(), .openers = &appScreenOpeners()})));
      save(world, "settings_signed_in");
    }
  }
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/vk_link_tile_en_dark_wide.png")));
}

}  // namespace
}  // namespace brumora
