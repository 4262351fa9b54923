/*
 * Checks the texts, button order and answers of the game's yes-or-no dialogs. undoShotText() is
 * tried alone in both languages; then a table of four dialogs is crossed with four ways to answer,
 * which makes 16 cases. Tests that open a dialog keep its task, act on the popup and wait on the
 * task last, because the wait cannot end while the dialog is still asking. The remaining tests
 * cover a language change under an open dialog and the marks that lessons look for.
 */
#include "screens/game/dialogs/game_dialogs.h"

#include "game_dialog_fixture.h"
#include "l10n/app_strings.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_target.h"

#include <functional>

namespace brumora {
namespace {

using test::GameDialogFixture;
using test::settle;

struct UndoTextCase {
  const char* name;
  bool english;
  bool withEndScore;
  const char* expected;
};

class UndoShotTextTest : public ::testing::TestWithParam<UndoTextCase> {};

TEST_P(UndoShotTextTest, JoinsItsPieces) {
  const UndoTextCase& c = GetParam();
  const AppStrings& strings = c.english ? AppStrings::english() : AppStrings::russian();
  // The end is passed before the shot, but the text names the shot first: 3 and 16 become "16 end
  // 3". fromUtf8() is needed for the Cyrillic literals.
  EXPECT_EQ(undoShotText(strings, 3, 16, c.withEndScore), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndoShotTextTest,
    ::testing::Values(
        UndoTextCase{"englishWithEndScore", true, true,
                     "Shot will be deleted 16 end 3, and the saved end score will also be removed."},
        UndoTextCase{"englishWithout", true, false, "Shot will be deleted 16 end 3."},
        UndoTextCase{"russianWithEndScore", false, true,
                     "Будет удалён бросок 16 энд 3, а также сохранённый счёт за этот энд."},
        UndoTextCase{"russianWithout", false, false, "Будет удалён бросок 16 энд 3."}),
    [](const auto& info) { return std::string(info.param.name); });

// How the test answers a dialog.
enum class Answer { negative, positive, tapOutside, escape };

// A row of the table: how to open the dialog, the English texts it must show, and how it reacts to
// a tap outside or Escape.
struct DialogCase {
  // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
  // accepts there.
  const char* name;
  // A function and not a ready task, because the navigator exists only once a test's fixture has
  // been built.
  std::function<QCoro::Task<bool>(AppNavigator&)> open;
  const char* title;
  const char* message;
  const char* negative;
  const char* positive;
  // False only for "tie", which stays open until a button is pressed; for the others, leaving
  // counts as the negative answer.
  bool closesOutside;
};

std::vector<DialogCase> dialogCases() {
  return {
      {"exit", [](AppNavigator& n) { return showExitGameDialog(n); }, "Exit game?",
       "Progress is saved automatically. You can continue later from the saved games list.", "Stay",
       "Exit", true},
      {"undo",
       [](AppNavigator& n) {
         return showUndoShotDialog(n, {.endNumber = 2, .shotNumber = 7, .withEndScore = false});
       },
       "Undo last shot?", "Shot will be deleted 7 end 2.", "Cancel", "Undo shot", true},
      {"tie", [](AppNavigator& n) { return showTiedAfterEndsDialog(n); }, "Tie!",
       "Scores are level after regular ends. Play an extra end?", "Finish (draw)", "Extra end",
       false},
      {"finish", [](AppNavigator& n) { return showFinishGameDialog(n); }, "Finish game?",
       "Game will be marked as completed and stats saved. Continue?", "Cancel", "Finish", true},
  };
}

struct AnswerCase {
  DialogCase dialog;
  Answer answer;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class GameDialogAnswerTest : public GameDialogFixture,
                             public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(GameDialogAnswerTest, Answers) {
  useLanguage("en");
  const DialogCase& d = GetParam().dialog;
  // A QCoro coroutine runs at once up to its first wait, so the popup can be checked on the next
  // line.
  auto task = d.open(root.navigator());
  ASSERT_NE(popup(), nullptr);
  EXPECT_EQ(find<QLabel>(QStringLiteral("dialogTitle"))->text(), QString::fromUtf8(d.title));
  EXPECT_EQ(find<QLabel>(QStringLiteral("dialogMessage"))->text(), QString::fromUtf8(d.message));
  QPushButton* negative = button(QString::fromUtf8(d.negative));
  QPushButton* positive = button(QString::fromUtf8(d.positive));
  // Stops here if either label was not found, since both pointers are used below.
  ASSERT_TRUE(negative && positive);
  // x() is relative to the parent widget, so the comparison relies on both buttons having the same
  // parent.
  EXPECT_LT(negative->x(), positive->x());
  EXPECT_EQ(positive->property("variant").toString(), QStringLiteral("filled"));

  switch (GetParam().answer) {
    case Answer::negative:
      click(negative);
      EXPECT_FALSE(QCoro::waitFor(task));
      break;
    case Answer::positive:
      click(positive);
      EXPECT_TRUE(QCoro::waitFor(task));
      break;
    case Answer::tapOutside:
    case Answer::escape:
      if (GetParam().answer == Answer::tapOutside) {
        tapOutside();
      } else {
        pressEscape();
      }
      // Runs pending events first, so that a close that was only queued shows up in the checks
      // below.
      settle();
      if (d.closesOutside) {
        EXPECT_FALSE(QCoro::waitFor(task));
      } else {
        // Still asking: only its buttons close it.
        EXPECT_FALSE(task.isReady());
        ASSERT_NE(popup(), nullptr);
        // Answers after all, which ends the task and brings the navigator back to the page for the
        // last check.
        click(button(QString::fromUtf8(d.positive)));
        EXPECT_TRUE(QCoro::waitFor(task));
      }
      break;
  }
  // Whatever the answer, the dialog's route must be gone and only the bottom page left.
  EXPECT_FALSE(root.navigator().canPop());
}

std::vector<AnswerCase> answerCases() {
  std::vector<AnswerCase> cases;
  for (const DialogCase& d : dialogCases())
    for (Answer a : {Answer::negative, Answer::positive, Answer::tapOutside, Answer::escape})
      cases.push_back({d, a});
  return cases;
}

std::string answerCaseName(const ::testing::TestParamInfo<AnswerCase>& info) {
  // Indexed by the enum's value, so the order must follow Answer: tapOutside is 2, and the exit
  // dialog's case is named "exit_tapOutside".
  static const char* answers[] = {"negative", "positive", "tapOutside", "escape"};
  return std::string(info.param.dialog.name) + "_" + answers[static_cast<int>(info.param.answer)];
}

INSTANTIATE_TEST_SUITE_P(Dialogs, GameDialogAnswerTest, ::testing::ValuesIn(answerCases()),
                         answerCaseName);

class GameDialogTest : public GameDialogFixture {};

// Chooses no language and expects Russian texts, so it relies on Russian being in effect without a
// provider.
TEST_F(GameDialogTest, UndoNamesTheEndScoreWhenItGoesToo) {
  auto task = showUndoShotDialog(root.navigator(), {.endNumber = 3, .shotNumber = 16, .withEndScore = true});
  EXPECT_EQ(find<QLabel>(QStringLiteral("dialogMessage"))->text(),
            QStringLiteral("Будет удалён бросок 16 энд 3, а также сохранённый счёт за этот энд."));
  clickButton(QStringLiteral("Отменить бросок"));
  EXPECT_TRUE(QCoro::waitFor(task));
}

TEST_F(GameDialogTest, KeepsTheLanguageItOpenedIn) {
  useLanguage("ru");
  auto task = showExitGameDialog(root.navigator());
  locale->changeLocale(QStringLiteral("en"));
  // Gives a late change of the labels the chance to happen before they are read.
  settle();
  EXPECT_NE(button(QStringLiteral("Остаться")), nullptr);
  EXPECT_EQ(find<QLabel>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Выйти из игры?"));
  clickButton(QStringLiteral("Выйти"));
  EXPECT_TRUE(QCoro::waitFor(task));
}

TEST_F(GameDialogTest, OnlyTheFinishTextIsMarkedForLessons) {
  const TutorialAnchors& anchors = tutorialScope->anchors();
  auto exit = showExitGameDialog(root.navigator());
  EXPECT_EQ(popup()->view()->findChildren<TutorialTarget*>().size(), 0);
  // Closed by the navigator and not by a button; the task ends this way too, and its answer is not
  // looked at.
  root.navigator().pop();
  QCoro::waitFor(exit);

  auto finish = showFinishGameDialog(root.navigator());
  QWidget* marked = anchors.contextOf(TutorialAnchor::finishGameConfirm);
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked, find<QLabel>(QStringLiteral("dialogMessage")));
  // Only direct children count, so a target deeper inside the label would not satisfy the test.
  auto* target = marked->findChild<TutorialTarget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->flags().highlightCard);
  clickButton(QStringLiteral("Отмена"));
  EXPECT_FALSE(QCoro::waitFor(finish));
  // The anchor need not be gone the moment the task ends, so pending events run first.
  settle();
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::finishGameConfirm), nullptr);
}

}  // namespace
}  // namespace brumora
