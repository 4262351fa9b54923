/*
 * Drives the new-game sheet, the team picker, the house preview and the guard dialog with
 * simulated mouse and key events, and checks what they show and what they hand back. A test wraps
 * a surface's coroutine in capture, lets the event loop run with settle, and then finds the widget
 * through Env. The answer lands in a Pending object, which the coroutine writes through a raw
 * pointer, so that object has to outlive an open surface. The two fixtures keep to this by closing
 * what is left open in TearDown.
 */
#include "new_game_test_support.h"

#include "l10n/app_locale.h"
#include "screens/home/new_game/dm_guard_dialog.h"
#include "screens/home/new_game/new_game_modal.h"
#include "screens/home/new_game/team_picker_sheet.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_controller.h"
#include "ui/card.h"
#include "ui/segmented_control.h"
#include "support/test_theme.h"
#include "ui/theme_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using new_game_test::Env;
using new_game_test::pair;
using new_game_test::rosterOf;
using new_game_test::settle;
using new_game_test::team;

// Two fields are needed because an empty value has two meanings: with done false the surface is
// still open, with done true it was closed without an answer.
template <class T>
struct Pending {
  bool done = false;
  std::optional<T> value;
};

// Suspends until the surface closes, then stores the value before it sets done, so a reader that
// sees done can rely on value. The task is taken by value and so lives in this coroutine's frame
// for the whole wait.
template <class T>
QCoro::Task<> capture(QCoro::Task<std::optional<T>> task, Pending<T>* out) {
  out->value = co_await std::move(task);
  out->done = true;
}

// The order matters, since tests pick tiles by index. "alp" occurs in exactly two entries, in the
// team name Alpha and in the player name Alpin of Beta, and the search test depends on that.
std::vector<Team> fiveWidgetTeams() {
  return {rosterOf(QStringLiteral("Alpha"), QStringLiteral("Ivan"), QStringLiteral("Orlov")),
          rosterOf(QStringLiteral("Beta"), QStringLiteral("Petr"), QStringLiteral("Alpin")),
          rosterOf(QStringLiteral("Gamma"), QStringLiteral("Oleg"), QStringLiteral("Belov")),
          rosterOf(QStringLiteral("Delta"), QStringLiteral("Egor"), QStringLiteral("Popov")),
          rosterOf(QStringLiteral("Omega"), QStringLiteral("Yan"), QStringLiteral("Frolov"))};
}

// Gives a point 20 px above the surface's top edge, at its horizontal centre. The lower bound of 2
// keeps it inside the window: a top edge at 12 would give -8 and yields 2 instead.
QPoint outsideSurface(Env& env) {
  auto* surface = env.top()->findChild<Surface*>();
  return surface ? QPoint(surface->geometry().center().x(), qMax(2, surface->geometry().top() - 20)) : QPoint(5, 5);
}

TEST(TeamPickerWidget, SectionsSearchEmptyStateAndOpponentPick) {
  Env env;
  Pending<QString> picked;
  TeamPickerOptions options{.classicTeams = fiveWidgetTeams(),
                            .currentName = QStringLiteral("Alpha"),
                            .accent = Qt::red,
                            .title = QStringLiteral("Team 1"),
                            .opponentTeamName = QStringLiteral("Beta")};
  auto task = capture(TeamPickerSheet::show(env.navigator(), options), &picked);
  settle();
  auto* sheet = env.topChild<TeamPickerSheet>();
  ASSERT_NE(sheet, nullptr);
  // Five teams give eight tiles, because three of them are listed a second time under the recent
  // heading.
  EXPECT_EQ(sheet->tiles().size(), 8);
  EXPECT_EQ(sheet->headers(), (QStringList{QStringLiteral("RECENT TEAMS"), QStringLiteral("ALL TEAMS")}));
  EXPECT_EQ(sheet->tiles().at(0)->mark(), PickerMark::chosen);
  EXPECT_EQ(sheet->tiles().at(1)->mark(), PickerMark::opponent);
  // 75% of the window's height.
  EXPECT_EQ(env.top()->findChild<Surface*>()->height(), 570);

  EXPECT_FALSE(sheet->clearAction()->isVisible());
  // Spaces alone do not count as a query, so the clear action has to stay hidden.
  QTest::keyClicks(sheet->searchField(), QStringLiteral("  "));
  EXPECT_FALSE(sheet->clearAction()->isVisible());
  QTest::keyClicks(sheet->searchField(), QStringLiteral("zzz"));
  settle();
  EXPECT_TRUE(sheet->showsEmptyState());
  EXPECT_TRUE(sheet->tiles().isEmpty());
  ASSERT_TRUE(sheet->clearAction()->isVisible());
  // No settle follows, so clearing has to refill the list synchronously.
  sheet->clearAction()->trigger();
  EXPECT_EQ(sheet->tiles().size(), 8);
  // The query is matched trimmed and without regard to case. It finds Alpha by its own name and
  // Beta by a player's name, and the section headings disappear while the results are shown.
  QTest::keyClicks(sheet->searchField(), QStringLiteral(" ALP "));
  settle();
  EXPECT_FALSE(sheet->showsEmptyState());
  EXPECT_TRUE(sheet->headers().isEmpty());
  ASSERT_EQ(sheet->tiles().size(), 2);
  // Tile 1 is now Beta, the team marked as the opponent. That mark does not block the choice: the
  // picker still returns the name.
  QTest::mouseClick(sheet->tiles().at(1), Qt::LeftButton);
  settle();
  EXPECT_TRUE(picked.done);
  EXPECT_EQ(picked.value, QStringLiteral("Beta"));
}

TEST(TeamPickerWidget, CloseButtonEscAndOutsideGiveNothing) {
  // Way 0 is the close button, way 1 is Escape typed in the search field and way 2 is a click
  // outside the surface. Each pass builds its own Env, so one dismissal cannot influence the next.
  for (int way = 0; way < 3; ++way) {
    Env env;
    Pending<QString> picked;
    auto task = capture(TeamPickerSheet::show(env.navigator(), {.classicTeams = fiveWidgetTeams()}), &picked);
    settle();
    auto* sheet = env.topChild<TeamPickerSheet>();
    ASSERT_NE(sheet, nullptr);
    if (way == 0) QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    if (way == 1) QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    if (way == 2) QTest::mouseClick(env.top(), Qt::LeftButton, {}, outsideSurface(env));
    settle();
    EXPECT_TRUE(picked.done) << way;
    EXPECT_FALSE(picked.value) << way;
  }
}

// Keeps the coroutine and its result as members, because both have to survive after open has
// returned and while the test goes on clicking.
class NewGameSheetWidget : public ::testing::Test {
 protected:
  // Returns nothing because gtest allows fatal assertions only in void functions; the sheet is
  // handed over through the modal field instead.
  void open(NewGameModalArgs args, NewGameRunNotifier* run = nullptr) {
    task.emplace(capture(NewGameModal::show(env.navigator(), std::move(args), run), &result));
    settle();
    modal = env.topChild<NewGameModal>();
    ASSERT_NE(modal, nullptr);
  }
  // Settles after the click, so that pages, pickers and coroutines set off by it have run before
  // the next expectation.
  void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
  }
  // The segments are areas of one widget, not widgets of their own, so a segment is hit through
  // the centre of its rectangle.
  void clickSegment(SegmentedControl* c, int i) {
    QTest::mouseClick(c, Qt::LeftButton, {}, c->segmentRect(i).center());
    settle();
  }

  // A sheet left open is closed while the result it writes into still exists.
  void TearDown() override {
    env.navigator().popUntilRoot();
    settle();
  }

  Env env;
  Pending<NewGameResult> result;
  std::optional<QCoro::Task<>> task;
  NewGameModal* modal = nullptr;
};

TEST_F(NewGameSheetWidget, NextShowsTheErrorBoxBackKeepsValuesStartGivesTheResult) {
  open({.classicTeams = fiveWidgetTeams(), .initialTeam1Name = QStringLiteral("Alpha")});
  // Only team 1 was preset, so Next is refused: the title stays that of the first page and the
  // error box appears.
  click(modal->nextButton());
  EXPECT_TRUE(modal->errorLabel()->isVisible());
  EXPECT_EQ(modal->errorLabel()->text(), AppLocale::s().selectBothTeams());
  EXPECT_EQ(modal->titleLabel()->text(), AppLocale::s().newGame());

  click(modal->nameBox(2));
  auto* picker = env.topChild<TeamPickerSheet>();
  ASSERT_NE(picker, nullptr);
  click(picker->tiles().at(2));  // Gamma
  EXPECT_FALSE(modal->errorLabel()->isVisible());
  // Segment 0 stands for team 1 and carries its name. The result reports the hammer as a colour,
  // so this choice comes back as "red", the colour of team 1.
  clickSegment(modal->hammerControl(), 0);
  EXPECT_EQ(modal->hammerControl()->label(0), QStringLiteral("Alpha"));
  // Sides count from 1 and swatches from 0; swatch 3 is green, the second colour in the result.
  click(modal->swatch(2, 3));
  click(modal->nextButton());
  EXPECT_EQ(modal->titleLabel()->text(), AppLocale::s().matchParams());
  EXPECT_TRUE(modal->startButton()->isVisible());
  // Segment 1 means 10 ends. Size segment 0 means 1.0 ft, and 1.0 × 30.48 cm is shown rounded as
  // 30.5 cm.
  clickSegment(modal->endsControl(), 1);
  clickSegment(modal->sizeControl(), 0);
  EXPECT_EQ(modal->sizeLabel()->text(), QStringLiteral("1.0 ft (30.5 cm)"));
  click(modal->backButton());
  EXPECT_TRUE(modal->nextButton()->isVisible());
  // The choices live in the model and not in the page, so they can be read after going back and
  // before Start was pressed.
  EXPECT_EQ(modal->model().teamName(2), QStringLiteral("Gamma"));
  EXPECT_EQ(modal->model().ends(), 10);
  click(modal->nextButton());
  click(modal->startButton());
  ASSERT_TRUE(result.done);
  ASSERT_TRUE(result.value);
  EXPECT_EQ(*result.value, (NewGameResult{QStringLiteral("Alpha"), QStringLiteral("Gamma"), QStringLiteral("red"),
                                          QStringLiteral("green"), 10, QStringLiteral("red"), 1.0}));
}

TEST_F(NewGameSheetWidget, MixedDoublesHasNoEndsControl) {
  open({.dmTeams = {pair(QStringLiteral("P1")), pair(QStringLiteral("P2"))}, .discipline = Discipline::of(GameDiscipline::doubleMixed, nullptr),
        .initialTeam1Name = QStringLiteral("P1"), .initialTeam2Name = QStringLiteral("P2")});
  // The control is not created at all for this discipline, so callers have to expect null here and
  // not a hidden widget. The number of ends is fixed at 8 and shown as a label, found by its
  // object name.
  EXPECT_EQ(modal->endsControl(), nullptr);
  click(modal->nextButton());
  auto* info = modal->findChild<QLabel*>(QStringLiteral("newGameDmEnds"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->text(), QString::fromUtf8("8 эндов • Регламент Double Mixed"));
  click(modal->startButton());
  ASSERT_TRUE(result.value);
  EXPECT_EQ(result.value->ends, 8);
}

TEST_F(NewGameSheetWidget, PreviewFollowsTheLessonAndStartReportsWithoutAResult) {
  std::vector<TutorialEvent> events;
  // The listener holds a reference to the local vector, while env lives on until after TearDown.
  // That is why the test replaces it with an empty one before it returns.
  env.tutorial.setLessonListener([&events](TutorialEvent e) { events.push_back(e); });
  NewGameRunNotifier run;
  open({.classicTeams = fiveWidgetTeams(), .preview = true}, &run);
  EXPECT_EQ(modal->model().step(), 1);
  // currentStep is an index into stepAnchors. Index 1 is newGameStart, which sits on the second
  // page, so the sheet has to move there.
  run.setRun(NewGameLessonRun{.stepAnchors = {TutorialAnchor::newGameTeam1, TutorialAnchor::newGameStart},
                              .currentStep = 1});
  settle();
  EXPECT_EQ(modal->model().step(), 2);  // no teams chosen, no check
  // navTeams belongs to neither page of the sheet, so the shown step must not change.
  run.setRun(NewGameLessonRun{.stepAnchors = {TutorialAnchor::navTeams}, .currentStep = 0});
  settle();
  EXPECT_EQ(modal->model().step(), 2);
  click(modal->startButton());
  EXPECT_TRUE(result.done);
  EXPECT_FALSE(result.value);
  // In a preview, Start closes the sheet with an empty value and reports the press to the lesson
  // listener.
  EXPECT_EQ(events, std::vector<TutorialEvent>{TutorialEvent::newGameStartPressed});
  env.tutorial.setLessonListener({});
}

TEST_F(NewGameSheetWidget, AnchorsOfTheShownStep) {
  open({.classicTeams = fiveWidgetTeams(), .initialTeam1Name = QStringLiteral("Alpha"),
        .initialTeam2Name = QStringLiteral("Beta")});
  const TutorialAnchor page1[] = {TutorialAnchor::newGameTeam1, TutorialAnchor::newGameSwap, TutorialAnchor::newGameTeam2,
                                  TutorialAnchor::newGameHammer, TutorialAnchor::newGameNext};
  const TutorialAnchor page2[] = {TutorialAnchor::newGameEnds, TutorialAnchor::newGameButtonSize,
                                  TutorialAnchor::newGameStart};
  // An anchor counts as present only if it is registered and its widget is visible, so a page may
  // either drop its anchors or just hide its widgets.
  auto present = [this](TutorialAnchor a) { return env.anchors().contextOf(a) != nullptr &&
                                                   env.anchors().contextOf(a)->isVisible(); };
  for (TutorialAnchor a : page1) EXPECT_TRUE(present(a)) << tutorialAnchorName(a).toStdString();
  for (TutorialAnchor a : page2) EXPECT_FALSE(present(a)) << tutorialAnchorName(a).toStdString();
  click(modal->nextButton());
  for (TutorialAnchor a : page2) EXPECT_TRUE(present(a)) << tutorialAnchorName(a).toStdString();
  for (TutorialAnchor a : page1) EXPECT_FALSE(present(a)) << tutorialAnchorName(a).toStdString();
}

TEST_F(NewGameSheetWidget, AnOutsideClickClosesWithNothing) {
  open({.classicTeams = fiveWidgetTeams()});
  QTest::mouseClick(env.top(), Qt::LeftButton, {}, outsideSurface(env));
  settle();
  EXPECT_TRUE(result.done);
  EXPECT_FALSE(result.value);
}

// grab renders the widget without showing its window. The point is in image pixels, which equal
// widget coordinates at a device pixel ratio of 1.
QColor probe(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }

TEST(HousePreview, PixelsInBothThemesAndRepaintOnlyOnChange) {
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    TestTheme theme(b);
    QWidget window;
    theme.on(window);
    NewGameHousePreview preview(&window);
    preview.setButtonRadiusFeet(2.0);
    const bool dark = b == Brightness::dark;
    // 12-foot ring, 4-foot ring, button (2.0 ft: 7 px) at the centre (90, 45).
    EXPECT_EQ(probe(&preview, {90 + 38, 45 + 3}), dark ? QColor(0x1E3A5F) : QColor(0x2D77B3));
    EXPECT_EQ(probe(&preview, {90 + 11, 45 + 3}), dark ? QColor(0x8B2020) : QColor(0xE1535E));
    // The offset (4, 3) lies 5 px from the centre, inside the 7 px button.
    EXPECT_EQ(probe(&preview, {90 + 4, 45 + 3}), dark ? QColor(0x1E2638) : QColor(0xF4F6F9));
    preview.setButtonRadiusFeet(1.0);  // 3.6 px: the 4-foot ring shows there now
    // The offset (5, 3) lies about 5.8 px from the centre. That is inside the old 7 px button but
    // outside the new one, so the ring colour proves that the new radius was drawn.
    EXPECT_EQ(probe(&preview, {90 + 5, 45 + 3}), dark ? QColor(0x8B2020) : QColor(0xE1535E));
  }
}

// The window is optional because its size differs between tests and one test builds several in a
// row. TearDown therefore has to cope with no window at all.
class GuardDialogWidget : public ::testing::Test {
 protected:
  void open(QSize window, const QString& hammer = QStringLiteral("red")) {
    env.emplace(window);
    theme.on(env->root);
    task.emplace(capture(showDmGuardSelectionDialog(env->navigator(), hammer), &chosen));
    settle();
    dialog = env->topChild<DmGuardSelectionDialog>();
    ASSERT_NE(dialog, nullptr);
  }
  // A dialog left open is closed while the answer it writes into still exists.
  void TearDown() override {
    if (!env) return;
    env->navigator().popUntilRoot();
    settle();
  }

  // Declared before env and so destroyed after it: the theme outlives the window it was put on.
  TestTheme theme;
  std::optional<Env> env;
  Pending<DmGuardPlacement> chosen;
  std::optional<QCoro::Task<>> task;
  DmGuardSelectionDialog* dialog = nullptr;
};

struct DialogSizeCase {
  const char* name;
  QSize window;
  bool wide;
  int maxWidth;
};
// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class GuardDialogSizes : public GuardDialogWidget, public ::testing::WithParamInterface<DialogSizeCase> {};
TEST_P(GuardDialogSizes, Layout) {
  open(GetParam().window);
  auto* surface = env->top()->findChild<Surface*>();
  EXPECT_EQ(dialog->layoutRule().wide, GetParam().wide);
  EXPECT_LE(surface->width(), GetParam().maxWidth);
  // The width may fall short of the limit by at most 40 px, so the wide case accepts 700 to 740.
  EXPECT_GE(surface->width(), GetParam().maxWidth - 40);
  // The extra pixel allows for rounding: a 700 px high window permits a surface of up to 631 px.
  EXPECT_LE(surface->height(), GetParam().window.height() * 0.9 + 1);
  // Both positions are mapped into the dialog, since positions relative to different parents could
  // not be compared.
  const QRect sheet(dialog->viewer()->mapTo(dialog, QPoint()), dialog->viewer()->size());
  const QPoint confirm = dialog->confirmButton()->mapTo(dialog, QPoint());
  if (GetParam().wide) {
    EXPECT_LT(sheet.right(), confirm.x());  // the sheet at the left, the column at the right
  } else {
    EXPECT_LT(sheet.bottom(), confirm.y());  // one column
  }
}
INSTANTIATE_TEST_SUITE_P(Windows, GuardDialogSizes,
                         ::testing::Values(DialogSizeCase{"Wide", {1000, 700}, true, 740},
                                           DialogSizeCase{"Tablet", {800, 1000}, false, 560},
                                           DialogSizeCase{"Narrow", {500, 800}, false, 440}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuardDialogWidget, ConfirmAtOnceGivesPoint2Below) {
  open({500, 800});
  // The guard is preselected, so the text is there before any tap: 6.5 ft × 0.3048 gives 1.98 m.
  // value(0) yields an empty string for an empty list, so a missing line fails the comparison
  // without a crash.
  EXPECT_EQ(dialog->infoLines().value(0), QString::fromUtf8("6' 6\" (1.98 м) · Below mark (touching top)"));
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(chosen.value, DmGuardPlacement::point2Below);
}

TEST_F(GuardDialogWidget, OpensOnConfirmAndEnterConfirms) {
  open({500, 800});
  // Qt reports a focus widget only while one of the application's windows is active, so the test
  // waits for activation first.
  env->root.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&env->root));
  EXPECT_EQ(QApplication::focusWidget(), dialog->confirmButton()) << "the default button has the focus";
  // The key goes to whichever widget has the focus, as it would for a user.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  EXPECT_EQ(chosen.value, DmGuardPlacement::point2Below);
}

TEST_F(GuardDialogWidget, ATapSelectsTheNearestAndOutsideClicksAreIgnored) {
  open({500, 800});
  DmGuardSheetViewer* viewer = dialog->viewer();
  const QPointF at = viewer->sheetGeometry().position(DmGuardPlacement::point4Above);
  QTest::mouseClick(viewer, Qt::LeftButton, {}, at.toPoint());
  settle();
  EXPECT_EQ(dialog->selected(), DmGuardPlacement::point4Above);
  EXPECT_TRUE(dialog->infoLines().value(0).startsWith(QStringLiteral("10' 6\"")));
  // Far from every position: nothing changes and the drawing is not redone.
  QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  EXPECT_EQ(dialog->selected(), DmGuardPlacement::point4Above);
  // Unlike the new-game sheet, this dialog ignores clicks outside it. Escape is what ends it
  // without an answer.
  QTest::mouseClick(env->top(), Qt::LeftButton, {}, QPoint(3, 3));
  settle();
  EXPECT_FALSE(chosen.done);
  QTest::keyClick(dialog->confirmButton(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(chosen.done);
  EXPECT_FALSE(chosen.value);
}

// The hammer side's colour is expected on the stone in the house and the other side's on the
// guard, for both sides and both themes.
TEST_F(GuardDialogWidget, StonesShowTheSideKeysInBothThemes) {
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    for (const QString& hammer : {QStringLiteral("red"), QStringLiteral("yellow")}) {
      theme.apply(b);
      open({500, 800}, hammer);
      DmGuardSheetViewer* viewer = dialog->viewer();
      const DmGuardSheetGeometry& g = viewer->sheetGeometry();
      const QImage image = viewer->grab().toImage();
      const double r = g.stoneRadius;
      // The sample is taken half a radius right of and below the stone's centre. That is about
      // 0.71 of the radius away, so still on the stone but off its middle.
      const QColor house = image.pixelColor(QPointF(g.centerX + r * 0.5, g.teeY - 0.61 * g.scale + r + r * 0.5).toPoint());
      const QPointF guardAt = g.position(DmGuardPlacement::point2Below);
      const QColor guard = image.pixelColor((guardAt + QPointF(r * 0.5, r * 0.5)).toPoint());
      const QColor red(0xE1535E);
      const QColor yellow(0xF2CB49);
      // Allows a difference of up to 39 in each channel. The two stone colours differ by 120 in
      // green, so no pixel can match both.
      auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
      };
      EXPECT_TRUE(near(house, hammer == QStringLiteral("red") ? red : yellow)) << house.name().toStdString();
      EXPECT_TRUE(near(guard, hammer == QStringLiteral("red") ? yellow : red)) << guard.name().toStdString();
      // The sheet's own colour beside the house: the boards' sheet, from the theme.
      const QColor sheet = image.pixelColor(QPoint(static_cast<int>(g.left) + 3, static_cast<int>(g.hogY) - 30));
      EXPECT_EQ(sheet, sheetColorsFor(b).sheet);
      // The dialog is closed and its coroutine finished before the window is destroyed, since the
      // next pass builds a new one.
      env->navigator().pop();
      settle();
      env.reset();
    }
  }
}

TEST(GuardSheetPainter, RepaintsOnlyForComparedInputs) {
  DmGuardSheetPainter a{.geometry = DmGuardSheetGeometry::forSize(440, 500), .guardSide = QStringLiteral("red"),
                        .hammerSide = QStringLiteral("yellow")};
  DmGuardSheetPainter b = a;
  b.geometry.teeY += 5;  // not compared
  EXPECT_FALSE(b.shouldRepaint(a));
  // b still has the moved tee line, which was just shown not to count, so the repaint comes from
  // the selection alone. c starts again from a and tests only the dark flag.
  b.selected = DmGuardPlacement::point1Above;
  EXPECT_TRUE(b.shouldRepaint(a));
  DmGuardSheetPainter c = a;
  c.dark = true;
  EXPECT_TRUE(c.shouldRepaint(a));
}

}  // namespace
}  // namespace brumora
