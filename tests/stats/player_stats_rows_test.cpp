/*
 * Checks the statistics rows built per player, for one game and for a whole tournament. The tests
 * fill small games with shots, run a builder and compare the rows' contents, order and means.
 * Unscored shots still count when a delivery's player is worked out, while scored ones alone make
 * up the rows and means. A row refers to its shots by pointer, so the records given to the builder
 * have to outlive the rows.
 */
#include "stats/player_stats_rows.h"

#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::GameFixture;
using test::player;
using test::team;

// Cid is stored third with number 4 and Dan fourth with number 3: attribution goes by the place,
// the row's number by the field.
QList<Team> teams() {
  return {team("Red Lions", {player("Anna", "Ash", 1), player("Bea", "Berg", 2),
                             player("Cid", "Cole", 4), player("Dan", "Dorn", 3)}),
          team("Yellow Stars", {player("Kai", "King", 1), player("Lia", "Lund", 2),
                                player("Mo", "Moss", 3), player("Ned", "Nash", 4)})};
}

// A row without its means and with its shots reduced to a count, so that a whole list can be
// compared in one expectation.
struct RowView {
  QString team;
  QString player;
  std::optional<std::int64_t> number;
  std::size_t shots;
  friend bool operator==(const RowView&, const RowView&) = default;
  friend std::ostream& operator<<(std::ostream& os, const RowView& r) {
    return os << r.team.toStdString() << "/" << r.player.toStdString() << "/"
              << (r.number ? std::to_string(*r.number) : "-") << "/" << r.shots;
  }
};

// Keeps the builder's order, so a comparison checks the sorting as well as the contents.
std::vector<RowView> view(const QList<PlayerGameStatsRow>& rows) {
  std::vector<RowView> v;
  for (const auto& r : rows) v.push_back({r.teamName, r.playerName, r.playerNumber, r.shots.size()});
  return v;
}

TEST(GameStatsRows, AttributesWithUnscoredShotsAsContextAndSkipsThemAsRows) {
  GameFixture g("g1");
  // Red's first two deliveries are unscored: shot 5 is still red's third delivery (Bea).
  g.add({.shot = 1, .team = "red"}).add({.shot = 3, .team = "red"});
  // Two red deliveries come before it, 2 / 2 = 1, Bea's place. If the unscored ones were dropped
  // before attribution, it would be red's first and go to Anna.
  g.add({.shot = 5, .team = "red", .percent = 75});
  g.add({.shot = 2, .team = "yellow", .name = "#9 Guest", .percent = 50});
  const auto rows = buildGameStatsRows("Red Lions", g.shots, teams(), "Yellow Stars");
  EXPECT_EQ(view(rows), (std::vector<RowView>{{"Red Lions", "Bea Berg", 2, 1},
                                              {"Yellow Stars", "#9 Guest", 9, 1}}));
}

TEST(GameStatsRows, SameNameOnBothSidesGivesTwoRowsEvenWithOneTeamName) {
  // With one team name and no rosters, the two rows agree in team, player and number, and the side
  // alone keeps them apart. Merged, they would be one row of three shots with a mean of 200 / 3.
  GameFixture g("g1", "Club", "Club");
  g.add({.shot = 1, .team = "red", .name = "Alex Stone", .percent = 100});
  g.add({.shot = 2, .team = "yellow", .name = "Alex Stone", .percent = 50});
  g.add({.shot = 3, .team = "red", .name = "Alex Stone", .percent = 50});
  const auto rows = buildGameStatsRows("Club", g.shots, {}, "Club");
  ASSERT_EQ(rows.size(), 2);
  // Equal rows keep the order in which their first shot came.
  EXPECT_EQ(rows[0].shots.size(), 2u);
  EXPECT_EQ(rows[0].overallAvg, 75.0);
  EXPECT_EQ(rows[1].shots.size(), 1u);
  EXPECT_EQ(rows[1].overallAvg, 50.0);
}

TEST(GameStatsRows, MeansPerTypeAndOverall) {
  GameFixture g("g1");
  for (auto [n, p] : {std::pair{1, 100}, {3, 75}, {5, 50}}) {
    g.add({.shot = n, .name = "Anna Ash", .percent = p, .category = "draw"});
  }
  // The category is matched trimmed and in lower case, so this is a hit. Its 0 is a real score:
  // the hit mean must be 0.0, not empty.
  g.add({.shot = 7, .name = "Anna Ash", .percent = 0, .category = " HIT "});
  // This category is neither a draw nor a guard and adds to the overall mean alone. Counted as a
  // draw it would lower that mean from 75 to 250 / 4 = 62.5.
  g.add({.shot = 9, .name = "Anna Ash", .percent = 25, .category = "draw_guard"});
  g.add({.shot = 11, .name = "Anna Ash", .category = "guard"});  // unscored: no mean, no shot
  g.add({.shot = 2, .team = "yellow", .name = "Kai King", .percent = 50,
         .category = "draw_guard"});
  const auto rows = buildGameStatsRows("Red Lions", g.shots, teams(), "Yellow Stars");
  ASSERT_EQ(rows.size(), 2);
  const PlayerGameStatsRow& anna = rows[0];
  EXPECT_EQ(anna.shots.size(), 5u);
  EXPECT_EQ(anna.drawAvg, 75.0);
  EXPECT_EQ(anna.hitAvg, 0.0);
  EXPECT_EQ(anna.guardAvg, std::nullopt);
  EXPECT_EQ(anna.tapAvg, std::nullopt);
  EXPECT_EQ(anna.overallAvg, 50.0);  // (100 + 75 + 50 + 0 + 25) / 5
  const PlayerGameStatsRow& kai = rows[1];
  EXPECT_EQ(kai.overallAvg, 50.0);
  EXPECT_EQ(kai.drawAvg, std::nullopt);
  EXPECT_EQ(kai.guardAvg, std::nullopt);
}

TEST(GameStatsRows, RowShotsAreOrderedByEndThenShot) {
  GameFixture g("g1");
  // Stored in the reverse of the expected order, so a builder that kept the stored order would
  // give 10, 20, 30.
  g.add({.end = 2, .shot = 1, .name = "Anna Ash", .percent = 10});
  g.add({.end = 1, .shot = 3, .name = "Anna Ash", .percent = 20});
  g.add({.end = 1, .shot = 1, .name = "Anna Ash", .percent = 30});
  const auto rows = buildGameStatsRows("Red Lions", g.shots, teams(), "Yellow Stars");
  ASSERT_EQ(rows.size(), 1);
  std::vector<std::int64_t> percents;
  for (const ShotRecord* s : rows[0].shots) percents.push_back(*s->scorePercent);
  EXPECT_EQ(percents, (std::vector<std::int64_t>{30, 20, 10}));
}

TEST(GameStatsRows, SortedByTeamNameThenNumberWithNoneAs99ThenName) {
  GameFixture g("g1", "alpha", "Zeta");
  const QList<Team> roster = {
      team("alpha", {player("One", "Ace", 1), player("Two", "Bay", 2), player("Four", "Dee", 4)}),
      team("Zeta", {player("Z", "Z", 1)})};
  int n = 1;
  // "#99 Late" has a real 99 and so ties with the two unknown players, who sort as if they had
  // that number. The name then decides: '#' has a lower code than 'A', which puts Late before Abe
  // and Zed.
  for (const char* name : {"Zed Unknown", "Four Dee", "Abe Unknown", "Two Bay", "#99 Late",
                           "One Ace"}) {
    g.add({.shot = n, .team = "red", .name = name, .percent = 50});
    n += 2;
  }
  g.add({.shot = 2, .team = "yellow", .name = "Z Z", .percent = 50});
  const auto rows = buildGameStatsRows("alpha", g.shots, roster, "Zeta");
  // Texts compare by character codes: "Zeta" sorts before "alpha".
  EXPECT_EQ(view(rows), (std::vector<RowView>{{"Zeta", "Z Z", 1, 1},
                                              {"alpha", "One Ace", 1, 1},
                                              {"alpha", "Two Bay", 2, 1},
                                              {"alpha", "Four Dee", 4, 1},
                                              {"alpha", "#99 Late", 99, 1},
                                              {"alpha", "Abe Unknown", std::nullopt, 1},
                                              {"alpha", "Zed Unknown", std::nullopt, 1}}));
}

TEST(TournamentStatsRows, OnePlayerAcrossGamesIsOneRow) {
  // In g3 the Red Lions play as yellow. Across games the team's name, not the side, joins the
  // shots into one row.
  GameFixture a("g1"), b("g2"), c("g3", "Yellow Stars", "Red Lions");
  a.add({.end = 3, .shot = 1, .team = "red", .name = "Anna Ash", .percent = 100});
  b.add({.end = 1, .shot = 1, .team = "red", .name = "Anna Ash", .percent = 50});
  c.add({.end = 2, .shot = 2, .team = "yellow", .name = "Anna Ash", .percent = 75});
  c.add({.end = 2, .shot = 4, .team = "yellow", .name = "Anna Ash"});  // unscored
  const QList<ShotRecord> shots = a.shots + b.shots + c.shots;
  const auto rows = buildTournamentPlayerStatsRows(QList<Game>{a.game, b.game, c.game}, shots,
                                                   teams());
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].teamName, "Red Lions");
  EXPECT_EQ(rows[0].playerNumber, 1);
  ASSERT_EQ(rows[0].shots.size(), 3u);
  // Ordered by end, then shot, across games.
  EXPECT_EQ(rows[0].shots[0]->gameId, "g2");
  EXPECT_EQ(rows[0].shots[1]->gameId, "g3");
  EXPECT_EQ(rows[0].shots[2]->gameId, "g1");
  EXPECT_EQ(rows[0].overallAvg, 75.0);
}

TEST(TournamentStatsRows, RenamedTeamAndUnknownGame) {
  GameFixture a("g1"), b("g2", "Red Lions II");
  // Red Lions II is in no roster, so its number is searched by name in all teams, which finds
  // Anna's 1, while the row stays apart from Red Lions.
  a.add({.shot = 1, .name = "Anna Ash", .percent = 100});
  b.add({.shot = 1, .name = "Anna Ash", .percent = 50});
  const ShotRecord orphan = test::shot("gone", {.shot = 1, .name = "Anna Ash", .percent = 0});
  const QList<ShotRecord> shots = a.shots + b.shots + QList{orphan};
  const auto rows = buildTournamentPlayerStatsRows(QList<Game>{a.game, b.game}, shots, teams());
  // The game that is not given counts under an empty team name and sorts first; the empty team
  // name matches no roster, so the name alone decides the number (Anna is 1 in Red Lions).
  EXPECT_EQ(view(rows), (std::vector<RowView>{{"", "Anna Ash", 1, 1},
                                              {"Red Lions", "Anna Ash", 1, 1},
                                              {"Red Lions II", "Anna Ash", 1, 1}}));
}

TEST(TournamentStatsRows, EachGameIsAttributedWithAllItsShots) {
  GameFixture a("g1"), b("g2");
  // g1: red's shots 1 and 3 unscored, so shot 5 (scored) is its third delivery: Bea.
  a.add({.shot = 1}).add({.shot = 3}).add({.shot = 5, .percent = 100});
  // g2: only shot 1: Anna. The shots of g1 never count in g2's order.
  b.add({.shot = 1, .percent = 50});
  // The first game with an id wins over a later one with the same id.
  Game duplicate = a.game;
  // Bea's row must still say Red Lions; if the later game with the same id replaced the first, it
  // would say Impostors.
  duplicate.redTeamName = "Impostors";
  // The shots of g2 stand first although its game is given second: shots find their game by id,
  // not by place in the list.
  const QList<ShotRecord> shots = b.shots + a.shots;
  const auto rows = buildTournamentPlayerStatsRows(QList<Game>{a.game, b.game, duplicate}, shots,
                                                   teams());
  EXPECT_EQ(view(rows), (std::vector<RowView>{{"Red Lions", "Anna Ash", 1, 1},
                                              {"Red Lions", "Bea Berg", 2, 1}}));
}

}  // namespace
}  // namespace brumora
