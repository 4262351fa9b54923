// The administrator's inspector as the Settings tab opens it, over the fake back end: the login
// card, the users list with its search and filters, the dataset export, and their look:
// build/tests/screens/admin/screens/*.png
#include "screens/admin/admin_inspector_screen.h"
#include "screens/admin/admin_user_games_sheet.h"
#include "screens/admin/admin_user_rows.h"
#include "screens/admin/admin_users_list.h"
#include "support/event_loop.h"

#include "json/json.h"
#include "l10n/app_locale_provider.h"
#include "net/http_client.h"
#include "platform/fake_clock.h"
#include "platform/memory_secret_store.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"
#include "services/admin/admin_service.h"
#include "services/auth/auth_service.h"
#include "storage/data_paths.h"
#include "storage/memory_preference_store.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_http_server.h"
#include "support/large_bodies.h"
#include "support/scripted_credentials.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/snack_bar.h"
#include "support/test_theme.h"

#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include <sys/stat.h>

namespace brumora {
namespace {

using test::FakeBackend;
using test::FakeHttpServer;
using test::FakeReply;
using test::settle;
using test::waitUntil;

// The one account listed as administrator in the fixture's back-end settings; tests pass it to
// signInAs() so that the cached profile matches that list.
const QString kAdminId = QStringLiteral("900");

// A credential store that takes its time, so the inspector's first check can be seen.
class SlowSecrets : public MemorySecretStore {
 public:
  // Zero means no waiting at all. A test that wants to see the first check sets it before the page
  // is opened.
  std::chrono::milliseconds readDelay{0};
  QCoro::Task<std::optional<QString>> read(QString key) override {
    // Suspends only this coroutine, so the event loop keeps running and the page can show that it
    // is checking.
    if (readDelay.count() > 0) co_await QCoro::sleepFor(readDelay);
    co_return co_await MemorySecretStore::read(key);
  }
};

// Keeps the texts of the messages in the order they were shown. Hiding does nothing, so a text
// stays listed until the test clears it, and an empty list proves that no message came up.
class RecordingSnackBars : public SnackBars {
 public:
  QStringList messages;
  void showSnackBar(SnackBarOptions options) override { messages << options.message; }
  void hideCurrentSnackBar() override {}
};

class FailingShare : public FakeShareService {
 public:
  QCoro::Task<> shareFile(ShareFileRequest request) override {
    // Recorded before the throw, so a test can tell a share that was tried and failed from one
    // that was never reached.
    files << request;
    throw std::runtime_error("the folder could not be opened");
    // Never reached, but it makes this function a coroutine. The exception then travels in the
    // task to whoever awaits it, instead of leaving from the call itself.
    co_return;
  }
};

// Builds a user as the back end sends it. The team list is present even when empty, while the
// provider key is left out altogether when there is none, so both forms of the answer get read.
json::Object userJson(const char* id, const char* username, const char* fullName, std::int64_t games,
                      std::initializer_list<const char*> teams = {}, const char* provider = nullptr) {
  json::Object object{{"tg_user_id", id}, {"username", username}, {"full_name", fullName}, {"games_count", games}};
  json::Array names;
  for (const char* team : teams) names.emplace_back(team);
  object["team_names"] = std::move(names);
  if (provider != nullptr) object["provider"] = provider;
  return object;
}

// Types `text` into `widget` a character at a time, as the keyboard would (any script).
void typeText(QWidget* widget, const QString& text) {
  // One key press per UTF-16 unit with no real key code, since the text of the event is what the
  // field takes. The field therefore changes once per character, as it does for a person typing.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(widget, &release);
  }
}

// Runs the real page, services and HTTP client against a loopback server, and replaces what lies
// at the edges: clock, credentials, messages, sharing and folders. A test usually prepares the
// back end, opens the page, acts on its widgets, and waits on a visible state, because replies
// arrive through the event loop.
class AdminInspector : public ::testing::Test {
 protected:
  AdminInspector() : root(clock) {
    // The switch outlives the fixture, which is why the destructor turns it back on. Without
    // animations a page change needs no waiting beyond settle().
    motion::setAnimationsEnabled(false);
    theme.on(root);
    settingsBackend.adminIds = {kAdminId};
    locale.loadLocale();
    QDir(dir.path()).mkpath(QStringLiteral("tmp"));
    // The four users are chosen to overlap: one with two teams and games, one from VK with no
    // games, one with an Apple id but the provider "vk", and one with only a user name. Their
    // games add up to 3 + 0 + 5 + 1 = 9, a figure the list must show.
    backend.adminUsers = {
        userJson("101", "alice_k", "Алиса Кёрлинг", 3, {"Сборная Москвы", "Ледокол"}),
        userJson("vk_202", "vk_202", "Борис", 0, {"Team Rock"}, "vk"),
        userJson("apple_303", "Apple User 303", "", 5, {}, "vk"),
        userJson("404", "tg_coach", "", 1),
    };
    root.resize(420, 760);
    // A page beneath the inspector gives the back action somewhere to return to, and leaves
    // exactly one route once the inspector is gone.
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("settings")), QStringLiteral("/")));
    root.show();
    settle();
  }
  ~AdminInspector() override { motion::setAnimationsEnabled(true); }

  // Puts the account into the cached profile directly, without any request. The tests call it
  // before open(), so that the profile is there when the page makes its first check.
  void signInAs(const QString& account) {
    json::Object profile{{"tg_user_id", account.toStdString()}, {"username", "coach"}};
    prefs.setString(QStringLiteral("cached_profile_json"), QString::fromStdString(json::write(profile)));
  }

  // Looks through the whole stack and not just its top, so the inspector is found even while a
  // user's page covers it. Null means that the page has been closed.
  [[nodiscard]] AdminInspectorScreen* inspector() const {
    for (Route* route : root.navigator().routes())
      if (auto* screen = qobject_cast<AdminInspectorScreen*>(route->view())) return screen;
    return nullptr;
  }
  // Null both when the inspector is closed and when it shows the login card, so waits must test
  // for null before they ask whether the list is loading.
  [[nodiscard]] AdminUsersList* list() const { return inspector() ? inspector()->usersList() : nullptr; }

  // Opens the inspector's page as the Settings tab's administrator row does (over `service` when
  // given).
  void open(AdminService* service = nullptr) {
    // The share service and the export folder are passed as functions that read the fixture's
    // members when called. A test can therefore replace `shareService` or `paths` after the page
    // has been opened.
    const auto page = adminInspectorPage({.admin = service != nullptr ? service : &admin,
                                          .snackBars = &snacks,
                                          .share = [this]() -> ShareService* { return shareService; },
                                          .exportDir = [this] { return paths.ensureExportDir(); }});
    root.navigator().push(std::make_unique<PageRoute>(page([] {}), QStringLiteral("adminInspector")));
    ASSERT_NE(inspector(), nullptr);
  }

  // Opens the inspector, signs in and waits for the users.
  void openSignedIn() {
    signInAs(kAdminId);
    open();
    // The login card is used only after the first check has ended; until then the page is still
    // deciding between the card and the list.
    ASSERT_TRUE(waitUntil([this] { return !inspector()->checking(); }));
    inspector()->loginCard()->passwordField()->setText(backend.adminPassword);
    QTest::keyClick(inspector()->loginCard()->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return list() != nullptr && !list()->loading(); }));
    // Forgets the sign-in and the first load, so that a test's request counts cover only what it
    // does itself.
    server.clearRequests();
  }

  // shownUsers() gives positions in the full list, not users, so each one is looked up in users().
  // The result follows the order on screen after search and filter.
  [[nodiscard]] QStringList shownIds() const {
    QStringList ids;
    for (int row : list()->shownUsers()) ids << list()->users().user(row).tgUserId;
    return ids;
  }

  // Follows the order of kUserFilters, so a comparison checks the labels, the counts and their
  // order at once.
  [[nodiscard]] QStringList chipTexts() const {
    QStringList texts;
    for (UserFilter filter : kUserFilters) texts << list()->chip(filter)->text();
    return texts;
  }

  // The order of these members matters, because initialisers read members declared above them: the
  // root takes the clock, the settings take the server's address, the client takes the settings,
  // and the services take the stores and the client.
  FakeClock clock;
  TestTheme theme{Brightness::light};
  AppRoot root;
  FakeHttpServer server;
  FakeBackend backend{server};
  BackendSettings settingsBackend = BackendSettings::forLoopback(server.baseAddress());
  HttpClient client{settingsBackend, {.noProxy = true}};
  MemoryPreferenceStore prefs;
  SlowSecrets secrets;
  FakeUrlLauncher launcher;
  AuthService auth{{.preferences = prefs, .secrets = secrets, .http = client, .launcher = launcher}};
  AdminService admin{{.preferences = prefs, .secrets = secrets, .http = client}};
  AppLocaleProvider locale{{.loadLocale = [] { return QStringLiteral("ru"); }, .saveLocale = [](const QString&) {}}};
  RecordingSnackBars snacks;
  FakeShareService share;
  // The page reaches sharing through this pointer, so a test can point it at a service that fails.
  ShareService* shareService = &share;
  QTemporaryDir dir;
  // The temporary root lies inside `dir`, so exported files stay apart from the user's own and go
  // away with the test's folder.
  DataPaths paths = DataPaths(dir.path(), dir.filePath(QStringLiteral("prefs.json"))).withTempRoot(dir.filePath(QStringLiteral("tmp")));
};

// --- the login card -----------------------------------------------------------

TEST_F(AdminInspector, SpinnerThenTheCardEmptyAndWrongPasswordsThenTheList) {
  // Holds the credential read back for 30 ms, so that the check is still running when the next
  // lines look at it.
  secrets.readDelay = std::chrono::milliseconds(30);
  signInAs(kAdminId);
  open();
  AdminInspectorScreen* screen = inspector();
  EXPECT_TRUE(screen->checking());
  ASSERT_TRUE(waitUntil([screen] { return !screen->checking(); }));
  AdminLoginCard* card = screen->loginCard();
  // The page is compared with itself when the card sits in the screen's window, and with null
  // otherwise. With a page shown, the line thus tests where the card is, not which page is
  // current.
  EXPECT_EQ(screen->currentPage(), card->window() == screen->window() ? screen->currentPage() : nullptr);
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(card->loginButton()->text(), QStringLiteral("Войти в панель"));

  // Blanks only: the message, and nothing is sent.
  card->passwordField()->setText(QStringLiteral("   "));
  QTest::mouseClick(card->loginButton(), Qt::LeftButton);
  EXPECT_EQ(card->errorLabel()->text(), QStringLiteral("Введите мастер-пароль"));
  EXPECT_TRUE(card->errorLabel()->isVisible());
  settle();
  EXPECT_TRUE(server.requests().isEmpty());

  // A wrong password: busy while it runs, then the message; the field keeps what was typed.
  card->passwordField()->setText(QStringLiteral(" wrong "));
  QTest::keyClick(card->passwordField(), Qt::Key_Return);
  // The request is answered only when the event loop runs, so the busy state can be read right
  // after the key press, before the wait below.
  EXPECT_TRUE(card->busy());
  EXPECT_FALSE(card->loginButton()->isEnabled());
  EXPECT_EQ(card->loginButton()->text(), QStringLiteral("Проверка..."));
  EXPECT_FALSE(card->errorLabel()->isVisible());
  ASSERT_TRUE(waitUntil([card] { return !card->busy(); }));
  EXPECT_EQ(card->errorLabel()->text(), QStringLiteral("Неверный мастер-пароль или ошибка сети"));
  EXPECT_EQ(card->passwordField()->text(), QStringLiteral(" wrong "));
  EXPECT_TRUE(card->loginButton()->isEnabled());
  // One request in total: the attempt with blanks was stopped on the card and sent nothing.
  EXPECT_EQ(server.requestsTo(QStringLiteral("/admin/auth")).size(), 1);
  EXPECT_FALSE(admin.loggedIn());

  // The master password: the users list.
  card->passwordField()->setText(backend.adminPassword);
  QTest::mouseClick(card->loginButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([this] { return list() != nullptr && !list()->loading(); }));
  EXPECT_EQ(screen->currentPage(), list());
  // Without a search or filter the users keep the order in which the back end sent them.
  EXPECT_EQ(shownIds(), (QStringList{"101", "vk_202", "apple_303", "404"}));
  EXPECT_EQ(list()->totalFigure()->text(), QStringLiteral("4"));
  EXPECT_EQ(list()->gamesFigure()->text(), QStringLiteral("9"));
}

TEST_F(AdminInspector, AStoredTokenGoesStraightToTheListAndSignOutBringsTheCardBack) {
  signInAs(kAdminId);
  prefs.setString(QStringLiteral("unused"), QString());
  (void)QCoro::waitFor(secrets.write(AdminService::kTokenKey, backend.adminToken));
  open();
  ASSERT_TRUE(waitUntil([this] { return list() != nullptr && !list()->loading(); }));
  // The stored token is enough to load the list, so no password request is made.
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/admin/auth")).isEmpty());
  EXPECT_EQ(shownIds().size(), 4);

  QTest::mouseClick(list()->logoutButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([this] { return list() == nullptr; }));
  // The card lies somewhere inside the current page rather than being that page itself, so the
  // test asks for an ancestor.
  EXPECT_EQ(inspector()->currentPage()->isAncestorOf(inspector()->loginCard()), true);
  EXPECT_FALSE(admin.loggedIn());
}

TEST_F(AdminInspector, A401OnReloadClosesTheUserPageAndShowsTheCard) {
  openSignedIn();
  PaintedRowList* rows = list()->rows();
  // The rows are painted and not widgets of their own, so the click goes to the viewport at the
  // middle of the second row, which is vk_202.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->rowRect(1).center());
  settle();
  auto* page = qobject_cast<AdminUserGamesSheet*>(root.navigator().currentRoute()->view());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->user().tgUserId, QStringLiteral("vk_202"));

  // The keyboard reaches the same page: Down to the third card, Enter.
  root.navigator().pop();
  settle();
  rows->setFocus();
  QTest::keyClick(rows, Qt::Key_Down);
  QTest::keyClick(rows, Qt::Key_Down);
  EXPECT_EQ(rows->currentRow(), 2);
  QTest::keyClick(rows, Qt::Key_Return);
  settle();
  page = qobject_cast<AdminUserGamesSheet*>(root.navigator().currentRoute()->view());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->user().tgUserId, QStringLiteral("apple_303"));

  backend.adminToken = QStringLiteral("issued-elsewhere");  // the held token is refused from now on
  // click() acts on the button directly, which is needed here because the user's page now covers
  // the list.
  list()->reloadButton()->click();
  ASSERT_TRUE(waitUntil([this] { return !admin.loggedIn(); }));
  settle();
  // The user's page was on top when the token was refused. It must be closed as well, so that the
  // login card is what the administrator sees.
  ASSERT_EQ(root.navigator().currentRoute()->view(), inspector());
  EXPECT_EQ(list(), nullptr);
  EXPECT_TRUE(inspector()->loginCard()->isVisible());
  EXPECT_TRUE(snacks.messages.isEmpty());
}

TEST_F(AdminInspector, AForcedSignOutLeavesNoPasswordForOneEnterToSendAgain) {
  openSignedIn();
  // The next request with the held token is answered with a 401, which signs the administrator out
  // without any action on the card.
  backend.adminToken = QStringLiteral("issued-elsewhere");
  list()->reloadButton()->click();
  ASSERT_TRUE(waitUntil([this] { return !admin.loggedIn(); }));
  settle();
  QLineEdit* field = inspector()->loginCard()->passwordField();
  // openSignedIn() typed the correct password into this card. If it were still there, the Enter
  // below would sign in again, whereas an empty field stops at the message and sends nothing.
  EXPECT_TRUE(field->text().isEmpty());
  server.clearRequests();
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  EXPECT_TRUE(server.requestsTo("/admin/auth").isEmpty());
  EXPECT_EQ(inspector()->loginCard()->errorLabel()->text(), QStringLiteral("Введите мастер-пароль"));
  EXPECT_FALSE(admin.loggedIn());
}

// A credential store that refuses to keep the master token: the administrator is signed in for
// this run, never told the password is wrong.
class AdminInspectorRefusingStore : public AdminInspector,
                                    public ::testing::WithParamInterface<test::CredentialRefusal> {};

TEST_P(AdminInspectorRefusingStore, SignsInForThisRun) {
  // Declared before the service that uses it, so the service is destroyed first.
  std::unique_ptr<KeychainSecretStore> refusing = test::keychainOver(GetParam().answer);
  AdminService service{{.preferences = prefs, .secrets = *refusing, .http = client}};
  signInAs(kAdminId);
  open(&service);
  ASSERT_TRUE(waitUntil([this] { return !inspector()->checking(); }));
  inspector()->loginCard()->passwordField()->setText(backend.adminPassword);
  QTest::keyClick(inspector()->loginCard()->passwordField(), Qt::Key_Return);
  // Waits for either outcome, so a sign-in that fails shows its error text in the next check
  // instead of running into the time limit.
  ASSERT_TRUE(waitUntil([&] { return service.loggedIn() || !inspector()->loginCard()->errorLabel()->text().isEmpty(); }));
  EXPECT_TRUE(inspector()->loginCard()->errorLabel()->text().isEmpty());
  EXPECT_TRUE(service.loggedIn());
  EXPECT_TRUE(refusing->keepsForThisRunOnly());
  ASSERT_TRUE(waitUntil([this] { return list() != nullptr && !list()->loading(); }));
  EXPECT_EQ(list()->users().size(), 4);
  // The open page holds a pointer to `service`, which ends with this function, while the root
  // belongs to the fixture and lives on. The page must therefore be closed before the function
  // returns.
  root.navigator().popUntilRoot();
  settle();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, AdminInspectorRefusingStore, ::testing::ValuesIn(test::credentialRefusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- search, filters, failures of the list ---------------------------------------------------------

TEST_F(AdminInspector, SearchFiltersAndChipCountsOverAllUsers) {
  openSignedIn();
  // "apple_303" has the provider "vk": counted under Apple and VK both.
  const QStringList allCounts{"Все (4)", "🎮 С играми (3)", "🍎 Apple (1)", "VK (2)", "✈️ Telegram (2)"};
  // Users with games are 101, apple_303 and 404, which gives 3; those without a provider are 101
  // and 404, which gives the 2 under Telegram. As groups overlap, the chip counts need not add up
  // to 4.
  EXPECT_EQ(chipTexts(), allCounts);

  QLineEdit* search = list()->searchField();
  const struct {
    const char* query;
    QStringList ids;
  } cases[] = {
      {"  АЛИСА ", {"101"}},        // full name, Cyrillic in capitals, blanks around
      {"ALICE", {"101"}},           // user name
      {"ЛЕДОКОЛ", {"101"}},         // second team
      {"vk_2", {"vk_202"}},         // id
      {"@tg_coach", {"404"}},       // the shown name only
      {"apple id", {"apple_303"}},  // the shown name made from the id
      {"", {"101", "vk_202", "apple_303", "404"}},
  };
  for (const auto& c : cases) {
    search->clear();
    typeText(search, QString::fromUtf8(c.query));
    // Checked without running the event loop, so the list must already be up to date when the last
    // key event returns. The counts on the chips must not follow the search.
    EXPECT_EQ(shownIds(), c.ids) << c.query;
    EXPECT_EQ(chipTexts(), allCounts) << c.query;
  }

  // A filter with the search: both apply; the counts stay those of all users.
  typeText(search, QStringLiteral("o"));
  QTest::mouseClick(list()->chip(UserFilter::vk), Qt::LeftButton);
  EXPECT_TRUE(list()->chip(UserFilter::vk)->isChecked());
  EXPECT_FALSE(list()->chip(UserFilter::all)->isChecked());
  // A style may set the font only when a widget is polished, so this is forced before the weights
  // are compared.
  list()->chip(UserFilter::vk)->ensurePolished();
  list()->chip(UserFilter::all)->ensurePolished();
  EXPECT_GE(list()->chip(UserFilter::vk)->font().weight(), QFont::Bold);
  EXPECT_LT(list()->chip(UserFilter::all)->font().weight(), QFont::Bold);
  // Of the two VK users only vk_202 contains a Latin "o", in its team "Team Rock"; apple_303 has
  // none.
  EXPECT_EQ(shownIds(), QStringList{"vk_202"});
  EXPECT_EQ(chipTexts(), allCounts);
  search->clear();
  // Clearing the search leaves the filter in force. apple_303 comes back because its provider is
  // "vk", whatever its id says.
  EXPECT_EQ(shownIds(), (QStringList{"vk_202", "apple_303"}));
  QTest::mouseClick(list()->chip(UserFilter::apple), Qt::LeftButton);
  EXPECT_EQ(shownIds(), QStringList{"apple_303"});
  QTest::mouseClick(list()->chip(UserFilter::telegram), Qt::LeftButton);
  EXPECT_EQ(shownIds(), (QStringList{"101", "404"}));

  search->setText(QStringLiteral("nobody"));
  EXPECT_EQ(list()->shownBody(), list()->emptyLabel());
  EXPECT_EQ(list()->emptyLabel()->text(), QStringLiteral("Пользователи не найдены"));
  EXPECT_TRUE(list()->emptyLabel()->isVisible());
}

TEST_F(AdminInspector, AListThatCannotBeReadEndsTheSpinnerWithTheEmptyTextAndSaysWhy) {
  openSignedIn();
  const struct {
    const char* name;
    std::function<void(FakeReply&)> alter;
    const char* snack;
  } cases[] = {
      {"wrong shape", [](FakeReply& r) { r.body = R"({"users": {"a": 1}})"; },
       "Не удалось загрузить пользователей: Admin list /admin/users/list \"users\": not a list"},
      {"server error", [](FakeReply& r) { r.status = 500; }, "Не удалось загрузить пользователей: HTTP 500"},
  };
  for (const auto& c : cases) {
    snacks.messages.clear();
    // The hook sees every request, so it checks the path and leaves other answers as they are.
    // Each pass replaces the hook of the pass before.
    backend.alterReply = [&c](const test::FakeRequest& request, FakeReply& reply) {
      if (request.path == QStringLiteral("/admin/users/list")) c.alter(reply);
    };
    list()->reloadButton()->click();
    EXPECT_TRUE(list()->loading());
    ASSERT_TRUE(waitUntil([this] { return !list()->loading(); })) << c.name;
    EXPECT_EQ(list()->shownBody(), list()->emptyLabel()) << c.name;
    // The four users from the first load are not kept after a failed reload: the figure drops to 0
    // together with the list.
    EXPECT_EQ(list()->totalFigure()->text(), QStringLiteral("0"));
    EXPECT_EQ(snacks.messages, QStringList{QString::fromUtf8(c.snack)}) << c.name;
    // Neither failure ends the session; of the answers tried in these tests, a refused token is
    // the one that does.
    EXPECT_TRUE(admin.loggedIn());
  }
}

// --- the dataset export ---------------------------------------------------------------------------

TEST_F(AdminInspector, AnEmptyDatasetHasNothingToExport) {
  openSignedIn();
  // Two passes with the same empty body show that an export can be started again after one that
  // found nothing, and gives the same answer.
  for (const QByteArray& body : {QByteArray(), QByteArray()}) {
    backend.adminDataset = body;
    snacks.messages.clear();
    QTest::mouseClick(list()->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !list()->exporting(); }));
    EXPECT_EQ(snacks.messages, QStringList{"В базе пока нет бросков для экспорта"});
  }
  EXPECT_TRUE(share.files.isEmpty());
  EXPECT_FALSE(QFile::exists(paths.ensureExportDir() + QStringLiteral("/tessivo_ai_dataset.jsonl")));
}

TEST_F(AdminInspector, TheDatasetIsWrittenPrivatelyAndSharedWithItsShotCount) {
  openSignedIn();
  // Three lines, of which the middle one is blank and the last has no line break. The count must
  // be 2: blank lines are left out and an unfinished last line is included. The file itself keeps
  // all the bytes, blank line too.
  backend.adminDataset = "{\"shot\":1,\"note\":\"ёж\"}\n   \n{\"shot\":2}";
  // The delayed answer keeps the export running while the buttons are examined.
  backend.latencyMs = 50;
  QTest::mouseClick(list()->exportButton(), Qt::LeftButton);
  EXPECT_TRUE(list()->exporting());
  EXPECT_FALSE(list()->exportButton()->isEnabled());
  // A second export while one runs does nothing; reload and sign-out stay usable.
  list()->exportButton()->click();
  EXPECT_TRUE(list()->reloadButton()->isEnabled());
  EXPECT_TRUE(list()->logoutButton()->isEnabled());
  ASSERT_TRUE(waitUntil([this] { return !list()->exporting(); }));
  settle();
  EXPECT_EQ(server.requestsTo(QStringLiteral("/admin/ai/export")).size(), 1);
  ASSERT_EQ(share.files.size(), 1);
  const ShareFileRequest shared = share.files.first();
  EXPECT_EQ(shared.mimeType, QStringLiteral("application/x-jsonlines"));
  EXPECT_EQ(shared.text, QStringLiteral("Tessivo ML Dataset (2 бросков)")) << shared.text.toStdString();
  const QFileInfo file(shared.path);
  EXPECT_EQ(file.fileName(), QStringLiteral("tessivo_ai_dataset.jsonl"));
  EXPECT_EQ(file.absolutePath(), QFileInfo(paths.ensureExportDir()).absoluteFilePath());
  struct stat fileStat {};
  struct stat dirStat {};
  ASSERT_EQ(::stat(QFile::encodeName(shared.path).constData(), &fileStat), 0);
  ASSERT_EQ(::stat(QFile::encodeName(file.absolutePath()).constData(), &dirStat), 0);
  // The mask drops the file type bits and leaves the permissions. The file is readable and
  // writable by its owner only, and the folder, which also needs the right to be entered, has
  // 0700.
  EXPECT_EQ(fileStat.st_mode & 0777, 0600u);
  EXPECT_EQ(dirStat.st_mode & 0777, 0700u);
  QFile read(shared.path);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  EXPECT_EQ(read.readAll(), backend.adminDataset);
  // Just the finished file is in the folder, so no temporary file of the download stays beside it.
  EXPECT_EQ(QDir(file.absolutePath()).entryList(QDir::Files), QStringList{"tessivo_ai_dataset.jsonl"});
  EXPECT_TRUE(snacks.messages.isEmpty());

  // A later export replaces the file.
  backend.adminDataset = "{\"shot\":3}\n";
  list()->exportButton()->click();
  ASSERT_TRUE(waitUntil([this] { return share.files.size() == 2; }));
  EXPECT_EQ(share.files.last().text, QStringLiteral("Tessivo ML Dataset (1 бросков)"));
  QFile again(shared.path);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), backend.adminDataset);
}

TEST_F(AdminInspector, ADownloadCutShortLeavesTheEarlierFileAndSharesNothing) {
  openSignedIn();
  backend.adminDataset = "{\"shot\":1}\n";
  list()->exportButton()->click();
  ASSERT_TRUE(waitUntil([this] { return share.files.size() == 1; }));
  // The share is recorded while the export may still be finishing, and a new click does nothing
  // until it has ended, so both states are awaited.
  ASSERT_TRUE(waitUntil([this] { return !list()->exporting(); }));
  const QString path = share.files.first().path;

  // The next answer is compressed and cut in half (the whole length declared).
  QByteArray text;
  for (int i = 0; i < 20000; ++i) text += "{\"shot\":" + QByteArray::number(i) + "}\n";
  const QByteArray packed = test::compressed(text, test::BodyCoding::gzip);
  // The header promises packed.size() bytes but only half of them are sent. A reader that took
  // whatever arrived for the whole would store a shortened dataset.
  backend.alterReply = [&packed](const test::FakeRequest&, FakeReply& reply) {
    reply.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    reply.body = packed.left(packed.size() / 2);
    reply.contentLength = packed.size();
    reply.closeAfterBytes = 1 << 30;
  };
  list()->exportButton()->click();
  ASSERT_TRUE(waitUntil([this] { return !list()->exporting(); }));
  settle();
  EXPECT_EQ(snacks.messages, QStringList{"В базе пока нет бросков для экспорта"});
  // Still the one share from the first export. The checks below show that the partial download
  // neither replaced the earlier file nor left a second one in the folder.
  EXPECT_EQ(share.files.size(), 1);
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "{\"shot\":1}\n");
  EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"tessivo_ai_dataset.jsonl"});
}

TEST_F(AdminInspector, ADatasetThatIsNotTextFailsWithItsReasonAndLeavesNoFile) {
  openSignedIn();
  const QString path = paths.ensureExportDir() + QStringLiteral("/tessivo_ai_dataset.jsonl");
  // Its last character cut, and a byte that is no UTF-8.
  for (const QByteArray& body : {QByteArray("{\"shot\":1,\"team\":\"\xd0\x96\"}\n{\"team\":\"\xd0"),
                                 QByteArray("{\"shot\":1,\"team\":\"caf\xe9\"}\n")}) {
    // In the first body 0xd0 opens a two-byte character that the end cuts off; in the second 0xe9
    // opens a three-byte one, but a quotation mark follows. Both are refused as a whole, even
    // though the first starts with a complete, readable line.
    backend.adminDataset = body;
    snacks.messages.clear();
    list()->exportButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !list()->exporting(); }));
    settle();
    EXPECT_EQ(snacks.messages,
              QStringList{"Ошибка экспорта: датасет не читается как текст в своей кодировке, файл не сохранён"});
    EXPECT_TRUE(share.files.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).isEmpty());
  }
}

TEST_F(AdminInspector, TheCloudGameTotalNeverWraps) {
  backend.adminUsers = {userJson("101", "a", "A", std::numeric_limits<std::int64_t>::max()), userJson("202", "b", "B", 3),
                        userJson("303", "c", "C", -7)};
  openSignedIn();
  // The largest value plus 3 no longer fits in 64 bits, so the figure says "more than" that value.
  // The count of -7 adds nothing; subtracting it would have brought the sum back into range.
  EXPECT_EQ(list()->gamesFigure()->text(), QStringLiteral("> 9223372036854775807"));
  // Whole in its box in a narrow window.
  root.resize(420, 760);
  settle();
  const QLabel* figure = list()->gamesFigure();
  // The text is measured in the label's own font, so a figure cut off at the edge of its box is
  // noticed. The next line checks that the box itself ends inside the list.
  EXPECT_LE(QFontMetrics(figure->font()).horizontalAdvance(figure->text()), figure->width());
  EXPECT_LE(figure->parentWidget()->geometry().right(), list()->width());
  backend.adminUsers = {userJson("101", "a", "A", std::numeric_limits<std::int64_t>::max() - 3),
                        userJson("202", "b", "B", 3), userJson("303", "c", "C", -7)};
  list()->reloadButton()->click();
  ASSERT_TRUE(waitUntil([this] { return !list()->loading(); }));
  // (max - 3) + 3 is exactly the largest value, which is still shown as a plain number. The -7 is
  // again left out, or the figure would be 7 lower.
  EXPECT_EQ(list()->gamesFigure()->text(), QStringLiteral("9223372036854775807"));
}

TEST_F(AdminInspector, ExportFailuresAreNamed) {
  openSignedIn();
  backend.adminDataset = "{\"shot\":1}\n";
  FailingShare failing;
  shareService = &failing;
  list()->exportButton()->click();
  ASSERT_TRUE(waitUntil([this] { return !snacks.messages.isEmpty(); }));
  EXPECT_EQ(snacks.messages, QStringList{"Ошибка экспорта: the folder could not be opened"});
  // The download got as far as sharing, so the message comes from the share service and not from
  // an earlier step.
  EXPECT_EQ(failing.files.size(), 1);

  // No private folder can be made: the reason, and nothing is asked of the back end.
  snacks.messages.clear();
  server.clearRequests();
  // An ordinary file stands where the temporary root should be, so no folder can be made beneath
  // it. This fails for any user, while a folder without write permission would not stop root.
  QFile blocker(dir.filePath(QStringLiteral("blocked")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  paths = DataPaths(dir.path(), dir.filePath(QStringLiteral("prefs.json"))).withTempRoot(blocker.fileName());
  list()->exportButton()->click();
  ASSERT_TRUE(waitUntil([this] { return !snacks.messages.isEmpty(); }));
  EXPECT_TRUE(snacks.messages.first().startsWith(QStringLiteral("Ошибка экспорта: "))) << snacks.messages.first().toStdString();
  EXPECT_FALSE(list()->exporting());
  // The folder is prepared before the dataset is requested, so a folder that cannot be made costs
  // no download.
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/admin/ai/export")).isEmpty());
}

TEST_F(AdminInspector, LeavingDuringAnExportShowsNothingAfterwards) {
  openSignedIn();
  backend.adminDataset = "{\"shot\":1}\n";
  // Keeps the answer back until the page has been closed, so it arrives with nobody left to show
  // it to.
  backend.latencyMs = 50;
  list()->exportButton()->click();
  ASSERT_TRUE(list()->exporting());
  root.navigator().pop();  // the back action
  settle();
  EXPECT_EQ(inspector(), nullptr);
  ASSERT_TRUE(waitUntil([this] { return !server.requestsTo(QStringLiteral("/admin/ai/export")).isEmpty(); }));
  // A request sent after the export with the same latency is answered after it.
  (void)test::awaitTask(admin.fetchUsers());
  settle();
  EXPECT_TRUE(snacks.messages.isEmpty());
  EXPECT_TRUE(share.files.isEmpty());
  // The export ends with its page: not only are the message and the share missing, the file is not
  // written either.
  EXPECT_FALSE(QFile::exists(paths.ensureExportDir() + QStringLiteral("/tessivo_ai_dataset.jsonl")));
}

TEST_F(AdminInspector, A401DuringAnExportSignsOutWithoutAMessage) {
  openSignedIn();
  backend.adminDataset = "{\"shot\":1}\n";
  // Only the back end's token changes, so the export is the first request to find out that the
  // held one is refused.
  backend.adminToken = QStringLiteral("issued-elsewhere");
  list()->exportButton()->click();
  ASSERT_TRUE(waitUntil([this] { return !admin.loggedIn(); }));
  settle();
  EXPECT_EQ(list(), nullptr);
  EXPECT_TRUE(inspector()->loginCard()->isVisible());
  // The login card coming back is the answer to a refused token; a message about a failed export
  // on top of it must not appear.
  EXPECT_TRUE(snacks.messages.isEmpty());
  EXPECT_TRUE(share.files.isEmpty());
}

TEST_F(AdminInspector, LeavingDuringASignInLeavesNothingBehind) {
  signInAs(kAdminId);
  open();
  ASSERT_TRUE(waitUntil([this] { return !inspector()->checking(); }));
  // Set after the first check has ended, so the delay falls on the sign-in and leaves time to
  // close the page.
  backend.latencyMs = 50;
  inspector()->loginCard()->passwordField()->setText(backend.adminPassword);
  QTest::mouseClick(inspector()->loginCard()->loginButton(), Qt::LeftButton);
  ASSERT_TRUE(inspector()->loginCard()->busy());
  root.navigator().pop();
  settle();
  EXPECT_EQ(inspector(), nullptr);
  // The sign-in still completes in the service; nothing of the closed page reacts to it.
  ASSERT_TRUE(waitUntil([this] { return admin.loggedIn(); }));
  settle();
  // Just the settings page is left, so the late success did not open a page of its own.
  EXPECT_EQ(root.navigator().routes().size(), 1);
  EXPECT_TRUE(snacks.messages.isEmpty());
}

// --- the look -------------------------------------------------------------------------------------

TEST_F(AdminInspector, RendersTheCardAndTheList) {
  // This user has no user name, a long full name and three teams, so the pictures show how a card
  // deals with text that does not fit on one line.
  backend.adminUsers.push_back(userJson("505", "", "Екатерина Длинная-Фамилия-Для-Проверки Переноса", 12,
                                        {"Очень длинное название команды для двух строк", "Вторая команда",
                                         "Третья команда с длинным названием"}));
  // The pictures go into the working directory and are compared with nothing. They are there to be
  // looked at, and the row counts at the end are what this test asserts about painting.
  const QString out = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(out);
  signInAs(kAdminId);
  open();
  ASSERT_TRUE(waitUntil([this] { return !inspector()->checking(); }));
  // A wrong password comes first, so the card is pictured with its error message.
  inspector()->loginCard()->passwordField()->setText(QStringLiteral("wrong"));
  QTest::mouseClick(inspector()->loginCard()->loginButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([this] { return !inspector()->loginCard()->busy(); }));
  // Each call saves four pictures, two themes by two sizes, such as admin_login_light_narrow.png.
  // It ends in the light theme but leaves the window at the wide size.
  const auto shoot = [&](const QString& what) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      theme.apply(brightness);
      for (const auto& [size, label] : {std::pair{QSize(420, 760), "narrow"}, std::pair{QSize(1600, 1000), "wide"}}) {
        root.resize(size);
        settle();
        const QString name = QStringLiteral("admin_%1_%2_%3.png")
                                 .arg(what, brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"),
                                      QLatin1String(label));
        root.grab().save(out + QLatin1Char('/') + name);
      }
    }
    theme.apply(Brightness::light);
  };
  shoot(QStringLiteral("login"));
  inspector()->loginCard()->passwordField()->setText(backend.adminPassword);
  QTest::mouseClick(inspector()->loginCard()->loginButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([this] { return list() != nullptr && !list()->loading(); }));
  shoot(QStringLiteral("users"));
  // A total past the largest count.
  backend.adminUsers.push_back(userJson("606", "", "Много игр", std::numeric_limits<std::int64_t>::max()));
  list()->reloadButton()->click();
  ASSERT_TRUE(waitUntil([this] { return !list()->loading(); }));
  shoot(QStringLiteral("users_total"));
  // Of many users only the cards in view are painted.
  backend.adminUsers.clear();
  for (int i = 0; i < 300; ++i)
    backend.adminUsers.push_back(userJson(std::to_string(1000 + i).c_str(), "coach", "Тренер", i % 3, {"Команда"}));
  list()->reloadButton()->click();
  ASSERT_TRUE(waitUntil([this] { return !list()->loading(); }));
  // The last picture left the window at 1600 by 1000. The limit on painted rows below is meant for
  // the narrow window, so that size is restored first.
  root.resize(420, 760);
  settle();
  // repaint() paints at once instead of queuing the work, so the count read below belongs to this
  // paint.
  list()->rows()->repaint();
  EXPECT_EQ(list()->shownUsers().size(), 300);
  EXPECT_GT(list()->rows()->lastPaintedRowCount(), 0);
  // All 300 users are in the list, but a window 760 pixels high has room for fewer than ten cards,
  // and painting must not go beyond those.
  EXPECT_LT(list()->rows()->lastPaintedRowCount(), 10);
}

}  // namespace
}  // namespace brumora
