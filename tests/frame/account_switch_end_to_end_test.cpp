// The running program against a back end on 127.0.0.1: what a run brings in reaches the open
// tabs, and another account signing in on a device is asked before the device's data moves.

#include "frame/frame_fixture.h"

#include "l10n/app_locale.h"
#include "frame/startup.h"
#include "net/backend_settings.h"
#include "platform/memory_secret_store.h"
#include "screens/shell/account_switch_dialog.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/teams/player_card.h"
#include "screens/teams/team_builder_screen.h"
#include "screens/teams/teams_screen.h"
#include "screens/teams/teams_widgets.h"
#include "services/auth/auth_service.h"
#include "services/sync/service/cloud_sync_service.h"
#include "support/await_task.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/shell_window.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/popup_route.h"
#include "support/event_loop.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <chrono>

namespace brumora {
namespace {

// One installation of the program signed in to an account of the fake back end; the window
// once started.
struct Installation {
  testing::FrameEnv env;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<test::ShellWindow> window;

  void signIn(test::FakeHttpServer& server, test::FakeBackend& backend, const QString& account,
              const QString& device) {
    window.reset();
    context.reset();
    env.store->saveOnboardingDone();
    env.storeSession(backend.signIn(account, device));
    env.preferences.setString(QStringLiteral("cached_profile_json"),
                              QStringLiteral(R"({"tg_user_id":"%1","username":"coach_%1"})").arg(account));
    const QString base = server.baseAddress();
    context = std::make_unique<AppContext>(
        env.preferences, *env.store, *env.dmStore, env.clock, AppContext::Hooks{},
        AppContext::Backend{.settings = [base] { return BackendSettings::forLoopback(base); },
                            .secrets = &env.secrets});
  }

  // Start-up as the program runs it: the synchronisation's steps, then the root in the window.
  void start() {
    StartupSequence sequence;
    setSyncSteps(sequence, *context);
    window = std::make_unique<test::ShellWindow>(*context, QSize(420, 800), std::move(sequence));
    EXPECT_TRUE(window->startupFailures.empty());
  }

  // A run of its own, awaited.
  void syncNow() {
    SyncReport report = test::awaitTask(context->cloudSync().syncNow());
    EXPECT_FALSE(report.result.has_value()) << report.result->toStdString();
  }

  [[nodiscard]] MainShell* shell() const { return window->shell(); }
  [[nodiscard]] AppNavigator& navigator() const { return window->navigator(); }
  [[nodiscard]] bool idle() const {
    return context->cloudSync().lastSyncAt().has_value() && !context->cloudSync().syncing();
  }
};

TEST(SyncIntoTheTabs, ATeamAnotherDeviceSentShowsOnTheOpenTeamsTab) {
  motion::setAnimationsEnabled(false);
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  Installation first;
  first.signIn(server, backend, QStringLiteral("1001"), QStringLiteral("pc-1"));
  first.start();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return first.idle(); }, std::chrono::milliseconds(10000)));
  first.shell()->tabs().setIndex(MainShellTabs::teams);
  testing::settle();
  auto* teams = qobject_cast<TeamsScreen*>(first.shell()->tabBody()->tab(MainShellTabs::teams));
  ASSERT_NE(teams, nullptr);
  EXPECT_TRUE(teams->teams().empty());

  // The account's other device keeps a team and sends it.
  Installation second;
  second.env.store->teams().save({Team{.name = QStringLiteral("Falcons")}});
  second.context = std::make_unique<AppContext>(
      second.env.preferences, *second.env.store, *second.env.dmStore, second.env.clock, AppContext::Hooks{},
      AppContext::Backend{.settings = [base = server.baseAddress()] { return BackendSettings::forLoopback(base); },
                          .secrets = &second.env.secrets});
  backend.addSession(QStringLiteral("second-token"), QStringLiteral("1001"));
  second.env.storeSession(QStringLiteral("second-token"));
  second.env.preferences.setString(QStringLiteral("cached_profile_json"),
                                   QStringLiteral(R"({"tg_user_id":"1001","username":"coach"})"));
  second.syncNow();

  // The next run here brings it in; the open tab shows it and keeps its state.
  first.syncNow();
  testing::settle();
  EXPECT_EQ(first.shell()->tabBody()->tab(MainShellTabs::teams), teams);
  ASSERT_EQ(teams->teams().size(), 1U);
  EXPECT_EQ(teams->teams().front().name, QStringLiteral("Falcons"));
  first.shell()->tabs().setIndex(MainShellTabs::home);
  testing::settle();
}

struct AnswerCase {
  const char* name;
  const char* button;
  // What the second account holds on the back end afterwards, and what the device shows.
  int itemsOfTheAccount;
  QStringList teamsShown;
  bool signedIn;
};

class AccountSwitchEndToEnd : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AccountSwitchEndToEnd, AnotherAccountIsAskedAndTheAnswerIsCarriedOut) {
  const AnswerCase& c = GetParam();
  motion::setAnimationsEnabled(false);
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  // The account has answered the consent question: nothing else is asked.
  backend.dataSharing = true;

  // The second account already keeps data of its own.
  Installation other;
  other.signIn(server, backend, QStringLiteral("2002"), QStringLiteral("pc-2"));
  other.env.store->teams().save({Team{.name = QStringLiteral("Comets")}});
  other.syncNow();

  // This device synchronised the first account's team, then the second account signs in.
  Installation device;
  device.env.store->teams().save({Team{.name = QStringLiteral("Falcons")}});
  device.signIn(server, backend, QStringLiteral("1001"), QStringLiteral("pc-1"));
  device.syncNow();
  device.signIn(server, backend, QStringLiteral("2002"), QStringLiteral("pc-1"));
  device.start();
  device.shell()->tabs().setIndex(MainShellTabs::teams);

  AccountSwitchDialog* dialog = nullptr;
  ASSERT_TRUE(::brumora::test::waitUntil([&] {
    auto* popup = qobject_cast<PopupRoute*>(device.navigator().currentRoute());
    dialog = popup ? qobject_cast<AccountSwitchDialog*>(popup->content()) : nullptr;
    return dialog != nullptr;
  }, std::chrono::milliseconds(10000)));
  ASSERT_TRUE(device.context->cloudSync().decision().has_value());
  EXPECT_EQ(device.context->cloudSync().decision()->teams, 1);
  EXPECT_EQ(backend.liveEtags(QStringLiteral("2002")).size(), 1);
  QPointer<QWidget> teamsBefore = device.shell()->tabBody()->tab(MainShellTabs::teams);

  QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return device.context->cloudSync().reset() == 1; }, std::chrono::milliseconds(10000)));
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !device.context->cloudSync().syncing(); }, std::chrono::milliseconds(10000)));
  testing::settle();

  EXPECT_EQ(backend.liveEtags(QStringLiteral("2002")).size(), c.itemsOfTheAccount);
  EXPECT_EQ(device.context->cloudSync().decision(), std::nullopt);
  EXPECT_EQ(device.context->auth().isLoggedIn(), c.signedIn);
  // The tabs were built afresh on the selected one, with nothing left above them.
  EXPECT_TRUE(teamsBefore.isNull());
  EXPECT_EQ(device.shell()->tabBody()->currentIndex(), MainShellTabs::teams);
  auto* teams = qobject_cast<TeamsScreen*>(device.shell()->tabBody()->tab(MainShellTabs::teams));
  ASSERT_NE(teams, nullptr);
  const auto names = [teams] {
    QStringList all;
    for (const Team& team : teams->teams()) all.append(team.name);
    all.sort();
    return all;
  };
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return names() == c.teamsShown; }, std::chrono::milliseconds(10000)))
      << names().join(QLatin1Char(',')).toStdString();
  QStringList routes;
  for (Route* route : device.navigator().routes()) routes.append(route->name());
  EXPECT_EQ(routes.size(), 1) << routes.join(QLatin1Char(',')).toStdString();
  device.shell()->tabs().setIndex(MainShellTabs::home);
  testing::settle();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AccountSwitchEndToEnd,
    ::testing::Values(
        // The device's team goes to the second account.
        AnswerCase{"Transfer", "transferButton", 2, {"Comets", "Falcons"}, true},
        // The device is emptied and takes the second account's data.
        AnswerCase{"KeepApart", "keepApartButton", 1, {"Comets"}, true},
        // Signed out; the device keeps what it had.
        AnswerCase{"SignOut", "signOutButton", 1, {"Falcons"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A team builder left open on the first account's team while the account question is answered,
// with a back end slow enough that the new account's download takes seconds.
struct OpenEditorCase {
  const char* name;
  const char* button;
  // The answer empties the device: the builder closes before anything can be written.
  bool emptiesTheDevice;
  QStringList teamsStored;
  int itemsOfTheAccount;
};

class AccountSwitchUnderAnEditor : public ::testing::TestWithParam<OpenEditorCase> {};

TEST_P(AccountSwitchUnderAnEditor, OnlyAnEmptiedDeviceClosesTheEditorAndNothingCrossesAccounts) {
  const OpenEditorCase& c = GetParam();
  motion::setAnimationsEnabled(false);
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  backend.dataSharing = true;

  Installation other;
  other.signIn(server, backend, QStringLiteral("2002"), QStringLiteral("pc-2"));
  other.env.store->teams().save({Team{.name = QStringLiteral("Comets")}});
  other.syncNow();

  Installation device;
  device.env.store->teams().save({Team{.name = QStringLiteral("Falcons"),
                                       .players = {Player{QStringLiteral("Anna"), QStringLiteral("Rossi"), 1},
                                                   Player{QStringLiteral("Mia"), QStringLiteral("Lee"), 2},
                                                   Player{QStringLiteral("Ivo"), QStringLiteral("Novak"), 3},
                                                   Player{QStringLiteral("Sun"), QStringLiteral("Park"), 4}}}});
  device.signIn(server, backend, QStringLiteral("1001"), QStringLiteral("pc-1"));
  device.syncNow();
  device.signIn(server, backend, QStringLiteral("2002"), QStringLiteral("pc-1"));
  backend.latencyMs = 700;
  device.start();
  device.shell()->tabs().setIndex(MainShellTabs::teams);

  // The coach opens the builder on the first account's team before the question comes.
  auto* teams = qobject_cast<TeamsScreen*>(device.shell()->tabBody()->tab(MainShellTabs::teams));
  ASSERT_NE(teams, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return teams->classicBody()->editButton(0) != nullptr &&
                                           teams->classicBody()->editButton(0)->isEnabled(); }));
  QTest::mouseClick(teams->classicBody()->editButton(0), Qt::LeftButton);
  testing::settle();
  QPointer<TeamBuilderScreen> builder = qobject_cast<TeamBuilderScreen*>(device.navigator().currentRoute()->view());
  ASSERT_FALSE(builder.isNull());
  QPointer<QWidget> teamsBefore = teams;

  AccountSwitchDialog* dialog = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    auto* popup = qobject_cast<PopupRoute*>(device.navigator().currentRoute());
    dialog = popup ? qobject_cast<AccountSwitchDialog*>(popup->content()) : nullptr;
    return dialog != nullptr;
  }));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
  testing::settle();

  const auto save = [&builder] {
    builder->players()[1]->field()->setText(QStringLiteral("Kim Mia"));
    QTest::mouseClick(builder->saveButton(), Qt::LeftButton);
    testing::settle();
    EXPECT_TRUE(builder.isNull()) << "saved and closed";
  };
  if (c.emptiesTheDevice) {
    // Closed at once, long before the new account's data is in.
    EXPECT_TRUE(builder.isNull());
    EXPECT_EQ(device.context->cloudSync().reset(), 0);
    // Were it still open, the coach would save it now.
    if (builder) save();
  }
  ASSERT_TRUE(test::waitUntil([&] { return device.context->cloudSync().reset() == 1; }));
  ASSERT_TRUE(test::waitUntil([&] { return !device.context->cloudSync().syncing(); }));
  testing::settle();
  if (!c.emptiesTheDevice) {
    // The answer changed no data here: the builder stays, with what the coach had typed.
    ASSERT_FALSE(builder.isNull());
    EXPECT_EQ(device.navigator().currentRoute()->view(), builder.data());
    EXPECT_FALSE(teamsBefore.isNull()) << "the tabs wait for the page to close";
    save();
  }

  QStringList stored;
  for (const Team& team : device.env.store->teams().loadClassic()) {
    stored.append(team.name);
    if (team.name == QStringLiteral("Falcons")) {
      EXPECT_EQ(team.players.value(1).lastName, QStringLiteral("Kim")) << "the coach's change is stored";
    }
  }
  stored.sort();
  EXPECT_EQ(stored, c.teamsStored);
  if (device.context->auth().isLoggedIn()) {
    backend.latencyMs = 0;
    device.syncNow();
  }
  EXPECT_EQ(backend.liveEtags(QStringLiteral("2002")).size(), c.itemsOfTheAccount);
  // Back on the shell, the tabs are built afresh.
  EXPECT_TRUE(teamsBefore.isNull());
  EXPECT_EQ(device.navigator().routes().size(), 1);
  device.shell()->tabs().setIndex(MainShellTabs::home);
  testing::settle();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AccountSwitchUnderAnEditor,
    ::testing::Values(
        // The builder saves the change on the device; the device's data then goes to the account.
        OpenEditorCase{"Transfer", "transferButton", false, {"Comets", "Falcons"}, 2},
        // Emptied: the first account's team reaches neither the device nor the second account.
        OpenEditorCase{"KeepApart", "keepApartButton", true, {"Comets"}, 1},
        // Signed out: the builder saves on the device, nothing is sent.
        OpenEditorCase{"SignOut", "signOutButton", false, {"Falcons"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionReplacedEndToEnd, ASignInOnAPhoneIsToldOnceAndTheDataStays) {
  motion::setAnimationsEnabled(false);
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  backend.dataSharing = true;
  Installation device;
  device.env.store->teams().save({Team{.name = QStringLiteral("Falcons")}});
  device.signIn(server, backend, QStringLiteral("1001"), QStringLiteral("pc-1"));
  // The account signs in on a phone: this device's session ends.
  (void)backend.signIn(QStringLiteral("1001"), QStringLiteral("phone"), QStringLiteral("ios"));
  device.start();

  // The start-up's session check learns it; the notice names the phone.
  PopupRoute* notice = nullptr;
  ASSERT_TRUE(::brumora::test::waitUntil([&] {
    notice = qobject_cast<PopupRoute*>(device.navigator().currentRoute());
    return notice != nullptr && notice->name() == QStringLiteral("sessionReplaced");
  }, std::chrono::milliseconds(10000)));
  auto* message = notice->content()->findChild<QLabel*>(QStringLiteral("dialogMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->text().contains(AppLocale::s().deviceIos())) << message->text().toStdString();
  EXPECT_FALSE(device.context->auth().isLoggedIn());

  QTest::mouseClick(notice->content()->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  testing::settle();
  EXPECT_EQ(device.navigator().routes().size(), 1);
  EXPECT_EQ(device.context->auth().sessionReplaced(), std::nullopt);
  EXPECT_EQ(device.env.store->teams().loadClassic().size(), 1U);
}

}  // namespace
}  // namespace brumora
