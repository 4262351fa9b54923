// A team's statistics menu opened from the tournament's team statistics, in both disciplines: a
// team's one game reads as its games do, and the menu follows what the store holds afterwards.
#include "tournament_test_support.h"

#include "models/team.h"
#include "screens/stats/coach/coach_analytics_screen.h"
#include "screens/stats/stats_difficulty_screen.h"
#include "screens/stats/stats_menu_screen.h"
#include "screens/stats/stats_turn_screen.h"
#include "screens/stats/tournament_stats_screen.h"
#include "screens/tournament/tournament_elements.h"
#include "screens/tournament/tournament_teams_stats_screen.h"

#include <QPushButton>

namespace brumora::test {
namespace {

// Both fixtures build on this class: it fills the store of the discipline under test, then reaches
// Alpha's menu by real clicks. Games have to be stored before openAlphasMenu(), since the tests
// count what the menu holds as soon as it opens.
class TournamentTeamMenuBase {
 protected:
  explicit TournamentTeamMenuBase(bool isDm) : _isDm(isDm) {}
  [[nodiscard]] GameStore& store() { return _isDm ? h.dm->gameStore() : h.classic->gameStore(); }

  // Rosters whose players the throwing order names: Alpha's first player throws its first stones.
  [[nodiscard]] DisciplineTeams rosters() const {
    // The two disciplines keep players differently: a DmTeam has a lead and a second, a Team a
    // list of players numbered by position. Ann Lee comes first in both, so the tests can expect
    // the same name whichever branch ran.
    if (_isDm) {
      DmTeam alpha;
      alpha.name = QStringLiteral("Alpha");
      alpha.lead = {QStringLiteral("Ann"), QStringLiteral("Lee")};
      alpha.second = {QStringLiteral("Bob"), QStringLiteral("Ray")};
      return DisciplineTeams(std::vector<DmTeam>{alpha, tpair("Beta"), tpair("Gamma")});
    }
    Team alpha = tteam("Alpha");
    alpha.players = {{QStringLiteral("Ann"), QStringLiteral("Lee"), 1}, {QStringLiteral("Bob"), QStringLiteral("Ray"), 2},
                     {QStringLiteral("Cid"), QStringLiteral("Sun"), 3}, {QStringLiteral("Dan"), QStringLiteral("Fox"), 4}};
    return DisciplineTeams(std::vector<Team>{alpha, tteam("Beta"), tteam("Gamma")});
  }

  // A game of Alpha's whose first stone Alpha threw, without a player's name, scored.
  void storeGame(const QString& id, const QString& red, const QString& yellow, int day) {
    store().addGame(tgame(id, red, yellow, day, GameStatus::ongoing));
    // Any red team other than Alpha puts Alpha on yellow, so one of the two names passed in must
    // be Alpha. Beta against Alpha gives yellow, Alpha against Gamma gives red.
    const QString alphaSide = red == QStringLiteral("Alpha") ? QStringLiteral("red") : QStringLiteral("yellow");
    ShotRecord first = tshot(id, 1, 1, alphaSide, 80);
    // With the name blank, "Ann Lee" on a page can only have come from the roster and the throwing
    // order, not from the stone itself.
    first.playerName.clear();
    first.difficulty = 2;
    first.shotCategory = QStringLiteral("draw");
    first.turn = QStringLiteral("in");
    store().addShot(first);
  }

  // Tournament screen, its team statistics, Alpha's card: Alpha's menu.
  StatsMenuScreen* openAlphasMenu() {
    Tournament t;
    t.id = QStringLiteral("t1");
    t.name = QStringLiteral("Spring Cup");
    store().addTournament(t);
    auto* screen = TournamentScreen::push(t, rosters(), std::nullopt, h.deps(_isDm));
    settle();
    QTest::mouseClick(screen->header()->statsButton(), Qt::LeftButton);
    settle();
    auto* teams = qobject_cast<TournamentTeamsStatsScreen*>(h.current()->view());
    if (teams == nullptr) return nullptr;
    for (TournamentTeamSummaryCard* card : teams->cards()) {
      // Without a card for Alpha nothing is clicked, the team list stays current and the cast
      // below yields null, which the callers assert against.
      if (card->summary().teamName == QStringLiteral("Alpha")) QTest::mouseClick(card, Qt::LeftButton);
    }
    settle();
    return qobject_cast<StatsMenuScreen*>(h.current()->view());
  }

  // Page is the screen the item is expected to open; if another one is current after the click,
  // the result is null. The item is a zero-based index into the menu's items and is not
  // range-checked.
  template <class Page>
  Page* tap(StatsMenuScreen* menu, int item) {
    QTest::mouseClick(menu->items()[item], Qt::LeftButton);
    settle();
    return qobject_cast<Page*>(h.current()->view());
  }
  // Pops one screen, so the menu is current again for the next tap. Read what is needed from a
  // page before calling this.
  void back() {
    h.navigator().pop();
    settle();
  }

  TournamentHarness h;

 private:
  bool _isDm;
};

// One run of the rows test. Only 1 and 2 work for games: the test stores g2 just when the value
// equals 2, and then checks the menu's game count against it.
struct TeamMenuCase {
  const char* name;
  bool dm;
  int games;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TeamMenuCase; failures then print the case's name instead of raw bytes.
void PrintTo(const TeamMenuCase& c, std::ostream* os) { *os << c.name; }

class TournamentTeamMenuRowsTest : public TournamentTeamMenuBase,
                                   public ::testing::TestWithParam<TeamMenuCase> {
 protected:
  // GetParam() is static in GoogleTest, so it can be called here although the TestWithParam base
  // is constructed after TournamentTeamMenuBase.
  TournamentTeamMenuRowsTest() : TournamentTeamMenuBase(GetParam().dm) {}
};

// With one game the turn card and the difficulty column named no player and no team; with two
// they were right.
TEST_P(TournamentTeamMenuRowsTest, NamesTheTeamsPlayersInTurnAndDifficultyStats) {
  const int games = GetParam().games;
  // Alpha is yellow in g1 and red in g2, so the two-game cases cover both sides.
  storeGame(QStringLiteral("g1"), QStringLiteral("Beta"), QStringLiteral("Alpha"), 2);
  if (games == 2) storeGame(QStringLiteral("g2"), QStringLiteral("Alpha"), QStringLiteral("Gamma"), 3);
  StatsMenuScreen* menu = openAlphasMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->inputs().games.size(), std::size_t(games));

  auto* turn = tap<StatsTurnScreen>(menu, 2);
  ASSERT_NE(turn, nullptr);
  // Two games still give one figure, because both stones belong to the same player.
  ASSERT_EQ(turn->figures().size(), 1u);
  EXPECT_EQ(turn->figures()[0].playerName, QStringLiteral("Ann Lee"));
  EXPECT_EQ(turn->figures()[0].teamName, QStringLiteral("Alpha"));
  // The count grows with the games while the percentage stays, as each stone scores 80: "1 / 80%"
  // for one game, "2 / 80%" for two.
  EXPECT_EQ(turn->figures()[0].cells[0][0], QStringLiteral("%1 / 80%").arg(games));
  back();

  auto* difficulty = tap<StatsDifficultyScreen>(menu, 1);
  ASSERT_NE(difficulty, nullptr);
  EXPECT_EQ(difficulty->figures().headers, QStringList{QStringLiteral("#1 Ann L.")});
}

INSTANTIATE_TEST_SUITE_P(Cases, TournamentTeamMenuRowsTest,
                         ::testing::Values(TeamMenuCase{"classic_one_game", false, 1},
                                           TeamMenuCase{"classic_two_games", false, 2},
                                           TeamMenuCase{"dm_one_game", true, 1},
                                           TeamMenuCase{"dm_two_games", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

class TournamentTeamMenuTest : public TournamentTeamMenuBase, public ::testing::TestWithParam<bool> {
 protected:
  TournamentTeamMenuTest() : TournamentTeamMenuBase(GetParam()) {}
};

// After the menu opened, end scores are stored and Alpha is renamed in its games: the next module
// shows the new totals and name.
TEST_P(TournamentTeamMenuTest, FollowsTheScoresAndTheTeamsNameInTheStore) {
  storeGame(QStringLiteral("g1"), QStringLiteral("Beta"), QStringLiteral("Alpha"), 2);
  storeGame(QStringLiteral("g2"), QStringLiteral("Alpha"), QStringLiteral("Gamma"), 3);
  store().upsertEndScore({QStringLiteral("g1"), 1, 0, 2});
  StatsMenuScreen* menu = openAlphasMenu();
  ASSERT_NE(menu, nullptr);
  // Two games are stored but only g1 has an end score, and a game without one gets no entry.
  ASSERT_EQ(menu->inputs().gameScoresById.size(), 1u);

  store().upsertEndScore({QStringLiteral("g1"), 2, 3, 0});
  store().upsertEndScore({QStringLiteral("g2"), 1, 1, 0});
  settle();
  auto* stats = tap<TournamentStatsScreen>(menu, 0);
  ASSERT_NE(stats, nullptr);
  // Red and yellow are summed over the ends: g1 has 0 + 3 = 3 and 2 + 0 = 2, g2 has its single end
  // of 1 and 0.
  const std::map<QString, GameScoreTotals> totals{{QStringLiteral("g1"), {3, 2}}, {QStringLiteral("g2"), {1, 0}}};
  EXPECT_EQ(stats->inputs().gameScoresById, totals);
  back();

  // Each game is a copy, so the new name reaches the store only through updateGame().
  for (Game game : store().loadGames()) {
    if (game.redTeamName == QStringLiteral("Alpha")) game.redTeamName = QStringLiteral("Alpha Club");
    if (game.yellowTeamName == QStringLiteral("Alpha")) game.yellowTeamName = QStringLiteral("Alpha Club");
    store().updateGame(game);
  }
  settle();
  EXPECT_EQ(menu->inputs().trackedTeamName, QStringLiteral("Alpha Club"));
  // One stone from yellow in g1 and one from red in g2; matching by the old name would lose them.
  EXPECT_EQ(menu->inputs().shots.size(), 2u) << "the team's side of each game";
  stats = tap<TournamentStatsScreen>(menu, 0);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->inputs().trackedTeamName, QStringLiteral("Alpha Club"));
  back();
  auto* coach = tap<CoachAnalyticsScreen>(menu, 3);
  ASSERT_NE(coach, nullptr);
  EXPECT_EQ(coach->inputs().coachTeamName, QStringLiteral("Alpha Club"));
}

INSTANTIATE_TEST_SUITE_P(Disciplines, TournamentTeamMenuTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("dm") : std::string("classic"); });

}  // namespace
}  // namespace brumora::test
