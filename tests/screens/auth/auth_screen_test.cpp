/*
 * Drives the sign-in screen as a user would, with clicks, keys, pastes and the back action, and
 * checks its boxes, focus, messages and requests. The server, the link launcher and the clock
 * belong to one test world, so replies can be swapped and delays passed without waiting. Most
 * tests begin with open(), which goes through the bot step and waits until the first code box has
 * the focus; typing relies on that, as keys go to the focused widget. The sixth digit starts the
 * verification, and finishVerify() waits for its end before results are read.
 */
#include "support/sign_in_test_support.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "screens/auth/auth_screen.h"
#include "screens/auth/code_input.h"
#include "sign_in/sign_in_elements.h"

#include <QClipboard>
#include <QPushButton>
#include <QTest>

namespace brumora {
namespace {

using namespace std::chrono_literals;
using sign_in_test::pumpUntil;
using sign_in_test::settle;
using test::FakeReply;

// The sign-in screen pushed over a page, on its code step unless told otherwise.
class AuthScreenTest : public ::testing::Test {
 protected:
  // May be called again within a test: each call replaces the holder of the pushed screen and puts
  // a new screen on the navigator. With toCodeStep it returns only once the link request has
  // ended.
  void open(bool toCodeStep = true) {
    pushed.emplace(world.navigator(), new AuthScreen(world.env()));
    if (toCodeStep) {
      tapBotButton();
      ASSERT_TRUE(pumpUntil([this] { return screen()->step() == AuthScreen::Step::verify && !screen()->isBusy(); }));
      // The focus comes after a delay measured on the test clock, so the clock is moved by that
      // delay and the events are then run.
      world.clock.advance(AuthScreen::kFocusAfterStart);
      settle();
    }
  }

  // Null once the screen is deleted, for example after a successful sign-in, so tests that go that
  // far ask the holder instead.
  [[nodiscard]] AuthScreen* screen() const { return pushed->screen.data(); }
  [[nodiscard]] CodeBox* box(int i) const { return screen()->codeInput()->box(i); }
  [[nodiscard]] QStringList boxes() const {
    QStringList texts;
    for (int i = 0; i < kSignInCodeLength; ++i) texts << box(i)->text();
    return texts;
  }
  // Zero-based, like box(), and -1 when the focus is in none of the boxes.
  [[nodiscard]] int focusedBox() const {
    for (int i = 0; i < kSignInCodeLength; ++i)
      if (box(i)->hasFocus()) return i;
    return -1;
  }
  // Counts what reached the server, so a request that the network layer repeats counts again.
  [[nodiscard]] int verifyRequests() const { return static_cast<int>(world.server.requestsTo("/auth/verify").size()); }

  void tapBotButton() { QTest::mouseClick(screen()->botButton(), Qt::LeftButton); }
  void type(const QString& digits) {
    // The focused widget is looked up for each digit, because a typed digit moves the focus to the
    // next box. One of the boxes must have the focus before the first digit.
    for (const QChar digit : digits) QTest::keyClick(QApplication::focusWidget(), digit.toLatin1());
  }
  // Goes through the clipboard and the platform's paste shortcut, as a user's paste does, and
  // overwrites what the clipboard held.
  void paste(int into, const QString& text) {
    QApplication::clipboard()->setText(text);
    box(into)->setFocus();
    QTest::keySequence(box(into), QKeySequence::Paste);
  }
  // Waits for the verification that the input started, if any. A screen that signed in is
  // deleted before its answer reaches the test: wait for the answer then.
  void finishVerify() {
    // Returns at once if no verification is running, so it can also follow input that should send
    // nothing. The null check comes before isBusy(), because the screen may be gone before the
    // holder is marked closed.
    ASSERT_TRUE(pumpUntil([this] { return pushed->isClosed() || (screen() != nullptr && !screen()->isBusy()); }));
  }

  // Declared before the pushed screen and so destroyed after it: the screen is built on this
  // world's environment and navigator.
  sign_in_test::SignInWorld world;
  std::optional<sign_in_test::PushedScreen<AuthScreen>> pushed;
};

TEST_F(AuthScreenTest, TheBotButtonOpensTheBotAndMovesToTheCodeStepWithTheFirstBoxFocused) {
  open(false);
  EXPECT_EQ(screen()->step(), AuthScreen::Step::start);
  tapBotButton();
  // Busy from the click itself, before any answer. The disabled button keeps a second tap from
  // asking for a second link.
  EXPECT_TRUE(screen()->isBusy());
  EXPECT_FALSE(screen()->botButton()->isEnabled());
  EXPECT_FALSE(screen()->cancelButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([this] { return !screen()->isBusy(); }));
  EXPECT_EQ(screen()->step(), AuthScreen::Step::verify);
  ASSERT_EQ(world.launcher.launched.size(), 1);
  EXPECT_EQ(world.launcher.launched[0].scheme(), "tg");
  // The focus goes to the first box a moment later.
  EXPECT_EQ(focusedBox(), -1);
  world.clock.advance(AuthScreen::kFocusAfterStart);
  settle();
  EXPECT_EQ(focusedBox(), 0);
}

TEST_F(AuthScreenTest, TheConsentLinkOpensTheWebSitesConsentPage) {
  open(false);
  auto* note = screen()->findChild<PdConsentNote*>();
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->text().contains(AppLocale::s().pdConsentLink().toHtmlEscaped()));
  // The signal is raised directly, so the test does not depend on where the link falls in the
  // laid-out text.
  Q_EMIT note->linkActivated(QStringLiteral("consent"));
  EXPECT_EQ(world.launcher.launched, (QList<QUrl>{QUrl("https://brumora.example/consent")}));
}

TEST_F(AuthScreenTest, TypingSixDigitsVerifiesOnceAndClosesWithTheProfile) {
  open();
  type("12345");
  EXPECT_EQ(boxes(), (QStringList{"1", "2", "3", "4", "5", ""}));
  EXPECT_EQ(focusedBox(), 5);
  // Five digits must not send anything; only the sixth one does, without a press of the confirm
  // button.
  EXPECT_EQ(verifyRequests(), 0);
  type("6");
  finishVerify();
  EXPECT_EQ(verifyRequests(), 1);
  ASSERT_TRUE(pushed->isClosed());
  ASSERT_TRUE(pushed->result().has_value());
  // The screen returns the profile of the account that the back end signed in, and the session is
  // open by then.
  EXPECT_EQ(pushed->result()->tgUserId, world.backend.signInAccount);
  EXPECT_TRUE(world.auth->isLoggedIn());
}

// The box to paste into and the expected focus are zero-based. The focus is compared only in cases
// that send nothing, and one verification also means that the screen closes.
struct PasteCase {
  const char* name;
  int into;
  const char* text;
  QStringList boxes;
  int focus;
  int verifies;
};

class AuthScreenPaste : public AuthScreenTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(AuthScreenPaste, SpreadsTheDigitsFromTheFirstBox) {
  // Fixes the code that the back end accepts, so that a paste of all six digits signs in.
  world.backend.signInCode = QStringLiteral("123456");
  open();
  // After open() the first box has the focus, so the 9 lands there even when the paste goes into
  // another box.
  if (GetParam().into > 0) {
    // Something typed before the paste is replaced.
    type("9");
  }
  paste(GetParam().into, QString::fromUtf8(GetParam().text));
  EXPECT_EQ(boxes(), GetParam().boxes);
  // With a full code the check is already running and the boxes are disabled, so there is no focus
  // to compare.
  if (GetParam().verifies == 0) {
    EXPECT_EQ(focusedBox(), GetParam().focus);
  }
  // When nothing was sent this passes straight away, and the next check confirms that the count is
  // still 0.
  finishVerify();
  EXPECT_EQ(verifyRequests(), GetParam().verifies);
  EXPECT_EQ(pushed->isClosed(), GetParam().verifies == 1);
}

// Everything but digits is skipped and the rest fills the boxes from the first one, wherever the
// paste was made. "1a2b3" pasted into the second box gives 1, 2, 3 and puts the focus on index 3,
// the fourth box. "Code: 1234567" fills all six and drops the 7.
INSTANTIATE_TEST_SUITE_P(
    Pastes, AuthScreenPaste,
    ::testing::Values(
        PasteCase{"SpacedCodeInBoxOne", 0, "12 34-56", {"1", "2", "3", "4", "5", "6"}, 5, 1},
        PasteCase{"CodeInBoxFour", 3, "123456", {"1", "2", "3", "4", "5", "6"}, 5, 1},
        PasteCase{"DigitsBeyondSixAreDropped", 0, "Code: 1234567", {"1", "2", "3", "4", "5", "6"}, 5, 1},
        PasteCase{"ThreeDigitsFocusTheFourthBox", 1, "1a2b3", {"1", "2", "3", "", "", ""}, 3, 0},
        PasteCase{"FiveDigitsSendNothing", 0, "12345", {"1", "2", "3", "4", "5", ""}, 5, 0},
        PasteCase{"NoDigitsChangeNothing", 0, "abc", {"", "", "", "", "", ""}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthScreenTest, BackspaceInAnEmptyBoxEmptiesAndFocusesThePreviousOne) {
  open();
  type("1234");
  ASSERT_EQ(focusedBox(), 4);
  // Box 4 is still empty, so the key acts on box 3: its 4 goes and the focus follows. The next
  // press finds box 3 empty and does the same to box 2.
  QTest::keyClick(box(4), Qt::Key_Backspace);
  EXPECT_EQ(boxes(), (QStringList{"1", "2", "3", "", "", ""}));
  EXPECT_EQ(focusedBox(), 3);
  QTest::keyClick(box(3), Qt::Key_Backspace);
  EXPECT_EQ(boxes(), (QStringList{"1", "2", "", "", "", ""}));
  EXPECT_EQ(focusedBox(), 2);
  // A filled box deletes its own digit first.
  box(1)->setFocus();
  // Backspace deletes the character before the cursor, so the cursor is first put behind the
  // digit.
  QTest::keyClick(box(1), Qt::Key_End);
  QTest::keyClick(box(1), Qt::Key_Backspace);
  EXPECT_EQ(boxes(), (QStringList{"1", "", "", "", "", ""}));
  EXPECT_EQ(focusedBox(), 1);
  box(0)->setFocus();
  QTest::keyClick(box(0), Qt::Key_End);
  QTest::keyClick(box(0), Qt::Key_Backspace);
  // The second press finds the first box empty with no box before it, and the focus has to stay
  // there.
  QTest::keyClick(box(0), Qt::Key_Backspace);
  EXPECT_EQ(boxes(), (QStringList{"", "", "", "", "", ""}));
  EXPECT_EQ(focusedBox(), 0);
}

TEST_F(AuthScreenTest, LettersNeverReachABox) {
  open();
  // The minus sign is tried as well as the letter, and neither may fill the box or move the focus
  // on.
  QTest::keyClicks(box(0), "a-");
  EXPECT_EQ(boxes(), (QStringList{"", "", "", "", "", ""}));
  EXPECT_EQ(focusedBox(), 0);
}

TEST_F(AuthScreenTest, ConfirmWithFiveDigitsAsksForAllSixAndSendsNothing) {
  open();
  type("12345");
  // The button can be pressed with an incomplete code and answers with a message. The digits stay,
  // so the user only has to add the missing one.
  QTest::mouseClick(screen()->confirmButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(screen()->errorText(), AppLocale::s().enterFullCode());
  EXPECT_EQ(verifyRequests(), 0);
  EXPECT_EQ(boxes(), (QStringList{"1", "2", "3", "4", "5", ""}));
}

// The message is a function, so the text is looked up when the test runs and not when the list of
// cases is built. A false focusesFirstBox means that the focus is not compared.
struct VerifyFailure {
  const char* name;
  std::function<void(sign_in_test::SignInWorld&)> setUp;
  std::function<QString()> message;
  bool focusesFirstBox;
};

class AuthScreenVerifyFails : public AuthScreenTest, public ::testing::WithParamInterface<VerifyFailure> {};

TEST_P(AuthScreenVerifyFails, ShowsOneMessageAndEmptiesTheBoxes) {
  open();
  // Installed after open(), so the request for the link has already succeeded and only the
  // verification meets the failure.
  GetParam().setUp(world);
  type("654321");
  EXPECT_TRUE(screen()->isBusy());
  // While the code is checked nothing can be changed or sent again.
  for (int i = 0; i < kSignInCodeLength; ++i) EXPECT_FALSE(box(i)->isEnabled());
  EXPECT_FALSE(screen()->resendButton()->isEnabled());
  EXPECT_FALSE(screen()->confirmButton()->isEnabled());
  EXPECT_FALSE(screen()->backButton()->isEnabled());
  finishVerify();
  EXPECT_FALSE(pushed->isClosed());
  EXPECT_EQ(screen()->errorText(), GetParam().message());
  EXPECT_EQ(boxes(), (QStringList{"", "", "", "", "", ""}));
  // One verification (the network layer may send it again itself after a broken connection).
  EXPECT_GE(verifyRequests(), 1);
  // The focus returns after a delay of its own, separate from the one that follows the start.
  world.clock.advance(AuthScreen::kFocusAfterError);
  settle();
  if (GetParam().focusesFirstBox) {
    EXPECT_EQ(focusedBox(), 0);
  }
  EXPECT_FALSE(world.auth->isLoggedIn());
}

// The invalid code needs no set-up, as the back end refuses 654321 by itself. The other two differ
// in how far the reply gets: bytes that are not HTTP count as a network error, a proper reply
// whose body is not JSON as a server error.
INSTANTIATE_TEST_SUITE_P(
    Failures, AuthScreenVerifyFails,
    ::testing::Values(
        VerifyFailure{"InvalidCode", [](auto&) {}, [] { return AppLocale::s().invalidCode(); }, true},
        VerifyFailure{"NetworkError",
                      [](auto& w) { w.server.on("POST", "/auth/verify", FakeReply{.raw = QByteArray("not http\r\n\r\n")}); },
                      [] { return AppLocale::s().networkError(); }, true},
        VerifyFailure{"UnreadableReply",
                      [](auto& w) { w.server.on("POST", "/auth/verify", FakeReply::json("<html>")); },
                      [] { return AppLocale::s().serverError(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthScreenTest, RequestANewCodeAsksAgainAndKeepsTheDigits) {
  open();
  type("12");
  QTest::mouseClick(screen()->resendButton(), Qt::LeftButton);
  EXPECT_FALSE(screen()->resendButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([this] { return !screen()->isBusy(); }));
  // One request comes from open() and one from the button, and each of them opened the bot.
  EXPECT_EQ(world.server.requestsTo("/auth/request").size(), 2);
  EXPECT_EQ(world.launcher.launched.size(), 2);
  EXPECT_EQ(screen()->step(), AuthScreen::Step::verify);
  EXPECT_EQ(boxes(), (QStringList{"1", "2", "", "", "", ""}));
}

// Runs each failure on a fresh screen but in the same world, so what one case sets up is still
// there in the next. The launcher broken by the first case does not hide the later messages,
// because those failures come from the request for the link.
TEST_F(AuthScreenTest, StartFailuresStayOnTheFirstStepWithTheirMessage) {
  struct Case {
    std::function<void()> setUp;
    QString message;
  };
  const Case cases[] = {
      {[this] {
         // Both are needed for this case: launching fails, and no link scheme is reported as one
         // that can be opened.
         world.launcher.launchSucceeds = false;
         world.launcher.launchableSchemes.clear();
       },
       AppLocale::s().cannotOpenTelegram()},
      {[this] { world.server.on("GET", "/auth/request", FakeReply::json("{}", 500)); }, AppLocale::s().serverError()},
      {[this] { world.server.on("GET", "/auth/request", FakeReply{.reset = true}); }, AppLocale::s().networkError()},
  };
  for (const Case& c : cases) {
    c.setUp();
    open(false);
    tapBotButton();
    ASSERT_TRUE(pumpUntil([this] { return !screen()->isBusy(); }));
    EXPECT_EQ(screen()->step(), AuthScreen::Step::start);
    EXPECT_EQ(screen()->errorText(), c.message);
    // The button works again after a failure, so the user can try once more without leaving the
    // screen.
    EXPECT_TRUE(screen()->botButton()->isEnabled());
    // Takes the failed screen off the navigator before the next case pushes its own.
    world.navigator().pop();
    settle();
  }
}

TEST_F(AuthScreenTest, CancelAndTheBackArrowOnEachStep) {
  // Code step: the back arrow returns to the first step with empty boxes.
  open();
  type("12");
  QTest::mouseClick(screen()->backButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(screen()->step(), AuthScreen::Step::start);
  EXPECT_FALSE(pushed->isClosed());
  // Going back clears the digits, so a later visit to the code step does not start with half of an
  // old code.
  EXPECT_EQ(boxes(), (QStringList{"", "", "", "", "", ""}));
  // First step: Cancel closes without a result.
  QTest::mouseClick(screen()->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(pushed->isClosed());
  EXPECT_EQ(pushed->result(), std::nullopt);

  // The back action on the code step returns to the first step too; on the first it closes.
  open();
  // The back action counts as handled both times. On the code step the screen uses it to return to
  // the first step, and only the second call takes the screen away.
  EXPECT_TRUE(world.navigator().maybePop());
  settle();
  EXPECT_EQ(screen()->step(), AuthScreen::Step::start);
  EXPECT_TRUE(world.navigator().maybePop());
  settle();
  EXPECT_TRUE(pushed->isClosed());
  EXPECT_EQ(pushed->result(), std::nullopt);
}

TEST_F(AuthScreenTest, LeavingWhileTheLinkIsAskedForOpensNoBot) {
  open(false);
  // Slow replies keep the request for the link under way while the screen is popped right after
  // the tap.
  world.backend.latencyMs = 50;
  tapBotButton();
  world.navigator().pop();
  ASSERT_TRUE(pumpUntil([this] { return pushed->screen.isNull(); }));
  // The request either ended with the screen or its answer is dropped.
  settle(20);
  // An answer that arrives after the screen is gone must not bring up the bot.
  EXPECT_TRUE(world.launcher.launched.isEmpty());
}

TEST_F(AuthScreenTest, LeavingWhileTheCodeIsCheckedSignsNobodyIn) {
  open();
  // The verification never gets a reply, so the screen stays busy until it is closed.
  world.server.on("POST", "/auth/verify", FakeReply{.neverAnswer = true});
  type("123456");
  ASSERT_TRUE(screen()->isBusy());
  // Waits until the server has the request; closing any earlier would test a check that had not
  // gone out.
  ASSERT_TRUE(pumpUntil([this] { return verifyRequests() == 1; }));
  world.navigator().pop();
  ASSERT_TRUE(pumpUntil([this] { return pushed->screen.isNull(); }));
  settle(20);
  EXPECT_FALSE(world.auth->isLoggedIn());
  // Besides the session staying closed, nothing may be left in the secret store.
  EXPECT_TRUE(world.secrets.values().isEmpty());
}

}  // namespace
}  // namespace brumora
