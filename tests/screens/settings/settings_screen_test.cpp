/*
 * Exercises the settings tab in a running interface: sign-in and sign-out, session checks, sync,
 * account deletion, links, consent, language and theme. The screen tests build a SettingsWorld
 * holding the scripted back end, launcher, sync and snack bars, open the tab, act on it, and
 * compare what it shows with what the fakes recorded. Whatever the tab reads while opening has to
 * be set on the world before openChecked(). Requests and page changes finish on the event loop, so
 * a step that starts one is followed by settle() or by pumpUntil() on the awaited state. The
 * wording of sync reports is checked as a plain function, without a world.
 */
#include "settings_world.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_scope.h"
#include "tutorial/tutorial_settings_tile.h"
#include "screens/auth/auth_screen.h"
#include "screens/auth/code_input.h"
#include "sign_in/sign_in_elements.h"
#include "sign_in/vk_link_tile.h"
#include "screens/auth/vk_auth_screen.h"
#include "sign_in/vk_login_section.h"
#include "screens/settings/settings_widgets.h"
#include "ui/busy_indicator.h"
#include "ui/popup_route.h"
#include "ui/switch_button.h"
#include "support/shown_text.h"
#include "support/test_theme.h"
#include "widgets/refresh_scroll_area.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <vector>

namespace brumora {
namespace {

using settings_test::pumpUntil;
using settings_test::settle;
using settings_test::SettingsWorld;

// The expected texts come straight from the English table, not from the running language, so tests
// that open the tab in Russian compare with AppLocale::s() or AppStrings::russian() instead.
const AppStrings& en() { return AppStrings::english(); }

// Visible as the user sees it: the widget and every parent up to the screen are shown.
bool shown(const QWidget* widget) { return widget != nullptr && widget->isVisibleTo(widget->window()); }

// Answers the dialog on top with its button of `label`, or with a tap outside when empty.
void answerDialog(SettingsWorld& world, const QString& label) {
  // The dialog may open only after the click that asked for it has returned, so its route is
  // awaited first. A failed ASSERT here leaves only this helper: the calling test goes on with its
  // next line.
  ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<PopupRoute*>(world.navigator().currentRoute()) != nullptr; }));
  Route* route = world.navigator().currentRoute();
  if (label.isEmpty()) {
    world.navigator().pop();
  } else {
    // The search goes through the view of the route on top, so a button with the same text on the
    // page below is not pressed by mistake. If several buttons match, the last one found is taken.
    QPushButton* chosen = nullptr;
    for (auto* b : route->view()->findChildren<QPushButton*>())
      if (b->text() == label) chosen = b;
    ASSERT_NE(chosen, nullptr) << label.toStdString();
    QTest::mouseClick(chosen, Qt::LeftButton);
  }
  // Lets the closing of the dialog and what follows from its answer run, so that the caller can
  // click again or expect a second dialog.
  settle();
}

TEST(SettingsScreen, SignedOutShowsThePromptAndSignsInThroughTheBot) {
  SettingsWorld world;
  SettingsScreen* screen = world.openChecked();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(shown(screen->signInBlock()));
  EXPECT_FALSE(shown(screen->profileBlock()));
  EXPECT_TRUE(shown(screen->signInButtons()->telegramButton()));
  EXPECT_TRUE(shown(screen->signInButtons()->vkButton()));
  EXPECT_FALSE(shown(screen->adminRow()));
  // The lessons exist only in the Russian interface.
  EXPECT_EQ(shown(screen->tutorialRow()), tutorialAvailable());
  EXPECT_TRUE(shown(screen->methodologyTile()));
  EXPECT_TRUE(shown(screen->privacySection()));

  // From here on the whole path is walked by clicks and keys: the Telegram button opens an
  // AuthScreen, its bot button leads to the code step, and the typed code brings the shell back to
  // the top.
  QTest::mouseClick(screen->signInButtons()->telegramButton(), Qt::LeftButton);
  settle();
  auto* telegram = qobject_cast<AuthScreen*>(world.top());
  ASSERT_NE(telegram, nullptr);
  QTest::mouseClick(telegram->botButton(), Qt::LeftButton);
  // Both conditions are needed: the step alone could already read verify while the page is still
  // busy with its request, and the keys below are meant for a page that is ready for input.
  ASSERT_TRUE(pumpUntil([&] { return telegram->step() == AuthScreen::Step::verify && !telegram->isBusy(); }));
  // One character goes into each box, so the back end's code must have at least kSignInCodeLength
  // characters. No button is pressed afterwards: filling the last box has to be enough to submit
  // the code.
  for (int i = 0; i < kSignInCodeLength; ++i)
    QTest::keyClick(telegram->codeInput()->box(i), world.backend.signInCode.at(i).toLatin1());
  // The sign-in page must close by itself; once the shell is on top again, the same screen object
  // is expected to show the new account.
  ASSERT_TRUE(pumpUntil([&] { return world.top() == world.shell; }));

  ASSERT_TRUE(screen->profile().has_value());
  EXPECT_TRUE(shown(screen->profileBlock()));
  EXPECT_FALSE(shown(screen->signInBlock()));
  EXPECT_EQ(screen->profileName(), QStringLiteral("coach"));
  EXPECT_EQ(screen->profileProviderLine(), en().signedInWithTelegram());
  // The whole list is compared, so a second message would fail the test just as a missing one
  // would.
  EXPECT_EQ(world.snackBars.shown, QStringList{QStringLiteral("Welcome, @coach!")});
  EXPECT_TRUE(shown(screen->vkLinkTile()));
}

// The badge, the name and the provider line follow the account; an empty name reads as the
// default user.
// The VK ID page speaks of VK ID, in both languages: nothing on it invites to Telegram.
TEST(SettingsScreen, TheVkIdPageInvitesThroughVkId) {
  for (const char* language : {"en", "ru"}) {
    SCOPED_TRACE(language);
    SettingsWorld world(false, QString::fromLatin1(language));
    SettingsScreen* screen = world.openChecked();
    QTest::mouseClick(screen->signInButtons()->vkButton(), Qt::LeftButton);
    settle();
    auto* vk = qobject_cast<VkAuthScreen*>(world.top());
    ASSERT_NE(vk, nullptr);
    // Only labels that are visible and hold text count, since the page may keep hidden ones for
    // other states. Button captions are not part of this search.
    QStringList texts;
    for (const QLabel* label : vk->findChildren<QLabel*>()) {
      if (label->isVisibleTo(vk) && !label->text().isEmpty()) texts << label->text();
    }
    // AppLocale::s() gives the table of the language the world was opened in, so one line serves
    // both passes of the loop.
    EXPECT_TRUE(texts.contains(AppLocale::s().vkAuthSubtitle())) << texts.join(u'|').toStdString();
    for (const QString& text : texts) EXPECT_FALSE(text.contains(QStringLiteral("Telegram"))) << text.toStdString();
  }
}

// In the Russian interface the tutorial row is the tutorial's own tile: the graduation cap in the
// primary colour, the title over its subtitle; a tap opens the lesson hub.
TEST(SettingsScreen, TheTutorialRowIsTheTutorialTile) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
    TestTheme theme(brightness);
    SettingsWorld world(false, QStringLiteral("ru"));
    // The theme is put on the root before the tab is opened, so the tile is built and painted with
    // the colours of this pass.
    theme.on(world.root);
    SettingsScreen* screen = world.openChecked();
    auto* tile = qobject_cast<TutorialSettingsTile*>(screen->tutorialRow());
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(shown(tile));
    EXPECT_EQ(tile->title(), AppStrings::russian().tutorialTitle());
    EXPECT_EQ(tile->subtitle(), AppStrings::russian().tutorialTileSubtitle());
    // The cap stands where the other rows' icons do, drawn in the primary colour.
    const QImage image = tile->grab().toImage();
    // The colour is read through the tile itself, so the comparison follows the theme that applies
    // to that widget in the light and in the dark pass.
    const QColor primary = themeColor(tile, &ColorRoles::primary);
    int primaryPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
      // Covers the left 40 logical pixels of the tile, over its full height.
      for (int x = 0; x < 16 + 24; ++x) {
        // The grabbed image may have more pixels than the tile has logical units, so x is scaled
        // to an image column. With a tile 400 wide and an image 800 wide, x = 39 reads column 78.
        // The rows need no scaling, because y already runs over the image's own height.
        const QColor c = image.pixelColor(x * image.width() / tile->width(), y);
        // A pixel counts as primary when its three channel differences add up to less than 24,
        // which lets slightly blended edge pixels in. Differences of 10, 8 and 5 give 23 and
        // count; 8, 8 and 8 give 24 and do not.
        if (std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) +
                std::abs(c.blue() - primary.blue()) < 24) {
          ++primaryPixels;
        }
      }
    }
    // A handful of chance matches is not enough: at least 21 pixels must be in the primary colour
    // for the icon to count as drawn.
    EXPECT_GT(primaryPixels, 20);
    int hubs = 0;
    TutorialController tutorial;
    // The scope and its entry points are installed after the tile was built, so the tap has to
    // reach a callback that did not exist when the screen opened.
    new TutorialScope(world.root, tutorial);
    tutorial.setEntryPoints({.openHub = [&hubs] { ++hubs; }});
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    // The callback holds a reference to the local counter, so it is taken out again before the
    // counter's scope ends.
    tutorial.setEntryPoints({});
    EXPECT_EQ(hubs, 1);
    // The callback opens no page, so the shell must still be on top. Any other page here would
    // mean that the tile opened something besides calling the hub.
    EXPECT_EQ(world.top(), world.shell) << "only the hub opens";
  }
}

// One row for each kind of account card. The VK link tile is expected for the Telegram accounts
// and not for the account that is already a VK one.
TEST(SettingsScreen, ProfileBlockByProviderAndName) {
  struct Case {
    const char* account;
    const char* username;
    AccountProvider provider;
    QString name;
    QString line;
    bool vkTile;
  };
  const Case cases[] = {
      {"1001", "coach", AccountProvider::telegram, QStringLiteral("coach"), en().signedInWithTelegram(), true},
      {"vk_2002", "vk_coach", AccountProvider::vk, QStringLiteral("vk_coach"), en().signedInWithVk(), false},
      {"1003", "", AccountProvider::telegram, QStringLiteral("Brumora User"), en().signedInWithTelegram(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    SettingsWorld world;
    // The account and the user name must be set before the sign-in that hands them out. All rows
    // sign in through the same helper, so the expected provider can only follow from these values
    // and not from the way in.
    world.backend.signInAccount = QString::fromLatin1(c.account);
    world.backend.signInUsername = QString::fromUtf8(c.username);
    world.signInWithTelegram();
    SettingsScreen* screen = world.openChecked();
    ASSERT_TRUE(screen->profile().has_value());
    EXPECT_EQ(screen->providerIcon()->provider(), c.provider);
    EXPECT_EQ(screen->profileName(), c.name);
    EXPECT_EQ(screen->profileProviderLine(), c.line);
    EXPECT_EQ(shown(screen->vkLinkTile()), c.vkTile);
  }
}

// The back end's user name is shown as it stands in the account card and its tooltip.
TEST(SettingsScreen, TheAccountNameIsShownAsTheBackEndSentIt) {
  // Both names hold markup. A label or a tooltip that treated them as rich text would swallow the
  // tags, and the shown text would then differ from the name.
  for (const QString& name : {QStringLiteral("<b>Coach</b>"), QStringLiteral("Sweden <B>")}) {
    SCOPED_TRACE(name.toStdString());
    SettingsWorld world;
    world.backend.signInUsername = name;
    world.signInWithTelegram();
    // The window is wide so that the name is not shortened: a cut name would fail the comparison
    // for a reason that has nothing to do with markup.
    SettingsScreen* screen = world.openChecked({1100, 760});
    ASSERT_TRUE(screen->profile().has_value());
    auto* label = screen->findChild<QLabel*>(QStringLiteral("accountName"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(test::shownText(label), name);
    EXPECT_EQ(test::shownToolTip(label->toolTip()), name);
  }
}

// A long account name is cut at the label's width again whenever the window changes: whole in a
// wide window, cut with an ellipsis in a narrow one, on one line whatever it holds.
TEST(SettingsScreen, TheAccountNameIsCutAgainWhenTheWindowChanges) {
  // The line break is part of the test. The profile and the tooltip must keep it, while the label
  // shows a space in its place to stay on one line.
  const QString name = QStringLiteral("Curling Club of the Northern\nLake and its Surroundings");
  SettingsWorld world;
  world.backend.signInUsername = name;
  world.signInWithTelegram();
  SettingsScreen* screen = world.openChecked({400, 760});
  auto* label = screen->findChild<QLabel*>(QStringLiteral("accountName"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(screen->profileName(), name);
  // U+2026 is the single ellipsis character. At a width of 400 the name does not fit, so the
  // label's text must end with it, although profileName() still gives the name in full.
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  world.root.resize(1100, 760);
  settle();
  EXPECT_EQ(label->text(), QStringLiteral("Curling Club of the Northern Lake and its Surroundings"));
  // Narrowing the window again shows that the cut is worked out anew in both directions and is not
  // lost once the whole name has been shown.
  world.root.resize(400, 760);
  settle();
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  EXPECT_EQ(test::shownToolTip(label->toolTip()), name);
}

// Three separate worlds: one for overlapping refreshes, one for a failing back end and one for a
// session that is no longer valid. Each has its own block, so one world is gone before the next is
// built.
TEST(SettingsScreen, SessionCheckKeepsTheProfileOfflineEmptiesItWhenRevokedAndNeverRunsTwice) {
  {
    SCOPED_TRACE("a pull while checking starts no second check");
    SettingsWorld world(true);
    SettingsScreen* screen = world.openChecked();
    ASSERT_EQ(world.server.requestsTo(QStringLiteral("/session/check")).size(), 1) << "the tab's opening check";
    // Later counts are taken relative to this one, so the test does not depend on how many checks
    // the screen itself started while opening.
    const int opening = screen->checksStarted();
    (void)screen->scrollArea()->refresh();
    // No events are run between the refresh and this line: the check has to be marked as running
    // as soon as the refresh is asked for, or a second request could slip in before it.
    ASSERT_TRUE(screen->checking());
    EXPECT_TRUE(shown(screen->checkingRing()));
    EXPECT_FALSE(shown(screen->refreshButton()));
    EXPECT_TRUE(shown(screen->profileBlock())) << "the profile stays while checking";
    (void)screen->manualRefresh();
    // The key goes to a theme row inside the page, so F5 has to work from a child control as well.
    // Together with the call above it makes two more requests while the first check is still out.
    QTest::keyClick(screen->themeRow(ThemeMode::dark), Qt::Key_F5);
    ASSERT_TRUE(pumpUntil([&] { return !screen->checking(); }));
    // The pull, the direct call and F5 add up to a single check: only the first was started, and
    // the other two were dropped rather than queued.
    EXPECT_EQ(screen->checksStarted(), opening + 1);
    // Once the check has ended a refresh must work again, which shows that the guard is released.
    QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !screen->checking(); }));
    EXPECT_EQ(screen->checksStarted(), opening + 2);
  }
  {
    SCOPED_TRACE("the back end down");
    SettingsWorld world(true);
    // Set before the tab opens, so the opening check is the one that gets the 503. It says nothing
    // about the session, and so the profile stays without a warning.
    world.server.forceStatus(503);
    SettingsScreen* screen = world.openChecked();
    ASSERT_TRUE(screen->profile().has_value());
    EXPECT_TRUE(shown(screen->profileBlock()));
    EXPECT_FALSE(shown(screen->warningStrip()));
  }
  {
    SCOPED_TRACE("a revoked session");
    SettingsWorld world(true);
    // Signing the same account in from another device ends the session this world holds. It
    // happens before the tab opens, so the opening check is the one that finds out.
    world.backend.signIn(world.backend.signInAccount, QStringLiteral("another-device"));
    SettingsScreen* screen = world.openChecked();
    EXPECT_FALSE(screen->profile().has_value());
    EXPECT_TRUE(shown(screen->signInBlock()));
  }
}

// The shell makes the tab afresh on every switch to it; the session is checked as the tab first
// opens and on a refresh, never by a switch of tabs.
TEST(SettingsScreen, SessionIsCheckedAsTheTabFirstOpensAndOnRefreshOnly) {
  SettingsWorld world(true);
  // A QPointer turns null when its object is deleted, which is how the test later tells a new
  // screen from the old one.
  QPointer<SettingsScreen> first = world.openChecked();
  // Counted at the server and not on a screen, because the screens are replaced during the test
  // and the requests of all of them matter.
  const auto checks = [&] { return world.server.requestsTo(QStringLiteral("/session/check")).size(); };
  ASSERT_EQ(checks(), 1);
  for (MainShellTabs::Tab away : {MainShellTabs::home, MainShellTabs::tactics, MainShellTabs::teams}) {
    world.shell->tabs().setIndex(away);
    settle();
    world.shell->tabs().setIndex(MainShellTabs::settings);
    settle();
  }
  // The screen has to be fetched again, since the one opened at the start is gone after the first
  // switch away and back.
  SettingsScreen* screen = world.screen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(first.isNull()) << "the tab was made afresh";
  // Gives a check that was wrongly started by a switch time to reach the server before the count
  // is compared.
  settle(20);
  EXPECT_EQ(checks(), 1);
  EXPECT_FALSE(screen->checking());
  EXPECT_TRUE(shown(screen->profileBlock()));
  EXPECT_EQ(screen->profileName(), QStringLiteral("coach"));

  QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
  // Waits for the second request as well as for the end of the check: checking() alone could be
  // false before the refresh has begun.
  ASSERT_TRUE(pumpUntil([&] { return checks() == 2 && !screen->checking(); }));
  EXPECT_TRUE(shown(screen->profileBlock()));
}

// A switch to the tab while its opening check is still out: the new screen shows the check
// running and takes its answer, without asking again.
TEST(SettingsScreen, ASwitchDuringTheOpeningCheckWaitsForItsAnswer) {
  SettingsWorld world(true);
  // The reply is held back for 400 ms, so the check is still unanswered when the screen is looked
  // at. The 401 then makes the answer visible, because it has to empty the card.
  world.server.on("GET", QStringLiteral("/session/check"),
                  test::FakeReply{.status = 401, .delayBeforeHeadersMs = 400});
  SettingsScreen* screen = world.open();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->checking());
  EXPECT_TRUE(shown(screen->checkingRing()));
  ASSERT_TRUE(pumpUntil([&] { return !screen->checking(); }));
  EXPECT_EQ(world.server.requestsTo(QStringLiteral("/session/check")).size(), 1);
  EXPECT_FALSE(world.auth->isLoggedIn()) << "the session was revoked";
  EXPECT_FALSE(screen->profile().has_value());
  EXPECT_TRUE(shown(screen->signInBlock()));
}

// Covers the button and the status line through a run started elsewhere, a good run, a failed run
// and a run that could not be saved, in this order: the later steps build on the time left by the
// good run.
TEST(SettingsScreen, SyncNowIsOffWhileAnyRunGoesAndReportsItsRun) {
  SettingsWorld world(true);
  SettingsScreen* screen = world.openChecked();
  EXPECT_EQ(screen->syncStatusText(), en().notSyncedYet());
  EXPECT_TRUE(screen->syncNowButton()->isEnabled());

  world.sync.setRunning(true);  // a run the scheduler started
  EXPECT_FALSE(screen->syncNowButton()->isEnabled());
  EXPECT_EQ(screen->syncStatusText(), en().syncingInProgress());
  // The button is disabled, so the click must have no effect, and the run count stays at 0.
  QTest::mouseClick(screen->syncNowButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(world.sync.runs, 0);
  world.sync.setRunning(false);
  EXPECT_TRUE(screen->syncNowButton()->isEnabled());

  // Items pulled and items deleted are both reported as received: 2 + 1 gives 3, next to the 3
  // that were sent.
  world.sync.nextReport = SyncReport{.pushed = 3, .pulled = 2, .deleted = 1};
  QTest::mouseClick(screen->syncNowButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(world.sync.runs, 1);
  // value(0) gives an empty string for an empty list, so a missing message fails the comparison
  // instead of reading past the end.
  EXPECT_EQ(world.snackBars.shown.value(0), QStringLiteral("Synced: sent 3, received 3"));
  const QString goodLine = en().allDataSynced() + QStringLiteral(" • 07.03.2026 09:05");
  EXPECT_EQ(screen->syncStatusText(), goodLine);

  // A failed run shows how it went, never "All data synced", and keeps the last good run's time.
  world.sync.finish(SyncReport{.result = syncresult::network}, QDateTime(QDate(2026, 3, 8), QTime(10, 0)));
  EXPECT_EQ(screen->syncStatusText(), en().syncOffline() + QStringLiteral(" • Last synced 07.03.2026 09:05"));
  // The failed run ended on 8 March at 10:00, yet the last sync time is still that of the good run
  // on 7 March at 09:05.
  EXPECT_EQ(world.sync.lastSyncAt(), QDateTime(QDate(2026, 3, 7), QTime(9, 5)));

  // A run whose state could not be saved shows nothing and goes to the error capture.
  world.snackBars.shown.clear();
  world.sync.failSave = true;
  QTest::mouseClick(screen->syncNowButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(world.snackBars.shown.isEmpty());
  // The failed save must be reported exactly once; the lack of a snack bar alone would not tell a
  // captured error from a lost one.
  EXPECT_EQ(world.reportedErrors.size(), 1);
}

// The status line after every kind of last run, in both languages: a failed run says how it went
// and, when there was a good run before it, when that was.
TEST(SettingsScreen, StatusLineKeepsTheLastGoodRunAfterAFailure) {
  // The last good time and the last report are separate, since a failure may or may not have a
  // good run before it. Either can be unset, and with both unset nothing has been synced yet.
  struct Case {
    const char* name;
    const char* language;
    std::optional<QDateTime> lastGood;
    std::optional<SyncReport> last;
    QString line;
  };
  const QDateTime good(QDate(2026, 3, 7), QTime(9, 5));
  // A default SyncReport stands for a good run. In the storage row there is no good time, so the
  // line is the error text alone, with no "Last synced" part after it.
  const Case cases[] = {
      {"never", "en", std::nullopt, std::nullopt, QStringLiteral("Data not synced yet")},
      {"good", "en", good, SyncReport{}, QStringLiteral("All data synced • 07.03.2026 09:05")},
      {"offlineAfterGood", "en", good, SyncReport{.result = syncresult::network},
       QStringLiteral("No connection to the server. Will retry later • Last synced 07.03.2026 09:05")},
      {"unauthorizedAfterGood", "en", good, SyncReport{.result = syncresult::unauthorized},
       QStringLiteral("Sign in to sync • Last synced 07.03.2026 09:05")},
      {"failedWithoutGood", "en", std::nullopt, SyncReport{.result = syncresult::storage},
       en().syncLocalDataError()},
      {"offlineAfterGoodRussian", "ru", good, SyncReport{.result = syncresult::network},
       QStringLiteral("Нет связи с сервером. Повторим попытку позже • Последняя синхронизация 07.03.2026 09:05")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsWorld world(true, QString::fromLatin1(c.language));
    // Both values are set before the tab opens, so the line is right from the first build and not
    // only after a run has ended.
    world.sync.lastGood = c.lastGood;
    world.sync.last = c.last;
    SettingsScreen* screen = world.openChecked();
    EXPECT_EQ(screen->syncStatusText(), c.line);
  }
}

// Checks the wording for each kind of report. Received is pulled plus deleted, the note on items
// too large appears only when there are some, and a result the function does not know reads as
// being offline, whatever its counts are.
TEST(SyncReportText, EveryResult) {
  struct Case {
    SyncReport report;
    QString text;
  };
  // A vector, not an array: GCC's optimiser wrongly warns that the array's optional may be unset.
  const std::vector<Case> cases = {
      {{.pushed = 3, .pulled = 2, .deleted = 1}, QStringLiteral("Synced: sent 3, received 3")},
      {{.pushed = 3, .pulled = 2, .deleted = 1, .tooLarge = 2},
       QStringLiteral("Synced: sent 3, received 3. Too large for the cloud: 2 (kept on this device)")},
      {{.pushed = 0, .tooLarge = 0}, QStringLiteral("Synced: sent 0, received 0")},
      {{.result = syncresult::unauthorized}, en().syncNeedsLogin()},
      {{.result = syncresult::storage}, en().syncLocalDataError()},
      {{.result = syncresult::suspiciousSnapshot}, en().syncLocalDataError()},
      {{.result = syncresult::accountDecision}, en().syncAwaitingDecision()},
      {{.result = syncresult::network}, en().syncOffline()},
      {{.result = syncresult::notSupported}, en().syncOffline()},
      {{.pushed = 5, .result = QStringLiteral("anything else")}, en().syncOffline()},
  };
  for (const Case& c : cases) EXPECT_EQ(syncReportText(en(), c.report), c.text);
  // The Russian table fills both numbers too.
  EXPECT_EQ(syncReportText(AppStrings::russian(), {.pushed = 3, .pulled = 2, .deleted = 1}),
            QStringLiteral("Синхронизировано: отправлено 3, получено 3"));
}

TEST(SettingsScreen, SignOutAsksAndATapOutsideCancels) {
  SettingsWorld world(true);
  SettingsScreen* screen = world.openChecked();
  // The empty answer closes the question with no button chosen, the other presses Cancel. Neither
  // may change the session, and the second pass also shows that the question can be asked again.
  for (const QString& answer : {QString(), en().cancel()}) {
    QTest::mouseClick(screen->signOutButton(), Qt::LeftButton);
    answerDialog(world, answer);
    EXPECT_TRUE(world.auth->isLoggedIn());
    EXPECT_TRUE(screen->profile().has_value());
  }
  QTest::mouseClick(screen->signOutButton(), Qt::LeftButton);
  answerDialog(world, en().exit());
  ASSERT_TRUE(pumpUntil([&] { return !screen->profile().has_value(); }));
  EXPECT_FALSE(world.auth->isLoggedIn());
  EXPECT_TRUE(shown(screen->signInBlock()));
}

// Signing in or out changes the account card under the pointer: the page starts at its top again,
// in both languages (their cards differ in height).
TEST(SettingsScreen, ThePageStartsAtItsTopAfterASignInOrASignOut) {
  for (const char* language : {"en", "ru"}) {
    SCOPED_TRACE(language);
    SettingsWorld world(false, QString::fromLatin1(language));
    // The window is kept small so that the page has to scroll; otherwise the bar would be at 0 all
    // the time and the checks below would prove nothing.
    SettingsScreen* screen = world.openChecked({420, 520});
    QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
    // Brings the control into view and makes sure the page really has moved from its top, so that
    // a later value of 0 can only come from a jump back. A failed ASSERT leaves only this lambda.
    const auto scrollTo = [&](QWidget* control) {
      screen->scrollArea()->ensureWidgetVisible(control, 0, 0);
      settle();
      ASSERT_GT(bar->value(), 0) << "the page is taller than the window";
    };

    QPushButton* telegramButton = screen->signInButtons()->telegramButton();
    scrollTo(telegramButton);
    QTest::mouseClick(telegramButton, Qt::LeftButton);
    settle();
    auto* telegram = qobject_cast<AuthScreen*>(world.top());
    ASSERT_NE(telegram, nullptr);
    QTest::mouseClick(telegram->botButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return telegram->step() == AuthScreen::Step::verify && !telegram->isBusy(); }));
    for (int i = 0; i < kSignInCodeLength; ++i)
      QTest::keyClick(telegram->codeInput()->box(i), world.backend.signInCode.at(i).toLatin1());
    // Waits for the profile too, because the jump to the top belongs to the change of the card and
    // not to the closing of the sign-in page.
    ASSERT_TRUE(pumpUntil([&] { return world.top() == world.shell && screen->profile().has_value(); }));
    EXPECT_EQ(bar->value(), 0) << "after the sign-in";

    scrollTo(screen->signOutButton());
    QTest::mouseClick(screen->signOutButton(), Qt::LeftButton);
    // The dialog is in the language of this pass, so its button is looked up by the running table
    // and not by en().
    answerDialog(world, AppLocale::s().exit());
    ASSERT_TRUE(pumpUntil([&] { return !screen->profile().has_value(); }));
    EXPECT_EQ(bar->value(), 0) << "after the sign-out";
    EXPECT_TRUE(shown(screen->signInButtons()->telegramButton()));
  }
}

// Deletion: two confirmations, then the outcome. Only success and an expired session empty the
// card; a network or back-end failure keeps the (still signed-in) profile under the warning.
TEST(SettingsScreen, DeletionAsksTwiceAndHandlesEveryOutcome) {
  {
    SCOPED_TRACE("declined at either question");
    SettingsWorld world(true);
    SettingsScreen* screen = world.openChecked();
    QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
    answerDialog(world, en().cancel());
    QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
    // The first question is confirmed and the second one dismissed. Still no request to /account
    // may have been sent, since both answers are needed.
    answerDialog(world, en().confirm());
    answerDialog(world, QString());
    EXPECT_TRUE(world.server.requestsTo(QStringLiteral("/account")).isEmpty());
    EXPECT_TRUE(screen->profile().has_value());
  }
  // The profile and the warning are set apart because they do not go together: an expired session
  // empties the card and still shows the warning.
  struct Case {
    const char* name;
    test::FakeReply reply;
    QString message;
    bool profileStays;
    bool warning;
  };
  // With reset the connection breaks without any reply, unlike the 500, where the back end does
  // answer. The two have different messages, but both leave the profile in place.
  const Case cases[] = {
      {"success", test::FakeReply{.status = 204}, en().accountDeleted(), false, false},
      {"unauthorized", test::FakeReply{.status = 401}, en().sessionExpiredRetry(), false, true},
      {"networkError", test::FakeReply{.reset = true}, en().cannotConnectServer(), true, true},
      {"backendError", test::FakeReply{.status = 500}, en().deleteAccountFailed(), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsWorld world(true);
    SettingsScreen* screen = world.openChecked();
    // What the screen shows while the back end works on the request.
    bool deleting = false;
    bool buttonsOff = false;
    QString label;
    // The handler runs while the request is out, so it is the place to note the busy state. The
    // values are only stored here and are checked after the reply, when the screen has already
    // gone back to normal.
    world.server.on("DELETE", QStringLiteral("/account"), [&](const test::FakeRequest&) {
      deleting = screen->deleting();
      buttonsOff = !screen->deleteButton()->isEnabled() && !screen->signOutButton()->isEnabled();
      label = screen->deleteButton()->text();
      return c.reply;
    });
    QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
    answerDialog(world, en().confirm());
    answerDialog(world, en().deleteForever());
    // The message has to be awaited as well: deleting() is also false before the deletion has
    // begun, so on its own it could end the wait too early.
    ASSERT_TRUE(pumpUntil([&] { return !screen->deleting() && !world.snackBars.shown.isEmpty(); }));
    EXPECT_TRUE(deleting);
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ(label, en().deletingAccount());
    EXPECT_EQ(world.snackBars.shown, QStringList{c.message});
    EXPECT_EQ(screen->profile().has_value(), c.profileStays);
    EXPECT_EQ(shown(screen->profileBlock()), c.profileStays);
    EXPECT_EQ(shown(screen->warningStrip()), c.warning);
    if (c.warning) {
      EXPECT_EQ(screen->warningText(), c.message);
    }
    // The button must be usable again with its usual text after every outcome, including the
    // failures, so that the user can try once more.
    EXPECT_TRUE(screen->deleteButton()->isEnabled());
    EXPECT_EQ(screen->deleteButton()->text(), en().deleteAccount());
  }
}

TEST(SettingsScreen, AdministratorRowOnlyForAnAdministratorAndLinksOpenOnlyHttps) {
  {
    SettingsWorld world;
    // The list is filled before the sign-in, so the account is already an administrator when the
    // tab opens.
    world.adminIds = {world.backend.signInAccount};
    world.signInWithTelegram();
    SettingsScreen* screen = world.openChecked();
    EXPECT_TRUE(shown(screen->adminRow()));
    QTest::mouseClick(screen->adminRow(), Qt::LeftButton);
    settle();
    EXPECT_EQ(world.adminPagesMade, 1);
    world.navigator().pop();
    settle();
  }
  // A fresh world whose administrator list is left as it is: the same tab must then hide the row.
  SettingsWorld world(true);
  SettingsScreen* screen = world.openChecked();
  EXPECT_FALSE(shown(screen->adminRow()));
  EXPECT_EQ(shown(screen->tutorialRow()), tutorialAvailable());
  // click() is called on the row itself, so this step does not depend on the row being shown. No
  // tutorial entry points are set in this test, and the tap then leads to a ComingLaterPage.
  screen->tutorialRow()->click();
  settle();
  EXPECT_NE(qobject_cast<ComingLaterPage*>(world.top()), nullptr) << "the lesson hub comes later";
  world.navigator().pop();
  settle();

  QTest::mouseClick(screen->methodologyTile(), Qt::LeftButton);
  // Each legal row opens one address, so the guide and the three rows make 4 launches. They are
  // compared in the order of the clicks, which also fixes the order of the rows.
  for (SettingsRow* row : screen->privacySection()->legalRows()) QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return world.launcher.launched.size() == 4; }));
  EXPECT_EQ(world.launcher.launched,
            (QList<QUrl>{QUrl(QStringLiteral("https://brumora.example/guide.pdf")),
                         QUrl(QStringLiteral("https://brumora.example/privacy")),
                         QUrl(QStringLiteral("https://brumora.example/consent")),
                         QUrl(QStringLiteral("https://brumora.example/terms"))}));
  EXPECT_TRUE(world.snackBars.shown.isEmpty());
  // The same https address is used again, but the launcher now reports a failure, so the message
  // has to come from the launch result and not from a check of the address.
  world.launcher.launchSucceeds = false;
  QTest::mouseClick(screen->methodologyTile(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return world.snackBars.shown.size() == 1; }));
  EXPECT_EQ(world.snackBars.shown.front(), en().cannotOpenLink());
}

// A guide address that is not https (a build's setting) opens nothing and says so.
TEST(SettingsScreen, ANonHttpsGuideAddressOpensNothing) {
  SettingsWorld world;
  // The address has to be replaced before the tab is opened.
  world.methodology = QUrl(QStringLiteral("http://brumora.example/guide.pdf"));
  SettingsScreen* screen = world.openChecked();
  QTest::mouseClick(screen->methodologyTile(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return world.snackBars.shown.size() == 1; }));
  EXPECT_EQ(world.snackBars.shown.front(), en().cannotOpenLink());
  // The launcher must not have been asked at all: the address is turned down before it gets that
  // far.
  EXPECT_TRUE(world.launcher.launched.isEmpty());
}

TEST(SettingsScreen, ConsentSwitchFollowsTheService) {
  SettingsWorld world(true);
  SettingsScreen* screen = world.openChecked();
  SwitchButton* toggle = screen->privacySection()->sharingSwitch();
  EXPECT_FALSE(toggle->isChecked());
  // The choice is changed in the service and not by the switch, so this checks the way from the
  // service to the switch. The two clicks after it check the other way.
  test::awaitTask(world.sharing.set(true));
  EXPECT_TRUE(toggle->isChecked());
  QTest::mouseClick(toggle, Qt::LeftButton);
  // Waits on the service's own choice and not on the switch, since the switch could change its
  // look before the choice has been taken over.
  ASSERT_TRUE(pumpUntil([&] { return world.sharing.choice() == DataSharingChoice::denied; }));
  EXPECT_FALSE(toggle->isChecked());
  QTest::mouseClick(toggle, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return world.sharing.isAllowed(); }));
  EXPECT_TRUE(toggle->isChecked());
}

TEST(SettingsScreen, LanguageAndThemeRowsSwitchTheRunningProgram) {
  SettingsWorld world;
  SettingsScreen* screen = world.openChecked();
  EXPECT_TRUE(screen->languageRow(QStringLiteral("en"))->isChecked());
  QTest::mouseClick(screen->languageRow(QStringLiteral("ru")), Qt::LeftButton);
  settle();
  EXPECT_EQ(world.locale.localeCode(), QStringLiteral("ru"));
  EXPECT_EQ(world.storedLocale, QStringLiteral("ru"));
  // After a change of language the screen is fetched from the world each time; the pointer taken
  // before it is not used again.
  ASSERT_NE(world.screen(), nullptr);
  EXPECT_TRUE(world.screen()->languageRow(QStringLiteral("ru"))->isChecked());
  EXPECT_EQ(world.screen()->themeRow(ThemeMode::dark)->text(), AppStrings::russian().themeDark());

  // Each click is checked at once, with no events run in between. Of the three rows only the
  // clicked one may be marked, so the inner loop goes over all of them.
  for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light, ThemeMode::system}) {
    QTest::mouseClick(world.screen()->themeRow(mode), Qt::LeftButton);
    EXPECT_EQ(world.theme.themeMode(), mode);
    for (ThemeMode other : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
      EXPECT_EQ(world.screen()->themeRow(other)->isChecked(), other == mode);
  }
  world.locale.changeLocale(QStringLiteral("en"));
  settle();
}

// The interface is Russian for every stored code but "en", and so is the marked row.
TEST(SettingsScreen, AnyStoredCodeButEnglishMarksRussian) {
  // The code "EN" is in the list because the comparison is exact: only the lower-case "en" selects
  // English.
  for (const char* stored : {"", "EN", "de", "ru"}) {
    SCOPED_TRACE(stored);
    SettingsWorld world(false, QString::fromLatin1(stored));
    SettingsScreen* screen = world.openChecked();
    EXPECT_TRUE(screen->languageRow(QStringLiteral("ru"))->isChecked());
    EXPECT_FALSE(screen->languageRow(QStringLiteral("en"))->isChecked());
  }
}

// A reset of synchronisation starts the tab over, with a new session check.
TEST(SettingsScreen, AResetRebuildsTheTabAndChecksAgain) {
  SettingsWorld world(true);
  SettingsScreen* screen = world.openChecked();
  // The pointer watches a button and not the screen: the screen object stays and is used again
  // below, while the controls inside it are replaced.
  QPointer<QPushButton> oldButton = screen->syncNowButton();
  world.sync.requestReset();
  settle();
  EXPECT_TRUE(oldButton.isNull());
  // The rebuilt tab has to find the profile again by itself, as nobody signs in after the reset.
  ASSERT_TRUE(pumpUntil([&] { return !screen->checking() && screen->profile().has_value(); }));
  EXPECT_EQ(screen->checksStarted(), 1) << "the rebuilt tab checked once";
  EXPECT_TRUE(shown(screen->profileBlock()));
}

// The tab goes while a check runs: the answer arrives to nobody.
TEST(SettingsScreen, AnAnswerAfterTheTabWentTouchesNothing) {
  SettingsWorld world(true);
  QPointer<SettingsScreen> screen = world.openChecked();
  // Forgets the opening check, so that the wait further down can only be met by the request of the
  // refresh.
  world.server.clearRequests();
  (void)screen->manualRefresh();
  ASSERT_TRUE(screen->checking());
  world.navigator().pop();
  // The screen must really be destroyed, not just hidden, or the late answer would still find it.
  ASSERT_TRUE(pumpUntil([&] { return screen.isNull(); }));
  ASSERT_TRUE(pumpUntil([&] { return !world.server.requestsTo(QStringLiteral("/session/check")).isEmpty(); }));
  // Runs the event loop a little longer for an answer that is still on its way. There is nothing
  // left to compare; the test passes if handling it does no harm.
  settle(20);
}

}  // namespace
}  // namespace brumora
