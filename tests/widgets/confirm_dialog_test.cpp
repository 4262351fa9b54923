/*
 * Opens the confirm dialog in a full app root and checks the answer its coroutine gives: true for
 * the confirm button, false for cancel, a click outside, Escape or removal of the route. ask()
 * runs the coroutine as far as its wait for an answer, which is why dialog() and button() can find
 * the open popup straight afterwards. The cases then act on it and collect the result with
 * QCoro::waitFor, which runs the event loop until the task is done.
 */
#include "widgets/confirm_dialog.h"

#include "l10n/app_locale_provider.h"
#include "platform/fake_clock.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/popup_route.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

class ConfirmDialogTest : public ::testing::Test {
 protected:
  ConfirmDialogTest() : root(clock) {
    motion::setAnimationsEnabled(false);
    root.resize(800, 600);
    // Gives the navigator a root page, so the dialog opens on top of something and popping it
    // leaves one route behind.
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("board"))));
    root.show();
  }
  ~ConfirmDialogTest() override { motion::setAnimationsEnabled(true); }

  QCoro::Task<bool> ask() {
    return showConfirmDialog(root.navigator(), {.title = QStringLiteral("Delete situation?"),
                                                .message = QStringLiteral("It cannot be undone."),
                                                .confirmLabel = QStringLiteral("Delete")});
  }
  // Null when the route on top is not a popup, so it also tells whether the dialog is open.
  PopupRoute* dialog() { return qobject_cast<PopupRoute*>(root.navigator().currentRoute()); }
  // Finds a button by its visible text and returns null if there is none. It goes through dialog()
  // unchecked, so the dialog must be open.
  QPushButton* button(const QString& text) {
    for (auto* b : dialog()->view()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }

  FakeClock clock;
  AppRoot root;
};

TEST_F(ConfirmDialogTest, ShowsTitleMessageAndButtonsInTheirPlaces) {
  auto task = ask();
  ASSERT_NE(dialog(), nullptr);
  auto* title = dialog()->view()->findChild<QLabel*>(QStringLiteral("dialogTitle"));
  auto* message = dialog()->view()->findChild<QLabel*>(QStringLiteral("dialogMessage"));
  ASSERT_TRUE(title && message);
  EXPECT_EQ(title->text(), QStringLiteral("Delete situation?"));
  EXPECT_EQ(message->text(), QStringLiteral("It cannot be undone."));
  // No locale has been loaded in this case, so the cancel label is the Russian default, while the
  // confirm label is the caller's own text.
  QPushButton* cancel = button(QStringLiteral("Отмена"));
  QPushButton* confirm = button(QStringLiteral("Delete"));
  ASSERT_TRUE(cancel && confirm);
  // x() is relative to the parent, so the comparison relies on both buttons sharing one.
  EXPECT_LT(cancel->x(), confirm->x());
  EXPECT_EQ(confirm->property("variant").toString(), QStringLiteral("danger"));
  QTest::mouseClick(confirm, Qt::LeftButton);
  EXPECT_TRUE(QCoro::waitFor(task));
}

// One way to close the dialog without confirming. The function takes the base fixture because the
// derived one is declared only below; the lambdas cast down to it, which holds since AnswersFalse,
// running on that fixture, is their only caller.
struct DismissCase {
  const char* name;
  std::function<void(ConfirmDialogTest&)> dismiss;
};

// The using declarations make the two protected helpers public, as the lambdas in the case table
// are not members of the fixture.
class ConfirmDialogDismissTest : public ConfirmDialogTest,
                                 public ::testing::WithParamInterface<DismissCase> {
 public:
  using ConfirmDialogTest::button;
  using ConfirmDialogTest::dialog;
};

TEST_P(ConfirmDialogDismissTest, AnswersFalse) {
  auto task = ask();
  GetParam().dismiss(*this);
  EXPECT_FALSE(QCoro::waitFor(task));
  // Only the root page is left, so the dialog's route went away along with the answer.
  EXPECT_FALSE(root.navigator().canPop());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ConfirmDialogDismissTest,
    ::testing::Values(
        DismissCase{"cancel",
                    [](ConfirmDialogTest& t) {
                      QTest::mouseClick(static_cast<ConfirmDialogDismissTest&>(t).button(
                                            QStringLiteral("Отмена")),
                                        Qt::LeftButton);
                    }},
        DismissCase{"tapOutside",
                    [](ConfirmDialogTest& t) {
                      // The popup's view reaches beyond the dialog box itself, so a point 3 px
                      // from its corner counts as outside.
                      QTest::mouseClick(static_cast<ConfirmDialogDismissTest&>(t).dialog()->view(),
                                        Qt::LeftButton, {}, QPoint(3, 3));
                    }},
        DismissCase{"escape",
                    [](ConfirmDialogTest& t) {
                      QTest::keyClick(static_cast<ConfirmDialogDismissTest&>(t).dialog()->view(),
                                      Qt::Key_Escape);
                    }},
        DismissCase{"routeRemoved",
                    [](ConfirmDialogTest& t) {
                      auto& self = static_cast<ConfirmDialogDismissTest&>(t);
                      // Takes the route away from outside the dialog; the waiting task must still
                      // finish, with false.
                      self.dialog()->navigator()->popUntilRoot();
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfirmDialogTest, CancelLabelFollowsTheLanguageActiveWhenItOpens) {
  AppLocaleProvider provider({.loadLocale = [] { return QStringLiteral("en"); },
                              .saveLocale = [](const QString&) {}});
  // Loaded before ask(), because the label is taken from the language active at the time the
  // dialog opens.
  provider.loadLocale();
  auto task = ask();
  EXPECT_NE(button(QStringLiteral("Cancel")), nullptr);
  EXPECT_EQ(button(QStringLiteral("Отмена")), nullptr);
  // Popped without a result, which reads as false.
  root.navigator().pop();
  EXPECT_FALSE(QCoro::waitFor(task));
}

}  // namespace
}  // namespace brumora
