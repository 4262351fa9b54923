// The launcher, the offer, the hub and the entry points on the real application root.
#include "launcher_fixture.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "screens/home/new_game/new_game_modal.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/teams/team_builder_screen.h"
#include "screens/teams/teams_screen.h"
#include "services/discipline_service.h"
#include "tutorial/launcher/tutorial_hub_screen.h"
#include "tutorial/sandbox/tutorial_sandbox.h"
#include "tutorial/tutorial_help_button.h"
#include "tutorial/tutorial_progress.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace brumora::testing {
namespace {

// The offer's wait: over once the events already queued are handled, so whatever the test does
// right after asking happens "within the wait".
struct OfferGate {
  // A function and not a ready task, so every maybeShow call can start a wait of its own. The
  // sleep of zero still needs the event loop, so it cannot be over before the test next handles
  // events.
  std::function<QCoro::Task<>()> wait = []() -> QCoro::Task<> {
    return QCoro::sleepFor(std::chrono::milliseconds(0));
  };
  void open() { settle(); }
};

class TutorialLauncherTest : public LauncherFixture {
 protected:
  // Takes the user's way: settings tab, tile, click. The result is null when the tile is missing
  // or when something other than the hub ends up on top, so callers must check it.
  TutorialHubScreen* openHubFromSettings() {
    shell()->tabs().setIndex(MainShellTabs::settings);
    settle();
    auto* tile = shell()->findChild<QAbstractButton*>(QStringLiteral("tutorialSettingsTile"));
    EXPECT_NE(tile, nullptr);
    if (tile == nullptr) return nullptr;
    EXPECT_TRUE(tile->isVisible());
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    return qobject_cast<TutorialHubScreen*>(top());
  }

  void switchLanguage(const QString& code) {
    context->locale().changeLocale(code);
    // Handles the events that follow the change, so visibility and texts checked next belong to
    // the new language.
    settle();
  }

  // Presses the button of that text on the route on top (a dialog).
  void confirmTopDialog(const QString& label) {
    // The loop runs to its end, so with several matching buttons the last one is pressed.
    QPushButton* button = nullptr;
    for (QPushButton* b : nav().currentRoute()->view()->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == label) button = b;
    // A fatal assertion leaves only this helper. The calling test goes on, and its next
    // expectations may then fail as well.
    ASSERT_NE(button, nullptr) << label.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
};

TEST_F(TutorialLauncherTest, HubFromSettingsListsBothSectionsWithMarksAndResets) {
  // The ids belong to lessons 1 and 12, so the cards at index 0 and 11 are the two expected to be
  // marked below.
  launcher().progress()->markDone(QStringLiteral("intro"));
  launcher().progress()->markDone(QStringLiteral("review"));
  launcher().progress()->markOfferShown();
  TutorialHubScreen* hub = openHubFromSettings();
  ASSERT_NE(hub, nullptr);
  ASSERT_EQ(hub->cards().size(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(hub->cards()[i]->lesson().number, i + 1);
    EXPECT_EQ(hub->cards()[i]->done(), i == 0 || i == 11) << "lesson " << i + 1;
  }

  // Cancel keeps the marks; confirming clears them, the offer flag stays.
  QTest::mouseClick(hub->resetButton(), Qt::LeftButton);
  settle();
  // Goes first while there are still two marks to lose: after a confirmed reset, a Cancel that
  // cleared them would go unnoticed.
  confirmTopDialog(AppLocale::s().cancel());
  EXPECT_EQ(hub->doneIds().size(), 2);
  QTest::mouseClick(hub->resetButton(), Qt::LeftButton);
  settle();
  confirmTopDialog(AppLocale::s().tutorialResetProgress());
  EXPECT_TRUE(hub->doneIds().isEmpty());
  for (TutorialLessonCard* card : hub->cards()) EXPECT_FALSE(card->done());
  // The offer flag was set at the start together with the marks, and reset must leave it alone;
  // otherwise a reset would bring the offer back.
  EXPECT_TRUE(launcher().progress()->offerShown());

  // A card launches its lesson and the hub goes on the way back to the shell.
  QTest::mouseClick(hub->cards()[14], Qt::LeftButton);
  settle(16);
  // Nothing can be popped, so the hub has been closed and this lesson opened no route. It runs on
  // the shell's tactics tab.
  EXPECT_FALSE(nav().canPop());
  ASSERT_TRUE(ctrl().run());
  EXPECT_EQ(ctrl().run()->lesson->number, 15);
  EXPECT_EQ(shell()->tabs().index(), MainShellTabs::tactics);
}

TEST_F(TutorialLauncherTest, EnglishHasNoEntryPointsAndNoOffer) {
  OfferGate gate;
  switchLanguage(QStringLiteral("en"));
  shell()->tabs().setIndex(MainShellTabs::settings);
  settle();
  auto* tile = shell()->findChild<QAbstractButton*>(QStringLiteral("tutorialSettingsTile"));
  // The tile still exists in English and is merely hidden, so finding it is no sign that the entry
  // point is available.
  ASSERT_NE(tile, nullptr);
  EXPECT_FALSE(tile->isVisible());
  shell()->tabs().setIndex(MainShellTabs::home);
  settle();
  for (TutorialHelpButton* help : shell()->findChildren<TutorialHelpButton*>())
    EXPECT_FALSE(help->isVisible());
  (void)TutorialOffer::maybeShow(shell(), gate.wait);
  gate.open();
  settle();
  EXPECT_FALSE(nav().canPop());
  // The flag records that the single offer has been used up. A call that showed nothing must leave
  // it unset.
  EXPECT_FALSE(launcher().progress()->offerShown()) << "not marked in English";

  switchLanguage(QStringLiteral("ru"));
  shell()->tabs().setIndex(MainShellTabs::settings);
  settle();
  // Looked up again because a language change can rebuild the screen, and the earlier pointer may
  // then belong to a widget that is gone.
  tile = shell()->findChild<QAbstractButton*>(QStringLiteral("tutorialSettingsTile"));
  EXPECT_TRUE(tile->isVisible());
}

TEST_F(TutorialLauncherTest, OfferOnceSkippedWhenCoveredAndStartLaunchesLessonOne) {
  OfferGate gate;
  // Something opened over the shell before the wait ended: not offered, not marked.
  (void)TutorialOffer::maybeShow(shell(), gate.wait);
  (void)TutorialHubScreen::open(nav());
  // The hub was opened before any event was handled, so the offer's wait ends here with the shell
  // already covered.
  settle();
  gate.open();
  settle();
  EXPECT_TRUE(qobject_cast<TutorialHubScreen*>(top()));
  EXPECT_FALSE(launcher().progress()->offerShown());
  nav().popUntilRoot();
  settle();

  (void)TutorialOffer::maybeShow(shell(), gate.wait);
  gate.open();
  settle();
  // Checked before either button is pressed: the offer is marked as made by being shown, not by
  // being answered.
  EXPECT_TRUE(launcher().progress()->offerShown());
  // Both choices must be there. This one is only looked for, and the other is then pressed.
  QPushButton* later = cardButton(AppLocale::s().tutorialLater());
  ASSERT_NE(later, nullptr);
  confirmTopDialog(AppLocale::s().tutorialStart());
  settle(16);
  ASSERT_TRUE(ctrl().run());
  EXPECT_EQ(ctrl().run()->lesson->number, 1);
  (void)ctrl().exit();
  settle();

  // Made once: a later start asks nothing.
  (void)TutorialOffer::maybeShow(shell(), gate.wait);
  gate.open();
  settle();
  // No route was added this time, although nothing covers the shell and the earlier lesson has
  // ended, so the flag alone holds the offer back.
  EXPECT_FALSE(nav().canPop());
}

TEST_F(TutorialLauncherTest, HelpButtonsHideDuringAnyRunAndRunTheirTour) {
  shell()->tabs().setIndex(MainShellTabs::tactics);
  settle();
  TutorialHelpButton* help = nullptr;
  // Buttons of other tabs are children of the shell too, so both the visibility and the lesson
  // number are needed to pick the tactics one.
  for (TutorialHelpButton* b : shell()->findChildren<TutorialHelpButton*>())
    if (b->isVisible() && b->lessonNumber() == 15) help = b;
  ASSERT_NE(help, nullptr);
  QTest::mouseClick(help, Qt::LeftButton);
  settle();
  ASSERT_TRUE(ctrl().run());
  // The help button runs the lesson as a tour: the run has tourOnly set and the launcher reports
  // no active lesson, unlike after a launch.
  EXPECT_TRUE(ctrl().run()->tourOnly);
  EXPECT_EQ(ctrl().run()->lesson->number, 15);
  EXPECT_EQ(launcher().activeLesson(), nullptr);
  EXPECT_FALSE(help->isVisible()) << "hidden while a run exists";
  (void)ctrl().exit();
  settle();
  EXPECT_TRUE(help->isVisible()) << "back once the run ended";
  EXPECT_FALSE(nav().canPop()) << "a tour changes no route";

  // Home's button has no lesson: it opens the hub.
  shell()->tabs().setIndex(MainShellTabs::home);
  settle();
  TutorialHelpButton* homeHelp = nullptr;
  // lessonNumber is optional, and an empty one tells home's button apart from the buttons tied to
  // a lesson.
  for (TutorialHelpButton* b : shell()->findChildren<TutorialHelpButton*>())
    if (b->isVisible() && !b->lessonNumber()) homeHelp = b;
  ASSERT_NE(homeHelp, nullptr);
  QTest::mouseClick(homeHelp, Qt::LeftButton);
  settle();
  EXPECT_TRUE(qobject_cast<TutorialHubScreen*>(top()));
}

// A screen rebuilt during a tour (here by a language change) still brings its button back when
// the tour ends.
TEST_F(TutorialLauncherTest, ReviewHelpButtonFollowsTheRunAcrossRebuilds) {
  // The practice review is opened directly and not by a lesson, so no run exists until its help
  // button is pressed.
  TutorialSandboxEnv sandbox{.navigator = &nav(), .snackBars = &root().snackBars(), .clock = &env.clock};
  (void)TutorialSandbox::open(sandbox, TutorialStart::sandboxReview, TutorialScenario::reviewDemo, {});
  settle(12);
  // Searches afresh on every call, since a rebuild replaces the button and a pointer kept from
  // before would no longer tell anything. Null means that no help button is visible.
  auto visibleHelp = [this]() -> TutorialHelpButton* {
    for (TutorialHelpButton* b : top()->findChildren<TutorialHelpButton*>())
      if (b->isVisible()) return b;
    return nullptr;
  };
  TutorialHelpButton* help = visibleHelp();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->lessonNumber(), 12);
  QTest::mouseClick(help, Qt::LeftButton);
  settle();
  ASSERT_TRUE(ctrl().run());
  EXPECT_TRUE(ctrl().run()->tourOnly);
  // The window is 1280 x 800, and its shortest side of 800 is above the limit of 600 for a tablet.
  EXPECT_TRUE(ctrl().run()->env.tablet) << "a desktop window keeps the tablet step";
  EXPECT_EQ(ctrl().run()->stepCount(), 10);
  switchLanguage(QStringLiteral("en"));
  // The language has to be Russian again before the checks. In English the help buttons are hidden
  // anyway, so a hidden button would not prove that the run hides it.
  switchLanguage(QStringLiteral("ru"));
  EXPECT_EQ(visibleHelp(), nullptr) << "hidden while the tour runs";
  (void)ctrl().exit();
  settle();
  EXPECT_NE(visibleHelp(), nullptr) << "back once the tour ended";
  // The shell and the practice review are the two routes, the same as before the tour.
  EXPECT_EQ(nav().routes().size(), 2) << "the tour closed nothing";
}

// The teams lesson switches mixed doubles to classic; every way the run ends puts it back.
TEST_F(TutorialLauncherTest, TeamsLessonRestoresMixedDoublesHoweverItEnds) {
  DisciplineService& discipline = context->discipline();
  const QString key = QString::fromLatin1(TutorialLauncher::kRestoreDisciplineKey);
  // One way of ending the run, with a name that SCOPED_TRACE adds to any failure inside the loop.
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  const std::vector<Case> cases = {
      {"exit", [this] { (void)ctrl().exit(); }},
      {"done card closed",
       [this] {
         while (ctrl().run() && !ctrl().run()->finished) ctrl().next();
         (void)ctrl().closeFinished();
       }},
      {"replaced by another lesson that ends",
       [this] {
         // Lesson 1 takes over while lesson 2 is still running, and then ends itself. Mixed
         // doubles must be back after that too, not just after lesson 2's own exit.
         launch(1);
         (void)ctrl().exit();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from mixed doubles again, so a restore that failed in one case does not
    // decide the next.
    discipline.switchTo(GameDiscipline::doubleMixed);
    launch(2);
    ASSERT_TRUE(ctrl().run());
    EXPECT_EQ(discipline.current(), GameDiscipline::classic);
    // The earlier discipline is kept in the preferences for as long as the lesson runs. Being
    // stored there, it can still be restored by a launcher created later.
    EXPECT_EQ(env.preferences.getString(key), gameDisciplineName(GameDiscipline::doubleMixed));
    EXPECT_EQ(shell()->tabs().index(), MainShellTabs::teams);
    c.end();
    settle(16);
    EXPECT_FALSE(ctrl().run());
    EXPECT_EQ(discipline.current(), GameDiscipline::doubleMixed);
    EXPECT_FALSE(env.preferences.getString(key)) << "forgotten after the restore";
  }

  // The process ended during the lesson: the next start restores it.
  launch(2);
  // The last case left mixed doubles in place, so this launch switches to classic and stores the
  // name again.
  EXPECT_EQ(discipline.current(), GameDiscipline::classic);
  // The launcher is removed while its lesson still runs, with no exit or closing of the done card,
  // as when the process ends.
  delete TutorialLauncher::of(&ctrl());
  // Built over the same preferences and discipline service. No event is handled before the checks,
  // so mixed doubles must be back by the time the constructor returns.
  const TutorialLauncher restoring({.preferences = &env.preferences, .discipline = &discipline});
  EXPECT_EQ(discipline.current(), GameDiscipline::doubleMixed);
  EXPECT_FALSE(env.preferences.getString(key));
}

TEST_F(TutorialLauncherTest, TeamsLessonOpensThePracticeBuilderAndRemovesItOnBack) {
  launch(2);
  // Null if the tab is missing or holds another screen. The lesson works on the real teams screen
  // and its own Create button.
  auto* teams = qobject_cast<TeamsScreen*>(shell()->tabBody()->tab(MainShellTabs::teams));
  ASSERT_NE(teams, nullptr);
  // Create really pressed: the practice builder opens and stores nothing; its action is done, so
  // its first step offers no way back.
  QTest::mouseClick(teams->createButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(launcher().demoRoute());
  EXPECT_TRUE(qobject_cast<TeamBuilderScreen*>(top()));
  // The real click fired the first step's event, so the run went from index 0 to 1 without Next.
  EXPECT_EQ(ctrl().run()->index, 1);
  EXPECT_FALSE(ctrl().canGoBack());
  EXPECT_EQ(nav().routes().size(), 2) << "Create opened nothing of its own";

  // Create skipped: Back returns to it and removes the builder; entering the step again pushes a
  // new one.
  launch(2);
  // Skipping moves on without the step's event, which is why Back is allowed here and was not
  // after the real click.
  ctrl().skipStep();
  settle();
  Route* first = launcher().demoRoute();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(ctrl().canGoBack());
  ctrl().back();
  settle();
  EXPECT_EQ(ctrl().run()->index, 0);
  // The launcher must forget the builder when Back removes it. A route kept here would be stale,
  // and entering the step again could not be told apart from a builder still open.
  EXPECT_EQ(launcher().demoRoute(), nullptr);
  EXPECT_FALSE(nav().canPop());
  ctrl().skipStep();
  settle();
  EXPECT_NE(launcher().demoRoute(), nullptr);
  EXPECT_TRUE(qobject_cast<TeamBuilderScreen*>(top()));

  // The built-in teams cannot be read: the builder still opens, with no suggestions, and the
  // opening flag is reset.
  TutorialLauncher::install({.preferences = &env.preferences,
                             .discipline = &context->discipline(),
                             .loadPredefinedTeams = []() -> QList<PredefinedTeam> {
                               // Stands for team data that cannot be read. The exception must not
                               // get out of the launcher or stop the builder from opening.
                               throw std::runtime_error("unreadable");
                             },
                             .controller = &ctrl()});
  launch(2);
  ctrl().skipStep();
  settle();
  // If the flag stayed set after the exception, the launcher would go on reporting an opening that
  // is already over.
  EXPECT_FALSE(launcher().openingDemo());
  EXPECT_TRUE(qobject_cast<TeamBuilderScreen*>(top()));
}

TEST_F(TutorialLauncherTest, ClosingThePracticeGameEndsTheLessonWithoutProgress) {
  launch(7);
  ASSERT_TRUE(ctrl().run());
  ASSERT_TRUE(nav().canPop());
  // Closes the route itself and does not touch the controller, so the launcher has to notice the
  // closing and end the run.
  nav().currentRoute()->close();
  settle(16);
  EXPECT_FALSE(ctrl().run());
  EXPECT_TRUE(launcher().progress()->loadDone().isEmpty());
}

TEST_F(TutorialLauncherTest, LessonFourGoesOnIntoFiveInTheSameGame) {
  launch(4);
  ASSERT_TRUE(ctrl().run());
  // Kept to compare by identity: the same widget on top later proves that lesson five goes on in
  // this game and not in a new one.
  QWidget* game = top();
  while (ctrl().run() && ctrl().run()->lesson->number == 4) ctrl().next();
  settle(16);
  ASSERT_TRUE(ctrl().run());
  EXPECT_EQ(ctrl().run()->lesson->number, 5);
  // Marks a run that took over from the lesson before it. It begins at the shot dialog's type row,
  // in a game that is already open.
  EXPECT_TRUE(ctrl().run()->env.continued);
  EXPECT_EQ(ctrl().run()->currentStep()->anchor, TutorialAnchor::shotDialogType);
  EXPECT_EQ(top(), game) << "no new game opened";
  // The id belongs to lesson four, whose mark must be stored on the way over, although the run as
  // a whole has not stopped.
  EXPECT_TRUE(launcher().progress()->loadDone().contains(QStringLiteral("stones")));
  nav().popUntilRoot();
  settle(16);
  EXPECT_FALSE(ctrl().run()) << "closing the game ends lesson five";
}

TEST_F(TutorialLauncherTest, PreviewSheetFollowsTheStepsAndStartFinishesLessonThree) {
  launch(3);
  auto* modal = top()->findChild<NewGameModal*>();
  ASSERT_NE(modal, nullptr);
  // The sheet's own pages count from 1, while the run's index counts from 0.
  EXPECT_EQ(modal->model().step(), 1);
  // Five steps take the run from index 0 to 5, where the sheet is expected on its second page. The
  // required fields were not filled in, so the page change has to come from the lesson.
  for (int i = 0; i < 5; ++i) ctrl().next();
  settle();
  EXPECT_EQ(modal->model().step(), 2) << "page two without validation";
  while (ctrl().run()->index < 8) ctrl().next();
  settle();
  // Pressed at index 8, the step reached by the loop above. Here the sheet's closing finishes the
  // lesson, while closing the route by hand further down ends it without a done card.
  QTest::mouseClick(modal->startButton(), Qt::LeftButton);
  settle(16);
  EXPECT_FALSE(nav().canPop()) << "the sheet closed";
  ASSERT_TRUE(ctrl().run());
  EXPECT_TRUE(ctrl().run()->finished) << "the done card stays";
  EXPECT_TRUE(cardButton(AppLocale::s().tutorialNextLesson()) != nullptr);

  // Closed any other way, the lesson ends.
  launch(3);
  ASSERT_TRUE(nav().canPop());
  nav().currentRoute()->close();
  settle(16);
  EXPECT_FALSE(ctrl().run());
}

TEST_F(TutorialLauncherTest, RelaunchDuringARunReplacesItAndStaleCallbacksAreHarmless) {
  launch(7);
  ASSERT_TRUE(ctrl().run());
  // Launching closes lesson 7's practice game, and the handling of that close must not end the run
  // that has just begun.
  launch(12);
  ASSERT_TRUE(ctrl().run()) << "closing the earlier practice game did not end the new run";
  EXPECT_EQ(ctrl().run()->lesson->number, 12);
  // The shell and lesson 12's page: the earlier game is gone and did not stay underneath.
  EXPECT_EQ(nav().routes().size(), 2);
}

TEST(TutorialLauncherPure, TabletFromTheWindowsShortestSide) {
  struct Case {
    QSize size;
    bool tablet;
  };
  // The limit lies between 599 and 600 on the shorter side: 1280 x 599 is no tablet in spite of
  // its width, while 600 x 600 is one.
  for (const Case& c : {Case{{420, 760}, false}, Case{{1280, 599}, false}, Case{{600, 600}, true},
                        Case{{1280, 800}, true}}) {
    QWidget window;
    window.resize(c.size);
    // The size asked for must be that of the whole window. A child keeps its own size, so
    // measuring the widget passed in would give the wrong answer.
    QWidget child(&window);
    EXPECT_EQ(TutorialLauncher::envFor(&child, false).tablet, c.tablet) << c.size.width() << "x" << c.size.height();
    EXPECT_TRUE(TutorialLauncher::envFor(&child, true).continued);
  }
  EXPECT_FALSE(TutorialLauncher::envFor(nullptr, false).tablet) << "no size counts as 0";
}

TEST(TutorialLauncherPure, NextVisibleAndEmptyLaunches) {
  // The second argument is the environment in which the next lesson has to be visible. After
  // lesson 16 there is none, and 0 asks for the first lesson.
  EXPECT_EQ(TutorialLauncher::nextVisible(1, {}), 2);
  EXPECT_EQ(TutorialLauncher::nextVisible(15, {}), 16);
  EXPECT_EQ(TutorialLauncher::nextVisible(16, {}), std::nullopt);
  EXPECT_EQ(TutorialLauncher::nextVisible(0, {.tablet = true}), 1);
}

// Two windows, each with its own context and launcher: a lesson, its practice builder and the
// entry points of one never reach the other.
TEST_F(TutorialLauncherTest, EachWindowsLauncherKeepsItsOwnLessonAndPracticeBuilder) {
  // Environment, context and window are declared in this order so that they are destroyed in
  // reverse: the window goes while the context it shows still exists.
  FrameEnv otherEnv;
  otherEnv.store->saveOnboardingDone();
  std::unique_ptr<AppContext> otherContext = otherEnv.context();
  TutorialController& otherCtrl = otherContext->tutorial();
  // Installed before the window is built, in the same order as startApp uses for the fixture's own
  // window.
  TutorialLauncher* otherLauncher = TutorialLauncher::install({.preferences = &otherEnv.preferences,
                                                               .discipline = &otherContext->discipline(),
                                                               .clock = &otherEnv.clock,
                                                               .controller = &otherCtrl});
  test::ShellWindow otherWindow(*otherContext, {1280, 800});
  AppRoot& otherRoot = *otherWindow.app->appRoot();
  settle();
  ASSERT_NE(otherLauncher, nullptr);
  EXPECT_NE(otherLauncher, &launcher());
  // A launcher can be looked up from the navigator of its window, and each of the two navigators
  // must lead to its own.
  EXPECT_EQ(TutorialLauncher::of(&otherRoot.navigator()), otherLauncher);
  EXPECT_EQ(TutorialLauncher::of(&nav()), &launcher());

  launch(2);
  // Reaching the second step opens the practice builder, so this window has both a running lesson
  // and a demo route that could show up in the other one.
  ctrl().skipStep();
  settle();
  ASSERT_NE(launcher().demoRoute(), nullptr);
  EXPECT_EQ(launcher().activeLesson(), tutorialLessonByNumber(2));
  EXPECT_EQ(otherLauncher->activeLesson(), nullptr);
  EXPECT_EQ(otherLauncher->demoRoute(), nullptr);
  EXPECT_FALSE(otherCtrl.run());
  EXPECT_EQ(otherRoot.navigator().routes().size(), 1) << "nothing opened in the other window";

  // The other window's entry point runs its lesson there; this window's lesson goes on.
  otherCtrl.entryPoints().launchLesson(1);
  settle(16);
  ASSERT_TRUE(otherCtrl.run());
  EXPECT_EQ(otherCtrl.run()->lesson->number, 1);
  EXPECT_EQ(otherLauncher->activeLesson(), tutorialLessonByNumber(1));
  ASSERT_TRUE(ctrl().run());
  EXPECT_EQ(ctrl().run()->lesson->number, 2);
  EXPECT_EQ(launcher().activeLesson(), tutorialLessonByNumber(2));
  EXPECT_NE(launcher().demoRoute(), nullptr);

  // Ending one window's lesson leaves the other's running.
  (void)otherCtrl.exit();
  settle(16);
  EXPECT_FALSE(otherCtrl.run());
  EXPECT_EQ(otherLauncher->activeLesson(), nullptr);
  ASSERT_TRUE(ctrl().run());
  EXPECT_EQ(launcher().activeLesson(), tutorialLessonByNumber(2));
}

}  // namespace
}  // namespace brumora::testing
