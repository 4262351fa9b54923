/*
 * Follows recorded shots from a temporary folder to the game statistics screen and checks its
 * overall percentages, player tables, pill colours, end chart and texts. The fixture taps menu
 * item 0, and the tests then read the widgets through the screen's GameStatsBody. The first table
 * and the first overall figure belong to the red side, the second ones to yellow. With no scored
 * shot there is no GameStatsBody, and the page body is a plain message label instead.
 */
#include "screens/stats/end_chart.h"
#include "screens/stats/stats_screen.h"
#include "screens/stats/stats_table.h"
#include "screens/stats/stats_widgets.h"

#include "stats_screens_support.h"

#include <QLabel>

namespace brumora {
namespace {

using test::GameFixture;
using test::StatsDataFolder;
using test::StatsWindow;

// Each pair is ordered like PercentPill::colors(): index 0 is compared with first and index 1 with
// second. The values include the alpha byte, since rgba() returns it too.
constexpr QRgb kRedBand[2] = {0xFFFAD7D7, 0xFF8B1A1A};
constexpr QRgb kAmberBand[2] = {0xFFFFF0C0, 0xFF7A5500};
constexpr QRgb kGreenBand[2] = {0xFFD1F0DC, 0xFF1A5C33};
constexpr QRgb kDarkRedBand[2] = {0xFF3A1818, 0xFFD97070};

QStringList headerTexts(StatsTable* table) {
  QStringList texts;
  for (int c = 0; c < table->columnCount(); ++c) {
    texts.append(qobject_cast<QLabel*>(table->cell(0, c))->text());
  }
  return texts;
}

// Row 0 and column 0 hold labels, so pills start at row 1, column 1. Elsewhere the cast gives
// null.
PercentPill* pill(StatsTable* table, int row, int column) {
  return qobject_cast<PercentPill*>(table->cell(row, column));
}

class StatsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  // Gives null when item 0 opens a page other than StatsScreen, so callers check the result before
  // using it.
  StatsScreen* openGameStats(const StatsMenuInputs& inputs) {
    StatsMenuScreen* menu = window.openMenu(inputs);
    return window.tap<StatsScreen>(menu, 0);
  }

  StatsDataFolder folder;
  StatsWindow window;
};

TEST_F(StatsScreenTest, PillsAndNumberedHeadersOfOneGame) {
  GameFixture g("g1", "Red Lions", "Comets");
  // Red's overall figure weighs every shot alike: (50 + 75 + 80) / 3 = 68.3, shown as 68%. "#5
  // John Smith" stays apart from the plain "John Smith", who takes number 3 from the roster, so
  // red gets two player columns.
  g.add({.end = 1, .shot = 1, .team = "red", .name = "John Smith", .percent = 50})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "Ann Lee", .percent = 70})
      .add({.end = 1, .shot = 3, .team = "red", .name = "John Smith", .percent = 75})
      .add({.end = 1, .shot = 5, .team = "red", .name = "#5 John Smith", .percent = 80,
            .category = "hit"});
  folder.writeTeams({test::team("Red Lions", {test::player("John", "Smith", 3)})}).write(g);
  StatsScreen* screen = openGameStats(test::liveGameInputs(folder.load(), "g1"));
  ASSERT_NE(screen, nullptr);
  GameStatsBody* body = screen->gameBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->overallRow()->percentTexts(), QStringList({"68%", "70%"}));

  StatsTable* red = body->firstTable()->table();
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(headerTexts(red), QStringList({"Metric", "#3 John S.", "#5 John S."}));
  // Overall, then draw: 62.5 shows as 63 in the red band, 80 green, none neutral.
  EXPECT_EQ(pill(red, 1, 1)->text(), "63%");
  EXPECT_EQ(pill(red, 1, 2)->text(), "80%");
  // The only shot of #5 is a hit, so the draw row has nothing to average and shows a dash. The
  // first player's shots name no category and count as draws.
  EXPECT_EQ(pill(red, 2, 2)->text(), "-");
  EXPECT_EQ(pill(red, 2, 1)->colors().first.rgba(), kRedBand[0]);
  EXPECT_EQ(pill(red, 2, 1)->colors().second.rgba(), kRedBand[1]);
  EXPECT_EQ(pill(red, 1, 2)->colors().first.rgba(), kGreenBand[0]);
  EXPECT_EQ(pill(red, 1, 2)->colors().second.rgba(), kGreenBand[1]);
  // A pill without a value takes its colours from the theme rather than from a percentage band,
  // hence the comparison with colour roles.
  EXPECT_EQ(pill(red, 2, 2)->colors().first, themeColor(red, &ColorRoles::surfaceContainerHighest));
  EXPECT_EQ(pill(red, 2, 2)->colors().second, themeColor(red, &ColorRoles::onSurfaceVariant));
  StatsTable* yellow = body->secondTable()->table();
  ASSERT_NE(yellow, nullptr);
  EXPECT_EQ(pill(yellow, 1, 1)->colors().first.rgba(), kAmberBand[0]);
  {
    // The table pointer from before the switch is used again, so the theme change has to recolour
    // the existing pills in place instead of building new ones.
    testing::ScopedTheme dark(Brightness::dark);
    dark.on(window.root());
    EXPECT_EQ(pill(red, 2, 1)->colors().first.rgba(), kDarkRedBand[0]);
    EXPECT_EQ(pill(red, 2, 1)->colors().second.rgba(), kDarkRedBand[1]);
  }
  const QStringList metrics = {"Overall", "Draw", "Guard", "Tap", "Hit"};
  // Row 0 is the header, which is why row r is matched with metrics[r - 1].
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(qobject_cast<QLabel*>(red->cell(r, 0))->text(), metrics[r - 1]);
  }
}

TEST_F(StatsScreenTest, OneTeamGameLeavesTheOtherSideEmpty) {
  GameFixture g("g1", "Red Lions", "Comets");
  // Ann's (100 + 50) / 2 gives 75%. Zed's shot has no percentage, so yellow gets a dash, no chart
  // points and no table, although a yellow shot was recorded. Red has one chart point for each of
  // its two ends.
  g.add({.end = 1, .shot = 1, .team = "red", .name = "Ann", .percent = 100})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "Zed"})
      .add({.end = 2, .shot = 1, .team = "red", .name = "Ann", .percent = 50});
  folder.write(g);
  StatsScreen* screen = openGameStats(test::liveGameInputs(folder.load(), "g1"));
  ASSERT_NE(screen->gameBody(), nullptr);
  GameStatsBody* body = screen->gameBody();
  EXPECT_EQ(body->overallRow()->percentTexts(), QStringList({"75%", "-"}));
  EXPECT_EQ(body->endChart()->data().red.size(), 2u);
  EXPECT_TRUE(body->endChart()->data().yellow.empty());
  // A side's section holds either a table or an empty label: here the label exists and table() is
  // null. The legend still names both teams.
  ASSERT_NE(body->secondTable()->emptyLabel(), nullptr);
  EXPECT_EQ(body->secondTable()->emptyLabel()->text(), "No shots");
  EXPECT_EQ(body->secondTable()->table(), nullptr);
  EXPECT_EQ(body->endChart()->legendNames(), QStringList({"Red Lions", "Comets"}));
}

TEST_F(StatsScreenTest, GameOfUnscoredShotsShowsNoRecordedShots) {
  GameFixture g("g1");
  g.end(1, 1, 4, "red", std::nullopt);
  folder.write(g);
  StatsScreen* screen = openGameStats(test::liveGameInputs(folder.load(), "g1"));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->gameBody(), nullptr);
  auto* message = qobject_cast<QLabel*>(screen->body());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), "No recorded shots yet");
}

TEST_F(StatsScreenTest, SeveralGamesTablesFilteredByTheMenusTeamNames) {
  GameFixture g1("g1", "Red Lions", "Comets");
  // Over both games red averages (100 + 50) / 2 = 75 and yellow (40 + 80) / 2 = 60, although
  // yellow is a different team each time. The tables go by team name, so Bo Ray of the Bears must
  // not appear next to Cid Moe.
  g1.add({.end = 1, .shot = 1, .team = "red", .name = "Ann Lee", .percent = 100})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "Cid Moe", .percent = 40});
  GameFixture g2("g2", "Red Lions", "Bears");
  g2.add({.end = 1, .shot = 1, .team = "red", .name = "Ann Lee", .percent = 50})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "Bo Ray", .percent = 80});
  folder.write(g1).write(g2);
  const StatsDataFolder::Loaded data = folder.load();
  StatsScreen* screen = openGameStats({.shots = data.shots,
                                       .teams = data.teams,
                                       .games = data.games,
                                       .redTeamName = "Red Lions",
                                       .yellowTeamName = "Comets",
                                       .title = "All games"});
  ASSERT_NE(screen->gameBody(), nullptr);
  GameStatsBody* body = screen->gameBody();
  // Overall and chart by colour over every game; tables only the menu's two names.
  EXPECT_EQ(body->overallRow()->percentTexts(), QStringList({"75%", "60%"}));
  EXPECT_EQ(headerTexts(body->firstTable()->table()), QStringList({"Metric", "Ann L."}));
  EXPECT_EQ(pill(body->firstTable()->table(), 1, 1)->text(), "75%");
  EXPECT_EQ(headerTexts(body->secondTable()->table()), QStringList({"Metric", "Cid M."}));
}

TEST_F(StatsScreenTest, FirstGamesStoneColoursPaintTheSides) {
  GameFixture g("g1", "Red Lions", "Comets");
  // Shots still say "red" and "yellow": these are the names of the sides, while team1Color and
  // team2Color only choose the paint. Blue therefore goes to the first table and to the chart's
  // red series.
  g.game.team1Color = "blue";
  g.game.team2Color = "green";
  g.add({.end = 1, .shot = 1, .team = "red", .name = "Ann", .percent = 90})
      .add({.end = 1, .shot = 2, .team = "yellow", .name = "Bo", .percent = 60});
  folder.write(g);
  StatsScreen* screen = openGameStats(test::liveGameInputs(folder.load(), "g1"));
  GameStatsBody* body = screen->gameBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->firstTable()->dot()->color().rgba(), 0xFF2D77B3u);
  EXPECT_EQ(body->secondTable()->dot()->color().rgba(), 0xFF43A047u);
  EXPECT_EQ(body->endChart()->plot()->colors().red.rgba(), 0xFF2D77B3u);
}

TEST_F(StatsScreenTest, UnnamedDeliveryAfterAnUnscoredOneGoesToItsThrower) {
  GameFixture g1("g1", "Red Lions", "Comets");
  // None of these shots has a name, so the thrower follows from the roster and the place in the
  // end. Shots 1 and 3 are red's first two stones and belong to Ann; shot 5 is the third and
  // belongs to Bob. If the unscored shots were dropped before that count, shot 5 would look like
  // the first stone and its 70% would go to Ann.
  g1.add({.end = 1, .shot = 1, .team = "red"})
      .add({.end = 1, .shot = 3, .team = "red"})
      .add({.end = 1, .shot = 5, .team = "red", .percent = 70});
  GameFixture g2("g2", "Red Lions", "Comets");
  g2.add({.end = 1, .shot = 1, .team = "red", .name = "Ann Lee", .percent = 90});
  folder.writeTeams({test::team("Red Lions", {test::player("Ann", "Lee", 1),
                                              test::player("Bob", "Kent", 2)})})
      .write(g1)
      .write(g2);
  const StatsDataFolder::Loaded data = folder.load();
  StatsScreen* screen = openGameStats({.shots = data.shots,
                                       .teams = data.teams,
                                       .games = data.games,
                                       .redTeamName = "Red Lions",
                                       .yellowTeamName = "Comets"});
  ASSERT_NE(screen->gameBody(), nullptr);
  StatsTable* red = screen->gameBody()->firstTable()->table();
  // Ann's column is there because of her named shot in g2, so Bob is expected in column 2.
  EXPECT_EQ(headerTexts(red), QStringList({"Metric", "#1 Ann L.", "#2 Bob K."}));
  EXPECT_EQ(pill(red, 1, 2)->text(), "70%");
}

TEST_F(StatsScreenTest, FiguresFollowTheLanguage) {
  GameFixture g("g1", "Red Lions", "Comets");
  g.add({.end = 1, .shot = 1, .team = "red", .name = "Ann", .percent = 90});
  folder.write(g);
  StatsScreen* screen = openGameStats(test::liveGameInputs(folder.load(), "g1"));
  window.changeLanguage("ru");
  test::settle();
  // The body is fetched from the screen after settling, since widgets read before the language
  // change may have been replaced.
  ASSERT_NE(screen->gameBody(), nullptr);
  EXPECT_EQ(headerTexts(screen->gameBody()->firstTable()->table()).front(),
            QString::fromUtf8("Показатель"));
  EXPECT_EQ(screen->gameBody()->secondTable()->emptyLabel()->text(),
            QString::fromUtf8("Нет бросков"));
}

}  // namespace
}  // namespace brumora
