/*
 * Runs the shell by itself, without stores or a real clock, and checks its back action, its tabs
 * and the loading of its team lists. The fixture hands the shell loaders that only queue their
 * callbacks, a fake clock, a recording snack bar host and a counter in place of closing the
 * application. A test thereby decides when each load answers, in which order and with what, and
 * how much time lies between two back actions. An empty optional stands for a failed read, which
 * differs from an empty list.
 */
#include "frame_fixture.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/navigation_bar.h"
#include "screens/home/home_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/tactics/tactics_screen.h"
#include "screens/teams/teams_screen.h"
#include "tutorial/tutorial_anchors.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using testing::settle;

// Keeps each request and shows nothing. Hiding does nothing either, so shown grows with each
// message and its size is the number of messages so far.
class RecordingSnackBars : public SnackBars {
 public:
  void showSnackBar(SnackBarOptions options) override { shown.push_back(options); }
  void hideCurrentSnackBar() override {}
  std::vector<SnackBarOptions> shown;
};

// Loaders whose completions the test delivers by hand, in any order.
template <class T>
struct ManualLoader {
  // One entry for each load the shell has started, oldest first. Entries stay after they are
  // answered, so index 1 remains the second load, and at() throws if that load never began.
  std::vector<std::function<void(std::optional<T>)>> pending;
  ShellLoader<T> loader() {
    // Captures this, so the loader object must stay in place and outlive the shell. The fixture's
    // members do, as each shell is a local of its test.
    return [this](std::function<void(std::optional<T>)> done) { pending.push_back(std::move(done)); };
  }
  void complete(std::size_t index, std::optional<T> value) { pending.at(index)(std::move(value)); }
};

Team team(const char* name) {
  Team t;
  t.name = QString::fromUtf8(name);
  return t;
}

class MainShellTest : public ::testing::Test {
 protected:
  // Without animations a tab change takes effect at once, and visibility can be checked on the
  // next line.
  void SetUp() override { motion::setAnimationsEnabled(false); }

  std::unique_ptr<MainShell> makeShell() {
    MainShellDeps deps{
        .loadClassicTeams = classic.loader(),
        .loadPredefinedTeams = predefined.loader(),
        .loadDmTeams = dm.loader(),
        .clock = &clock,
        .snackBars = &snackBars,
        .closeApplication = [this] { ++closed; },
    };
    auto shell = std::make_unique<MainShell>(std::move(deps));
    shell->resize(400, 700);
    shell->show();
    settle();
    return shell;
  }

  ManualLoader<std::vector<Team>> classic;
  ManualLoader<QList<PredefinedTeam>> predefined;
  ManualLoader<std::vector<DmTeam>> dm;
  FakeClock clock;
  RecordingSnackBars snackBars;
  int closed = 0;
};

// The times in order: message at 0, message again at 2001 because 2001 is over the limit, exit at
// 4001. The last gap is 2000, counted from the second message, so each message starts the two
// seconds anew.
TEST_F(MainShellTest, BackOnHomeExitsWithinTwoSecondsInclusive) {
  auto shell = makeShell();
  EXPECT_FALSE(shell->onWillPop());
  ASSERT_EQ(snackBars.shown.size(), 1u);
  EXPECT_EQ(snackBars.shown[0].message, AppLocale::s().pressAgainToExit());
  EXPECT_EQ(snackBars.shown[0].duration, std::chrono::milliseconds(2000));

  clock.advance(std::chrono::milliseconds(2001));
  EXPECT_FALSE(shell->onWillPop()) << "just over two seconds shows the message again";
  EXPECT_EQ(snackBars.shown.size(), 2u);
  EXPECT_EQ(closed, 0);

  clock.advance(std::chrono::milliseconds(2000));
  EXPECT_TRUE(shell->onWillPop()) << "exactly two seconds exits";
  EXPECT_EQ(closed, 1);
}

// The clock never moves here. Had the first back action started the two seconds, the second would
// have closed the application.
TEST_F(MainShellTest, BackOnAnotherTabGoesHomeWithoutRecording) {
  auto shell = makeShell();
  shell->tabs().setIndex(MainShellTabs::teams);
  EXPECT_FALSE(shell->onWillPop());
  EXPECT_EQ(shell->tabs().index(), MainShellTabs::home);
  EXPECT_TRUE(snackBars.shown.empty());
  // The next back action on Home only shows the message.
  EXPECT_FALSE(shell->onWillPop());
  EXPECT_EQ(snackBars.shown.size(), 1u);
  EXPECT_EQ(closed, 0);
}

// The connection is made after the shell is built, so created lists only the tabs made by the
// changes below.
TEST_F(MainShellTest, TabChangeRecreatesTheTabsBetweenAndKeepsTheRest) {
  auto shell = makeShell();
  std::vector<int> created;
  QObject::connect(shell->tabBody(), &AnimatedTabBody::tabCreated,
                   [&](int index, QWidget*) { created.push_back(index); });
  QWidget* settingsBefore = shell->tabBody()->tab(MainShellTabs::settings);

  QTest::mouseClick(shell->navigationBar()->destinationButton(MainShellTabs::teams), Qt::LeftButton);
  // Going from 0 to 2 rebuilds both ends and tab 1 between them; settings, at 3, lies outside and
  // keeps its widget.
  EXPECT_EQ(created, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(shell->tabBody()->tab(MainShellTabs::settings), settingsBefore);
  EXPECT_TRUE(shell->tabBody()->tab(MainShellTabs::teams)->isVisible());
  EXPECT_FALSE(shell->tabBody()->tab(MainShellTabs::home)->isVisible());

  created.clear();
  // Taken only now, because the change above has just replaced the home tab.
  QWidget* homeBefore = shell->tabBody()->tab(MainShellTabs::home);
  shell->tabs().setIndex(MainShellTabs::settings);
  EXPECT_EQ(created, (std::vector<int>{2, 3}));
  EXPECT_EQ(shell->tabBody()->tab(MainShellTabs::home), homeBefore);
}

TEST_F(MainShellTest, TacticsTabHasNoNavigationBarAndReturnsHome) {
  auto shell = makeShell();
  shell->tabs().setIndex(MainShellTabs::tactics);
  EXPECT_FALSE(shell->navigationBar()->isVisible());
  auto* tactics = qobject_cast<TacticsScreen*>(shell->tabBody()->tab(MainShellTabs::tactics));
  ASSERT_NE(tactics, nullptr);
  QTest::mouseClick(tactics->backButton(), Qt::LeftButton);
  EXPECT_EQ(shell->tabs().index(), MainShellTabs::home);
  EXPECT_TRUE(shell->navigationBar()->isVisible());
}

// The lists load one after another: each loader is asked only once the one before has answered,
// even when that answer was a failure.
TEST_F(MainShellTest, BuiltInListFailureLeavesUserListsLoaded) {
  auto shell = makeShell();
  ASSERT_EQ(classic.pending.size(), 1u);
  classic.complete(0, std::vector<Team>{team("Сборная"), team("Юниоры")});
  ASSERT_EQ(predefined.pending.size(), 1u);
  predefined.complete(0, std::nullopt);  // the asset could not be read
  ASSERT_EQ(dm.pending.size(), 1u) << "the mixed-doubles list still loads";
  dm.complete(0, std::vector<DmTeam>{});
  EXPECT_EQ(shell->teams().size(), 2u);
  EXPECT_TRUE(shell->predefinedTeams().isEmpty());
  EXPECT_TRUE(shell->teamListsLoaded());
}

TEST_F(MainShellTest, TeamsTabKeepsCreateOffUntilUserListsAreRead) {
  auto shell = makeShell();
  shell->tabs().setIndex(MainShellTabs::teams);
  auto* teams = qobject_cast<TeamsScreen*>(shell->tabBody()->tab(MainShellTabs::teams));
  ASSERT_NE(teams, nullptr);
  EXPECT_FALSE(teams->createButton()->isEnabled());
  // A failed read of the user's teams is not taken for an empty list, so the button stays off
  // although all three loaders have answered.
  classic.complete(0, std::nullopt);  // unreadable: stays off
  predefined.complete(0, QList<PredefinedTeam>{});
  dm.complete(0, std::vector<DmTeam>{});
  EXPECT_FALSE(teams->createButton()->isEnabled());
  shell->reloadTeams();
  // Index 1 is the load begun by reloadTeams(). The built-in list gets no second answer, and the
  // button comes on without it.
  classic.complete(1, std::vector<Team>{team("A")});
  dm.complete(1, std::vector<DmTeam>{});
  EXPECT_TRUE(teams->createButton()->isEnabled());
  EXPECT_EQ(teams->lists().teams.size(), 1u);
}

// The second load answers first, then the first one arrives late with two teams. One team named
// "new" shows that the late answer was dropped.
TEST_F(MainShellTest, AStaleLoadDoesNotOverwriteANewerOne) {
  auto shell = makeShell();
  shell->reloadTeams();  // starts a second classic load before the first answers
  ASSERT_EQ(classic.pending.size(), 2u);
  classic.complete(1, std::vector<Team>{team("new")});
  classic.complete(0, std::vector<Team>{team("old"), team("older")});
  ASSERT_EQ(shell->teams().size(), 1u);
  EXPECT_EQ(shell->teams()[0].name, QStringLiteral("new"));
}

TEST_F(MainShellTest, NavigationTargetsAreRegistered) {
  auto shell = makeShell();
  const TutorialAnchors anchors(shell->window());
  EXPECT_TRUE(anchors.contextOf(TutorialAnchor::navTeams) != nullptr);
  EXPECT_EQ(anchors.contextOf(TutorialAnchor::navSettings),
            shell->navigationBar()->destinationButton(MainShellTabs::settings));
}

}  // namespace
}  // namespace brumora
