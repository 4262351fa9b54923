/*
 * Walks one tournament through its whole life in the real shell: created in the sheet with a
 * tracked team, opened on its page, found in the full list, swiped away there and gone from the
 * home screen. Each step relies on the state left by the one before, so their order can't be
 * changed. After each click the event loop settles, and the navigator's current route then tells
 * which page is on top. Names and deletions are checked on the screens and in the store.
 */
#include "frame/frame_fixture.h"

#include "frame/app_root_page.h"
#include "frame/root_element.h"
#include "home_test_support.h"
#include "l10n/app_locale.h"
#include "screens/home/new_tournament_modal.h"
#include "screens/home/tournaments_list_screen.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/tournament/tournament_screen.h"
#include "support/shell_window.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "widgets/painted_row_list.h"
#include "support/event_loop.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using home_test::settle;

void sendTournamentsEvent(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // The button argument names the left button for each event, moves included, while "buttons" is
  // what is still held: the left one during the drag and none at the release. The global position
  // is derived from the local one so that the two agree.
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST(HomeTournamentsEndToEnd, CreateWithATrackedTeamOpenListAndDeleteThere) {
  testing::FrameEnv env;
  env.store->saveOnboardingDone();
  // The order matters, as the picker hook below answers with the first team, "Northern Bears".
  env.store->teams().save({home_test::team("Northern Bears"), home_test::team("Ice")});
  std::vector<TrackedTeamQuestion> asked;
  AppContext::Hooks hooks;
  hooks.pickTrackedTeam = [&](TrackedTeamQuestion pick) -> QCoro::Task<std::optional<QString>> {
    // The question is kept so that the test can check later that the picker was asked once and
    // offered both stored teams.
    asked.push_back(pick);
    co_return pick.classicTeams.empty() ? std::nullopt : std::optional(pick.classicTeams[0].name);
  };
  // The hooks are moved into the context, so they have to be complete before this line.
  auto context = env.context(std::move(hooks));

  test::ShellWindow window(*context, {420, 800});
  MainShell* shell = window.shell();
  ASSERT_NE(shell, nullptr);
  auto* home = window.tab<HomeScreen>(MainShellTabs::home);
  ASSERT_NE(home, nullptr);
  AppNavigator& navigator = window.navigator();

  // New tournament, with the tracked team chosen in the picker.
  QTest::mouseClick(home->newTournamentLink(), Qt::LeftButton);
  settle();
  auto* sheet = navigator.currentRoute()->view()->findChild<NewTournamentModal*>();
  ASSERT_NE(sheet, nullptr);
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Winter Cup"));
  QTest::mouseClick(sheet->teamBox(), Qt::LeftButton, {}, QPoint(30, 20));
  settle();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].classicTeams.size(), 2u);
  QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
  settle();

  // Its page, with none of its own games; back.
  auto* page = qobject_cast<TournamentScreen*>(navigator.currentRoute()->view());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title(), QStringLiteral("Winter Cup"));
  // The page loads by itself after it has opened. An empty games list proves nothing until that
  // load is over.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return !page->isLoading(); }));
  EXPECT_TRUE(page->games().empty());
  QTest::mouseClick(page->backButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(home->tournamentCards().size(), 1);
  ASSERT_EQ(env.store->tournaments().load().size(), 1u);
  // The team chosen in the picker must have gone through the sheet into the stored tournament.
  EXPECT_EQ(env.store->tournaments().load()[0].trackedTeamName, QStringLiteral("Northern Bears"));

  // In "All", deleted by a swipe.
  QTest::mouseClick(home->tournamentsAllLink(), Qt::LeftButton);
  settle();
  auto* list = qobject_cast<TournamentsListScreen*>(navigator.currentRoute()->view());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->tournaments().size(), 1u);
  EXPECT_EQ(list->rows()[0].tracked, AppLocale::s().myTeam() + QStringLiteral(": Northern Bears"));
  const QRect r = list->list()->rowRect(0);
  // Starts 10 pixels inside the right edge, which leaves room for a long drag to the left.
  const QPoint start(r.right() - 10, r.center().y());
  sendTournamentsEvent(list->list(), QEvent::MouseButtonPress, start, Qt::LeftButton);
  // Eight moves, at 20, 60, 100 and so on up to 300 pixels, so the list sees a gradual drag and
  // not one jump. The release comes at the same 300.
  for (int dx = 20; dx <= 300; dx += 40)
    sendTournamentsEvent(list->list(), QEvent::MouseMove, start - QPoint(dx, 0), Qt::LeftButton);
  sendTournamentsEvent(list->list(), QEvent::MouseButtonRelease, start - QPoint(300, 0), Qt::NoButton);
  settle();
  bool pressed = false;
  for (auto* b : navigator.currentRoute()->view()->findChildren<QPushButton*>()) {
    // The label is taken from the locale, so the search follows the interface language.
    if (b->text() == AppLocale::s().delete_()) {
      b->click();
      pressed = true;
      // The loop must end here, since the click may have closed the dialog and destroyed the
      // remaining buttons.
      break;
    }
  }
  ASSERT_TRUE(pressed);
  settle();
  EXPECT_TRUE(list->tournaments().empty());
  QTest::mouseClick(list->backButton(), Qt::LeftButton);
  settle();
  // The home screen lay under the list while the tournament was deleted, so this shows that it
  // caught up with the store.
  EXPECT_TRUE(home->tournamentCards().isEmpty());
  EXPECT_TRUE(home->emptyTournamentsCard()->isVisible());
  EXPECT_TRUE(env.store->tournaments().load().empty());
}

}  // namespace
}  // namespace brumora
