// Coach analytics reached from the live screen's statistics icon shows the game's stored ends,
// the same figures as from the match summary, in both disciplines.

#include "dm_game_screen_fixture.h"

#include "openers/screen_openers.h"
#include "screens/stats/coach/coach_analytics_screen.h"
#include "screens/stats/coach/coach_hammer_tab.h"
#include "screens/stats/stats_menu_screen.h"
#include "stats/hammer_analytics.h"

#include <gtest/gtest.h>

namespace brumora::testing {
namespace {

// From the live screen: the statistics icon, then the coach analytics item; the screen once it
// has its end scores.
CoachAnalyticsScreen* coachFromTopBar(AppRoot& root, GameScreen& screen) {
  QAbstractButton* stats = screen.statsButton();
  if (auto* bar = qobject_cast<CompactTopBar*>(screen.topBar()); stats == nullptr && bar != nullptr) {
    stats = bar->statsButton();
  }
  if (stats == nullptr) return nullptr;
  QTest::mouseClick(stats, Qt::LeftButton);
  settle();
  auto* menu = qobject_cast<StatsMenuScreen*>(root.navigator().currentRoute()->view());
  if (menu == nullptr) return nullptr;
  for (StatsMenuItem* item : menu->items()) {
    if (item->title() == AppLocale::s().coachAnalytics()) item->activate();
  }
  settle();
  auto* coach = qobject_cast<CoachAnalyticsScreen*>(root.navigator().currentRoute()->view());
  if (coach == nullptr) return nullptr;
  for (int i = 0; i < 100 && !coach->isLoaded(); ++i) QTest::qWait(20);
  return coach;
}

// Each team's hammer figures: total ends, hammer ends, steals.
std::vector<std::array<std::int64_t, 3>> figures(const CoachAnalyticsScreen& coach) {
  std::vector<std::array<std::int64_t, 3>> out;
  if (coach.hammerTab() == nullptr) return out;
  for (const CoachHammerCard* card : coach.hammerTab()->cards()) {
    const HammerAnalyticsResult& r = card->result();
    out.push_back({r.totalEnds, r.hammerEnds, r.steals});
  }
  return out;
}

using LiveCoachAnalyticsTest = GameScreenFixture;

TEST_F(LiveCoachAnalyticsTest, ClassicGameShowsItsScoredEnds) {
  for (int e = 1; e <= 3; ++e) {
    for (int s = 1; s <= 16; ++s) {
      ShotRecord shot;
      shot.gameId = QStringLiteral("g1");
      shot.endNumber = e;
      shot.shotNumber = s;
      shot.team = s % 2 == 1 ? QStringLiteral("red") : QStringLiteral("yellow");
      storage.shots.push_back(shot);
    }
  }
  // Red has the hammer and scores 2; yellow, with the hammer, scores 1; red, with it again, 1.
  storage.endScores = {{"g1", 1, 2, 0}, {"g1", 2, 0, 1}, {"g1", 3, 1, 0}};
  Game game = classicGame();
  game.hammerTeamColor = QStringLiteral("red");
  open(game);
  CoachAnalyticsScreen* coach = coachFromTopBar(*root, *screen);
  ASSERT_NE(coach, nullptr);
  EXPECT_EQ(coach->endScores().size(), 3u);
  // Red: 3 ends, 2 with the hammer (ends 1 and 3); yellow: 1 with the hammer; no steal.
  EXPECT_EQ(figures(*coach), (std::vector<std::array<std::int64_t, 3>>{{3, 2, 0}, {3, 1, 0}}));
}

TEST_F(DmGameScreenTest, CoachAnalyticsFromTheLiveScreenShowsTheScoredEnds) {
  // Yellow has the hammer and scores 2; red holds it and blanks, which in mixed doubles passes
  // it back; yellow scores 1.
  storeEnds({score(1, 0, 2), score(2, 0, 0), score(3, 0, 1)}, 2);
  openDm();
  CoachAnalyticsScreen* coach = coachFromTopBar(*root, *screen);
  ASSERT_NE(coach, nullptr);
  EXPECT_EQ(coach->endScores().size(), 3u);
  // Red: 3 ends, 1 with the hammer; yellow: 2 with the hammer; no steal.
  EXPECT_EQ(figures(*coach), (std::vector<std::array<std::int64_t, 3>>{{3, 1, 0}, {3, 2, 0}}));

  // The figures are those the match summary's way in reads from the same store.
  CoachAnalyticsDeps summaryWay = coachDepsOver(*store);
  EXPECT_EQ(summaryWay.loadEndScores().size(), coach->endScores().size());
}

}  // namespace
}  // namespace brumora::testing
