#include "screens/game/dialogs/power_play_dialog.h"

#include "game_dialog_fixture.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_target.h"

namespace brumora {
namespace {

using test::GameDialogFixture;
using test::settle;

class PowerPlayDialogTest : public GameDialogFixture {
 protected:
  QCoro::Task<std::optional<QString>> open(const QString& team = QStringLiteral("Polar Bears")) {
    return showPowerPlayDialog(root.navigator(), {.teamName = team});
  }
};

struct ChoiceCase {
  const char* name;
  const char* label;
  std::optional<QString> expected;
};

class PowerPlayChoiceTest : public PowerPlayDialogTest,
                            public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PowerPlayChoiceTest, EachButtonClosesWithItsAnswer) {
  useLanguage("en");
  auto task = open();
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
  settle();
  pressEscape();
  settle();
  EXPECT_FALSE(task.isReady());
  ASSERT_NE(popup(), nullptr);
  clickButton(QStringLiteral("← Влево"));
  EXPECT_EQ(QCoro::waitFor(task), QStringLiteral("left"));
}

TEST_F(PowerPlayDialogTest, InsertsATeamNameHoldingAPlaceholderOnce) {
  useLanguage("en");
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
  QWidget* marked = tutorialScope->anchors().contextOf(TutorialAnchor::powerPlayDialog);
  ASSERT_NE(marked, nullptr);
  EXPECT_TRUE(popup()->view()->isAncestorOf(marked));
  EXPECT_TRUE(marked->findChild<TutorialTarget*>(QString(), Qt::FindDirectChildrenOnly)
                  ->flags()
                  .highlightCard);
  clickButton(QStringLiteral("Пропустить"));
  QCoro::waitFor(task);
}

}  // namespace
}  // namespace brumora
