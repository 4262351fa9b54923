// Several data folders on one machine share the user's credential store (as on a desktop with
// BRUMORA_DATA_DIR): each folder keeps its own session, and one folder's data never reaches the
// account another folder signed in to.

#include "frame/frame_fixture.h"

#include "frame/startup.h"
#include "json/json.h"
#include "net/backend_settings.h"
#include "platform/folder_secret_store.h"
#include "platform/memory_secret_store.h"
#include "screens/settings/settings_screen.h"
#include "screens/shell/account_switch_dialog.h"
#include "screens/shell/main_shell_tabs.h"
#include "services/auth/auth_service.h"
#include "services/auth/device_id.h"
#include "services/sync/service/cloud_sync_service.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "screens/shell/main_shell.h"
#include "support/shell_window.h"
#include "ui/app_navigator.h"
#include "ui/popup_route.h"
#include "support/event_loop.h"

#include <QTest>

#include <gtest/gtest.h>
#include <chrono>

namespace brumora {
namespace {

const QString kFirst = QStringLiteral("1001");
const QString kSecond = QStringLiteral("2002");
const QString kToken = QStringLiteral("session_token");

// One data folder of the program; every folder reads and writes the one credential store.
struct Folder {
  testing::FrameEnv env;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<test::ShellWindow> window;

  void open(test::FakeHttpServer& server, SecretStore& credentials) {
    quit();
    env.store->saveOnboardingDone();
    const QString base = server.baseAddress();
    context = std::make_unique<AppContext>(
        env.preferences, *env.store, *env.dmStore, env.clock, AppContext::Hooks{},
        AppContext::Backend{.settings = [base] { return BackendSettings::forLoopback(base); },
                            .secrets = &credentials});
  }

  // Start-up as the program runs it, then until its first run has ended.
  void start() {
    StartupSequence sequence;
    setSyncSteps(sequence, *context);
    window = std::make_unique<test::ShellWindow>(*context, QSize(420, 800), std::move(sequence));
    EXPECT_TRUE(window->startupFailures.empty());
  }

  void waitUntilIdle() {
    EXPECT_TRUE(::brumora::test::waitUntil([&] { return context->auth().isLoaded() && !context->cloudSync().syncing(); }, std::chrono::milliseconds(10000)));
    testing::settle();
  }

  // A finished sign-in here, as the VK ID flow ends it.
  void signIn(test::FakeBackend& backend, const QString& account) {
    json::Object reply;
    reply["session_token"] = json::str(backend.signIn(account, env.dir.path()));
    reply["tg_user_id"] = json::str(account);
    reply["username"] = json::str(QStringLiteral("coach_") + account);
    (void)test::awaitTask(context->auth().applyLoginResponse(reply, context->auth().getDeviceId()));
  }

  void syncNow() {
    SyncReport report = test::awaitTask(context->cloudSync().syncNow());
    EXPECT_FALSE(report.result.has_value()) << report.result.value_or(QString()).toStdString();
  }

  // The folder keeps one team, signs in to `account`, sends the team there and quits.
  void sendTeamAs(test::FakeHttpServer& server, test::FakeBackend& backend, SecretStore& credentials,
                  const QString& account, const QString& teamId) {
    env.store->teams().save({{.id = teamId, .name = teamId}});
    open(server, credentials);
    signIn(backend, account);
    syncNow();
    quit();
  }

  void quit() {
    window.reset();
    context.reset();
    testing::settle();
  }

  [[nodiscard]] QString entryName(const QString& key) {
    return FolderSecretStore::entryName(key, getDataFolderId(env.preferences));
  }

  [[nodiscard]] AccountSwitchDialog* accountQuestion() const {
    auto* popup = qobject_cast<PopupRoute*>(window->navigator().currentRoute());
    return popup ? qobject_cast<AccountSwitchDialog*>(popup->content()) : nullptr;
  }
};

QStringList keysOf(const QMap<QString, QString>& etags) { return etags.keys(); }

TEST(DataFolders, EachFolderKeepsItsOwnSessionAndItsDataGoesToItsOwnAccount) {
  motion::setAnimationsEnabled(false);
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  backend.dataSharing = true;
  MemorySecretStore credentials;

  // Folder X signs in to the first account and sends its team; then it quits.
  Folder x;
  x.sendTeamAs(server, backend, credentials, kFirst, QStringLiteral("t-falcons"));
  ASSERT_EQ(keysOf(backend.liveEtags(kFirst)), QStringList{"team:classic:t-falcons"});

  // A new, empty folder starts and quits: it takes nothing, and removes nobody's session.
  Folder empty;
  empty.open(server, credentials);
  empty.start();
  empty.waitUntilIdle();
  EXPECT_FALSE(empty.context->auth().isLoggedIn());
  empty.quit();
  EXPECT_TRUE(credentials.values().contains(x.entryName(kToken)));

  // Folder Y signs in to the second account with data of its own.
  Folder y;
  y.sendTeamAs(server, backend, credentials, kSecond, QStringLiteral("t-comets"));

  // X, with a new game, a tournament and a team recorded since, starts again: still the first
  // account, and everything goes there.
  x.env.store->teams().save({{.id = QStringLiteral("t-falcons"), .name = QStringLiteral("t-falcons")},
                          {.id = QStringLiteral("t-owls"), .name = QStringLiteral("Owls")}});
  x.env.store->games().save({Game{.id = QStringLiteral("g-x")}});
  x.env.store->tournaments().save({Tournament{.id = QStringLiteral("tour-x"), .name = QStringLiteral("Cup")}});
  x.open(server, credentials);
  x.start();
  x.window->shell()->tabs().setIndex(MainShellTabs::settings);
  auto* settings = x.window->tab<SettingsScreen>(MainShellTabs::settings);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !settings->checking() && settings->profile().has_value(); }, std::chrono::milliseconds(10000)));
  x.waitUntilIdle();
  x.syncNow();
  EXPECT_EQ(settings->profile()->tgUserId, kFirst);
  EXPECT_EQ(x.context->auth().accountId(), kFirst);
  EXPECT_EQ(x.accountQuestion(), nullptr);
  EXPECT_EQ(keysOf(backend.liveEtags(kSecond)), QStringList{"team:classic:t-comets"});
  EXPECT_EQ(keysOf(backend.liveEtags(kFirst)),
            (QStringList{"game:g-x", "team:classic:t-falcons", "team:classic:t-owls", "tournament:tour-x"}));
  x.window->shell()->tabs().setIndex(MainShellTabs::home);
  x.quit();

  // Y is still signed in to the second account.
  y.open(server, credentials);
  EXPECT_EQ(test::awaitTask(y.context->auth().getSessionToken()), backend.sessionsOf(kSecond).value(0));
  y.quit();
}

// The one entry older versions kept for every folder: taken only by a folder whose account the
// back end names for it, and never taken from a folder it may belong to.
struct SharedEntryCase {
  const char* name;
  // The account the folder's data belongs to ("" for a new folder), and the one the older entry's
  // session belongs to ("" for a session that has ended).
  const char* folderAccount;
  const char* entryAccount;
  bool taken;
  bool entryLeft;
};

class OlderSharedEntry : public ::testing::TestWithParam<SharedEntryCase> {};

TEST_P(OlderSharedEntry, IsTakenOnlyByItsOwnAccountsFolder) {
  const SharedEntryCase& c = GetParam();
  motion::setAnimationsEnabled(false);
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  MemorySecretStore credentials;
  const QString entryAccount = QString::fromLatin1(c.entryAccount);
  QString token = QStringLiteral("ended-session");
  if (!entryAccount.isEmpty()) token = backend.signIn(entryAccount, QStringLiteral("older"));
  test::awaitTask(credentials.write(kToken, token));

  Folder folder;
  const QString folderAccount = QString::fromLatin1(c.folderAccount);
  if (!folderAccount.isEmpty()) {
    folder.env.preferences.setString(QStringLiteral("tg_user_id"), folderAccount);
    folder.env.preferences.setString(QStringLiteral("cached_profile_json"),
                                     QStringLiteral(R"({"tg_user_id":"%1","username":"coach"})").arg(folderAccount));
  }
  folder.open(server, credentials);
  EXPECT_EQ(test::awaitTask(folder.context->auth().getSessionToken()),
            c.taken ? std::optional<QString>(token) : std::nullopt);
  EXPECT_EQ(credentials.values().contains(kToken), c.entryLeft);
  EXPECT_EQ(credentials.values().value(folder.entryName(kToken)), c.taken ? token : QString());
  if (folderAccount.isEmpty()) {
    EXPECT_TRUE(server.requests().isEmpty()) << "a folder without an account asked the back end";
  }
  folder.quit();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OlderSharedEntry,
    ::testing::Values(SharedEntryCase{"ItsOwnAccount", "1001", "1001", true, false},
                      SharedEntryCase{"AnotherAccount", "1001", "2002", false, true},
                      SharedEntryCase{"ANewFolder", "", "1001", false, true},
                      SharedEntryCase{"AnEndedSession", "1001", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder whose entry holds a session of another account than its data's (a copy of the folder
// that signed in elsewhere): at start that account is asked about, nothing is sent to it.
TEST(DataFolders, ASessionOfAnotherAccountAtStartIsAnAccountSwitch) {
  motion::setAnimationsEnabled(false);
  test::FakeHttpServer server;
  test::FakeBackend backend{server};
  backend.dataSharing = true;
  MemorySecretStore credentials;

  Folder other;
  other.sendTeamAs(server, backend, credentials, kSecond, QStringLiteral("t-comets"));
  Folder x;
  x.sendTeamAs(server, backend, credentials, kFirst, QStringLiteral("t-falcons"));
  // The folder's entries now hold the second account's session.
  test::awaitTask(credentials.write(x.entryName(kToken), backend.signIn(kSecond, QStringLiteral("copy"))));
  test::awaitTask(credentials.write(x.entryName(QStringLiteral("session_account")), kSecond));
  x.env.store->teams().save({{.id = QStringLiteral("t-falcons"), .name = QStringLiteral("t-falcons")},
                          {.id = QStringLiteral("t-owls"), .name = QStringLiteral("Owls")}});

  x.open(server, credentials);
  x.start();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return x.accountQuestion() != nullptr; }, std::chrono::milliseconds(10000)));
  ASSERT_TRUE(x.context->cloudSync().decision().has_value());
  EXPECT_EQ(x.context->cloudSync().decision()->teams, 2);
  EXPECT_EQ(keysOf(backend.liveEtags(kSecond)), QStringList{"team:classic:t-comets"});
  EXPECT_EQ(keysOf(backend.liveEtags(kFirst)), QStringList{"team:classic:t-falcons"});
  x.window->navigator().popUntilRoot();
  if (MainShell* shell = x.window->shell()) shell->tabs().setIndex(MainShellTabs::home);
  x.quit();
}

}  // namespace
}  // namespace brumora
