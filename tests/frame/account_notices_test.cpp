// The shell's account notices over the real shell: the account-switch question and what its
// answers do, the session-replaced notice, and the tabs following what synchronisation changed.

#include "frame/frame_fixture.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "screens/shell/account_switch_dialog.h"
#include "screens/shell/account_switch_prompt.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/session_replaced_notice.h"
#include "screens/teams/teams_screen.h"
#include "frame/root_element.h"
#include "services/theme_service.h"
#include "support/await_task.h"
#include "services/auth/auth_service.h"
#include "services/sync/service/cloud_sync_service.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"
#include "ui/popup_view.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QTest>

#include <cctype>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using testing::FrameEnv;
using testing::settle;

// The answer of a service call that succeeds: the task completes with no result.
QCoro::Task<> nothing() { co_return; }
// The co_return is not reached, but it makes this function a coroutine: the exception is kept in
// the task and comes out where the task is awaited. Without it the throw would leave fail()
// itself, before the caller had a task.
QCoro::Task<> fail() {
  throw std::runtime_error("state file not saved");
  co_return;
}
// Built like fail(), but with the exception type that stands for a refused answer. Its text is
// what the log check in ARefusedKeepApartIsOnlyLogged looks for.
QCoro::Task<> refuse() {
  throw AccountSwitchRefused("unsent changes of 1001");
  co_return;
}

// What the stand-in service did, and what it does when asked.
struct ServiceCalls {
  int transfers = 0;
  int declines = 0;
  int signOuts = 0;
  // Read when the answer is given, not when the window is built, so a test can set it after
  // constructing ShellWindow.
  bool refuseDecline = false;
  // The transfer fails with an error of another kind; the decision stays.
  bool failTransfer = false;
  // The texts handed to reportError, in the order they came.
  QStringList errors;
};

// The real shell as the root page of a window, over a context whose services are real; the
// answers of the account-switch question reach a stand-in that counts them and does what the
// synchronisation service does afterwards (drops the decision, raises `reset`).
struct ShellWindow {
  // The order of these members matters. They are destroyed from last to first, so the window, with
  // the AppRoot inside it, goes before the context and the environment it was built on.
  FrameEnv env;
  std::unique_ptr<AppContext> context;
  QWidget window;
  AppRoot* root = nullptr;
  QPointer<MainShell> shell;
  ServiceCalls calls;

  // The language is saved and loaded before the shell is made, so the shell's texts are built in
  // that language from the start.
  explicit ShellWindow(const QString& language = QStringLiteral("en"), QSize size = {420, 760}) {
    env.store->saveLocale(language);
    context = env.context();
    context->locale().loadLocale();
    window.resize(size);
    root = new AppRoot(env.clock, &window);
    root->setGeometry(QRect(QPoint(), size));
    // The dependencies come from the real context, and only the navigator and the account calls
    // are replaced. This has to happen before the move into MainShell below, since later changes
    // to this local would not reach the shell.
    MainShellDeps deps = context->shellDeps(&root->snackBars(), {});
    deps.navigator = &root->navigator();
    CloudSyncService* sync = &context->cloudSync();
    ServiceCalls* c = &calls;
    deps.accounts.reportError = [c](const QString& error) { c->errors.append(error); };
    deps.accounts.acceptTransfer = [sync, c] {
      ++c->transfers;
      if (c->failTransfer) return fail();
      // The decision goes first and reset second. reset is a counter, so each raise is a new value
      // for its observers, and a test can check for exactly one raise by comparing with the number
      // it read before.
      sync->decision.set(std::nullopt);
      sync->reset.set(sync->reset() + 1);
      return nothing();
    };
    deps.accounts.declineTransfer = [sync, c] {
      ++c->declines;
      // Dropped before the refusal is considered, so the decision is gone even when the answer
      // fails. A failed transfer differs: it returns earlier and leaves the decision set.
      sync->decision.set(std::nullopt);
      if (c->refuseDecline) return refuse();
      // The device is emptied, announced first.
      sync->emptying.set(sync->emptying() + 1);
      sync->reset.set(sync->reset() + 1);
      return nothing();
    };
    deps.accounts.signOut = [c] {
      // Only counted. The SignOut case still expects the decision to be dropped and reset to go up
      // by one, so both have to come from outside this lambda.
      ++c->signOuts;
      return nothing();
    };
    shell = new MainShell(std::move(deps));
    (void)root->navigator().push(std::make_unique<PageRoute>(shell, QStringLiteral("shell")));
    window.show();
    settle();
  }

  [[nodiscard]] AppNavigator& navigator() const { return root->navigator(); }
  [[nodiscard]] CloudSyncService& sync() const { return context->cloudSync(); }
  [[nodiscard]] QStringList routeNames() const {
    QStringList names;
    for (Route* route : navigator().routes()) names.append(route->name());
    return names;
  }
  // Looks at the top route only. The result is null when another page or popup lies above the
  // question, even if the question is still open underneath; a null from the first cast is handled
  // by the check before the second.
  [[nodiscard]] AccountSwitchDialog* switchDialog() const {
    Route* top = navigator().currentRoute();
    auto* popup = qobject_cast<PopupRoute*>(top);
    return popup ? qobject_cast<AccountSwitchDialog*>(popup->content()) : nullptr;
  }
  // Plain pointers, good for comparing while the tabs live. A test that expects the tabs to be
  // rebuilt copies them into QPointer first, because the old widgets are deleted.
  [[nodiscard]] QList<QWidget*> tabs() const {
    QList<QWidget*> all;
    for (int i = 0; i < MainShellTabs::kCount; ++i) all.append(shell->tabBody()->tab(i));
    return all;
  }
  // Writes the cached profile only, without a session. The name goes into the JSON unescaped, so
  // it must not contain quotes or backslashes. Call it before setting the decision, so that the
  // name is there when the question is worded.
  void signedInAs(const QString& username) {
    env.preferences.setString(QStringLiteral("cached_profile_json"),
                              QStringLiteral(R"({"tg_user_id":"2002","username":"%1"})").arg(username));
  }
};

// Keeps the buttons' order, so comparing the result checks the order of the answers as well as
// their wording.
QStringList texts(const QList<QPushButton*>& buttons) {
  QStringList all;
  for (QPushButton* b : buttons) all.append(b->text());
  return all;
}

// Collects the lines written to the debug console while it lives.
class ConsoleLines {
 public:
  // Replaces the handler for the whole program and remembers the one before; the destructor puts
  // it back. While an object lives, messages are only collected here and are not passed on to the
  // earlier handler.
  ConsoleLines() { _previous = qInstallMessageHandler(&ConsoleLines::collect); }
  ~ConsoleLines() { qInstallMessageHandler(_previous); }
  // Static because a Qt message handler is a plain function with no object to write to. The list
  // therefore outlives each ConsoleLines, and a test has to clear it before it starts collecting.
  [[nodiscard]] static QStringList& lines() {
    static QStringList all;
    return all;
  }

 private:
  static void collect(QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); }
  QtMessageHandler _previous;
};

// The four counts all differ, so two numbers swapped in the question's text would make the
// comparison fail.
constexpr AccountSwitchInfo kInfo{.games = 3, .teams = 1, .tournaments = 2, .tactics = 4, .hasUnsent = false};

// An empty username means that no profile is written, and the question then speaks of the current
// account.
struct DialogCase {
  const char* name;
  const char* username;
  bool hasUnsent;
  QStringList buttons;
  const char* body;
};

class AccountSwitchDialogCases : public ::testing::TestWithParam<DialogCase> {};

TEST_P(AccountSwitchDialogCases, ShowsTheWordingAndTheAnswersThatApply) {
  const DialogCase& c = GetParam();
  // With animations off, a dialog opens or closes without intermediate states that the checks
  // after settle() could run into.
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  if (*c.username != '\0') w.signedInAs(QString::fromUtf8(c.username));
  AccountSwitchInfo info = kInfo;
  info.hasUnsent = c.hasUnsent;
  // Setting the decision is all it takes: the shell observes it and opens the question itself.
  w.sync().decision.set(info);
  settle();

  AccountSwitchDialog* dialog = w.switchDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(texts(dialog->actions()), c.buttons);
  EXPECT_EQ(dialog->body()->text(), QString::fromUtf8(c.body));
  // An ASSERT, because the lines below use the warning's label, which is null when nothing is
  // unsent.
  ASSERT_EQ(dialog->unsentWarning() != nullptr, c.hasUnsent);
  if (c.hasUnsent) {
    EXPECT_EQ(dialog->unsentWarning()->text(), AppLocale::s().accountSwitchUnsent());
    EXPECT_EQ(dialog->unsentWarning()->property("textRole").toString(), QStringLiteral("error"));
  }

  // Neither a tap outside nor the back action closes it, and Enter chooses nothing.
  auto* popup = qobject_cast<PopupRoute*>(w.navigator().currentRoute());
  QTest::mouseClick(popup->view(), Qt::LeftButton, {}, QPoint(3, 3));
  settle();
  QTest::keyClick(&w.window, Qt::Key_Escape);
  settle();
  // The key goes to the focused widget when there is one, as a focused answer button is what could
  // react to Enter; the window gets it otherwise.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w.window, Qt::Key_Return);
  settle();
  EXPECT_EQ(w.switchDialog(), dialog);
  // The counters only go up, so a sum of 0 means that none of the three answers reached the
  // service.
  EXPECT_EQ(w.calls.transfers + w.calls.declines + w.calls.signOuts, 0);
}

// The second row also shows that the "Don't transfer" answer disappears when there are unsent
// changes: two buttons are left instead of three.
INSTANTIATE_TEST_SUITE_P(
    Wordings, AccountSwitchDialogCases,
    ::testing::Values(
        DialogCase{"NamedAccount", "coach", false, {"Sign out", "Don't transfer", "Transfer"},
                   "This device has another account's data: games: 3, teams: 1, tournaments: 2, "
                   "tactics: 4. Transfer it to the account coach?"},
        DialogCase{"NoNameWithUnsentChanges", "", true, {"Sign out", "Transfer"},
                   "This device has another account's data: games: 3, teams: 1, tournaments: 2, "
                   "tactics: 4. Transfer it to the current account?"},
        // A name that looks like a placeholder is shown as it stands.
        DialogCase{"NameLikeAPlaceholder", "%g", false, {"Sign out", "Don't transfer", "Transfer"},
                   "This device has another account's data: games: 3, teams: 1, tournaments: 2, "
                   "tactics: 4. Transfer it to the account %g?"}),
    [](const auto& info) { return std::string(info.param.name); });

// Combines the Russian texts, the additional warning and a window 320 pixels high, so that the
// content cannot fit without scrolling.
TEST(AccountSwitchDialog, ScrollsItsTextInAShortWindowAndKeepsTheAnswersInView) {
  motion::setAnimationsEnabled(false);
  ShellWindow w(QStringLiteral("ru"), QSize(420, 320));
  AccountSwitchInfo info = kInfo;
  info.hasUnsent = true;
  w.sync().decision.set(info);
  settle();
  AccountSwitchDialog* dialog = w.switchDialog();
  ASSERT_NE(dialog, nullptr);
  auto* scroll = dialog->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // A maximum above 0 means that the text is taller than the area showing it.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  const QRect window = w.window.rect();
  for (QPushButton* button : dialog->actions()) {
    // The button's rectangle in window coordinates, which is what the window's own rectangle can
    // be compared with. contains() needs the whole button inside, so a partly cut one fails too.
    const QRect shown(button->mapTo(&w.window, QPoint()), button->size());
    EXPECT_TRUE(window.contains(shown)) << button->text().toStdString();
  }
}

// One row per answer. The three numbers are exact call counts, so an answer that also triggered
// another one, or ran twice, would fail.
struct ChoiceCase {
  const char* name;
  // The button's object name, not its label, so the lookup does not depend on the language.
  const char* button;
  int transfers;
  int declines;
  int signOuts;
  // The answer empties the device: the pages above the tabs close at once. The other answers
  // change no data on the device and leave them open; the tabs are rebuilt once they close.
  bool emptiesTheDevice;
};

class AccountSwitchChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(AccountSwitchChoices, ReachTheServiceOnceAndRebuildEveryTabKeepingTheSelectedOne) {
  const ChoiceCase& c = GetParam();
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  // Selected before the question appears, so the end of the test can tell whether the rebuild kept
  // the user's tab.
  w.shell->tabs().setIndex(MainShellTabs::teams);
  settle();
  // A page of another screen is open above the tabs.
  (void)w.navigator().push(std::make_unique<PageRoute>(new QWidget(), QStringLiteral("otherPage")));
  settle();
  const QList<QWidget*> before = w.tabs();
  // QPointer turns null when its widget is deleted. That is how the test tells a rebuilt tab from
  // a kept one; comparing addresses would not do, since a new widget may get an old one's address.
  QList<QPointer<QWidget>> old;
  for (QWidget* tab : before) old.append(tab);
  // Read here because only the increase counts, whatever the counter has reached so far.
  const int reset = w.sync().reset();

  w.sync().decision.set(kInfo);
  settle();
  AccountSwitchDialog* dialog = w.switchDialog();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
  settle();

  EXPECT_EQ(w.calls.transfers, c.transfers);
  EXPECT_EQ(w.calls.declines, c.declines);
  EXPECT_EQ(w.calls.signOuts, c.signOuts);
  EXPECT_EQ(w.sync().decision(), std::nullopt);
  EXPECT_EQ(w.sync().reset(), reset + 1);
  // For transfer and sign-out the rebuild is still pending at this point: otherPage is open and
  // the old tabs are alive. Closing the page lets the rebuild run, and after that the checks are
  // the same for all three answers.
  if (!c.emptiesTheDevice) {
    EXPECT_EQ(w.routeNames(), (QStringList{QStringLiteral("shell"), QStringLiteral("otherPage")}));
    for (int i = 0; i < MainShellTabs::kCount; ++i) EXPECT_FALSE(old[i].isNull()) << "tab " << i;
    w.navigator().currentRoute()->close();
    settle();
  }
  EXPECT_EQ(w.routeNames(), QStringList{QStringLiteral("shell")});
  for (int i = 0; i < MainShellTabs::kCount; ++i) {
    // Null here proves that the old widget is gone; the next check proves that a new one took its
    // place.
    EXPECT_TRUE(old[i].isNull()) << "tab " << i << " was kept";
    EXPECT_NE(w.shell->tabBody()->tab(i), nullptr);
  }
  EXPECT_EQ(w.shell->tabBody()->currentIndex(), MainShellTabs::teams);
  // The index alone would also be right if the new tab had been created but left hidden.
  EXPECT_TRUE(w.shell->tabBody()->tab(MainShellTabs::teams)->isVisible());
  // One more round, to show that the question does not come back once it has been answered.
  settle();
  EXPECT_EQ(w.switchDialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, AccountSwitchChoices,
                         ::testing::Values(ChoiceCase{"Transfer", "transferButton", 1, 0, 0, false},
                                           ChoiceCase{"KeepApart", "keepApartButton", 0, 1, 0, true},
                                           ChoiceCase{"SignOut", "signOutButton", 0, 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AccountSwitchPrompt, ARefusedKeepApartIsOnlyLogged) {
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  w.calls.refuseDecline = true;
  const QList<QWidget*> before = w.tabs();
  w.sync().decision.set(kInfo);
  settle();
  ASSERT_NE(w.switchDialog(), nullptr);
  // Installed after the question has opened, so lines logged while the window started are not
  // collected.
  ConsoleLines console;
  ConsoleLines::lines().clear();
  QTest::mouseClick(w.switchDialog()->findChild<QPushButton*>(QStringLiteral("keepApartButton")), Qt::LeftButton);
  settle();

  EXPECT_EQ(w.calls.declines, 1);
  // The list must hold this as a whole line: the prompt's prefix followed by the exception's text.
  EXPECT_TRUE(ConsoleLines::lines().contains(QStringLiteral("[AccountSwitchPrompt] unsent changes of 1001")))
      << ConsoleLines::lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(w.routeNames(), QStringList{QStringLiteral("shell")});
  // The same widgets as before: a refused answer does not raise reset, so nothing is rebuilt.
  EXPECT_EQ(w.tabs(), before);
  auto* prompt = w.shell->findChild<AccountSwitchPrompt*>();
  EXPECT_FALSE(prompt->showing());
}

TEST(AccountSwitchPrompt, AnotherFailureIsReportedAndAsksAgainOnlyWhenTheDecisionComesAgain) {
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  w.calls.failTransfer = true;
  w.sync().decision.set(kInfo);
  settle();
  ASSERT_NE(w.switchDialog(), nullptr);
  QTest::mouseClick(w.switchDialog()->findChild<QPushButton*>(QStringLiteral("transferButton")), Qt::LeftButton);
  settle();
  EXPECT_EQ(w.calls.transfers, 1);
  // Exactly one report, with the exception's text alone and no prefix.
  EXPECT_EQ(w.calls.errors, QStringList{QStringLiteral("state file not saved")});
  // The question closes although the decision is still set, and it does not reopen by itself.
  EXPECT_EQ(w.routeNames(), QStringList{QStringLiteral("shell")});
  EXPECT_FALSE(w.shell->findChild<AccountSwitchPrompt*>()->showing());

  // The decision still holds kInfo at this point. The new count of 4 makes it a different value,
  // and finding it in the text shows that this is a new question and not the old one.
  AccountSwitchInfo again = kInfo;
  again.games = 4;
  w.sync().decision.set(again);
  settle();
  ASSERT_NE(w.switchDialog(), nullptr);
  EXPECT_TRUE(w.switchDialog()->body()->text().contains(QStringLiteral("games: 4")));
}

TEST(AccountSwitchPrompt, ADroppedDecisionClosesOnlyItsOwnDialog) {
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  w.sync().decision.set(kInfo);
  settle();
  ASSERT_NE(w.switchDialog(), nullptr);
  // Another screen asks something above it.
  (void)w.navigator().push(makeAlertDialog({.title = QStringLiteral("Delete?"),
                                            .negativeLabel = QStringLiteral("Cancel"),
                                            .positiveLabel = QStringLiteral("Delete"),
                                            .name = QStringLiteral("confirm")}));
  settle();
  // Fixes the starting order: the question lies in the middle, so closing the top route instead of
  // the prompt's own would remove the wrong dialog.
  ASSERT_EQ(w.routeNames(), (QStringList{"shell", "accountSwitch", "confirm"}));

  w.sync().decision.set(std::nullopt);
  settle();
  // The question was taken out from under the confirmation, which stays on top, and no answer was
  // sent on its behalf.
  EXPECT_EQ(w.routeNames(), (QStringList{"shell", "confirm"}));
  EXPECT_EQ(w.calls.transfers + w.calls.declines + w.calls.signOuts, 0);
  auto* prompt = w.shell->findChild<AccountSwitchPrompt*>();
  EXPECT_FALSE(prompt->dialogOpen());
  EXPECT_FALSE(prompt->showing());
}

TEST(AccountSwitchPrompt, OneDialogPerDecisionAndItComesBackWhileTheDecisionStays) {
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  w.sync().decision.set(kInfo);
  AccountSwitchInfo other = kInfo;
  other.games = 9;
  // Set with no settle() in between, so two values arrive before the question has been shown. The
  // third value, below, arrives while it is open. Neither may add a second dialog.
  w.sync().decision.set(other);
  settle();
  w.sync().decision.set(kInfo);
  settle();
  EXPECT_EQ(w.routeNames().count(QStringLiteral("accountSwitch")), 1);

  // Closed from outside without an answer: it returns after the next frame, not before.
  auto* prompt = w.shell->findChild<AccountSwitchPrompt*>();
  Route* first = w.navigator().currentRoute();
  // Takes the route away without pressing a button, so no answer is given and the decision stays
  // set.
  w.navigator().removeRoute(first);
  // Not settle(): this runs the events already waiting, and the question must still be absent
  // afterwards. The settle() further down is what brings it back.
  QApplication::processEvents();
  EXPECT_EQ(w.routeNames().count(QStringLiteral("accountSwitch")), 0);
  settle();
  EXPECT_EQ(w.routeNames().count(QStringLiteral("accountSwitch")), 1);
  EXPECT_TRUE(prompt->dialogOpen());
  EXPECT_EQ(w.calls.transfers + w.calls.declines + w.calls.signOuts, 0);
}

// The platform word as reported for the other device, and the name the notice shows for it in
// brackets.
struct DeviceCase {
  const char* platform;
  const char* shown;
};

class SessionReplacedDevices : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(SessionReplacedDevices, NamesTheDeviceAndIsDismissedOnce) {
  const DeviceCase& c = GetParam();
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  AuthService& auth = w.context->auth();
  // Keeps every change of the report, so clearing it twice would show up as two empty entries in
  // the count at the end.
  QList<std::optional<QString>> reports;
  QObject::connect(&auth, &AuthService::sessionReplacedChanged, &w.window,
                   [&reports](std::optional<QString> p) { reports.append(p); });
  auth.setSessionReplaced(QString::fromUtf8(c.platform));
  settle();
  // A second report while the notice is open opens nothing more.
  auth.setSessionReplaced(QStringLiteral("%1-again").arg(QString::fromUtf8(c.platform)));
  settle();
  ASSERT_EQ(w.routeNames(), (QStringList{"shell", "sessionReplaced"}));
  auto* popup = qobject_cast<PopupRoute*>(w.navigator().currentRoute());
  auto* message = popup->content()->findChild<QLabel*>(QStringLiteral("dialogMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->text().contains(QStringLiteral("(%1)").arg(QString::fromUtf8(c.shown))))
      << message->text().toStdString();
  EXPECT_EQ(SessionReplacedNotice::deviceName(AppLocale::s(), QString::fromUtf8(c.platform)),
            QString::fromUtf8(c.shown));

  // A tap outside closes it and forgets the report once.
  QTest::mouseClick(popup->view(), Qt::LeftButton, {}, QPoint(3, 3));
  settle();
  EXPECT_EQ(w.routeNames(), QStringList{QStringLiteral("shell")});
  EXPECT_EQ(auth.sessionReplaced(), std::nullopt);
  // Closing the notice must clear the report a single time, even though two reports came in while
  // it was open.
  EXPECT_EQ(reports.count(std::nullopt), 1);
  EXPECT_FALSE(w.shell->findChild<SessionReplacedNotice*>()->showing());
}

// The words are case-sensitive: "windows" has a name, "Windows" does not. A longer word may still
// count, as "android_tablet" does, but "ios_simulator" does not. An empty word is a report too and
// shows "another device".
INSTANTIATE_TEST_SUITE_P(Platforms, SessionReplacedDevices,
                         ::testing::Values(DeviceCase{"ios", "iPhone/iPad"}, DeviceCase{"android_tablet", "Android"},
                                           DeviceCase{"windows", "Windows"}, DeviceCase{"", "another device"},
                                           DeviceCase{"web", "another device"},
                                           DeviceCase{"ios_simulator", "another device"},
                                           DeviceCase{"Windows", "another device"}),
                         [](const auto& info) {
                           std::string name = info.param.platform;
                           // GoogleTest allows only letters, digits and underscores in a
                           // parameter's name, and the name may not be empty or repeated.
                           for (char& ch : name) {
                             // The cast is needed because std::isalnum is undefined for negative
                             // values, which a plain char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           // The prefix keeps a platform that happened to be called "empty" apart
                           // from the empty string's own name.
                           return name.empty() ? std::string("empty") : "p_" + name;
                         });

TEST(SessionReplacedNotice, OkClosesItAndItWaitsForAnOpenAccountQuestion) {
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  w.sync().decision.set(kInfo);
  settle();
  ASSERT_NE(w.switchDialog(), nullptr);
  w.context->auth().setSessionReplaced(QStringLiteral("android"));
  settle();
  // The frame's questions never stack: the notice waits until the question is gone.
  EXPECT_EQ(w.routeNames(), (QStringList{"shell", "accountSwitch"}));
  // Dropping the decision closes the question, and only then does the waiting notice open; no
  // second report is sent for it.
  w.sync().decision.set(std::nullopt);
  settle();
  ASSERT_EQ(w.routeNames(), (QStringList{"shell", "sessionReplaced"}));
  auto* popup = qobject_cast<PopupRoute*>(w.navigator().currentRoute());
  QTest::mouseClick(popup->content()->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  settle();
  EXPECT_EQ(w.routeNames(), QStringList{QStringLiteral("shell")});
  // The button forgets the report just as a tap outside does, so the notice has no reason to
  // return.
  EXPECT_EQ(w.context->auth().sessionReplaced(), std::nullopt);
}

// The counterpart of the account question's tests: this notice leaves reset alone, so the open
// page and the tabs must survive it.
TEST(SessionReplacedNotice, LeavesThePagesAboveTheTabsAndTheTabsAsTheyAre) {
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  (void)w.navigator().push(std::make_unique<PageRoute>(new QWidget(), QStringLiteral("otherPage")));
  settle();
  QList<QPointer<QWidget>> old;
  for (QWidget* tab : w.tabs()) old.append(tab);
  w.context->auth().setSessionReplaced(QStringLiteral("ios"));
  settle();
  ASSERT_EQ(w.routeNames(), (QStringList{"shell", "otherPage", "sessionReplaced"}));
  auto* popup = qobject_cast<PopupRoute*>(w.navigator().currentRoute());
  QTest::mouseClick(popup->content()->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  settle();
  // No data changed on the device: the page under the notice stays, and so do the tabs.
  EXPECT_EQ(w.routeNames(), (QStringList{"shell", "otherPage"}));
  for (int i = 0; i < MainShellTabs::kCount; ++i) EXPECT_FALSE(old[i].isNull()) << "tab " << i;
}

TEST(LocalDataRefresh, ARunThatReceivedDataReloadsTheTeamsWithoutRebuildingTheTabs) {
  motion::setAnimationsEnabled(false);
  ShellWindow w;
  w.shell->tabs().setIndex(MainShellTabs::teams);
  settle();
  const QList<QWidget*> before = w.tabs();
  // What a run writes into the store, then announces.
  w.env.store->teams().save({Team{.name = QStringLiteral("Comets")}});
  // revision and reset are different signals: a new revision makes the screens read the store
  // again in place, while reset has the tabs rebuilt. The test fails if the first is treated like
  // the second.
  w.sync().revision.set(w.sync().revision() + 1);
  settle();
  EXPECT_EQ(w.tabs(), before);
  auto* teams = qobject_cast<TeamsScreen*>(w.shell->tabBody()->tab(MainShellTabs::teams));
  ASSERT_NE(teams, nullptr);
  // An ASSERT, because front() below is undefined on an empty list.
  ASSERT_EQ(teams->teams().size(), 1u);
  EXPECT_EQ(teams->teams().front().name, QStringLiteral("Comets"));
}

// Renders both dialogs over the running program in both themes and languages, narrow and wide:
// build/tests/frame/screens/account_notices/<dialog>_<language>_<theme>_<width>.png.
TEST(AccountNoticesGallery, RendersBothDialogs) {
  motion::setAnimationsEnabled(false);
  const QString folder = QDir::current().filePath(QStringLiteral("screens/account_notices"));
  // Saving a picture does not create missing folders, so the path is made first.
  QDir().mkpath(folder);
  // Two sizes, two languages and two themes give 8 windows; with three pictures each, a run writes
  // 24 files.
  for (const QSize size : {QSize(420, 760), QSize(1600, 1000)}) {
    for (const char* language : {"ru", "en"}) {
      for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        // Everything is built anew for each combination, so no setting or open dialog carries
        // over. The stored settings are written before the context and the app are made, so they
        // are in place when the app starts.
        FrameEnv env;
        env.store->saveOnboardingDone();
        env.store->saveLocale(QString::fromLatin1(language));
        env.preferences.setString(QStringLiteral("theme_mode"), themeModeWord(mode));
        // Signed in, so the cached profile names the account.
        env.storeSession(QStringLiteral("token-2002"));
        env.preferences.setString(QStringLiteral("cached_profile_json"),
                                  QStringLiteral(R"({"tg_user_id":"2002","username":"ivan_petrov"})"));
        auto context = env.context();
        context->theme().load();
        QWidget window;
        window.resize(size);
        auto* app = new TessivoLiteApp(*context, &window);
        app->setGeometry(QRect(QPoint(), size));
        window.show();
        settle();
        // The language, theme word and width joined by underscores; the width is what tells the
        // narrow picture from the wide one.
        const QString suffix = QStringLiteral("%1_%2_%3").arg(QLatin1String(language), themeModeWord(mode)).arg(size.width());
        // Settles before grabbing, so callers only change the state and name the picture. save()
        // returns false when the file cannot be written, and that fails the test.
        const auto shot = [&](const QString& name) {
          settle();
          EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/%1_%2.png").arg(name, suffix)));
        };
        AppNavigator& navigator = app->appRoot()->navigator();
        context->cloudSync().decision.set(kInfo);
        shot(QStringLiteral("account_switch"));
        AccountSwitchInfo unsent = kInfo;
        unsent.hasUnsent = true;
        // Closes the first question before the second is set, so that the next picture shows a
        // newly opened dialog with the warning. The route check confirms that only the root page
        // is left.
        context->cloudSync().decision.set(std::nullopt);
        settle();
        ASSERT_EQ(navigator.routes().size(), 1);
        // Without the cached profile the second question has no name to show, so the pictures
        // cover both wordings.
        env.preferences.remove(QStringLiteral("cached_profile_json"));
        context->cloudSync().decision.set(unsent);
        shot(QStringLiteral("account_switch_unsent"));
        // Needed before the next report, because the session notice waits for as long as the
        // account question is open.
        context->cloudSync().decision.set(std::nullopt);
        settle();
        context->auth().setSessionReplaced(QStringLiteral("android"));
        shot(QStringLiteral("session_replaced"));
        navigator.popUntilRoot();
        settle();
      }
    }
  }
}

}  // namespace
}  // namespace brumora
