// Enter, the first field of a dialog and where the focus ring may be drawn.

#include "platform/fake_clock.h"
#include "ui/app_root.h"
#include "ui/dialog.h"
#include "ui/focus_ring.h"
#include "ui/popup_route.h"
#include "ui/popup_view.h"
#include "ui/switch_button.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>

namespace brumora {
namespace {

using test::settle;

// Gives each test an active window with one page, whose focusable button sits in the top left
// corner. Activation matters because the tests read QApplication::focusWidget(), which follows the
// active window.
class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() : root(clock) {
    root.resize(600, 500);
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);  // the first control at the window's very edge
    row->setSpacing(12);
    edgeButton = new QToolButton();
    edgeButton->setFocusPolicy(Qt::StrongFocus);
    edgeButton->setFixedSize(40, 40);
    row->addWidget(edgeButton, 0, Qt::AlignTop);
    row->addWidget(new QLabel(QStringLiteral("Title")), 1, Qt::AlignTop);
    root.navigator().push(std::make_unique<PageRoute>(content, QStringLiteral("page")));
    root.show();
    root.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&root));
    settle();
  }

  // The task starts running when called, so the route is on the stack on return. The result comes
  // later through the task: a value if the route was closed with one, nullopt if it was merely
  // popped.
  template <class T>
  static QCoro::Task<std::optional<T>> await(AppNavigator& nav, std::unique_ptr<Route> route) {
    co_return co_await nav.push<T>(std::move(route));
  }

  // A dialog with the given body and Cancel / `positive` actions, the positive one default.
  static std::unique_ptr<DialogRoute> formDialog(QWidget* body, ButtonVariant positive,
                                                 QPushButton** positiveButton = nullptr) {
    auto* content = new DialogContent(QStringLiteral("Form"), body);
    auto route = std::make_unique<DialogRoute>(content, PopupOptions{.name = QStringLiteral("form")});
    // The actions need the route they close, but the route is returned to the caller. The raw
    // pointer stays valid for them because the route holds the content its buttons belong to.
    DialogRoute* r = route.get();
    content->addAction(QStringLiteral("Cancel"), ButtonVariant::text, [r] { r->close(false); });
    QPushButton* ok = content->addAction(QStringLiteral("OK"), positive, [r] { r->close(true); });
    ok->setDefault(true);
    if (positiveButton != nullptr) *positiveButton = ok;
    return route;
  }

  test::InstantMotion motion;
  FakeClock clock;
  AppRoot root;
  QToolButton* edgeButton = nullptr;
};

struct EnterCase {
  const char* name;
  std::function<QAbstractButton*()> make;
  // Qt has separate codes for the main Return key and the keypad's Enter, and the latter arrives
  // with KeypadModifier; the cases cover both.
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

// GoogleTest finds this by its name and prints the case's name; without it the parameter would be
// dumped as raw bytes.
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

// KeyboardTest already derives from testing::Test, so the parameter comes in through the interface
// class and not through TestWithParam, which would bring a second Test base.
class EnterOnAButton : public KeyboardTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterOnAButton, PressesTheFocusedButton) {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  QAbstractButton* button = GetParam().make();
  button->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(button);
  root.navigator().push(std::make_unique<PageRoute>(page, QStringLiteral("buttons")));
  settle();
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  button->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button, GetParam().key, GetParam().modifiers);
  EXPECT_EQ(clicked.count(), 1);

  button->setEnabled(false);
  button->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button, GetParam().key, GetParam().modifiers);
  // The spy is not cleared, so the 1 is still the press made while the button was enabled.
  EXPECT_EQ(clicked.count(), 1) << "a disabled button stays unpressed";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, EnterOnAButton,
    ::testing::Values(
        EnterCase{"pushButtonEnter", [] { return new QPushButton(QStringLiteral("Save")); },
                  Qt::Key_Return, Qt::NoModifier},
        EnterCase{"pushButtonKeypadEnter", [] { return new QPushButton(QStringLiteral("Save")); },
                  Qt::Key_Enter, Qt::KeypadModifier},
        EnterCase{"iconButton", [] { return new QToolButton(); }, Qt::Key_Return, Qt::NoModifier},
        EnterCase{"checkBox", [] { return new QCheckBox(QStringLiteral("Ice")); }, Qt::Key_Return,
                  Qt::NoModifier},
        EnterCase{"switch", [] { return new SwitchButton(); }, Qt::Key_Enter, Qt::KeypadModifier}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, ADialogOpensWithItsFirstTextFieldFocusedAndEnterThereSubmits) {
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  auto* spin = new QSpinBox();  // a spin box's own editor is no text field of the form
  auto* name = new QLineEdit();
  auto* place = new QLineEdit();
  column->addWidget(new QLabel(QStringLiteral("Name")));
  // Placed ahead of both line edits on purpose: QSpinBox contains a QLineEdit of its own, so
  // picking the first one by class alone would stop there and not at name.
  column->addWidget(spin);
  column->addWidget(name);
  column->addWidget(place);
  auto task = await<bool>(root.navigator(), formDialog(body, ButtonVariant::filled));
  settle();
  EXPECT_EQ(QApplication::focusWidget(), name);

  // Typed at once, nothing reaches the page below.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("North Star"));
  EXPECT_EQ(name->text(), QStringLiteral("North Star"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(QCoro::waitFor(task), true);
}

TEST_F(KeyboardTest, EnterWithNoFocusedButtonPressesTheDefaultButNeverADestructiveOne) {
  // Runs the same dialog twice. With the filled variant, Enter alone answers true; with the danger
  // variant the dialog stays open until its button is focused and pressed.
  for (const auto& [variant, answers] : {std::pair{ButtonVariant::filled, true},
                                         std::pair{ButtonVariant::danger, false}}) {
    QPushButton* positive = nullptr;
    auto task = await<bool>(root.navigator(), formDialog(new QLabel(QStringLiteral("Sure?")), variant, &positive));
    settle();
    Route* dialog = root.navigator().currentRoute();
    QPushButton* cancel = nullptr;
    // formDialog() hands out just the positive button, so Cancel is looked up by its text.
    for (auto* b : dialog->view()->findChildren<QPushButton*>()) {
      if (b->text() == QStringLiteral("Cancel")) cancel = b;
    }
    EXPECT_EQ(QApplication::focusWidget(), answers ? positive : cancel)
        << "no text field: the default button, else the first action";
    // Moves the focus from the button to the dialog's view, so the key reaches the dialog's own
    // handling and not a focused button's.
    dialog->view()->setFocus(Qt::OtherFocusReason);  // no button of it focused
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    settle();
    if (answers) {
      EXPECT_EQ(QCoro::waitFor(task), true);
    } else {
      EXPECT_TRUE(dialog->isCurrent()) << "Enter does not delete";
      positive->setFocus(Qt::TabFocusReason);  // pressed deliberately, it does
      QTest::keyClick(positive, Qt::Key_Return);
      EXPECT_EQ(QCoro::waitFor(task), true);
    }
  }
}

TEST_F(KeyboardTest, EnterInAMultiLineFieldBreaksTheLine) {
  auto* notes = new QPlainTextEdit();
  auto task = await<bool>(root.navigator(), formDialog(notes, ButtonVariant::filled));
  settle();
  notes->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(notes, QStringLiteral("a"));
  QTest::keyClick(notes, Qt::Key_Return);
  QTest::keyClicks(notes, QStringLiteral("b"));
  EXPECT_EQ(notes->toPlainText(), QStringLiteral("a\nb"));
  // The dialog still lies above the page, so Return did not press the default OK button.
  EXPECT_TRUE(root.navigator().canPop());
  root.navigator().pop();
  // Closing by pop() gives nullopt, which sets it apart from OK's true and Cancel's false.
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

TEST_F(KeyboardTest, TheRingOfAControlAtTheWindowEdgeStaysInsideTheWindowAndOffItsNeighbour) {
  // The button occupies pixels 0 to 39 both ways and the page has no margins, so a ring drawn
  // outside it would begin at negative coordinates and has to be pulled in at the left and top.
  edgeButton->setFocus(Qt::TabFocusReason);
  const std::optional<QRectF> ring = root.focusRing().ringRect();
  ASSERT_TRUE(ring);
  EXPECT_TRUE(QRectF(root.rect()).contains(*ring)) << "the whole stroke lies in the window";
  // The distance of at least 1 leaves room for the stroke's own width, part of which falls outside
  // the rectangle it follows.
  EXPECT_GE(ring->left(), 1.0);
  EXPECT_GE(ring->top(), 1.0);
  // The button's right() is 39, so the ring must reach beyond that on the side facing the title.
  EXPECT_GT(ring->right(), edgeButton->geometry().right()) << "still round the button where there is room";
}

TEST_F(KeyboardTest, NoRingOverAPopupThatCoversTheControl) {
  edgeButton->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(root.focusRing().ringRect());
  auto* sheetBody = new QLabel(QStringLiteral("A sheet"));
  // At 460 of the window's 500 pixels, a sheet rising from the bottom leaves at most 40, the
  // height of the button, so a ring round the button would run onto the sheet.
  sheetBody->setMinimumHeight(460);  // reaches over the page's top row
  root.navigator().push(std::make_unique<BottomSheetRoute>(sheetBody));
  settle();
  // Even where the focus stays on (or goes back to) the control below, no ring is painted on the sheet.
  edgeButton->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(root.focusRing().ringRect());
  root.navigator().pop();
  settle();
  // Focus is set again explicitly, so the check does not depend on where the pop left it.
  edgeButton->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(root.focusRing().ringRect()) << "uncovered again";
}

}  // namespace
}  // namespace brumora
