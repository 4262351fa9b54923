/*
 * Tests the Power Play choice, whose task yields "left", "right" or nothing for a skip, and the
 * conflict dialog with its button that moves the call to another team. Each test opens a dialog
 * through the fixture's navigator, finds widgets by object name or label, and presses a button
 * before it waits on the task, which would otherwise not finish. Tests that do not call
 * useLanguage() look for Russian labels.
 */
#include "screens/game/dialogs/power_play_dialog.h"

#include "game_dialog_fixture.h"
#include "support/outside_text_kinds.h"
#include "support/shown_text.h"
#include "l10n/app_locale.h"
#include "ui/one_line.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_target.h"

#include <tuple>

namespace brumora {
namespace {

using test::GameDialogFixture;
using test::settle;

class PowerPlayDialogTest : public GameDialogFixture {
 protected:
  // The default name also stands in the text expected by ShowsItsTextsInOrderInRussian, so the two
  // must change together.
  QCoro::Task<std::optional<QString>> open(const QString& team = QStringLiteral("Polar Bears")) {
    return showPowerPlayDialog(root.navigator(), {.teamName = team});
  }
};

struct ChoiceCase {
  const char* name;
  const char* label;
  // Empty for Skip, which keeps a declined offer apart from either side.
  std::optional<QString> expected;
};

class PowerPlayChoiceTest : public PowerPlayDialogTest,
                            public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PowerPlayChoiceTest, EachButtonClosesWithItsAnswer) {
  useLanguage("en");
  auto task = open();
  // The labels hold arrows outside Latin-1, so they must be read as UTF-8.
  clickButton(QString::fromUtf8(GetParam().label));
  EXPECT_EQ(QCoro::waitFor(task), GetParam().expected);
  EXPECT_FALSE(root.navigator().canPop());
}

INSTANTIATE_TEST_SUITE_P(Buttons, PowerPlayChoiceTest,
                         ::testing::Values(ChoiceCase{"skip", "Skip", std::nullopt},
                                           ChoiceCase{"left", "← Left", QStringLiteral("left")},
                                           ChoiceCase{"right", "Right →", QStringLiteral("right")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerPlayDialogTest, ShowsItsTextsInOrderInRussian) {
  auto task = open();
  EXPECT_EQ(find<QLabel>(QStringLiteral("powerPlayTitle"))->text(), QStringLiteral("Power Play"));
  EXPECT_EQ(find<QLabel>(QStringLiteral("powerPlayText"))->text(),
            QStringLiteral("У «Polar Bears» хаммер: команда может взять Power Play — один раз за "
                           "игру.\nКамень в доме встанет на 8-футовый круг, гард сместится в ту же "
                           "сторону."));
  EXPECT_EQ(find<QLabel>(QStringLiteral("powerPlaySideLabel"))->text(),
            QStringLiteral("Выберите сторону смещения:"));
  QPushButton* skip = button(QStringLiteral("Пропустить"));
  QPushButton* left = button(QStringLiteral("← Влево"));
  QPushButton* right = button(QStringLiteral("Вправо →"));
  // All three are checked before their positions are read, as button() returns null for an unknown
  // label.
  ASSERT_TRUE(skip && left && right);
  EXPECT_LT(skip->x(), left->x());
  EXPECT_LT(left->x(), right->x());
  EXPECT_EQ(left->property("variant").toString(), QStringLiteral("tonal"));
  click(right);
  EXPECT_EQ(QCoro::waitFor(task), QStringLiteral("right"));
}

TEST_F(PowerPlayDialogTest, IgnoresOutsideTapsAndEscape) {
  auto task = open();
  tapOutside();
  // Each gesture gets its own settle(), so a close queued by either one has happened before the
  // task is checked.
  settle();
  pressEscape();
  settle();
  EXPECT_FALSE(task.isReady());
  ASSERT_NE(popup(), nullptr);
  // Shows that the dialog still answers after both gestures, and closes it so that the wait can
  // end.
  clickButton(QStringLiteral("← Влево"));
  EXPECT_EQ(QCoro::waitFor(task), QStringLiteral("left"));
}

TEST_F(PowerPlayDialogTest, InsertsATeamNameHoldingAPlaceholderOnce) {
  useLanguage("en");
  // The name holds the same "%s" that a format text uses. If the filled text were formatted a
  // second time, the name's own "%s" would be replaced; the expected sentence has it once,
  // untouched.
  auto task = open(QStringLiteral("Team %s"));
  EXPECT_EQ(find<QLabel>(QStringLiteral("powerPlayText"))->text(),
            QStringLiteral("Team %s has the hammer and may call Power Play — once per game.\nThe "
                           "in-house stone moves to the 8-foot circle, the guard shifts to the same "
                           "side."));
  clickButton(QStringLiteral("Skip"));
  EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

TEST_F(PowerPlayDialogTest, FramesTheWholeDialogForLessons) {
  auto task = open();
  // The lookup goes by anchor and not by object name, the way a lesson finds the widget to frame.
  QWidget* marked = tutorialScope->anchors().contextOf(TutorialAnchor::powerPlayDialog);
  ASSERT_NE(marked, nullptr);
  EXPECT_TRUE(popup()->view()->isAncestorOf(marked));
  EXPECT_TRUE(marked->findChild<TutorialTarget*>(QString(), Qt::FindDirectChildrenOnly)
                  ->flags()
                  .highlightCard);
  clickButton(QStringLiteral("Пропустить"));
  QCoro::waitFor(task);
}

// The correction's "Give it to <team>" with every kind of team name, narrow and wide: the name
// shows as typed ("&" and all) on one line, cut only at its end, with the whole in the tip; every
// action stays inside the window and still answers.
using MoveLabelCase = std::tuple<test::OutsideTextKind, int>;

// Each case pairs one kind of name with one window width.
class PowerPlayMoveLabel : public PowerPlayDialogTest, public ::testing::WithParamInterface<MoveLabelCase> {};

TEST_P(PowerPlayMoveLabel, ShowsTheTeamAsTypedAndCutOnlyAtTheEnd) {
  useLanguage("en");
  const auto& [kind, width] = GetParam();
  // The window gets its width before the dialog opens, so the button is laid out, and its label
  // cut, for this width.
  root.resize(width, 700);
  settle();
  auto task = showPowerPlayConflictDialog(
      root.navigator(), {.calls = {{.teamName = kind.text, .end = 3}}, .moveTo = kind.text});
  settle();
  auto* move = find<OneLineButton>(QStringLiteral("movePowerPlay"));
  ASSERT_NE(move, nullptr);
  // The button shows the name on one line, so the expected label uses oneLine(); the tip checked
  // further down keeps the name as typed.
  const QString whole = QStringLiteral("Give it to ") + oneLine(kind.text);
  QString drawn = move->text();
  // In a button's text "&&" stands for one visible "&", so "A && B" becomes "A & B", which is what
  // the user reads.
  drawn.replace(QStringLiteral("&&"), QStringLiteral("&"));
  // Escaping the visible text must give the button's text again. A single "&" left in the text
  // would come back doubled and fail here; it could also turn the next letter into a shortcut,
  // which the line below rules out.
  EXPECT_EQ(escapeMnemonics(drawn), move->text());
  EXPECT_TRUE(move->shortcut().isEmpty());
  // A label that was cut must end in an ellipsis, and what stands before it must be the start of
  // the whole. "Give it to Pol…" passes for "Give it to Polar", while a cut in the middle would
  // not.
  if (drawn != whole) {
    ASSERT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_TRUE(whole.startsWith(drawn.chopped(1))) << drawn.toStdString();
    EXPECT_EQ(test::shownToolTip(move->toolTip()), QStringLiteral("Give it to ") + kind.text);
  }
  // Measures the visible text, because the doubled "&" in text() would add width that is never
  // painted.
  EXPECT_LE(move->fontMetrics().horizontalAdvance(drawn), move->width());
  EXPECT_EQ(test::buttonsOutside(&root, popup()->view()), QStringList());
  // One call is one sentence: a line break inside the name does not break it.
  auto* message = find<QLabel>(QStringLiteral("dialogMessage"));
  ASSERT_NE(message, nullptr);
  // Built from the strings of the current language, so only the name and the end matter here, not
  // the wording.
  EXPECT_EQ(message->text(), AppLocale::s().powerPlayHammerLost(oneLine(kind.text), 3));
  click(move);
  EXPECT_EQ(QCoro::waitFor(task), PowerPlaySettlement::move);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PowerPlayMoveLabel, ::testing::Combine(::testing::ValuesIn(test::outsideTextKinds()), ::testing::Values(400, 750)),
    [](const ::testing::TestParamInfo<MoveLabelCase>& info) {
      // The width is added because each kind runs at 400 and at 750, and test names must differ.
      return test::outsideTextCaseName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace brumora
