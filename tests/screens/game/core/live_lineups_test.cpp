/*
 * Checks the lineups of a game in progress: who throws a given delivery, how a stored lineup
 * replaces the one a team opens with, and when a substitution takes effect. LiveLineups holds an
 * active lineup, an optional pending one and a substituted mark for each side. A choice made
 * mid-end goes into the pending lineup and moves to the active one at the next end; otherwise it
 * becomes active at once. The last test works backwards, finding from the names on the deliveries
 * which lineup played an end.
 */
#include "screens/game/core/live_lineups.h"

#include "models/game.h"
#include "models/game_state.h"
#include "models/shot_record.h"
#include "models/team.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

Player player(const char* first, const char* last, int position = 1) {
  return {QString::fromUtf8(first), QString::fromUtf8(last), position};
}

// Holds up to 6 players, the length of kLast. All teams take the same names in the same order, so
// the first four of a team of five equal kFour.
Team team(const char* name, int size) {
  static const char* const kLast[] = {"Adams", "Brown", "Clark", "Dunn", "Evans", "Ford"};
  Team t;
  t.name = name;
  for (int i = 0; i < size; ++i) t.players.push_back(player("Ann", kLast[i], i + 1));
  return t;
}

// This and the later lists are used to build test cases further down. Globals of one file are set
// up from top to bottom, so a list must stand above the cases that use it.
const QList<Player> kFour = team("T", 4).players;

struct ThrowerCase {
  const char* name;
  QList<Player> lineup;
  std::int64_t shotNumber;
  bool deliversFirst;
  const char* expected;
};

class ThrowerTest : public ::testing::TestWithParam<ThrowerCase> {};

TEST_P(ThrowerTest, NamesTheThrower) {
  const ThrowerCase& c = GetParam();
  // Players throw two stones of their side in a row. Counted from 0, the side's stone is (shot -
  // 1) / 2 and the player is half of that, rounded down: shot 9 gives stone 4 and player 2, Clark.
  // With too few players the last one goes on: shot 15 gives player 3, which in a team of two
  // becomes the second, Brown.
  EXPECT_EQ(currentPlayerNameForLive(c.lineup, c.shotNumber, c.deliversFirst),
            QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThrowerTest,
    ::testing::Values(
        ThrowerCase{"FirstSideShot1Lead", kFour, 1, true, "Adams A."},
        ThrowerCase{"FirstSideShot3Lead", kFour, 3, true, "Adams A."},
        ThrowerCase{"FirstSideShot5Second", kFour, 5, true, "Brown A."},
        ThrowerCase{"FirstSideShot7Second", kFour, 7, true, "Brown A."},
        ThrowerCase{"FirstSideShot9Vice", kFour, 9, true, "Clark A."},
        ThrowerCase{"FirstSideShot11Vice", kFour, 11, true, "Clark A."},
        ThrowerCase{"FirstSideShot13Skip", kFour, 13, true, "Dunn A."},
        ThrowerCase{"FirstSideShot15Skip", kFour, 15, true, "Dunn A."},
        ThrowerCase{"SecondSideShot2Lead", kFour, 2, false, "Adams A."},
        ThrowerCase{"SecondSideShot4Lead", kFour, 4, false, "Adams A."},
        ThrowerCase{"SecondSideShot6Second", kFour, 6, false, "Brown A."},
        ThrowerCase{"SecondSideShot16Skip", kFour, 16, false, "Dunn A."},
        ThrowerCase{"TwoPlayersLastThrowsTheRest", team("T", 2).players, 15, true, "Brown A."},
        ThrowerCase{"OnePlayerThrowsAll", team("T", 1).players, 8, false, "Adams A."},
        ThrowerCase{"EmptyFirstNameLastNameAlone", {player("", "Smith")}, 1, true, "Smith"},
        ThrowerCase{"CyrillicInitial", {player("Ирина", "Петрова")}, 1, true, "Петрова И."},
        ThrowerCase{"EmptyLineupIsPlayer", {}, 1, true, "Player"}),
    [](const ::testing::TestParamInfo<ThrowerCase>& info) { return info.param.name; });

TEST(LiveLineups, ThrowerFollowsTheSideToDeliver) {
  const Team red = team("Red", 4);
  Team yellow;
  yellow.name = "Yellow";
  // Two players only, with names unlike red's, so the result shows which side's lineup was read.
  yellow.players = {player("Oleg", "Zorin"), player("Pavel", "Yakov")};
  const LiveLineups lineups = LiveLineups::opening(red, yellow);
  Game game;
  // Red starts the end, so delivery 4 is yellow's second stone and still belongs to its first
  // player. The copies below change only the fields they name and keep red as the starting side.
  GameState state(game, {.currentShotNumber = 4, .currentTeam = "yellow",
                         .startingTeamForEnd = "red"});
  EXPECT_EQ(lineups.currentPlayerNameForLive(state), "Zorin O.");
  state = state.copyWith({.currentShotNumber = 5, .currentTeam = "red"});
  EXPECT_EQ(lineups.currentPlayerNameForLive(state), "Brown A.");
  // A side colour other than "red" reads the yellow lineup.
  state = state.copyWith({.currentShotNumber = 6, .currentTeam = "blue"});
  EXPECT_EQ(lineups.currentPlayerNameForLive(state), "Yakov P.");
}

TEST(LineupsEqual, ComparesNamesPositionByPosition) {
  EXPECT_TRUE(lineupsEqual(kFour, kFour));
  QList<Player> renumbered = kFour;
  renumbered[0].positionNumber = 9;
  // The position number plays no part; only the names and their order in the list count.
  EXPECT_TRUE(lineupsEqual(kFour, renumbered));
  EXPECT_FALSE(lineupsEqual(kFour, kFour.first(3)));
  QList<Player> exchanged = kFour;
  std::swap(exchanged[0], exchanged[1]);
  EXPECT_FALSE(lineupsEqual(kFour, exchanged));
}

struct MarkCase {
  const char* name;
  ClassicLineups stored;
  QList<Player> expectedRed;
  bool redSubstituted;
  bool yellowSubstituted;
};

class OpeningMarksTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(OpeningMarksTest, MarksSidesWhoseStoredLineupDiffersFromTheRoster) {
  const MarkCase& c = GetParam();
  const Team red = team("Red", 5);
  const Team yellow = team("Yellow", 4);
  // Opening takes the first four of red's five players. restore then puts a stored lineup in
  // place, but a side that is missing from the stored form or has an empty list keeps its opening
  // four and no mark.
  LiveLineups lineups = LiveLineups::opening(red, yellow);
  lineups.restore(c.stored, red, yellow);
  EXPECT_TRUE(lineupsEqual(lineups.activeRed, c.expectedRed));
  EXPECT_EQ(lineups.redSubstituted, c.redSubstituted);
  EXPECT_EQ(lineups.yellowSubstituted, c.yellowSubstituted);
}

const QList<Player> kRedFive = team("Red", 5).players;
// The reserve takes the fourth place. The list after it has the same four players with the first
// two exchanged, which counts as a substitution as well.
const QList<Player> kWithReserve = {kRedFive[0], kRedFive[1], kRedFive[2], kRedFive[4]};
const QList<Player> kExchanged = {kRedFive[1], kRedFive[0], kRedFive[2], kRedFive[3]};

INSTANTIATE_TEST_SUITE_P(
    Cases, OpeningMarksTest,
    ::testing::Values(
        MarkCase{"StoredAsRoster", {{"red", kFour}, {"yellow", kFour}}, kFour, false, false},
        MarkCase{"Reserve", {{"red", kWithReserve}}, kWithReserve, true, false},
        MarkCase{"ExchangeOfTwoPositions", {{"red", kExchanged}}, kExchanged, true, false},
        MarkCase{"EmptyStoredListKeepsRoster", {{"red", {}}}, kFour, false, false},
        MarkCase{"YellowOnly",
                 {{"yellow", {kFour[3], kFour[2], kFour[1], kFour[0]}}},
                 kFour,
                 false,
                 true}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return info.param.name; });

struct CanSubstituteCase {
  const char* name;
  int redPlayers;
  int yellowPlayers;
  bool redSubstituted;
  bool yellowSubstituted;
  // Schedules a lineup for yellow.
  bool pending;
  bool expected;
};

class CanSubstituteTest : public ::testing::TestWithParam<CanSubstituteCase> {};

TEST_P(CanSubstituteTest, OffersTheActionWhileASideMayStillChange) {
  const CanSubstituteCase& c = GetParam();
  const Team red = team("Red", c.redPlayers);
  const Team yellow = team("Yellow", c.yellowPlayers);
  LiveLineups lineups = LiveLineups::opening(red, yellow);
  lineups.redSubstituted = c.redSubstituted;
  lineups.yellowSubstituted = c.yellowSubstituted;
  if (c.pending) lineups.pendingYellow = kFour;
  // A side may still change when it has more than four players and has not substituted yet; one
  // such side is enough. A pending lineup keeps the action available even with both sides marked,
  // so the choice can still be changed.
  EXPECT_EQ(lineups.canSubstitute(red, yellow), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanSubstituteTest,
    ::testing::Values(CanSubstituteCase{"TeamsOfFour", 4, 4, false, false, false, false},
                      CanSubstituteCase{"RedOfFive", 5, 4, false, false, false, true},
                      CanSubstituteCase{"RedOfFiveUsedIt", 5, 4, true, false, false, false},
                      CanSubstituteCase{"BothOfFiveRedUsedIt", 5, 5, true, false, false, true},
                      CanSubstituteCase{"BothUsedIt", 5, 6, true, true, false, false},
                      CanSubstituteCase{"PendingLineup", 4, 4, true, true, true, true}),
    [](const ::testing::TestParamInfo<CanSubstituteCase>& info) { return info.param.name; });

TEST(LiveLineups, MidEndChoiceWaitsForTheNextEnd) {
  const Team red = team("Red", 5);
  const Team yellow = team("Yellow", 5);
  LiveLineups lineups = LiveLineups::opening(red, yellow);
  // The result tells the caller whether the active lineups changed and need storing. Mid-end they
  // did not, so it is false although red's change was accepted.
  const bool store =
      lineups.applySubstitution({{"red", kWithReserve}, {"yellow", kFour}}, /*midEnd=*/true);
  EXPECT_FALSE(store);
  EXPECT_TRUE(lineupsEqual(lineups.activeRed, kFour));
  ASSERT_TRUE(lineups.pendingRed.has_value());
  EXPECT_TRUE(lineupsEqual(*lineups.pendingRed, kWithReserve));
  EXPECT_FALSE(lineups.pendingYellow.has_value());  // unchanged: nothing scheduled
  EXPECT_FALSE(lineups.redSubstituted);

  // Moves red's pending lineup to the active one and marks red only now. With nothing left
  // pending, the second call below returns false.
  EXPECT_TRUE(lineups.applyPendingSubstitutionsIfAny());
  EXPECT_TRUE(lineupsEqual(lineups.activeRed, kWithReserve));
  EXPECT_FALSE(lineups.pendingRed.has_value());
  EXPECT_TRUE(lineups.redSubstituted);
  EXPECT_FALSE(lineups.yellowSubstituted);
  EXPECT_FALSE(lineups.applyPendingSubstitutionsIfAny());
  // The stored form is keyed by side, like the one restore takes.
  EXPECT_TRUE(lineupsEqual(lineups.storedForm().at("red"), kWithReserve));
}

TEST(LiveLineups, ChoiceAtAnEndsFirstDeliveryAppliesAtOnce) {
  const Team red = team("Red", 5);
  const Team yellow = team("Yellow", 5);
  LiveLineups lineups = LiveLineups::opening(red, yellow);
  // A change left from an earlier choice, there to show that a new answer for yellow cancels it.
  lineups.pendingYellow = kExchanged;
  const bool store =
      lineups.applySubstitution({{"red", kExchanged}, {"yellow", kFour}}, /*midEnd=*/false);
  // One changed side is enough for storing to be needed.
  EXPECT_TRUE(store);
  EXPECT_TRUE(lineupsEqual(lineups.activeRed, kExchanged));
  EXPECT_TRUE(lineups.redSubstituted);
  // Yellow's answer equals its lineup: not marked, but its scheduled change is dropped.
  EXPECT_FALSE(lineups.yellowSubstituted);
  EXPECT_FALSE(lineups.pendingYellow.has_value());
}

// An end played with red delivering first, every delivery named after the lineup then in force.
std::vector<ShotRecord> endPlayedBy(const QList<Player>& red, const QList<Player>& yellow) {
  std::vector<ShotRecord> shots;
  for (std::int64_t shot = 1; shot <= 15; ++shot) {
    const bool isRed = shot % 2 == 1;
    ShotRecord r;
    r.endNumber = 2;
    r.shotNumber = shot;
    r.team = isRed ? QStringLiteral("red") : QStringLiteral("yellow");
    // Red starts, so isRed also says whether the side delivers first. The names thus follow the
    // real order of play in this end.
    r.playerName = currentPlayerNameForLive(isRed ? red : yellow, shot, isRed);
    shots.push_back(r);
  }
  return shots;
}

// The end's deliveries name the lineup that played it, whichever side delivers first there
// now: a correction of an earlier end since may have passed that end's hammer to the other side.
TEST(LineupNamedBy, FindsTheLineupThatPlayedTheEndAfterItsHammerPassed) {
  const QList<Player> yellow = team("Y", 4).players;
  // The first and third players change places, so delivery 1 would name Clark where the end names
  // Adams.
  const QList<Player> reordered = {kFour[2], kFour[1], kFour[0], kFour[3]};
  const std::vector<ShotRecord> end = endPlayedBy(kFour, yellow);
  // The end was played with red starting. For "yellow" the starting side no longer matches the
  // deliveries' numbers, and the same lineup must still be found.
  for (const char* startingTeam : {"red", "yellow"}) {
    SCOPED_TRACE(startingTeam);
    // The wrong lineup is listed first, so returning the first candidate unchecked would fail.
    const std::optional<QList<Player>> found =
        lineupNamedBy(end, QStringLiteral("red"), QString::fromLatin1(startingTeam), {reordered, kFour});
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(lineupsEqual(*found, kFour));
  }
  // Red's lead and third exchanged name none of them.
  EXPECT_FALSE(lineupNamedBy(end, QStringLiteral("red"), QStringLiteral("yellow"), {reordered}).has_value());
}

}  // namespace
}  // namespace brumora
