// The consent question, the prompt that asks it over the shell, and its look:
// build/tests/screens/consent/screens/*.png
#include "screens/consent/data_sharing_dialog.h"
#include "screens/shell/data_sharing_prompt.h"
#include "services/privacy/privacy_fixture.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/modal_question_turns.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "support/test_theme.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace brumora {
namespace {

using test::awaitTask;
using test::settle;
using test::waitUntil;

// Puts a navigator with one plain "shell" page under the dialog, so that a closed dialog always
// leaves a page behind. It starts in English, with the light theme and a narrow window. The prompt
// is not made here, because the tests differ in whether it appears before or after the sign-in.
class Consent : public test::PrivacyFixture {
 public:
  Consent() : root(clock) {
    // Without animations routes open and close without intermediate frames, so a short settle is
    // enough. The switch is global, which is why the destructor turns it back on.
    motion::setAnimationsEnabled(false);
    theme.on(root);
    useLanguage("en");
    root.resize(420, 760);
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("shell")), QStringLiteral("/")));
    root.show();
    settle();
  }
  ~Consent() override {
    // The destructor body runs before any member is destroyed, so the prompt goes while the
    // services, turns and navigator it was given still exist.
    delete prompt;
    motion::setAnimationsEnabled(true);
  }

  void useLanguage(const char* code) {
    // Copied into a string that the lambda owns, so the provider does not depend on the caller's
    // pointer.
    const QString c = QString::fromLatin1(code);
    locale = std::make_unique<AppLocaleProvider>(
        LocaleStorageFns{.loadLocale = [c] { return c; }, .saveLocale = [](const QString&) {}});
    locale->loadLocale();
  }

  [[nodiscard]] DataSharingDialogOptions dialogOptions(const QString& privacy = QStringLiteral(
                                                           "https://brumora.invalid/privacy")) {
    return {.launcher = &launcher, .privacyUrl = QUrl(privacy)};
  }

  // A prompt as the shell places it, over a page of the navigator.
  void makePrompt() {
    // A second call acts as a rebuilt shell: the widget is new while the service and the turns
    // stay, so whatever must be remembered has to live in those.
    delete prompt;
    prompt = new DataSharingPrompt({.service = sharing.get(),
                                    .auth = auth.get(),
                                    .turns = &turns,
                                    .dialog = dialogOptions()},
                                   &root.navigator());
    prompt->setChild(new QLabel(QStringLiteral("tabs")));
    prompt->show();
  }

  // Gives null when another route is on top, so the tests use it both to find the dialog and to
  // prove that none is open.
  [[nodiscard]] PopupRoute* dialog() const {
    auto* route = qobject_cast<PopupRoute*>(root.navigator().currentRoute());
    return route != nullptr && route->name() == QLatin1String("dataSharing") ? route : nullptr;
  }
  [[nodiscard]] bool waitForDialog() { return waitUntil([this] { return dialog() != nullptr; }); }
  // Lets a prompt's check run to its end: its session check answered (or none asked), then a settle.
  void finishCheck(qsizetype checksBefore) {
    (void)waitUntil([&] { return server.requestsTo("/session/check").size() > checksBefore; },
                    std::chrono::seconds(5));
    settle();
  }
  [[nodiscard]] qsizetype checks() const { return server.requestsTo("/session/check").size(); }

  void press(const char* name) {
    ASSERT_NE(dialog(), nullptr);
    // Buttons are found by object name, so the tests work in every language but depend on those
    // names staying the same.
    auto* button = dialog()->view()->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }

  // Declared before the root, so it is destroyed after the root and the widgets in it.
  ModalQuestionTurns turns;
  TestTheme theme{Brightness::light};
  AppRoot root;
  std::unique_ptr<AppLocaleProvider> locale;
  DataSharingPrompt* prompt = nullptr;
};

// --- the dialog ----------------------------------------------------------------------------------

TEST_F(Consent, TheDialogAnswersAllowNotNowOrNothing) {
  struct Case {
    const char* name;
    std::function<void(Consent&)> act;
    std::optional<bool> answer;
  };
  // The answer has three values: true for allow, false for not now, and empty when the dialog is
  // closed without choosing.
  const Case cases[] = {
      {"Allow", [](Consent& t) { t.press("allowButton"); }, true},
      {"NotNow", [](Consent& t) { t.press("denyButton"); }, false},
      {"BackAction", [](Consent& t) { QTest::keyClick(t.dialog()->view(), Qt::Key_Escape); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The task starts running at once and is kept while the test works the dialog. Awaiting it
    // here would block before anything could be pressed.
    QCoro::Task<std::optional<bool>> asking = DataSharingDialog::ask(root.navigator(), dialogOptions());
    settle();
    ASSERT_NE(dialog(), nullptr);
    // A tap outside changes nothing.
    QTest::mouseClick(dialog()->view(), Qt::LeftButton, {}, QPoint(3, 3));
    settle();
    ASSERT_NE(dialog(), nullptr);
    c.act(*this);
    // Awaited only after the action, when the dialog has its answer and the task can finish.
    EXPECT_EQ(awaitTask(std::move(asking)), c.answer);
    EXPECT_EQ(dialog(), nullptr);
  }
}

TEST_F(Consent, ThePrivacyLinkOpensOnlyAnHttpsAddress) {
  for (const QString& address : {QStringLiteral("https://brumora.invalid/privacy"),
                                 QStringLiteral("http://brumora.invalid/privacy"),
                                 QStringLiteral("javascript:alert(1)")}) {
    SCOPED_TRACE(address.toStdString());
    // The launcher is shared by the three passes, so what an earlier one opened has to be
    // forgotten.
    launcher.launched.clear();
    QCoro::Task<std::optional<bool>> asking = DataSharingDialog::ask(root.navigator(), dialogOptions(address));
    settle();
    auto* link = dialog()->view()->findChild<QLabel*>(QStringLiteral("privacyLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), AppLocale::s().privacyPolicy());
    QTest::mouseClick(link, Qt::LeftButton);
    settle();
    // Only the first address begins with https, so exactly one launch is expected there and none
    // for plain http or a script.
    EXPECT_EQ(launcher.launched, address.startsWith("https") ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
    EXPECT_NE(dialog(), nullptr) << "the dialog stays open";
    // Following the link does not answer the question, so the dialog is closed here to let the
    // task end before the next pass.
    press("denyButton");
    (void)awaitTask(std::move(asking));
  }
}

TEST_F(Consent, ShowAndApplyStoresTheAnswer) {
  signIn();
  // Recorded before the question, so there is an entry that the denial must not leave behind.
  telemetry->record("an error");
  QCoro::Task<> asking = DataSharingDialog::showAndApply(root.navigator(), *sharing, dialogOptions());
  settle();
  press("denyButton");
  awaitTask(std::move(asking));
  EXPECT_EQ(sharing->choice(), DataSharingChoice::denied);
  EXPECT_TRUE(telemetry->entries().empty());
  // The fallback is true, so a missing answer fails the check and only a stored false passes.
  EXPECT_EQ(backend.dataSharingOf.value("1001", true), false);
}

// --- the prompt ----------------------------------------------------------------------------------

TEST_F(Consent, ThePromptAsksOncePerSignInAndNeverSignedOut) {
  makePrompt();
  settle();
  EXPECT_EQ(dialog(), nullptr) << "signed out";
  // Signed out there is no session to check, so the prompt must not even send the request.
  EXPECT_EQ(checks(), 0);

  signIn("1001");
  ASSERT_TRUE(waitForDialog());
  press("allowButton");
  ASSERT_TRUE(waitUntil([this] { return pending() == false; }));
  EXPECT_EQ(sharing->choice(), DataSharingChoice::allowed);

  // A rebuilt shell does not ask again.
  const qsizetype before = checks();
  makePrompt();
  settle();
  // The unchanged count shows that the new prompt relied on the service and did not ask the back
  // end again.
  EXPECT_EQ(checks(), before);
  EXPECT_EQ(dialog(), nullptr);

  // The back end's answer for the account counts: signing in to it again asks nothing.
  awaitTask(auth->logout());
  signIn("1001");
  ASSERT_TRUE(waitUntil([this] { return sharing->choice() == DataSharingChoice::allowed; }));
  settle();
  EXPECT_EQ(dialog(), nullptr);
  // The count has grown, so the known answer came with a new session check and was not merely left
  // over from before the logout.
  EXPECT_GT(checks(), before);

  // Another account without an answer is asked.
  awaitTask(auth->logout());
  signIn("2002");
  ASSERT_TRUE(waitForDialog());
  QTest::keyClick(dialog()->view(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(sharing->choice(), DataSharingChoice::unknown) << "closed without an answer";
}

TEST_F(Consent, ThePromptAsksAUserSignedInAtTheLastRunOnceTheSessionIsRead) {
  signIn();
  restart();
  // Makes sure that the prompt is created before the stored session is read, so it has to react to
  // the later load and cannot rely on the state it finds at first.
  ASSERT_FALSE(auth->isLoaded());
  makePrompt();
  ASSERT_TRUE(waitForDialog());
  press("allowButton");
  ASSERT_TRUE(waitUntil([this] { return pending() == false; }));
  EXPECT_EQ(backend.dataSharingOf.value("1001"), true);
}

TEST_F(Consent, ThePromptAsksNothingWhenTheBackEndCannotBeReached) {
  makePrompt();
  // Has to be set before the sign-in, which sets off the prompt's check.
  server.on("GET", "/session/check", test::FakeReply::json("{}", 503));
  signIn();
  finishCheck(0);
  EXPECT_EQ(dialog(), nullptr);
  // A failed check does not use up the one question of this sign-in.
  EXPECT_FALSE(sharing->shownThisSignIn());
}

TEST_F(Consent, ThePromptWaitsForAnotherQuestionOfTheFrame) {
  // Holding this object means holding the turn; destroying it gives the turn back.
  std::unique_ptr<ModalQuestionTurns::Turn> other = awaitTask(turns.take());
  makePrompt();
  signIn();
  // The session check is waited for first, so a missing dialog means that the prompt is held by
  // the turn and not that it is still busy checking.
  finishCheck(0);
  EXPECT_EQ(dialog(), nullptr) << "the account question is still open";

  other.reset();
  ASSERT_TRUE(waitForDialog());
  // The prompt holds the turn while its dialog is open and gives it back once the question is
  // answered.
  EXPECT_TRUE(turns.isBusy());
  press("denyButton");
  EXPECT_FALSE(turns.isBusy());
  ASSERT_TRUE(waitUntil([this] { return pending() == false; }));
  EXPECT_EQ(sharing->choice(), DataSharingChoice::denied);
}

// --- the look ------------------------------------------------------------------------------------

TEST_F(Consent, RendersTheDialog) {
  // Built from the working directory, which is also where the relative path in the last check
  // looks.
  const QString dir = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(dir);
  for (const char* lang : {"ru", "en"}) {
    useLanguage(lang);
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      theme.apply(brightness);
      for (const auto& [size, label] : {std::pair{QSize(420, 760), "narrow"}, std::pair{QSize(1600, 1000), "wide"},
                                        std::pair{QSize(420, 420), "short"}}) {
        root.resize(size);
        // Asked anew for every picture, after the resize, so the dialog is laid out for that
        // window from the start. Two languages, two themes and three sizes give twelve pictures.
        QCoro::Task<std::optional<bool>> asking = DataSharingDialog::ask(root.navigator(), dialogOptions());
        settle();
        ASSERT_NE(dialog(), nullptr);
        const QString name = QStringLiteral("data_sharing_%1_%2_%3")
                                 .arg(QLatin1String(lang),
                                      brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"),
                                      QLatin1String(label));
        root.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        // Every text is shown whole: the buttons are as wide as their labels need.
        for (auto* button : dialog()->view()->findChildren<QPushButton*>()) {
          // Compares the button with the width of its text in its own font; a narrower button
          // would cut the label.
          EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << name.toStdString();
        }
        // Closing the dialog ends its task, so the next picture starts from the bare shell page.
        QTest::keyClick(dialog()->view(), Qt::Key_Escape);
        (void)awaitTask(std::move(asking));
      }
    }
  }
  theme.apply(Brightness::light);
  EXPECT_TRUE(QFile::exists(QStringLiteral("screens/data_sharing_en_dark_wide.png")));
}

}  // namespace
}  // namespace brumora
