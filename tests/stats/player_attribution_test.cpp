/*
 * Checks which player a delivery is credited to and which number a player's name text leads to.
 * Tables of cases feed a shared test body that asks the resolver and compares the answer. The list
 * of teams picks the rules, classic throwing order or mixed doubles with a lead, so one game can
 * give different names under different lists. Separate tests cover that switch, lists holding
 * several games, and the key of name and team name.
 */
#include "stats/player_attribution.h"

#include "stats/stats_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace brumora {
namespace {

using test::GameFixture;
using test::pair;
using test::player;
using test::team;

// Stored order differs from position numbers on purpose: attribution by throwing order follows
// the stored order.
QList<Team> classicTeams() {
  // By position number Bea would come first and Anna fourth. The names expected below rest on the
  // stored order, so reordering these players changes the results.
  return {team(QStringLiteral("Red Lions"),
               {player("Anna", "Ash", 4), player("Bea", "Berg", 1), player("Cid", "Cole", 2),
                player("Dan", "Dorn", 3), player("Eva", "Eck", 5)}),
          team(QStringLiteral("Yellow Stars"),
               {player("Kai", "King", 1), player("Lia", "Lund", 2), player("Mo", "Moss", 3),
                player("Ned", "Nash", 4)})};
}

QList<Team> dmTeams() {
  return {pair(QStringLiteral("Red Lions"), "Jane", "Doe", "John", "Roe"),
          pair(QStringLiteral("Yellow Stars"), "Kim", "Lee", "Max", "Moe")};
}

// The game and the teams are functions, so a fixture is built when its case runs, not while the
// cases are being registered.
struct AttributionCase {
  const char* name;
  std::function<GameFixture()> game;
  std::function<QList<Team>()> teams;
  std::int64_t end;
  std::int64_t shot;
  QString expected;
  const char* gameIdOfDelivery = nullptr;  // a delivery of another game, not in the list
};

void PrintTo(const AttributionCase& c, std::ostream* os) { *os << c.name; }

class AttributionTest : public ::testing::TestWithParam<AttributionCase> {};

TEST_P(AttributionTest, ResolvesThePlayer) {
  const AttributionCase& c = GetParam();
  const GameFixture g = c.game();
  const QList<Team> teams = c.teams();
  ShotRecord delivery = g.at(c.end, c.shot);
  if (c.gameIdOfDelivery) {
    // Same end, shot number and side as a delivery the list does hold (end 1, shot 5, red), so the
    // game id alone has to keep them apart.
    delivery = test::shot(QString::fromUtf8(c.gameIdOfDelivery),
                          {.end = c.end, .shot = c.shot, .team = QStringLiteral("red")});
  } else {
    ASSERT_EQ(delivery.shotNumber, c.shot) << "fixture lacks the delivery";
  }
  EXPECT_EQ(resolvePlayerName(g.shots, g.game.redTeamName, delivery, teams,
                              g.game.yellowTeamName),
            c.expected);
}

// end() hands back the fixture itself, so std::move lets the result be moved out instead of
// copied. The shots are unnamed, odd ones red and even ones yellow, which gives each side eight
// deliveries.
GameFixture classicEnd() { return std::move(GameFixture("g1").end(1, 1, 16)); }

// For an unnamed delivery the classic rules count the side's earlier deliveries in that end, halve
// the count rounding down, and take the player at that place of the stored order. Red's shot 15
// has seven before it, 7 / 2 = 3, Dan; yellow's shot 4 has one, 1 / 2 = 0, Kai. A team not in the
// list gives its name and the place plus one: shot 5 of Blue Club, place 1, becomes "Blue Club
// #2".
INSTANTIATE_TEST_SUITE_P(
    Classic, AttributionTest,
    ::testing::Values(
        AttributionCase{"first_delivery_first_player", classicEnd, classicTeams, 1, 1,
                        "Anna Ash"},
        // Red's shot 5 is its third delivery: index 2, slot 1.
        AttributionCase{"third_delivery_second_player_in_stored_order", classicEnd, classicTeams,
                        1, 5, "Bea Berg"},
        AttributionCase{"eighth_delivery_fourth_player", classicEnd, classicTeams, 1, 15,
                        "Dan Dorn"},
        AttributionCase{"yellow_side_uses_yellow_roster", classicEnd, classicTeams, 1, 4,
                        "Kai King"},
        AttributionCase{"ninth_delivery_of_four_player_team_goes_to_last_player",
                        [] {
                          GameFixture g("g1");
                          for (int n = 1; n <= 9; ++n) {
                            // The team text sets the side, not the odd or even number, so all nine
                            // count for yellow. Shot 9 has eight before it, 8 / 2 = 4, one past
                            // Ned's place 3, so the last player gets it.
                            g.add({.end = 2, .shot = n, .team = QStringLiteral("yellow")});
                          }
                          return g;
                        },
                        classicTeams, 2, 9, "Ned Nash"},
        AttributionCase{"order_counts_only_the_side_in_that_end",
                        [] {
                          GameFixture g("g1");
                          // Were end 1 counted too, shot 3 would have nine red deliveries before
                          // it, place 4, and go to Eva. Within end 2 it has one, place 0, Anna.
                          g.end(1, 1, 16).end(2, 1, 4);  // end 2: red shots 1 and 3
                          return g;
                        },
                        classicTeams, 2, 3, "Anna Ash"},
        AttributionCase{"recorded_name_is_trimmed",
                        [] {
                          GameFixture g("g1");
                          g.add({.shot = 1, .name = QStringLiteral("  Zed Zulu \t")});
                          return g;
                        },
                        classicTeams, 1, 1, "Zed Zulu"},
        AttributionCase{"team_missing_from_list_gives_team_slot_label",
                        [] { return std::move(GameFixture("g1", "Blue Club").end(1, 1, 16)); },
                        classicTeams, 1, 5, "Blue Club #2"},
        AttributionCase{"team_slot_label_keeps_the_name_untrimmed",
                        [] { return std::move(GameFixture("g1", " Blue ").end(1, 1, 4)); },
                        classicTeams, 1, 3, " Blue  #1"},
        AttributionCase{"roster_found_by_trimmed_lowercased_name",
                        [] { return std::move(GameFixture("g1", "  red LIONS ").end(1, 1, 16)); },
                        classicTeams, 1, 5, "Bea Berg"},
        AttributionCase{"empty_last_name_leaves_trailing_blank", classicEnd,
                        [] {
                          // First and last name are joined with a blank and the result is not
                          // trimmed, unlike a recorded name.
                          return QList<Team>{team("Red Lions", {player("Solo", "", 1)}),
                                             team("Yellow Stars", {player("Y", "Y", 1)})};
                        },
                        1, 1, "Solo "},
        AttributionCase{"power_play_marker_is_unknown",
                        [] {
                          GameFixture g("g1");
                          g.add({.end = 1, .shot = 0, .category = QStringLiteral("power_play")});
                          return g;
                        },
                        classicTeams, 1, 0, "Unknown player"},
        AttributionCase{"delivery_not_in_the_list_is_unknown", classicEnd, classicTeams, 1, 5,
                        "Unknown player", "other-game"}),
    [](const auto& info) { return std::string(info.param.name); });

// Mixed-doubles mode: every team of the list has exactly two players.
INSTANTIATE_TEST_SUITE_P(
    MixedDoubles, AttributionTest,
    ::testing::Values(
        AttributionCase{"shot_9_takes_the_leads_name_from_shot_1_over_its_own",
                        [] {
                          GameFixture g("d1");
                          // Shots 9 and 10 belong to the lead in mixed doubles, so the name
                          // recorded at the lead's first stone beats the one recorded at shot 9
                          // itself. It is trimmed as well.
                          g.add({.shot = 1, .name = QStringLiteral(" Jane Doe ")});
                          g.add({.shot = 9, .name = QStringLiteral("Someone Else")});
                          return g;
                        },
                        dmTeams, 1, 9, "Jane Doe"},
        AttributionCase{"shot_10_from_the_same_ends_shot_2",
                        [] {
                          GameFixture g("d1");
                          g.add({.shot = 2, .team = "yellow", .name = QStringLiteral("Kim L.")});
                          g.add({.shot = 10, .team = "yellow"});
                          return g;
                        },
                        dmTeams, 1, 10, "Kim L."},
        AttributionCase{"shot_10_from_the_nearest_earlier_end",
                        [] {
                          GameFixture g("d1");
                          // The delivery's own end is asked first, but its shot 2 holds blanks and
                          // gives no name. Of the other ends, 1, 2 and 5, end 2 is the nearest and
                          // an earlier one. Its yellow stone is shot 1, so the lead's name may
                          // stand at either of the first two shot numbers, as long as the side
                          // fits.
                          g.add({.end = 1, .shot = 2, .team = "yellow", .name = "Lead One"});
                          g.add({.end = 2, .shot = 1, .team = "yellow", .name = "Lead Two"});
                          g.add({.end = 5, .shot = 2, .team = "yellow", .name = "Lead Five"});
                          g.add({.end = 3, .shot = 2, .team = "yellow", .name = "   "});
                          g.add({.end = 3, .shot = 10, .team = "yellow"});
                          return g;
                        },
                        dmTeams, 3, 10, "Lead Two"},
        AttributionCase{"shot_10_from_the_nearest_later_end_when_none_earlier",
                        [] {
                          GameFixture g("d1");
                          g.add({.end = 5, .shot = 2, .team = "yellow", .name = "Lead Five"});
                          // The delivery is in end 1, so there is no earlier end. End 2 is nearest
                          // but its stone is red's; of yellow's ends the nearer, 4, wins although
                          // end 5 is stored first.
                          g.add({.end = 4, .shot = 1, .team = "yellow", .name = "Lead Four"});
                          g.add({.end = 2, .shot = 1, .team = "red", .name = "Red Lead"});
                          g.add({.end = 1, .shot = 10, .team = "yellow"});
                          return g;
                        },
                        dmTeams, 1, 10, "Lead Four"},
        AttributionCase{"shot_9_from_the_rosters_position_1_player",
                        [] {
                          GameFixture g("d1");
                          // With no named shot 1 or 2 for red, the roster's position 1 comes next,
                          // still ahead of the delivery's own name.
                          g.add({.shot = 9, .team = "red", .name = "Own Name"});
                          return g;
                        },
                        [] {
                          // Position 1 is stored second: the number decides, not the order.
                          return QList<Team>{team("Red Lions", {player("John", "Roe", 2),
                                                                player("Jane", "Doe", 1)}),
                                             pair("Yellow Stars", "Kim", "Lee", "Max", "Moe")};
                        },
                        1, 9, "Jane Doe"},
        AttributionCase{"shot_9_keeps_its_own_name_when_no_lead_is_known",
                        [] {
                          GameFixture g("d1", "Ghosts");
                          // Ghosts is not in the list of teams, so there is no position 1 to ask
                          // and shot 9 falls back to its own name. Without one, as in the next
                          // case, the label of the lead's place is left: "Ghosts #1".
                          g.add({.shot = 9, .team = "red", .name = "  Own Name "});
                          return g;
                        },
                        dmTeams, 1, 9, "Own Name"},
        AttributionCase{"unnamed_shot_9_of_unknown_team_goes_to_slot_of_the_lead",
                        [] { return std::move(GameFixture("d1", "Ghosts").end(1, 1, 10)); },
                        dmTeams, 1, 9, "Ghosts #1"},
        AttributionCase{"unnamed_first_delivery_goes_to_the_lead", [] {
                          // Unnamed stones go by the side's order in the end: the first and fifth
                          // to the lead, the second to fourth to the other player. Shot 2 is
                          // yellow's first, Kim Lee; shot 7 in the next case is red's fourth, John
                          // Roe.
                          return std::move(GameFixture("d1").end(1, 1, 10));
                        },
                        dmTeams, 1, 2, "Kim Lee"},
        AttributionCase{"unnamed_second_to_fourth_delivery_go_to_the_second",
                        [] { return std::move(GameFixture("d1").end(1, 1, 10)); }, dmTeams, 1,
                        7, "John Roe"},
        AttributionCase{"lead_rule_does_not_apply_to_shot_8",
                        [] {
                          GameFixture g("d1");
                          g.add({.shot = 2, .team = "yellow", .name = "Kim Lee"});
                          g.add({.shot = 8, .team = "yellow", .name = "Max Moe"});
                          return g;
                        },
                        dmTeams, 1, 8, "Max Moe"}),
    [](const auto& info) { return std::string(info.param.name); });

// A list whose teams have exactly two players switches to mixed-doubles rules even for a game
// that is plainly classic; one team of four is enough to keep classic rules.
TEST(AttributionMode, TwoPlayerTeamsSwitchToMixedDoublesRules) {
  GameFixture g("g1");
  for (int n = 1; n <= 5; ++n) g.add({.end = 1, .shot = n});  // red alone, unnamed
  g.add({.end = 2, .shot = 1, .name = "First Stone"});
  g.add({.end = 2, .shot = 9, .name = "Ninth Stone"});
  const QList<Team> twoEach = {pair("Red Lions", "Ann", "A", "Bob", "B"),
                               pair("Yellow Stars", "Cy", "C", "Di", "D")};
  QList<Team> mixed = twoEach;
  mixed[1] = team("Yellow Stars", {player("Cy", "C", 1), player("Di", "D", 2),
                                   player("Ed", "E", 3), player("Fy", "F", 4)});
  EXPECT_TRUE(TeamRoster(twoEach).isMixedDoubles());
  EXPECT_FALSE(TeamRoster(mixed).isMixedDoubles());
  // No team in an empty list breaks the rule of two players, yet the list must count as classic,
  // so emptiness needs its own check.
  EXPECT_FALSE(TeamRoster(QList<Team>{}).isMixedDoubles());

  // Red's fifth delivery: the lead under mixed-doubles rules; slot 2 under classic rules, past
  // the end of a pair, so its last player.
  const ShotRecord& fifth = g.at(1, 5);
  // The fifth delivery here is shot 5, not 9 or 10, so it takes the roster's lead and not the name
  // First Stone from end 2.
  EXPECT_EQ(resolvePlayerName(g.shots, "Red Lions", fifth, twoEach, "Yellow Stars"), "Ann A");
  EXPECT_EQ(resolvePlayerName(g.shots, "Red Lions", fifth, mixed, "Yellow Stars"), "Bob B");

  // Shot 9 takes the first stone's name only under mixed-doubles rules.
  const ShotRecord& ninth = g.at(2, 9);
  // The four-player team in the second list is yellow, yet it changes the answer for red: the
  // rules are picked for the whole list, not for the delivery's own team.
  EXPECT_EQ(resolvePlayerName(g.shots, "Red Lions", ninth, twoEach, "Yellow Stars"),
            "First Stone");
  EXPECT_EQ(resolvePlayerName(g.shots, "Red Lions", ninth, mixed, "Yellow Stars"),
            "Ninth Stone");
}

TEST(AttributionContext, OtherGamesShotsNeverMatch) {
  GameFixture a("g1");
  // Same end and shot number as g2's first red stone. If game ids were ignored, g2's shot 9 would
  // take this name.
  a.add({.end = 1, .shot = 1, .name = "Other Game Lead"});
  GameFixture b("g2");
  b.end(1, 1, 10);
  QList<ShotRecord> all = a.shots + b.shots;
  // Game g2 alone decides: its red shot 9 is red's fifth delivery.
  EXPECT_EQ(resolvePlayerName(all, "Red Lions", b.at(1, 9), dmTeams(), "Yellow Stars"),
            "Jane Doe");
  // Shot 3 has one red stone before it in g2, place 0, Anna. Counting g1's stone as well would
  // make two, place 1, and give Bea Berg.
  EXPECT_EQ(resolvePlayerName(all, "Red Lions", b.at(1, 3), classicTeams(), "Yellow Stars"),
            "Anna Ash");
}

// The team name in the key is the one the game gives to the delivery's side, so red and yellow
// stones of one game get different keys.
TEST(AttributionContext, PlayerIdPairsNameWithTheSidesTeamName) {
  GameFixture g("g1");
  g.end(1, 1, 4);
  const PlayerKey red = resolvePlayerId(g.game, g.shots, g.at(1, 3), classicTeams());
  const PlayerKey yellow = resolvePlayerId(g.game, g.shots, g.at(1, 2), classicTeams());
  EXPECT_EQ(red, (PlayerKey{"Anna Ash", "Red Lions"}));
  EXPECT_EQ(yellow, (PlayerKey{"Kai King", "Yellow Stars"}));
}

// ---------------------------------------------------------------------------------------------

struct NumberCase {
  const char* name;
  QString playerName;
  QString teamName;
  std::optional<std::int64_t> expected;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class PlayerNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PlayerNumberTest, FindsTheNumber) {
  // Last names collide on purpose: Iv sits inside Ivanov, Hardy inside Hardyson, and Hardy occurs
  // in two teams. One more player here can turn a unique match into an ambiguous one.
  const QList<Team> teams = {
      team("Red Lions", {player("John", "Smith", 3), player("Paul", "Stone", 4),
                         player("Ivan", "Iv", 2)}),
      team("Yellow Stars", {player("Eve", "Adams", 1), player("Tom", "Hardy", 2)}),
      team("Blue Club", {player("Ann", "Hardy", 5), player("Tom", "Hardyson", 4)})};
  EXPECT_EQ(resolvePlayerNumber(GetParam().playerName, GetParam().teamName, teams),
            GetParam().expected);
}

// A number written after a sign comes first, then an exact label of a player, then a last name
// found inside the text if just one player fits. "#99999999999999999999" does not fit in 64 bits,
// so that text goes on to Smith, 3. "T. Hardyson" contains both Hardy and Hardyson and gives none.
// A matching team name limits the search to that team; otherwise the teams are asked in order, so
// Tom Hardy is 2 from Yellow Stars before Blue Club could answer 5.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PlayerNumberTest,
    ::testing::Values(
        NumberCase{"number_sign_wins_over_roster", "#7 John Smith", "Red Lions", 7},
        NumberCase{"numero_sign", QString::fromUtf8("\u211612"), "", 12},
        NumberCase{"number_sign_anywhere_first_match", "Smith #x #5 #6", "", 5},
        NumberCase{"number_too_large_falls_back_to_roster", "#99999999999999999999 Smith",
                   "Red Lions", 3},
        NumberCase{"exact_label_last_name_initial_with_loose_team_name", "Smith J.",
                   "red lions ", 3},
        NumberCase{"exact_label_full_name", "Paul Stone", "Red Lions", 4},
        NumberCase{"exact_label_last_then_first", "Stone Paul", "Red Lions", 4},
        NumberCase{"name_is_trimmed_first", "  Stone Paul ", "Red Lions", 4},
        NumberCase{"unique_last_name_substring", "J. Smith", "Red Lions", 3},
        NumberCase{"last_name_matches_inside_a_longer_word", "Ivan Ivanov", "Red Lions", 2},
        NumberCase{"two_last_names_in_the_text_is_none", "J. Stone-Smith", "Red Lions",
                   std::nullopt},
        NumberCase{"labels_are_case_sensitive", "smith j.", "Red Lions", std::nullopt},
        NumberCase{"matched_team_answers_alone", "Eve Adams", "Red Lions", std::nullopt},
        NumberCase{"no_team_name_searches_every_team_in_order", "Eve Adams", "", 1},
        NumberCase{"unknown_team_searches_every_team", "Adams", "Green Club", 1},
        NumberCase{"last_name_inside_another_last_name_is_ambiguous", "T. Hardyson", "Blue Club",
                   std::nullopt},
        NumberCase{"first_team_with_a_result_wins", "Tom Hardy", "", 2},
        NumberCase{"blank_name_is_none", "   ", "Red Lions", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
