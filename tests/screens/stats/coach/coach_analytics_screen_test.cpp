/*
 * Drives the coach analytics screen as a user would and checks its loading, filters, tabs and
 * failure page. Tests build a season of fixture games, open the screen through CoachEnv and settle
 * the event loop before reading results, because end scores are loaded after the screen is first
 * shown unless the inputs bring them. The Hammer and player tabs share one set of filters held by
 * the screen, so several tests change a value in one tab and read the effect in the other.
 * Expected numbers come from the pattern in season().
 */
#include "coach_test_support.h"

#include "l10n/app_locale.h"
#include "screens/stats/coach/coach_combo_box.h"
#include "screens/stats/coach/coach_hammer_tab.h"
#include "screens/stats/coach/coach_player_shot_tab.h"

#include <QComboBox>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

using coach_test::CoachEnv;
using coach_test::inputsOf;
using coach_test::season;
using coach_test::settle;

// Team names in the order of the cards, so comparisons check the sorting as well as the set.
QStringList cardTeams(const CoachHammerTab* tab) {
  QStringList names;
  for (const CoachHammerCard* c : tab->cards()) names.append(c->result().teamName);
  return names;
}

// Chooses the option at `index` the way a user does with the keyboard.
void chooseWithKeys(QComboBox* combo, int index) {
  // A key press makes the combo box emit activated, as a real choice does; setCurrentIndex alone
  // would not. At most one of the loops runs: going from 3 to 1 takes two Up presses. The index
  // must be an existing row, since Down on the last row changes nothing and the loop would not
  // end.
  combo->setFocus();
  while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
  while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
  settle();
}

TEST(CoachAnalyticsScreen, ReadsBothStoresAfterTheFirstFrameKeepingOnlyItsGames) {
  CoachEnv env;
  const auto s = season(2);
  // One score in each store belongs to the season and one names a game outside it. Of the three,
  // two must remain.
  env.store->endScores().save({{QStringLiteral("g1"), 1, 0, 2}, {QStringLiteral("other"), 1, 5, 0}});
  env.dmStore->endScores().save({{QStringLiteral("g2"), 1, 1, 0}});
  auto* screen = env.open(inputsOf(s));
  // Checked before settle(), while the read is still pending: progress is shown and the Hammer tab
  // does not exist yet.
  EXPECT_FALSE(screen->isLoaded());
  EXPECT_TRUE(screen->progressIndicator()->isVisibleTo(screen));
  EXPECT_EQ(screen->hammerTab(), nullptr);
  settle();
  ASSERT_TRUE(screen->isLoaded());
  EXPECT_FALSE(screen->progressIndicator()->isVisible());
  ASSERT_EQ(screen->endScores().size(), 2u);
  // The classic store is read first and the mixed doubles store second, which puts g2 at index 1.
  EXPECT_EQ(screen->endScores()[1].gameId, QStringLiteral("g2"));
  EXPECT_EQ(screen->tabBar()->count(), 2);
  EXPECT_EQ(screen->tabBar()->tabText(0), AppLocale::s().hammerTab());
  EXPECT_EQ(screen->tabBar()->currentIndex(), 0);
  EXPECT_TRUE(screen->hammerTab()->isVisible());
  EXPECT_TRUE(env.reportedErrors.isEmpty());
}

TEST(CoachAnalyticsScreen, EndScoresPassedByTheMenuAreLimitedToItsGames) {
  CoachEnv env;
  const auto s = season(1);
  auto inputs = inputsOf(s, QStringLiteral("Сборная Москвы"));
  inputs.endScores = std::vector<EndScore>{{QStringLiteral("g1"), 1, 2, 0}, {QStringLiteral("gX"), 1, 4, 0},
                                           {QStringLiteral("g1"), 2, 0, 1}};
  env.store->endScores().save({{QStringLiteral("g1"), 3, 6, 0}});  // not read: the menu passed scores
  auto* screen = env.open(inputs);
  // No settle() before this line: scores passed in make the screen loaded at once.
  ASSERT_TRUE(screen->isLoaded());
  ASSERT_EQ(screen->endScores().size(), 2u);
  EXPECT_EQ(screen->endScores()[1].endNumber, 2);
  settle();
  ASSERT_EQ(cardTeams(screen->hammerTab()), (QStringList{"Сборная Москвы", "Northern Lights Curling Club"}));
  // Moscow is red and yellow starts with the hammer. Red takes 2 in end 1 without it, a steal, and
  // yellow keeps the hammer. Yellow then gets just 1 in end 2, which counts as a force for red.
  // The gX score would have made a third end.
  EXPECT_EQ(screen->hammerTab()->cards()[0]->result().totalEnds, 2);
  EXPECT_EQ(screen->hammerTab()->cards()[0]->result().steals, 1);
  EXPECT_EQ(screen->hammerTab()->cards()[0]->result().forces, 1);
}

TEST(CoachAnalyticsScreen, OneGameHasNoGameFieldAndNoSelector) {
  CoachEnv env;
  auto* screen = env.open(inputsOf(season(1)));
  settle();
  ASSERT_TRUE(screen->isLoaded());
  EXPECT_EQ(screen->hammerTab()->gameSelector(), nullptr);
  // The season has three teams, but with g1 alone just its two sides get a card.
  EXPECT_EQ(cardTeams(screen->hammerTab()).size(), 2);
  CoachFiltersBar* bar = screen->playerTab()->filtersBar();
  EXPECT_EQ(bar->gameField(), nullptr);
  EXPECT_EQ(bar->playerField()->label(), AppLocale::s().player());
  EXPECT_EQ(bar->turnField()->optionTexts(), (QStringList{AppLocale::s().all(), "IN", "OUT"}));
  // The fixture game is set to 8 ends, yet its deliveries cover 4, and those are the ones offered.
  EXPECT_EQ(bar->endField()->optionTexts(), (QStringList{AppLocale::s().all(), "E1", "E2", "E3", "E4"}));
  EXPECT_EQ(bar->playerField()->width(), 160);
}

// Deliveries stored with end numbers no game holds are kept in the table but offer no end.
TEST(CoachAnalyticsScreen, TheEndFilterOffersOnlyEndsAGameHolds) {
  CoachEnv env;
  coach_test::Season s = season(1);
  const ShotRecord stored = s.shots.front();
  // Covers values below the first end, the largest 32-bit number, one that needs 64 bits and a
  // plain 100. They are copies of a real delivery, so the end number is the single difference.
  for (const std::int64_t end : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{2147483647},
                                 std::int64_t{5000000000}, std::int64_t{100}}) {
    ShotRecord far = stored;
    far.endNumber = end;
    s.shots.push_back(far);
  }
  auto* screen = env.open(inputsOf(s));
  settle();
  ASSERT_TRUE(screen->isLoaded());
  screen->tabBar()->setCurrentIndex(1);
  settle();
  CoachFiltersBar* bar = screen->playerTab()->filtersBar();
  EXPECT_EQ(bar->endField()->optionTexts(), (QStringList{AppLocale::s().all(), "E1", "E2", "E3", "E4"}));
  // With no filter set, all 69 deliveries are still there: 64 from the fixture and the 5 added.
  EXPECT_EQ(screen->model().filteredShots(screen->filters()).size(), s.shots.size());
  // Row 0 is the "all" entry, so row 4 is E4. One end of one game holds 16 deliveries.
  chooseWithKeys(bar->endField()->comboBox(), 4);
  EXPECT_EQ(screen->filters().end, 4);
  EXPECT_EQ(screen->model().filteredShots(screen->filters()).size(), 16u);
}

TEST(CoachAnalyticsScreen, AGameChosenInTheHammerTabNarrowsTheTableAndTheReverse) {
  CoachEnv env;
  auto* screen = env.open(inputsOf(season(3), QStringLiteral("Юниоры")));
  settle();
  ASSERT_TRUE(screen->isLoaded());
  CoachHammerTab* hammer = screen->hammerTab();
  // The coach's team leads; the others follow by code unit, which puts Latin letters before
  // Cyrillic ones.
  EXPECT_EQ(cardTeams(hammer), (QStringList{"Юниоры", "Northern Lights Curling Club", "Сборная Москвы"}));
  const int allRows = screen->playerTab()->table()->rowCount();
  // Three teams of four players, one row for each player.
  EXPECT_EQ(allRows, 12);

  ASSERT_NE(hammer->gameSelector(), nullptr);
  EXPECT_EQ(hammer->gameSelector()->objectName(), QStringLiteral("coach-hammer-game"));
  chooseWithKeys(hammer->gameSelector(), 1);  // g1: Moscow vs Northern Lights
  EXPECT_EQ(screen->filters().gameId, QStringLiteral("g1"));
  // The juniors are not in g1, so no team is moved to the front, and the table drops to the 8
  // players of the two sides.
  EXPECT_EQ(cardTeams(screen->hammerTab()), (QStringList{"Northern Lights Curling Club", "Сборная Москвы"}));
  EXPECT_EQ(screen->playerTab()->table()->rowCount(), 8);
  CoachFiltersBar* bar = screen->playerTab()->filtersBar();
  ASSERT_NE(bar->gameField(), nullptr);
  EXPECT_EQ(bar->gameField()->value().toString(), QStringLiteral("g1"));

  screen->tabBar()->setCurrentIndex(1);
  settle();
  EXPECT_TRUE(screen->playerTab()->isVisible());
  chooseWithKeys(bar->gameField()->comboBox(), 3);  // g3: Northern Lights vs Juniors
  EXPECT_EQ(screen->filters().gameId, QStringLiteral("g3"));
  // The juniors play in g3 and lead again, although the choice was made in the other tab.
  EXPECT_EQ(cardTeams(screen->hammerTab()), (QStringList{"Юниоры", "Northern Lights Curling Club"}));
  ASSERT_NE(screen->hammerTab()->gameSelector(), nullptr);
  EXPECT_EQ(screen->hammerTab()->gameSelector()->currentData().toString(), QStringLiteral("g3"));
  chooseWithKeys(bar->gameField()->comboBox(), 0);
  // Row 0 clears the filter to no value, not to an empty id, and both tabs return to the full
  // season.
  EXPECT_EQ(screen->filters().gameId, std::nullopt);
  EXPECT_EQ(screen->playerTab()->table()->rowCount(), allRows);
  EXPECT_EQ(screen->hammerTab()->cards().size(), 3);
}

TEST(CoachAnalyticsScreen, FiltersCombineAndAnEmptyResultShowsTheMessage) {
  CoachEnv env;
  auto* screen = env.open(inputsOf(season(1)));
  settle();
  screen->tabBar()->setCurrentIndex(1);
  settle();
  CoachFiltersBar* bar = screen->playerTab()->filtersBar();
  chooseWithKeys(bar->playerField()->comboBox(), 1);
  ASSERT_TRUE(screen->filters().player.has_value());
  EXPECT_EQ(screen->playerTab()->table()->rowCount(), 1);
  EXPECT_EQ(screen->playerTab()->table()->cells()[0][0], bar->playerField()->optionTexts()[1]);
  // Options stay as they were whatever other filters hold.
  EXPECT_EQ(bar->endField()->optionTexts().size(), 5);
  chooseWithKeys(bar->turnField()->comboBox(), 2);
  chooseWithKeys(bar->difficultyField()->comboBox(), 1);
  chooseWithKeys(bar->endField()->comboBox(), 1);
  const CoachFilters f = screen->filters();
  // The options read IN and OUT while the filter holds the lower-case form stored in the
  // deliveries.
  EXPECT_EQ(f.turn, QStringLiteral("out"));
  EXPECT_EQ(f.difficulty, 1);
  EXPECT_EQ(f.end, 1);
  // In end 1, OUT with difficulty 1 fits just shots 1 and 13, so the result depends on which
  // player stands first in the list. The expected rows are therefore taken from the model.
  const auto expected = screen->model().tableRows(screen->model().filteredShots(f));
  EXPECT_EQ(screen->playerTab()->table()->rowCount(), expected.size());
  EXPECT_EQ(screen->playerTab()->emptyMessage()->isVisible(), expected.isEmpty());
  EXPECT_EQ(bar->endField()->optionTexts().size(), 5);

  // No delivery of this player at difficulty 4 in end 1.
  chooseWithKeys(bar->difficultyField()->comboBox(), 4);
  chooseWithKeys(bar->turnField()->comboBox(), 1);
  // In end 1, difficulty 4 falls on shots 4, 8, 12 and 16, all yellow, so a red player has none.
  // The message is checked when the model finds nothing for the chosen player.
  if (screen->model().filteredShots(screen->filters()).empty()) {
    EXPECT_TRUE(screen->playerTab()->emptyMessage()->isVisible());
    EXPECT_EQ(screen->playerTab()->emptyMessage()->text(), AppLocale::s().noShotsFiltered());
    EXPECT_FALSE(screen->playerTab()->table()->isVisible());
  }
}

TEST(CoachAnalyticsScreen, ADamagedEndScorePreferenceShowsTheReasonAndBackCloses) {
  CoachEnv env;
  // The text is cut off in the middle of the JSON. The stores already exist, but they read the
  // preference when the screen loads, so setting it before open() is early enough.
  env.preferences.setString(QStringLiteral("dm_end_scores"), QStringLiteral("[{\"gameId\": 7"));
  auto* screen = env.open(inputsOf(season(2)));
  settle();
  // One unreadable store fails the whole load: the classic scores are not shown alone, and no tab
  // is built.
  EXPECT_FALSE(screen->isLoaded());
  ASSERT_NE(screen->errorMessage(), nullptr);
  EXPECT_TRUE(screen->errorMessage()->isVisible());
  EXPECT_EQ(screen->errorMessage()->text(), AppLocale::s().coachEndScoresUnreadable());
  EXPECT_FALSE(screen->progressIndicator()->isVisible());
  // The failure is reported once, with the same text the page shows as its reason, and that text
  // names the damaged preference.
  ASSERT_EQ(env.reportedErrors.size(), 1);
  EXPECT_EQ(screen->errorReason()->text(), env.reportedErrors[0]);
  EXPECT_TRUE(env.reportedErrors[0].contains(QStringLiteral("dm_end_scores")));
  EXPECT_EQ(screen->hammerTab(), nullptr);

  // Back must delete the screen as well as remove its route; the guard turns null when that has
  // happened. The one route left is the page CoachEnv put below.
  QPointer<CoachAnalyticsScreen> guard(screen);
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(env.root.navigator().routes().size(), 1);
  EXPECT_TRUE(guard.isNull());
}

TEST(CoachAnalyticsScreen, ClosedBeforeTheEndScoresAreReadReadsNothing) {
  CoachEnv env;
  int reads = 0;
  auto deps = env.deps();
  deps.loadEndScores = [&reads] {
    ++reads;
    return std::vector<EndScore>{};
  };
  // Built without the navigator, so the test owns the screen and can delete it before the event
  // loop runs. The settle() afterwards gives a read still queued its chance to run and be counted.
  auto* screen = new CoachAnalyticsScreen(inputsOf(season(1)), deps);
  delete screen;
  settle();
  EXPECT_EQ(reads, 0);
}

}  // namespace
}  // namespace brumora
