/*
 * Drives the real top bar, info bar, bottom bar and hammer icon, and checks their texts, geometry,
 * pixels and callbacks. A typical test builds a bar from a values struct, shows it at a fixed
 * width where layout or clicks matter, then hands the same widget new values and checks again. The
 * callbacks come from a Calls counter that they point back into, so the counter is declared before
 * the bar and outlives it. Language changes must reach bars that already exist, without new values
 * from the test. The fixture switches animations off first, because the checks read visibility and
 * pixels straight after a change.
 */
#include "screens/game/widgets/compact_top_bar.h"
#include "board/curling_hammer_icon.h"
#include "screens/game/widgets/game_bar_button.h"
#include "screens/game/widgets/game_bottom_bar.h"
#include "screens/game/widgets/game_info_bar.h"

#include "game_bars_test_support.h"
#include "l10n/app_strings.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_help_button.h"
#include "tutorial/tutorial_target.h"
#include "ui/motion.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace brumora {
namespace {

using testing::ScopedLanguage;
using testing::ScopedTheme;

// The animation switch is global, not part of a widget, so TearDown has to turn it back on for
// tests that run later. GoogleTest calls TearDown even after a failed ASSERT in the test body.
class GameBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    motion::setAnimationsEnabled(false);
    theme.apply(Brightness::light);
  }
  void TearDown() override { motion::setAnimationsEnabled(true); }

  TestTheme theme;

  // Only the width is chosen by the test; the height is the widget's own size hint. A failed
  // ASSERT returns from this helper alone, so the calling test is marked as failed but runs on.
  template <typename W>
  static void showAt(W& widget, int width) {
    widget.resize(width, widget.sizeHint().height());
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  }
};

// Counts the calls of each action it hands out.
struct Calls {
  // An action that was never called has no entry here, which of() reports as 0.
  std::map<QString, int> count;
  std::function<void()> action(const QString& name) {
    // The closure keeps a pointer to this object, so a Calls must neither move nor die while a bar
    // can still fire the action. The first call creates the entry at 0 and raises it to 1.
    return [this, name] { ++count[name]; };
  }
  [[nodiscard]] int of(const QString& name) const {
    // Looks up with find() because operator[] would insert an entry and could not be used in a
    // const method.
    const auto it = count.find(name);
    return it == count.end() ? 0 : it->second;
  }
};

// Top bar ---------------------------------------------------------------------------------------

TEST_F(GameBarsTest, TopBarEndFollowsTheLanguageAndAnEmptyLabelGivesE) {
  ScopedLanguage language("en");
  CompactTopBar bar({.redScore = 3, .yellowScore = 2, .currentEnd = 12});
  EXPECT_EQ(bar.endText(), "E12");
  EXPECT_EQ(bar.scoreText(), "3 – 2");
  language.change("ru");
  EXPECT_EQ(bar.endText(), "Э12");
  // The interface is still Russian here, so the expected "E12" shows that an empty label falls
  // back to the letter E and not to the label of the current language.
  bar.setStrings(AppStrings(AppStrings::Table{{"endLabel", ""}}));
  EXPECT_EQ(bar.endText(), "E12");
}

TEST_F(GameBarsTest, TopBarHasNoSubstitutionButtonWithoutAnAction) {
  Calls calls;
  // Without onSubstitution the button still exists and can be asked for, but stays hidden.
  CompactTopBar bar({.onBack = calls.action("back")});
  showAt(bar, 400);
  EXPECT_FALSE(bar.substitutionButton()->isVisible());

  // Given an action with a change pending: tinted icon and its dot.
  bar.setValues({.onSubstitution = calls.action("substitution"), .substitutionPending = true});
  // The pointer is kept so that the later update can be shown to reuse this very button.
  GameBarButton* button = bar.substitutionButton();
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->iconRole(), &ColorRoles::tertiary);
  ASSERT_TRUE(button->hasBadge());
  // With a 36 pixel button, a 6 pixel margin and a 7 pixel dot, the left edge is 36 - 6 - 7 = 23.
  // The dot covers x 23 to 29 and y 6 to 12, so its centre, sampled below, is (26, 9).
  EXPECT_EQ(button->badgeRect(), QRect(36 - 6 - 7, 6, 7, 7));
  const QImage image = button->grab().toImage();
  EXPECT_EQ(image.pixelColor(button->badgeRect().center()), themeColor(button, &ColorRoles::tertiary));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(calls.of("substitution"), 1);

  // The action is handed over again because the values are replaced as a set, and a bar without
  // this action hides the button, as seen above.
  bar.setValues({.onSubstitution = calls.action("substitution"), .substitutionPending = false});
  EXPECT_EQ(bar.substitutionButton(), button) << "updated in place";
  EXPECT_FALSE(button->hasBadge());
  EXPECT_EQ(button->iconRole(), &ColorRoles::onSurfaceVariant);
}

TEST_F(GameBarsTest, TopBarButtonsCallTheirActionsAndCarryTooltipsAndAnchors) {
  ScopedLanguage language("en");
  Calls calls;
  CompactTopBar bar({.onBack = calls.action("back"),
                     .onStats = calls.action("stats"),
                     .onReview = calls.action("review"),
                     .onScoreboard = calls.action("scoreboard"),
                     .onSubstitution = calls.action("substitution")});
  showAt(bar, 420);
  // Each row ties a button to the counter name of its action and its English tooltip, so a button
  // wired to a neighbour's action fails on its own row.
  const struct {
    GameBarButton* button;
    const char* action;
    QString tooltip;
  } cases[] = {{bar.backButton(), "back", "Back"},
               {bar.substitutionButton(), "substitution", "Player substitution"},
               {bar.scoreboardButton(), "scoreboard", "Scoreboard"},
               {bar.statsButton(), "stats", "Statistics"},
               {bar.reviewButton(), "review", "Review"}};
  for (const auto& c : cases) {
    QTest::mouseClick(c.button, Qt::LeftButton);
    EXPECT_EQ(calls.of(c.action), 1) << c.action;
    EXPECT_EQ(c.button->toolTip(), c.tooltip);
    // 36 pixels is the smallest accepted side; a larger button also passes.
    EXPECT_GE(c.button->width(), 36);
    EXPECT_GE(c.button->height(), 36);
  }
  // Looks the anchors up from the bar downwards; each must lead to the button itself, not to a
  // wrapper around it.
  const TutorialAnchors marks(&bar);
  EXPECT_EQ(marks.contextOf(TutorialAnchor::substitutionButton), bar.substitutionButton());
  EXPECT_EQ(marks.contextOf(TutorialAnchor::scoreboardButton),
            bar.scoreboardButton());
  // findChildren() searches the whole subtree, so targets nested inside the buttons are covered
  // too.
  for (auto* target : bar.findChildren<TutorialTarget*>()) {
    EXPECT_FALSE(target->flags().highlightCard);
    EXPECT_FALSE(target->flags().keepCardFree);
  }
  // The help of lesson 4 is there in the Russian interface only.
  EXPECT_EQ(bar.helpButton()->lessonNumber(), 4);
  EXPECT_FALSE(bar.helpButton()->isVisible());
  // No setValues call follows: the bar has to react to the language change by itself.
  language.change("ru");
  EXPECT_TRUE(bar.helpButton()->isVisible());
  EXPECT_EQ(bar.backButton()->toolTip(), "Назад");
}

TEST_F(GameBarsTest, TopBarOrderIsBackScoreThenSubstitutionHelpScoreboardStatsReview) {
  // Russian makes the help button visible, and the action below does the same for the substitution
  // button. A layout skips hidden widgets, so without both the positions compared here would mean
  // nothing.
  ScopedLanguage language("ru");
  Calls calls;
  CompactTopBar bar({.onSubstitution = calls.action("substitution")});
  showAt(bar, 420);
  const QWidget* order[] = {bar.backButton(), bar.substitutionButton(), bar.helpButton(),
                            bar.scoreboardButton(), bar.statsButton(), bar.reviewButton()};
  // Comparing each button with its left neighbour proves the whole order. The comparison is
  // strict, so two buttons at the same x fail as well.
  for (std::size_t i = 1; i < std::size(order); ++i) {
    EXPECT_LT(order[i - 1]->x(), order[i]->x()) << i;
  }
  // QRect::right() is left + width - 1, hence the extra 1. At a width of 420 a margin of 4 pixels
  // puts the last column of the button at 415.
  EXPECT_EQ(bar.reviewButton()->geometry().right(), bar.width() - 1 - 4);
}

// Info bars ------------------------------------------------------------------------------------

TEST_F(GameBarsTest, ClassicInfoBarShowsEndShotHammerSideAndThrower) {
  ScopedLanguage language("en");
  // The deliveries per end are not set here, and the text must still count up to 16.
  GameInfoBar bar({.currentEnd = 3,
                   .totalEnds = 8,
                   .currentShot = 5,
                   .currentTeam = "yellow",
                   .redTeamName = "Comets",
                   .yellowTeamName = "Glaciers",
                   .hammerTeamName = "Glaciers",
                   .playerName = "Ivanov I.",
                   .redColor = QColor("#2D77B3"),
                   .yellowColor = QColor("#43A047")});
  showAt(bar, 420);
  const InfoBarContent& c = bar.content();
  EXPECT_EQ(c.endText, "End 3/8");
  EXPECT_FALSE(c.endAccent);
  EXPECT_EQ(c.deliveryText, "Shot 5/16");
  EXPECT_EQ(c.hammerTeamName, "Glaciers");
  // The side comes from currentTeam, and its name and colour must follow from the yellow fields
  // rather than the red ones.
  EXPECT_EQ(c.throwingSide, GameSide::yellow);
  EXPECT_EQ(c.sideName, "Glaciers");
  EXPECT_EQ(c.sideColor, QColor("#43A047"));
  EXPECT_EQ(c.playerName, "Ivanov I.");

  // The pill sits at the right edge; its dot is the throwing side's colour.
  const QRect pill = bar.pillRect();
  // The same arithmetic as for the top bar with a 12 pixel margin: 420 - 1 - 12 = 407.
  EXPECT_EQ(pill.right(), bar.width() - 1 - 12);
  const QImage image = bar.grab().toImage();
  // The sample lies 15 pixels in from the pill's left edge. For an even height QRect::center()
  // gives the upper of the two middle rows, and the added 1 moves to the lower one.
  EXPECT_EQ(image.pixelColor(pill.left() + 10 + 5, pill.center().y() + 1), QColor("#43A047"));

  // An extra end: "EE 1" in the accent colour, updated in place.
  GameInfoBarValues extra = bar.values();
  // Starts from a copy of the current values, so the names and colours survive although setValues
  // takes a full set.
  extra.currentEnd = 11;
  extra.totalEnds = 10;
  extra.currentShot = 3;
  extra.currentTeam = "red";
  extra.isExtraEnd = true;
  // The text must use this number: end 11 of 10 reads "EE 1", not "End 11/10".
  extra.extraEndNumber = 1;
  bar.setValues(extra);
  EXPECT_EQ(bar.content().endText, "EE 1");
  EXPECT_TRUE(bar.content().endAccent);
  EXPECT_EQ(bar.content().deliveryText, "Shot 3/16");
  EXPECT_EQ(bar.content().sideName, "Comets");
  // The content is built from words of the language, so it has to be worked out again on a change
  // even though the values stay the same.
  language.change("ru");
  EXPECT_EQ(bar.content().endText, "ЭЭ 1");
  EXPECT_EQ(bar.content().deliveryText, "Бросок 3/16");
}

// Names from a file or another device may hold line breaks: the pill, the hammer line and the
// thrower each stay on one line, narrow and wide.
TEST_F(GameBarsTest, InfoBarShowsNamesWithLineBreaksOnOneLine) {
  ScopedLanguage language("en");
  // The full names are compared only at 750; at 400 it is enough that no line break is left.
  for (const int width : {400, 750}) {
    GameInfoBar bar({.currentEnd = 3,
                     .totalEnds = 8,
                     .currentShot = 5,
                     .currentTeam = "yellow",
                     .redTeamName = "Comets",
                     .yellowTeamName = "North\nStars",
                     .hammerTeamName = "North\nStars",
                     .playerName = "Ivanov\r\nI.",
                     .redColor = QColor("#2D77B3"),
                     .yellowColor = QColor("#43A047")});
    showAt(bar, width);
    // Reads what the bar shows rather than content(), since this test is about the text after it
    // has been prepared for drawing.
    const InfoBarBox::Shown shown = bar.shown();
    for (const QString& text : {shown.hammerTeamName, shown.sideName, shown.playerName}) {
      EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) << text.toStdString();
    }
    if (width == 750) {
      EXPECT_EQ(shown.sideName, "North Stars");
      // "\r\n" has to become one space, not two.
      EXPECT_EQ(shown.playerName, "Ivanov I.");
    }
  }
}

TEST_F(GameBarsTest, MixedDoublesInfoBarWorksOutTheThrower) {
  ScopedLanguage language("en");
  const DmTeam red{.name = "Pair A", .lead = {"Anna", "Petrova"}, .second = {"Boris", "Petrov"}};
  const DmTeam yellow{.name = "Pair B", .lead = {"Vera", "Smirnova"}, .second = {"Gleb", "Smirnov"}};
  // No team names are given: the side name and the thrower have to come from the pairs.
  GameInfoBar bar({.currentShot = 5,
                   .deliveriesPerEnd = kDmDeliveriesPerEnd,
                   .currentTeam = "yellow",
                   .pairs = InfoBarPairs{.red = red, .yellow = yellow}});
  showAt(bar, 380);
  EXPECT_EQ(bar.content().deliveryText, "Shot 5/10");
  EXPECT_EQ(bar.content().sideName, "Pair B");
  // Runs through every shot of the end and also 0, a count before the first shot. The team stays
  // yellow throughout, so only the shot number can change the thrower.
  for (int shot = 0; shot <= 10; ++shot) {
    GameInfoBarValues v = bar.values();
    v.currentShot = shot;
    bar.setValues(v);
    // The lead is expected for shots 0 to 2 and 9 to 10, the second for 3 to 8. Shot 5 gives
    // "Smirnov G." and shot 9 gives "Smirnova V.", surname first and then the initial.
    const bool lead = shot <= 2 || shot >= 9;
    EXPECT_EQ(bar.content().playerName, lead ? "Smirnova V." : "Smirnov G.") << shot;
  }
}

// Bottom bar -----------------------------------------------------------------------------------

struct BottomCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // What the host tells the bar.
  bool broom, target, shotCall, canUndo;
  // Which buttons must then be enabled.
  bool preview, reset, undo;
};

// The base fixture is already a Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BottomBarEnablementWidgetTest : public GameBarsTest,
                                      public ::testing::WithParamInterface<BottomCase> {};

TEST_P(BottomBarEnablementWidgetTest, DisabledButtonsCallNothing) {
  const BottomCase& c = GetParam();
  Calls calls;
  GameBottomBar bar({.hasBroom = c.broom,
                     .hasTarget = c.target,
                     .hasShotCall = c.shotCall,
                     .onPreview = calls.action("preview"),
                     .onNextShot = calls.action("next"),
                     .onResetShotCall = calls.action("reset"),
                     .onUndo = calls.action("undo"),
                     .canUndo = c.canUndo,
                     .onRotate = calls.action("rotate")});
  showAt(bar, 400);
  EXPECT_EQ(bar.previewButton()->isEnabled(), c.preview);
  EXPECT_EQ(bar.resetButton()->isEnabled(), c.reset);
  EXPECT_EQ(bar.undoButton()->isEnabled(), c.undo);
  EXPECT_TRUE(bar.rotateButton()->isEnabled());
  EXPECT_TRUE(bar.nextShotButton()->isEnabled());
  // Naming the element type lets accessors that return different button classes share one list.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           bar.previewButton(), bar.rotateButton(), bar.nextShotButton(), bar.resetButton(), bar.undoButton()}) {
    // The callbacks only count and never hand the bar new values, so one click cannot change
    // whether a later button is enabled.
    QTest::mouseClick(b, Qt::LeftButton);
  }
  EXPECT_EQ(calls.of("preview"), c.preview ? 1 : 0);
  EXPECT_EQ(calls.of("reset"), c.reset ? 1 : 0);
  EXPECT_EQ(calls.of("undo"), c.undo ? 1 : 0);
  EXPECT_EQ(calls.of("rotate"), 1);
  EXPECT_EQ(calls.of("next"), 1);
  // A disabled icon is drawn at 38 % of the text colour.
  if (!c.preview) {
    // A single pixel of the full, unblended colour anywhere in the picture fails the check.
    const QImage icon = bar.previewButton()->grab().toImage();
    bool faint = true;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x)
        if (icon.pixelColor(x, y) == themeColor(bar.previewButton(), &ColorRoles::primary)) faint = false;
    EXPECT_TRUE(faint);
  }
}

// Preview needs both broom and target, as the first two rows show; reset follows hasShotCall and
// undo follows canUndo. With no shot call but a delivery to take back, only undo remains of the
// three.
INSTANTIATE_TEST_SUITE_P(
    Cases, BottomBarEnablementWidgetTest,
    ::testing::Values(BottomCase{"broomOnly", true, false, true, true, false, true, true},
                      BottomCase{"broomAndTarget", true, true, true, true, true, true, true},
                      BottomCase{"neither", false, false, false, true, false, false, true},
                      BottomCase{"beforeTheFirstDelivery", false, false, false, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameBarsTest, BottomBarAnchorsTooltipsAndInPlaceUpdates) {
  ScopedLanguage language("en");
  Calls calls;
  GameBottomBar bar({.onNextShot = calls.action("next"), .isRotated = false});
  showAt(bar, 400);
  const struct {
    TutorialAnchor anchor;
    QWidget* control;
  } anchors[] = {{TutorialAnchor::previewButton, bar.previewButton()},
                 {TutorialAnchor::rotateBoardButton, bar.rotateButton()},
                 {TutorialAnchor::nextShotButton, bar.nextShotButton()},
                 {TutorialAnchor::resetShotCallButton, bar.resetButton()},
                 {TutorialAnchor::undoButton, bar.undoButton()}};
  for (const auto& a : anchors) {
    EXPECT_EQ(TutorialAnchors(&bar).contextOf(a.anchor), a.control) << tutorialAnchorName(a.anchor).toStdString();
  }
  EXPECT_EQ(bar.undoButton()->toolTip(), "Undo last shot?");
  EXPECT_EQ(bar.previewButton()->toolTip(), "Preview");
  EXPECT_EQ(bar.resetButton()->toolTip(), "Reset shot call");
  EXPECT_EQ(bar.rotateButton()->toolTip(), "Rotate board 180°");
  EXPECT_EQ(bar.nextShotButton()->text(), "Next shot");
  EXPECT_EQ(bar.nextShotButton()->height(), 36);
  EXPECT_EQ(bar.previewButton()->size(), QSize(36, 36));
  EXPECT_EQ(bar.resetButton()->iconRole(), &ColorRoles::error);
  // Remembered only to be compared after the turn, so the test does not depend on the icon's
  // actual name.
  const QString outlinedIcon = bar.rotateButton()->iconName();

  // After a delivery the host hands new values: same controls, focus kept, new state.
  bar.nextShotButton()->setFocus();
  QPushButton* next = bar.nextShotButton();
  // onPreview and onUndo are left out, yet both buttons must become enabled below: the state rests
  // on the flags, not on whether an action is set.
  bar.setValues({.hasBroom = true, .hasTarget = true, .hasShotCall = true,
                 .onNextShot = calls.action("next"), .canUndo = true, .isRotated = true});
  EXPECT_EQ(bar.nextShotButton(), next);
  // A button that was destroyed and built anew would have lost the focus, which would interrupt
  // keyboard use after each delivery.
  EXPECT_TRUE(next->hasFocus());
  EXPECT_TRUE(bar.previewButton()->isEnabled());
  EXPECT_TRUE(bar.undoButton()->isEnabled());
  EXPECT_NE(bar.rotateButton()->iconName(), outlinedIcon);
  language.change("ru");
  EXPECT_EQ(bar.nextShotButton()->text(), "Следующий бросок");
  EXPECT_EQ(bar.resetButton()->toolTip(), "Сбросить метлу и цель");
}

// Hammer icon ----------------------------------------------------------------------------------

TEST_F(GameBarsTest, HammerIconIsDrawnAgainOnlyWhenItsColourChanges) {
  EXPECT_EQ(CurlingHammerIcon().size(), QSize(15, 15));
  // Large enough to sample the handle's middle: 0.12 w below the centre, turned by 30 degrees
  // against the clock.
  CurlingHammerIcon icon(60);
  // With w = 60 the handle's middle is 7.2 pixels below the centre (30, 30). Turned by 30 degrees
  // it lies 7.2 * sin 30 = 3.6 to the right and 7.2 * cos 30 = 6.2 below, rounded to 4 and 6.
  const QPoint handle(30 + 4, 30 + 6);
  QImage image = icon.grab().toImage();
  EXPECT_EQ(icon.renderCount(), 1);
  EXPECT_EQ(icon.renderedColor(), themeColor(&icon, &ColorRoles::primary));
  EXPECT_EQ(image.pixelColor(handle), themeColor(&icon, &ColorRoles::primary));
  // The bottom left corner lies outside the drawing, which rules out an icon that is simply filled
  // with the colour.
  EXPECT_NE(image.pixelColor(2, 58), themeColor(&icon, &ColorRoles::primary));
  (void)icon.grab();
  // The second grab paints the widget again but must reuse the rendered picture.
  EXPECT_EQ(icon.renderCount(), 1);
  {
    // The block ends the dark theme before the icon and the fixture go away.
    ScopedTheme dark(Brightness::dark);
    dark.on(icon);
    image = icon.grab().toImage();
    // Exactly one more rendering for the new colour.
    EXPECT_EQ(icon.renderCount(), 2);
    EXPECT_EQ(image.pixelColor(handle), themeColor(&icon, &ColorRoles::primary));
  }
}

}  // namespace
}  // namespace brumora
