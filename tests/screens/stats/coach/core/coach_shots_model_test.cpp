/*
 * Turns recorded shots into a coach's table of players and checks filtering, attribution to
 * players, row labels and order, and cell texts. Test games are collected in a Fixture, whose
 * games, shots and teams build a CoachShotsModel. Its filteredShots gives indexes, not records;
 * tableRows makes player rows of them and delivery looks up a single record. The option lists come
 * from the same model but take no filters, so rows and options can be compared. The Fixture has to
 * be filled before the model is built from it.
 */
#include "screens/stats/coach/core/coach_shots_model.h"

#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace brumora {
namespace {

using test::GameFixture;
using test::player;
using test::ShotSpec;
using test::team;

// The three inputs of the model. Cases without a roster leave teams empty; names then come from
// the deliveries alone and get no number from a team.
struct Fixture {
  std::vector<Game> games;
  std::vector<ShotRecord> shots;
  std::vector<Team> teams;

  // Copies the game and its shots as they stand, so call it once the game has all its deliveries.
  // Shots go behind those already present, and the filter cases compare shot numbers in that
  // order.
  void add(const GameFixture& g) {
    games.push_back(g.game);
    shots.insert(shots.end(), g.shots.begin(), g.shots.end());
  }
};

QStringList labelsOf(const QList<CoachTableRow>& rows) {
  QStringList labels;
  for (const CoachTableRow& r : rows) labels.append(r.label);
  return labels;
}

// Gives five texts: the four categories in the order of kShotCategories, then the total over all
// their cells. The total is therefore last, which a later case relies on.
QStringList rowTexts(const CoachTableRow& row) {
  QStringList texts;
  // cellText works on a run of cells, so a single category is passed as a span of length one and
  // the total as the whole array.
  for (ShotCategory c : kShotCategories) texts.append(cellText(std::span(&row.cells[c], 1)));
  texts.append(cellText(row.cells.cells));
  return texts;
}

TEST(CoachShotsModel, PlayersInNumberThenNameThenTeamOrderByCodeUnits) {
  Fixture f;
  f.teams = {team(QStringLiteral("Lions"), {player(QStringLiteral("Ann"), QStringLiteral("Berg"), 7)})};
  GameFixture g(QStringLiteral("g1"), QStringLiteral("Lions"), QStringLiteral("Stars"));
  // The names stand in another order than the expected one, so a table that merely kept the order
  // of delivery would fail.
  const char* names[] = {"zed", "Émile", "Zed", "Ann Berg", "#3 Max", "#120 Far", "#99 Top"};
  std::int64_t n = 1;
  // These are yellow deliveries, so their team is Stars, while number 7 stands in the roster of
  // Lions. The expected label "#7 Ann Berg" thus takes the number from a roster of another team.
  for (const char* name : names) g.add({.end = 1, .shot = n++, .team = QStringLiteral("yellow"), .name = QString::fromUtf8(name)});
  g.add({.end = 2, .shot = 1, .team = QStringLiteral("red"), .name = QStringLiteral("Zed")});
  f.add(g);

  const CoachShotsModel model(f.games, f.shots, f.teams);
  const auto rows = model.tableRows(model.filteredShots({}));
  // #3, Ann Berg's roster number 7, then 99 and none alike by name ("#" < "Z" < "z" < "É"),
  // the shared name "Zed" by team, and #120 after everyone without a number.
  EXPECT_EQ(labelsOf(rows), (QStringList{"#3 Max", "#7 Ann Berg", "#99 Top", "Zed (Lions)", "Zed (Stars)",
                                         "zed", QString::fromUtf8("Émile"), "#120 Far"}));
  // With no filter set, the player options must match the rows in both text and order.
  QStringList optionLabels;
  for (const auto& o : model.playerOptions()) optionLabels.append(o.label);
  EXPECT_EQ(optionLabels, labelsOf(rows));
  // The team alone would put x before y and give true. The result is false because the name is
  // compared first, and B comes after A. Neither name is in the roster, so no number decides.
  EXPECT_TRUE(comparePlayers({QStringLiteral("B"), QStringLiteral("x")}, {QStringLiteral("A"), QStringLiteral("y")},
                             f.teams) == false);
  // With equal names the team breaks the tie: Lions before Stars.
  EXPECT_TRUE(comparePlayers({QStringLiteral("A"), QStringLiteral("Lions")}, {QStringLiteral("A"), QStringLiteral("Stars")},
                             f.teams));
}

TEST(CoachShotsModel, CellTextsCountOnlyTheFourCategoriesAndScoredShots) {
  Fixture f;
  GameFixture g(QStringLiteral("g1"));
  // Categories are matched trimmed and without regard to case, so the first three shots are all
  // draws. A category such as draw_guard belongs to no column and must stay out of the total too:
  // its 0 would lower Ann's mean from 250 / 4 to 250 / 5.
  g.add({.shot = 1, .name = QStringLiteral("Ann"), .percent = 50, .category = QStringLiteral("draw")})
      .add({.shot = 3, .name = QStringLiteral("Ann"), .percent = 75, .category = QStringLiteral(" Draw ")})
      .add({.shot = 5, .name = QStringLiteral("Ann"), .percent = 100, .category = QStringLiteral("DRAW")})
      .add({.shot = 7, .name = QStringLiteral("Ann"), .percent = 0, .category = QStringLiteral("draw_guard")})
      .add({.shot = 9, .name = QStringLiteral("Ann"), .percent = 25, .category = QStringLiteral("hit")})
      .add({.shot = 11, .name = QStringLiteral("Ann"), .category = QStringLiteral("tap")})
      .add({.shot = 2, .team = QStringLiteral("yellow"), .name = QStringLiteral("Bo"), .category = QStringLiteral("hit")})
      .add({.shot = 4, .team = QStringLiteral("yellow"), .name = QStringLiteral("Bo"), .percent = 90,
            .category = QStringLiteral("draw_guard")});
  f.add(g);
  const CoachShotsModel model(f.games, f.shots, f.teams);
  const auto rows = model.tableRows(model.filteredShots({}));
  ASSERT_EQ(rows.size(), 2);
  // Draws give (50 + 75 + 100) / 3 = 75 and the hit gives 25. The total is the mean of the four
  // shots, 250 / 4 = 62.5, rounded up to 63, not the mean of the two category figures. The tap has
  // no percent and leaves its cell at the dash.
  EXPECT_EQ(rowTexts(rows[0]), (QStringList{"75% (3)", "—", "—", "25% (1)", "63% (4)"}));
  // Shots without a percent or of another category still give the player a row.
  EXPECT_EQ(rows[1].label, QStringLiteral("Bo"));
  EXPECT_EQ(rowTexts(rows[1]), (QStringList{"—", "—", "—", "—", "—"}));
  // No cells at all read the same as cells without a scored shot.
  EXPECT_EQ(cellText({}), QStringLiteral("—"));
}

// One game, two ends; the red side's deliveries differ in every filtered field.
struct FilterCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  CoachFilters filters;
  std::vector<std::int64_t> shotNumbers;  // of the passing deliveries, in list order
};

class CoachFilterTest : public ::testing::TestWithParam<FilterCase> {
 protected:
  // Runs before each test of this fixture, so the model can be built from f in the test body.
  void SetUp() override {
    GameFixture a(QStringLiteral("a"), QStringLiteral("Lions"), QStringLiteral("Stars"));
    // Shot numbers differ across the three games, so a number alone identifies a delivery in the
    // expected lists. "IN" must match the filter "in", while " in" with its leading blank must
    // not. Shot 0 is missing even from the list of the case without filters.
    a.add({.end = 1, .shot = 1, .name = QStringLiteral("Ann"), .difficulty = 1, .turn = QStringLiteral("IN")})
        .add({.end = 1, .shot = 2, .team = QStringLiteral("yellow"), .name = QStringLiteral("Bo"), .difficulty = 2,
              .turn = QStringLiteral("out")})
        .add({.end = 2, .shot = 3, .name = QStringLiteral("Ann"), .difficulty = 2, .turn = QStringLiteral(" in")})
        .add({.end = 2, .shot = 0, .name = QStringLiteral("Ann"), .difficulty = 9, .turn = QStringLiteral("in")});
    GameFixture b(QStringLiteral("b"), QStringLiteral("Lions"), QStringLiteral("Owls"));
    b.add({.end = 1, .shot = 4, .name = QStringLiteral("Ann"), .difficulty = 2, .turn = QStringLiteral("in")})
        .add({.end = 3, .shot = 5, .team = QStringLiteral("yellow"), .name = QStringLiteral("Cy"), .difficulty = 4,
              .turn = QStringLiteral("Out")});
    // A game the menu did not pass: its delivery takes part in no player row.
    GameFixture c(QStringLiteral("c"));
    c.add({.end = 1, .shot = 6, .name = QStringLiteral("Ann"), .difficulty = 2, .turn = QStringLiteral("in")});
    f.add(a);
    f.add(b);
    // Only the shots are added, since f.add would register the game as well. Shot 6 still passes
    // filters on end, turn and difficulty, but not the one on player, although it bears the name
    // Ann.
    f.shots.insert(f.shots.end(), c.shots.begin(), c.shots.end());
  }
  Fixture f;
};

TEST_P(CoachFilterTest, PassesDeliveriesThatMeetEveryFilter) {
  const CoachShotsModel model(f.games, f.shots, f.teams);
  std::vector<std::int64_t> numbers;
  // The indexes are turned back into shot numbers here. The comparison is of whole lists, so order
  // counts as well as content.
  for (std::uint32_t i : model.filteredShots(GetParam().filters)) numbers.push_back(model.delivery(i).shotNumber);
  EXPECT_EQ(numbers, GetParam().shotNumbers);
}

// A player is identified by name and team name, not by the side's colour. Lions play red in games
// a and b, so this one key covers Ann's deliveries in both.
const PlayerKey kAnn{QStringLiteral("Ann"), QStringLiteral("Lions")};

// Filters are joined by "and". In allFive, shots 1, 4 and 6 have end 1 and turn "in", difficulty 2
// leaves 4 and 6, and game b leaves 4. In allFiveMissOne difficulty 1 fits only shot 1, which is
// in game a, so nothing passes. An unknown game gives an empty list, not an unfiltered one.
INSTANTIATE_TEST_SUITE_P(
    Filters, CoachFilterTest,
    ::testing::Values(
        FilterCase{"none", {}, {1, 2, 3, 4, 5, 6}},
        FilterCase{"game", {.gameId = QStringLiteral("b")}, {4, 5}},
        FilterCase{"unknownGame", {.gameId = QStringLiteral("zz")}, {}},
        FilterCase{"end", {.end = 1}, {1, 2, 4, 6}},
        FilterCase{"turnLowerCasedNotTrimmed", {.turn = QStringLiteral("in")}, {1, 4, 6}},
        FilterCase{"turnOut", {.turn = QStringLiteral("out")}, {2, 5}},
        FilterCase{"difficulty", {.difficulty = 2}, {2, 3, 4, 6}},
        FilterCase{"playerOnlyInKnownGames", {.player = kAnn}, {1, 3, 4}},
        FilterCase{"playerAndTurn", {.player = kAnn, .turn = QStringLiteral("in")}, {1, 4}},
        FilterCase{"allFive",
                   {.player = kAnn, .turn = QStringLiteral("in"), .difficulty = 2, .end = 1, .gameId = QStringLiteral("b")},
                   {4}},
        FilterCase{"allFiveMissOne",
                   {.player = kAnn, .turn = QStringLiteral("in"), .difficulty = 1, .end = 1, .gameId = QStringLiteral("b")},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the fixture of the parameterised cases for its data only. GetParam must not be called here,
// as a TEST_F has no parameter.
TEST_F(CoachFilterTest, OptionsComeFromAllDeliveriesWhateverTheFilters) {
  const CoachShotsModel model(f.games, f.shots, f.teams);
  EXPECT_EQ(model.difficultyOptions(), (std::vector<std::int64_t>{1, 2, 4}));  // the marker's 9 is no option
  // Repeated ends collapse to one option each, in rising order.
  EXPECT_EQ(model.endOptions(), (std::vector<std::int64_t>{1, 2, 3}));
  QStringList players;
  for (const auto& o : model.playerOptions()) players.append(o.label);
  EXPECT_EQ(players, (QStringList{"Ann", "Bo", "Cy"}));
  // Game c has a delivery but was not passed as a game, so it is no option. The size is asserted
  // first because the next lines read index 1.
  ASSERT_EQ(model.gameOptions().size(), 2);
  EXPECT_EQ(model.gameOptions()[1].gameId, QStringLiteral("b"));
  EXPECT_EQ(model.gameOptions()[1].label, QStringLiteral("Lions vs Owls"));
  // Rows follow the filters; options do not.
  const auto rows = model.tableRows(model.filteredShots({.end = 3, .gameId = QStringLiteral("b")}));
  // End 3 of game b holds only shot 5, thrown by Cy.
  EXPECT_EQ(labelsOf(rows), QStringList{"Cy"});
  EXPECT_EQ(model.playerOptions().size(), 3);
}

TEST(CoachShotsModel, OneGameOffersNoGameOption) {
  Fixture f;
  GameFixture g(QStringLiteral("g1"));
  g.add({.shot = 1, .name = QStringLiteral("Ann")});
  f.add(g);
  const CoachShotsModel model(f.games, f.shots, f.teams);
  // A single game leaves nothing to choose between, so the list is empty instead of holding that
  // game.
  EXPECT_TRUE(model.gameOptions().isEmpty());
}

// Red deliveries of end 1 are unnamed: by throwing order shots 1 and 3 are Ann's, 5 and 7 Ben's.
// Only shot 5 is an out-turn, so a context of the filtered shots alone would make it Ann's.
TEST(CoachShotsModel, AnUnnamedDeliveryKeepsItsPlayerUnderTurnAndPlayerFilters) {
  Fixture f;
  f.teams = {team(QStringLiteral("Lions"), {player(QStringLiteral("Ann"), QStringLiteral("Ek"), 1),
                                            player(QStringLiteral("Ben"), QStringLiteral("Ek"), 2),
                                            player(QStringLiteral("Cat"), QStringLiteral("Ek"), 3)})};
  GameFixture g(QStringLiteral("g1"), QStringLiteral("Lions"), QStringLiteral("Stars"));
  // The deliveries have no name, so the player follows from the count of the side's deliveries
  // within the end: the first two go to the first player of the roster, the next two to the
  // second.
  for (std::int64_t n : {1, 3, 5, 7}) {
    g.add({.end = 1, .shot = n, .percent = 80, .turn = n == 5 ? QStringLiteral("out") : QStringLiteral("in")});
  }
  f.add(g);
  const CoachShotsModel model(f.games, f.shots, f.teams);

  // Only shot 5 is left after the filter, yet its row must carry the player found from all four
  // deliveries.
  const auto out = model.tableRows(model.filteredShots({.turn = QStringLiteral("out")}));
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0].key, (PlayerKey{QStringLiteral("Ben Ek"), QStringLiteral("Lions")}));
  EXPECT_EQ(out[0].label, QStringLiteral("#2 Ben Ek"));

  const CoachFilters ben{.player = PlayerKey{QStringLiteral("Ben Ek"), QStringLiteral("Lions")}};
  std::vector<std::int64_t> numbers;
  for (std::uint32_t i : model.filteredShots(ben)) numbers.push_back(model.delivery(i).shotNumber);
  // The player filter has to use the attributed player, as the records themselves name nobody.
  // Shot 7 shows that the turn plays no part here.
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{5, 7}));
  const auto rows = model.tableRows(model.filteredShots(ben));
  ASSERT_EQ(rows.size(), 1);
  // Two shots at 80 give 160 / 2 = 80 in the total.
  EXPECT_EQ(rowTexts(rows[0]).last(), QStringLiteral("80% (2)"));
}

TEST(CoachShotsModel, SameNameInTwoTeamsShowsTheTeams) {
  Fixture f;
  GameFixture g(QStringLiteral("g1"), QStringLiteral("Lions"), QStringLiteral("Stars"));
  // Kim plays for both teams and Lee for one, so only the two Kims need the team in their labels.
  g.add({.shot = 1, .name = QStringLiteral("Kim")})
      .add({.shot = 2, .team = QStringLiteral("yellow"), .name = QStringLiteral("Kim")})
      .add({.shot = 3, .name = QStringLiteral("Lee")});
  f.add(g);
  const CoachShotsModel model(f.games, f.shots, f.teams);
  EXPECT_EQ(labelsOf(model.tableRows(model.filteredShots({}))),
            (QStringList{"Kim (Lions)", "Kim (Stars)", "Lee"}));
  // Shown alone, a name needs no team.
  const auto alone = model.tableRows(model.filteredShots({.player = PlayerKey{QStringLiteral("Kim"), QStringLiteral("Stars")}}));
  // The team is added when the rows shown share a name, so the same player is labelled "Kim
  // (Stars)" above and "Kim" here.
  EXPECT_EQ(labelsOf(alone), QStringList{"Kim"});
  QStringList options;
  for (const auto& o : model.playerOptions()) options.append(o.label);
  // Options ignore the filter, so both Kims are present and keep their teams.
  EXPECT_EQ(options, (QStringList{"Kim (Lions)", "Kim (Stars)", "Lee"}));
}

}  // namespace
}  // namespace brumora
