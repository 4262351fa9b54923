/*
 * Covers the statistics of one tracked team over a tournament: the overall card, the chart by
 * game, the players table and the expandable game tiles. teamInputs picks the team's games and
 * shots from the loaded data, and menu item 0 then opens TournamentStatsScreen for them. The
 * tracked team may play as red in one game and yellow in the next, so figures have to follow its
 * name and not a colour. A tile builds its body when first opened and keeps it while closed.
 */
#include "screens/stats/end_chart.h"
#include "screens/stats/stats_screen.h"
#include "screens/stats/stats_table.h"
#include "screens/stats/stats_widgets.h"
#include "screens/stats/tournament_games_chart.h"
#include "screens/stats/tournament_games_section.h"
#include "screens/stats/tournament_stats_screen.h"

#include "models/curling_stone_colors.h"
#include "stats_screens_support.h"

#include <QLabel>
#include <QLayout>

namespace brumora {
namespace {

using test::GameFixture;
using test::StatsDataFolder;
using test::StatsWindow;

// What a tournament's team table hands the menu for one team: the games the team played, their
// shots (also as the tournament's shots, unless left out) and the totals by game.
StatsMenuInputs teamInputs(const StatsDataFolder::Loaded& data, const QString& team,
                           std::map<QString, GameScoreTotals> scores = {},
                           bool withTournamentShots = true) {
  // tournamentShots stays at its default here and is filled only at the end, because it decides
  // whether the screen has a games section.
  StatsMenuInputs inputs{.teams = data.teams,
                         .title = "Spring Cup",
                         .trackedTeamName = team,
                         .trackedTeamOnly = true,
                         .gameScoresById = std::move(scores)};
  for (const Game& g : data.games) {
    // Team names are compared exactly, and the team may stand on either side. Shots of a skipped
    // game are left out with it, while both teams' shots of a kept game go in.
    if (g.redTeamName != team && g.yellowTeamName != team) continue;
    inputs.games.push_back(g);
    for (const ShotRecord& s : data.shotsOf(g.id)) inputs.shots.push_back(s);
  }
  if (withTournamentShots) inputs.tournamentShots = inputs.shots;
  return inputs;
}

GameFixture gameOn(const QString& id, int day, const QString& red, const QString& yellow) {
  GameFixture g(id, red, yellow);
  // Only the day varies, so games given different days have a definite order in time.
  g.game.createdAt = DateTime::local(2026, 3, day, 10);
  return g;
}

class TournamentStatsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  TournamentStatsScreen* open(const StatsMenuInputs& inputs) {
    StatsMenuScreen* menu = window.openMenu(inputs);
    return window.tap<TournamentStatsScreen>(menu, 0);
  }

  StatsDataFolder folder;
  StatsWindow window;
};

TEST_F(TournamentStatsScreenTest, TrackedNameMatchingNoRowShowsNoShots) {
  GameFixture g = gameOn("g1", 1, "Red Lions", "Comets");
  g.end(1, 1, 8);
  folder.write(g);
  // The inputs are collected under the right name and the tracked name is changed afterwards. The
  // screen thus gets games and shots but finds no row for "Red Lions " with its trailing space,
  // which must not be trimmed into a match.
  StatsMenuInputs inputs = teamInputs(folder.load(), "Red Lions");
  // The menu holds the games of another team's table, whose name matches none of them.
  inputs.trackedTeamName = "Red Lions ";
  TournamentStatsScreen* screen = open(inputs);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->overallCard(), nullptr);
  auto* message = qobject_cast<QLabel*>(screen->body());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), "No recorded shots yet");
}

TEST_F(TournamentStatsScreenTest, OverallMeanWeighsGamesByTheirScoredShotsUnlikeTheChart) {
  // Red Lions: three shots of 100 as red in the first game, one of 0 as yellow in the second;
  // the opponents' shots and an unscored delivery count nowhere.
  GameFixture g1 = gameOn("g1", 1, "Red Lions", "Comets");
  // The overall figure is (100 + 100 + 100 + 0) / 4 = 75%. Averaging the two games' means would
  // give (100 + 0) / 2 = 50%, and counting the unscored shot 7 as zero would give 300 / 5 = 60%.
  g1.add({.end = 1, .shot = 1, .team = "red", .percent = 100})
      .add({.end = 1, .shot = 2, .team = "yellow", .percent = 0})
      .add({.end = 1, .shot = 3, .team = "red", .percent = 100})
      .add({.end = 1, .shot = 5, .team = "red", .percent = 100})
      .add({.end = 1, .shot = 7, .team = "red"});
  GameFixture g2 = gameOn("g2", 2, "Comets", "Red Lions");
  g2.add({.end = 1, .shot = 1, .team = "red", .percent = 100})
      .add({.end = 1, .shot = 2, .team = "yellow", .percent = 0});
  // g2 is written first but expected second in the chart, so the order of writing must not decide
  // the numbering.
  folder.write(g2).write(g1);
  TournamentStatsScreen* screen = open(teamInputs(folder.load(), "Red Lions"));
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->overallCard(), nullptr);
  EXPECT_EQ(screen->overallCard()->pill()->text(), "75%");
  ASSERT_NE(screen->gamesChart(), nullptr);
  EXPECT_EQ(screen->gamesChart()->points(),
            (std::vector<GameChartPoint>{{"1", 100, "100%"}, {"2", 0, "0%"}}));
  EXPECT_EQ(screen->gamesChart()->subtitle(), "Red Lions average % by game");
  // Only the tracked team's rows, in a table without a colour.
  ASSERT_NE(screen->playersTable(), nullptr);
  EXPECT_EQ(screen->playersTable()->dot(), nullptr);
  ASSERT_NE(screen->playersTable()->table(), nullptr);
  // Without this check an empty list would let the loop below pass without testing anything.
  ASSERT_FALSE(screen->figures().trackedRows.isEmpty());
  for (const PlayerGameStatsRow& row : screen->figures().trackedRows) {
    EXPECT_EQ(row.teamName, "Red Lions");
  }
  // One column for each tracked row, plus the column of metric names.
  EXPECT_EQ(screen->playersTable()->table()->columnCount(),
            screen->figures().trackedRows.size() + 1);
}

TEST_F(TournamentStatsScreenTest, WithoutTournamentShotsTheScreenEndsWithThePlayersTable) {
  GameFixture g = gameOn("g1", 1, "Red Lions", "Comets");
  g.end(1, 1, 8);
  folder.write(g);
  TournamentStatsScreen* screen = open(teamInputs(folder.load(), "Red Lions", {}, false));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->gamesSection(), nullptr);
  EXPECT_TRUE(screen->findChildren<TournamentGamesSection*>().isEmpty());
  // The section's absence is also checked in the layout, where a leftover widget would show.
  // indexOf gives -1 if the table is not in this layout.
  QLayout* column = screen->playersTable()->parentWidget()->layout();
  const int at = column->indexOf(screen->playersTable());
  ASSERT_GE(at, 0);
  // After the table only the stretch.
  EXPECT_EQ(column->count(), at + 2);
  EXPECT_EQ(column->itemAt(at + 1)->widget(), nullptr);
}

TEST_F(TournamentStatsScreenTest, TilesNumberTheGamesAndOpenWithTheTrackedSideFirst) {
  GameFixture g1 = gameOn("g1", 1, "Red Lions", "Comets");
  g1.end(1, 1, 8);
  GameFixture g2 = gameOn("g2", 2, "Polar Owls", "Red Lions");
  // Red Lions are the yellow side of g2, so their stones are green (team2Color) and the opponents'
  // are blue.
  g2.game.team1Color = "blue";
  g2.game.team2Color = "green";
  g2.add({.end = 1, .shot = 1, .team = "red", .name = "Olga Ivanova", .percent = 40})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "John Smith", .percent = 90});
  folder.writeTeams({test::team("Red Lions", {test::player("John", "Smith", 2)})})
      .write(g2)
      .write(g1);
  // Totals are given for g2 alone. They are stored by side, red 5 and yellow 3, and the tile turns
  // them round to "3:5" because the tracked team played yellow.
  TournamentStatsScreen* screen =
      open(teamInputs(folder.load(), "Red Lions", {{"g2", {.red = 5, .yellow = 3}}}));
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->gamesSection(), nullptr);
  const QList<TournamentGameTile*>& tiles = screen->gamesSection()->tiles();
  ASSERT_EQ(tiles.size(), 2);
  EXPECT_EQ(tiles[0]->objectName(), "tournament-game-g1");
  EXPECT_EQ(tiles[0]->title(), "1. vs Comets");
  EXPECT_EQ(tiles[0]->subtitle(), "");  // no totals for this game
  EXPECT_EQ(tiles[1]->objectName(), "tournament-game-g2");
  EXPECT_EQ(tiles[1]->title(), "2. vs Polar Owls");
  EXPECT_EQ(tiles[1]->subtitle(), "3:5");
  // The pill shows the tracked team's 90%, not the mean of both sides.
  EXPECT_EQ(tiles[1]->pill()->text(), "90%");
  EXPECT_FALSE(tiles[1]->isExpanded());

  QTest::mouseClick(tiles[1]->header(), Qt::LeftButton);
  test::settle();
  ASSERT_TRUE(tiles[1]->isExpanded());
  ASSERT_NE(tiles[1]->body(), nullptr);
  GameStatsBody* body = tiles[1]->body()->statsBody();
  EXPECT_TRUE(body->isVisible());
  // All pairs in the body are swapped in the same way: percentages, legend, tables and dots start
  // with the tracked team.
  EXPECT_EQ(body->overallRow()->percentTexts(), QStringList({"90%", "40%"}));
  EXPECT_EQ(body->endChart()->legendNames(), QStringList({"Red Lions", "Polar Owls"}));
  EXPECT_EQ(body->firstTable()->dot()->color().rgba(), CurlingStoneColors::kGreen);
  EXPECT_EQ(body->secondTable()->dot()->color().rgba(), CurlingStoneColors::kBlue);
  EXPECT_EQ(qobject_cast<QLabel*>(body->firstTable()->table()->cell(0, 1))->text(), "#2 John S.");

  // The keyboard closes it again.
  tiles[1]->header()->setFocus(Qt::TabFocusReason);
  // Closing must only hide the body: the pointer taken above is read again afterwards. The tile is
  // expected closed right after the key press, without settling.
  QTest::keyClick(tiles[1]->header(), Qt::Key_Return);
  EXPECT_FALSE(tiles[1]->isExpanded());
  EXPECT_FALSE(body->isVisible());
}

TEST_F(TournamentStatsScreenTest, FiftyGamesOpenWithNoBodyBuiltAndOneTileBuildsOne) {
  for (int i = 0; i < 50; ++i) {
    // The id is padded to two digits, from g00 to g49. Red Lions are red in odd games and yellow
    // in even ones, and the day given here is replaced below by a time that is i hours after the
    // start, as 3'600'000'000 microseconds make one hour.
    GameFixture g = gameOn(QStringLiteral("g%1").arg(i, 2, 10, QLatin1Char('0')), 1,
                           i % 2 ? "Red Lions" : QStringLiteral("Club %1").arg(i),
                           i % 2 ? QStringLiteral("Club %1").arg(i) : "Red Lions");
    // An hour apart, in list order.
    g.game.createdAt = DateTime::fromMicroseconds(
        DateTime::local(2026, 1, 1).microsecondsSinceEpoch() + std::int64_t(i) * 3'600'000'000,
        false);
    g.end(1, 1, 16).end(2, 1, 16, "yellow", 50);
    folder.write(g);
  }
  TournamentStatsScreen* screen = open(teamInputs(folder.load(), "Red Lions"));
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->gamesSection(), nullptr);
  const QList<TournamentGameTile*>& tiles = screen->gamesSection()->tiles();
  ASSERT_EQ(tiles.size(), 50);
  // Numbers start at 1 while i starts at 0, so the last game, i = 49, is the 50th.
  EXPECT_EQ(tiles.back()->title(), "50. vs Club 49");
  // Bodies are counted among all descendants of the screen, so one built early but kept hidden
  // would be found as well.
  EXPECT_TRUE(screen->findChildren<GameStatsBody*>().isEmpty());

  QTest::mouseClick(tiles[7]->header(), Qt::LeftButton);
  test::settle();
  EXPECT_EQ(screen->findChildren<GameStatsBody*>().size(), 1);
  // Closing and opening again shows the body built the first time.
  TournamentGameBody* first = tiles[7]->body();
  tiles[7]->toggle();
  tiles[7]->toggle();
  EXPECT_EQ(tiles[7]->body(), first);
  EXPECT_EQ(screen->findChildren<GameStatsBody*>().size(), 1);

  // A change of language rebuilds the screen with the same tile open.
  window.changeLanguage("ru");
  test::settle();
  // The section is asked for its tiles again, because the earlier reference and pointer belong to
  // the widgets from before the rebuild. The count of one also requires the old body to be gone by
  // now.
  ASSERT_NE(screen->gamesSection(), nullptr);
  EXPECT_TRUE(screen->gamesSection()->tiles()[7]->isExpanded());
  EXPECT_EQ(screen->findChildren<GameStatsBody*>().size(), 1);
}

}  // namespace
}  // namespace brumora
