/*
 * Opens the pair dialog through the navigator, works it with mouse and keys, and checks the answer
 * it gives back. A coroutine waits for the dialog and writes its result into the fixture, so a
 * test acts, lets the events settle and then looks at that result. The result has two levels:
 * whether the dialog has closed, and whether it closed with a pair. Further tests measure the
 * fields and their focus rings inside the window.
 */
#include "teams_test_support.h"

#include "l10n/app_locale.h"
#include "models/legacy_team_id.h"
#include "screens/teams/dm_team_dialog.h"
#include "screens/teams/teams_widgets.h"
#include "ui/app_root.h"
#include "ui/focus_ring.h"
#include "ui/popup_route.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using teams_test::settle;

// Awaits the dialog and keeps its answer.
QCoro::Task<void> answerOf(AppNavigator* navigator, std::optional<DmTeam> initial,
                           std::optional<std::optional<DmTeam>>* answer) {
  // The answer is written only after the dialog closes, so what the pointer refers to has to live
  // until then.
  QCoro::Task<std::optional<DmTeam>> asking = showDmTeamDialog(*navigator, std::move(initial));
  *answer = co_await asking;
}

// Holds the running dialog and its result for the tests. Each test calls open() first, since the
// route and the dialog are found there and the helpers search through the route's view.
class DmTeamDialogTest : public ::testing::Test {
 protected:
  void open(std::optional<DmTeam> initial = std::nullopt) {
    // The task is kept in the fixture because the wait goes on long after this function returns.
    task.emplace(answerOf(&env.navigator(), std::move(initial), &answer));
    settle();
    route = qobject_cast<PopupRoute*>(env.navigator().currentRoute());
    ASSERT_NE(route, nullptr);
    // The lookups end in members rather than a return value, since the fatal asserts work only in
    // functions that return void.
    dialog = route->view()->findChild<DmTeamDialog*>();
    ASSERT_NE(dialog, nullptr);
  }
  // Finds a button by its label, so the text has to be in the language now in use; gives null if
  // no label matches.
  QPushButton* button(const QString& text) {
    for (auto* b : route->view()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  QString title() { return route->view()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(); }
  // Selecting the old text first makes the typing replace it. An empty text sends no keys and
  // would leave the old one standing.
  void type(LabeledField* field, const QString& text) {
    field->lineEdit()->setFocus();
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), text);
  }

  // A dialog left open is closed while the answer it writes into still exists.
  void TearDown() override {
    env.navigator().popUntilRoot();
    settle();
  }

  // Declared first and so destroyed last, after the task and the answer.
  teams_test::TeamsEnv env;
  std::optional<QCoro::Task<void>> task;
  // Empty while the dialog is open; set but holding an empty inner value once it closed without a
  // pair; both set once a pair was given. It is destroyed before the task, being declared after
  // it.
  std::optional<std::optional<DmTeam>> answer;
  // Becomes null by itself if the route is deleted on closing.
  QPointer<PopupRoute> route;
  DmTeamDialog* dialog = nullptr;
};

// In the narrowest window every field of the pair dialog lies wholly inside it and inside the
// dialog's card, short names or long.
TEST_F(DmTeamDialogTest, EveryFieldStaysInsideANarrowWindow) {
  // The window is narrowed before opening, so the dialog is laid out for 400 pixels from the
  // start.
  env.root.resize(400, 760);
  settle();
  open(DmTeam{.name = QStringLiteral("Rossi / Bianchi"),
              .lead = {QStringLiteral("Anna"), QStringLiteral("Rossi")},
              .second = {QStringLiteral("Marco"), QStringLiteral("Bianchi")}});
  for (LabeledField* field : {dialog->nameField(), dialog->leadFirst(), dialog->leadLast(), dialog->secondFirst(),
                              dialog->secondLast()}) {
    const QRect inWindow(field->mapTo(&env.root, QPoint(0, 0)), field->size());
    EXPECT_GE(inWindow.left(), 0);
    // QRect::right() is the last pixel inside, so in a window 400 wide it may be at most 399.
    EXPECT_LE(inWindow.right(), env.root.width() - 1);
    const QRect inCard(field->mapTo(route->view(), QPoint(0, 0)), field->size());
    EXPECT_TRUE(route->view()->rect().contains(inCard)) << inCard.x() << "," << inCard.right();
    // The dialog's scroll area shows the field's right edge.
    const QWidget* viewport = dialog->parentWidget();
    const QRect inViewport(field->mapTo(viewport, QPoint(0, 0)), field->size());
    EXPECT_LE(inViewport.right(), viewport->width() - 1);
  }
}

TEST_F(DmTeamDialogTest, BlankNameShowsTheErrorUntilTyping) {
  open();
  const AppStrings& s = AppLocale::s();
  EXPECT_EQ(title(), s.newDmTeam());
  ASSERT_NE(button(s.create()), nullptr);
  type(dialog->nameField(), QStringLiteral("   "));
  QTest::mouseClick(button(s.create()), Qt::LeftButton);
  settle();
  EXPECT_FALSE(answer.has_value()) << "the dialog stays open";
  EXPECT_EQ(dialog->nameError(), s.enterTeamName());
  // Typed without selecting first, so the letter joins the three blanks and the error has to go at
  // the first key.
  QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("P"));
  EXPECT_TRUE(dialog->nameError().isEmpty());
  EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("   P")) << "what was typed stays";
}

TEST_F(DmTeamDialogTest, NewPairIsTrimmedAndMayHaveEmptyPlayers) {
  open();
  type(dialog->nameField(), QStringLiteral("  Rossi / Bianchi  "));
  QTest::mouseClick(button(AppLocale::s().create()), Qt::LeftButton);
  settle();
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  const DmTeam& team = **answer;
  EXPECT_EQ(team.name, QStringLiteral("Rossi / Bianchi"));
  // The id has to be present in the answer itself, before the pair reaches any storage.
  ASSERT_TRUE(team.storedId);
  EXPECT_EQ(team.storedId->size(), 36) << "a fresh UUID";
  EXPECT_TRUE(team.lead.firstName.isEmpty() && team.lead.lastName.isEmpty());
  EXPECT_TRUE(team.second.firstName.isEmpty() && team.second.lastName.isEmpty());
}

// The pair is opened without a stored id, so its id has to come from the name it had then.
TEST_F(DmTeamDialogTest, EditedPairKeepsItsIdThroughARenameAndTrimsEveryField) {
  open(DmTeam{.name = QStringLiteral("Old"),
              .lead = {QStringLiteral("Anna"), QStringLiteral("Rossi")},
              .second = {QStringLiteral("Marco"), QStringLiteral("Bianchi")}});
  const AppStrings& s = AppLocale::s();
  EXPECT_EQ(title(), s.editTeam());
  EXPECT_EQ(dialog->leadFirst()->text(), QStringLiteral("Anna"));
  EXPECT_EQ(dialog->secondLast()->text(), QStringLiteral("Bianchi"));
  type(dialog->nameField(), QStringLiteral(" New "));
  type(dialog->leadFirst(), QStringLiteral(" Anna Maria "));
  type(dialog->leadLast(), QStringLiteral(" De Luca"));
  type(dialog->secondFirst(), QStringLiteral("Luca "));
  // Blanks alone are trimmed to an empty last name, which is accepted for a player though not for
  // the pair's name.
  type(dialog->secondLast(), QStringLiteral("  "));
  QTest::mouseClick(button(s.save()), Qt::LeftButton);
  settle();
  ASSERT_TRUE(answer && *answer);
  const DmTeam& team = **answer;
  // Derived from "Old", not from "New": an id that followed the rename would no longer point at
  // the same pair.
  EXPECT_EQ(team.storedId, legacyTeamId(u"dm", QStringLiteral("Old")));
  EXPECT_EQ(team.name, QStringLiteral("New"));
  EXPECT_EQ(team.lead.firstName, QStringLiteral("Anna Maria"));
  EXPECT_EQ(team.lead.lastName, QStringLiteral("De Luca"));
  EXPECT_EQ(team.second.firstName, QStringLiteral("Luca"));
  EXPECT_TRUE(team.second.lastName.isEmpty());
}

// Every field, the right-hand ones too, shows its whole focus ring.
TEST_F(DmTeamDialogTest, EveryFieldShowsItsWholeFocusRing) {
  // Keyboard focus is given only in an active window, so the test stops here if activation fails.
  env.root.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&env.root));
  open();
  // The keyboard in use: there and back.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QList<QWidget*> seen;
  // Tab walks through the focusable widgets until one comes round again; the limit of 20 ends the
  // walk should that not happen.
  for (int i = 0; i < 20; ++i) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    if (seen.contains(focused)) break;
    seen.append(focused);
    // Buttons and other stops are passed over, as only the text fields are measured.
    if (qobject_cast<QLineEdit*>(focused) != nullptr) {
      EXPECT_TRUE(env.root.focusRing().ringRect().has_value());
      EXPECT_FALSE(env.root.focusRing().isRingCut()) << "field " << seen.size() << " has its ring cut";
    }
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  // Without these two the loop could pass without having met a single field.
  EXPECT_TRUE(seen.contains(dialog->nameField()->lineEdit()));
  EXPECT_TRUE(seen.contains(dialog->leadFirst()->lineEdit()));
}

// Typed at once into the name, nothing reaching the Create button behind it; Enter in any field
// creates the pair, Enter with a blank name keeps the dialog and points at the name.
TEST_F(DmTeamDialogTest, OpensWithTheNameFocusedAndEnterCreates) {
  env.root.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&env.root));
  open();
  ASSERT_EQ(QApplication::focusWidget(), dialog->nameField()->lineEdit());
  // The focus is on the blank name, so Enter has to be refused there as a press on Create would
  // be.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(answer.has_value()) << "a blank name is no pair";
  EXPECT_EQ(dialog->nameError(), AppLocale::s().enterTeamName());

  // Sent to whichever widget has the focus: the name arrives only if the refused Enter left the
  // focus on its field.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rossi / Bianchi"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog->leadFirst()->lineEdit());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Anna"));
  // The keypad's Enter is a different key code from Return, and here it is pressed in a player's
  // field rather than in the name.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  settle();
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->name, QStringLiteral("Rossi / Bianchi"));
  EXPECT_EQ((*answer)->lead.firstName, QStringLiteral("Anna"));
}

// One way of closing the dialog without saving, run against the navigator that shows it.
struct CloseCase {
  const char* name;
  std::function<void(AppNavigator&)> close;
};

// Takes the parameter through WithParamInterface because the fixture is already a gtest Test;
// TestWithParam would bring in that base a second time.
class DmTeamDialogCloseTest : public DmTeamDialogTest, public ::testing::WithParamInterface<CloseCase> {};

// Opens a complete, valid pair, so that an empty result can come only from the way of closing and
// not from a refused name.
TEST_P(DmTeamDialogCloseTest, GivesNothing) {
  open(DmTeam{.storedId = QStringLiteral("id"), .name = QStringLiteral("Pair")});
  GetParam().close(env.navigator());
  settle();
  ASSERT_TRUE(answer.has_value()) << "the dialog closed";
  EXPECT_FALSE(answer->has_value());
  EXPECT_EQ(qobject_cast<PopupRoute*>(env.navigator().currentRoute()), nullptr);
}

// A click at the corner of the view, the Cancel button and the Escape key must lead to the same
// outcome.
INSTANTIATE_TEST_SUITE_P(
    DmTeamDialog, DmTeamDialogCloseTest,
    ::testing::Values(CloseCase{"outsideClick",
                                [](AppNavigator& navigator) {
                                  auto* r = qobject_cast<PopupRoute*>(navigator.currentRoute());
                                  QTest::mouseClick(r->view(), Qt::LeftButton, {}, QPoint(3, 3));
                                }},
                      CloseCase{"cancel",
                                [](AppNavigator& navigator) {
                                  auto* r = qobject_cast<PopupRoute*>(navigator.currentRoute());
                                  // The button is looked up by its translated label, as it has no
                                  // accessor in the dialog that is used here.
                                  for (auto* b : r->view()->findChildren<QPushButton*>())
                                    if (b->text() == AppLocale::s().cancel()) QTest::mouseClick(b, Qt::LeftButton);
                                }},
                      CloseCase{"escape",
                                [](AppNavigator& navigator) {
                                  QTest::keyClick(navigator.currentRoute()->view(), Qt::Key_Escape);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
