// A lesson whose practice game was finished goes on over the match summary that took the game's
// place, and ends without progress once that page is closed too, on the real application root.
#include "launcher_fixture.h"

#include "l10n/app_locale.h"
#include "screens/match_summary/match_summary_screen.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_progress.h"

#include <QAbstractButton>

namespace brumora::testing {
namespace {

class PracticePagesTest : public LauncherFixture {
 protected:
  // Clicks the control under the middle of the anchor's rectangle (the layer's scrim lets the
  // mouse through).
  void clickAnchor(TutorialAnchor anchor) {
    const std::optional<QRectF> rect = anchors().rectOf(anchor);
    ASSERT_TRUE(rect.has_value()) << tutorialAnchorName(anchor).toStdString();
    const QPoint at = rect->center().toPoint();
    QWidget* target = root().childAt(at);
    while (target != nullptr && target->testAttribute(Qt::WA_TransparentForMouseEvents)) {
      target->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      QWidget* below = root().childAt(at);
      target->setAttribute(Qt::WA_TransparentForMouseEvents, true);
      if (below == target) break;
      target = below;
    }
    ASSERT_NE(target, nullptr) << tutorialAnchorName(anchor).toStdString();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&root(), at));
    settle(12);
  }

  // Presses the visible button of that text on the route on top.
  void pressOnTop(const QString& text) {
    for (QAbstractButton* b : top()->findChildren<QAbstractButton*>()) {
      if (b->isVisible() && b->text() == text) {
        QTest::mouseClick(b, Qt::LeftButton);
        settle(16);
        return;
      }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
  }

  // The scoreboard's flag, then the question's confirming button: the summary replaces the game.
  void finishWithTheFlag() {
    clickAnchor(TutorialAnchor::scoreboardButton);
    clickAnchor(TutorialAnchor::finishGameFlag);
    ASSERT_TRUE(anchors().isPresent(TutorialAnchor::finishGameConfirm));
    for (QPushButton* b : top()->findChildren<QPushButton*>()) {
      if (b->isVisible() && b->isDefault()) {
        QTest::mouseClick(b, Qt::LeftButton);
        break;
      }
    }
    settle(16);
  }

  [[nodiscard]] bool noProgress() const {
    return launcher().progress()->loadDone().isEmpty() &&
           !env.preferences.getStringList(QStringLiteral("tutorial_lessons_done_v2")).has_value();
  }
};

TEST_F(PracticePagesTest, LessonEightEndsWhenItsSummaryIsClosedBeforeTheEnd) {
  launch(8);
  ASSERT_TRUE(ctrl().run());
  ctrl().next();
  ctrl().next();
  settle();
  ASSERT_EQ(ctrl().run()->index, 2);
  finishWithTheFlag();
  auto* summary = qobject_cast<MatchSummaryScreen*>(top());
  ASSERT_NE(summary, nullptr);
  ASSERT_TRUE(ctrl().run()) << "the summary is one of the lesson's practice pages";
  EXPECT_EQ(ctrl().run()->currentStep()->anchor, TutorialAnchor::summaryButtons);
  EXPECT_TRUE(anchors().isPresent(TutorialAnchor::summaryButtons));

  pressOnTop(AppLocale::s().finishAndExit());
  EXPECT_FALSE(nav().canPop());
  EXPECT_FALSE(ctrl().run()) << "the lesson outlived its practice pages";
  EXPECT_TRUE(noProgress());
}

TEST_F(PracticePagesTest, APracticeGameFinishedEarlyEndsItsLessonWithItsSummary) {
  launch(7);
  ASSERT_TRUE(ctrl().run());
  finishWithTheFlag();
  ASSERT_NE(qobject_cast<MatchSummaryScreen*>(top()), nullptr);
  root().handleBack();
  settle(16);
  EXPECT_FALSE(nav().canPop());
  EXPECT_FALSE(ctrl().run()) << "the lesson outlived its practice pages";
  // Nothing left to press through to the end.
  EXPECT_EQ(cardButton(AppLocale::s().tutorialNext()), nullptr);
  EXPECT_TRUE(noProgress());
}

}  // namespace
}  // namespace brumora::testing
