/*
 * Checks the rules that decide which of a team's two players throws as lead and which as second.
 * Two card teams, one with Cyrillic names, feed tests of the role per delivery, the swap and the
 * comparison of players. On these rest the restoring of roles from recorded shots and the choice
 * between a stored lineup and those shots. Last comes the exchange of pairs, made at once or held
 * as pending until applyPendingDmPairs, with the notice that names the swapped sides.
 */
#include "screens/game/core/dm_lineups.h"

#include "models/shot_record.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

DmPlayer dmPlayer(const char* first, const char* last) {
  return {QString::fromUtf8(first), QString::fromUtf8(last)};
}

// Lead "Петрова И.", second "Смирнов А.".
DmTeam cardRed() {
  return {.storedId = "r1",
          .name = QString::fromUtf8("Волна"),
          .lead = dmPlayer("Ирина", "Петрова"),
          .second = dmPlayer("Алексей", "Смирнов")};
}

DmTeam cardYellow() {
  return {.storedId = "y1",
          .name = "Frost",
          .lead = dmPlayer("Kate", "Moss"),
          .second = dmPlayer("Tom", "Hill")};
}

ShotRecord shot(std::int64_t end, std::int64_t number, const char* team, const char* playerName) {
  ShotRecord s;
  s.gameId = "g";
  s.endNumber = end;
  s.shotNumber = number;
  s.team = team;
  s.playerName = QString::fromUtf8(playerName);
  return s;
}

class DmFirstOrLastStoneTest
    : public ::testing::TestWithParam<std::pair<std::int64_t, bool>> {};

// Delivery 0 counts with the lead's stones as well, so the cases run from 0 to 10. The expected
// name is the short form, last name and initial, the same form the recorded shots carry further
// down.
TEST_P(DmFirstOrLastStoneTest, LeadThrowsDeliveries1And2And9And10) {
  const auto [shotNumber, lead] = GetParam();
  EXPECT_EQ(dmIsFirstOrLastStone(shotNumber), lead);
  const DmTeam team = cardRed();
  EXPECT_EQ(dmPlayerNameForShot(team, shotNumber),
            lead ? QString::fromUtf8("Петрова И.") : QString::fromUtf8("Смирнов А."));
}

INSTANTIATE_TEST_SUITE_P(Shots, DmFirstOrLastStoneTest,
                         ::testing::Values(std::pair{0, true}, std::pair{1, true},
                                           std::pair{2, true}, std::pair{3, false},
                                           std::pair{4, false}, std::pair{5, false},
                                           std::pair{6, false}, std::pair{7, false},
                                           std::pair{8, false}, std::pair{9, true},
                                           std::pair{10, true}),
                         [](const auto& info) {
                           return "Shot" + std::to_string(info.param.first);
                         });

TEST(DmRoles, SwapKeepsThePairAndExchangesRoles) {
  const DmTeam swapped = swapDmRoles(cardRed());
  EXPECT_EQ(swapped.id(), "r1");
  EXPECT_EQ(swapped.name, cardRed().name);
  EXPECT_EQ(swapped.lead.shortName(), QString::fromUtf8("Смирнов А."));
  EXPECT_EQ(swapped.second.shortName(), QString::fromUtf8("Петрова И."));
  EXPECT_TRUE(dmRolesSwapped(swapped, cardRed()));
  // Swapping twice has to give back the card's roles, so a swap can be undone by a second one.
  EXPECT_FALSE(dmRolesSwapped(swapDmRoles(swapped), cardRed()));
}

TEST(DmSamePlayers, IgnoresRolesBlanksAndCaseIncludingCyrillic) {
  DmTeam shouted = swapDmRoles(cardRed());
  shouted.name = QString::fromUtf8("  ВОЛНА ");
  // After the swap the lead is Смирнов, so this changes only the case of his name, not the player.
  shouted.lead.lastName = QString::fromUtf8("СМИРНОВ");
  EXPECT_TRUE(sameDmPlayers(shouted, cardRed()));
  // Ё becomes ё and is not folded into е, so names that differ in that letter stay different.
  EXPECT_EQ(normDmName(QString::fromUtf8(" Ёлка ")), QString::fromUtf8("ёлка"));

  DmTeam otherName = cardRed();
  otherName.name = QString::fromUtf8("Волна 2");
  EXPECT_FALSE(sameDmPlayers(otherName, cardRed()));
  DmTeam otherPlayer = cardRed();
  // The last name stays and only the initial differs, Смирнов Б. against Смирнов А., so the last
  // name alone is not enough for a match.
  otherPlayer.second = dmPlayer("Борис", "Смирнов");
  EXPECT_FALSE(sameDmPlayers(otherPlayer, cardRed()));
  // The same short name twice is not the card's two players.
  DmTeam twice = cardRed();
  twice.second = twice.lead;
  EXPECT_FALSE(sameDmPlayers(twice, cardRed()));
}

struct InferCase {
  const char* name;
  std::vector<ShotRecord> shots;
  // True when the recorded names put the card's second in the lead role, judged against cardRed().
  bool swapped;
};

// The end that decides is the last one with a usable shot of this side: the other side's shots,
// shot 0 and blank names do not count. In BlankNamesIgnored end 3 has just a blank name, so end 2
// decides and the roles are swapped. In PowerPlayMarkerIgnored shot 0 of end 3 would pass as a
// lead stone if it were not left out first.
class RestoreDmLineupFromShotsTest : public ::testing::TestWithParam<InferCase> {};

TEST_P(RestoreDmLineupFromShotsTest, InfersRolesFromTheLastEnd) {
  const InferCase& c = GetParam();
  const DmTeam result = restoreDmLineupFromShots(c.shots, cardRed(), "red");
  EXPECT_EQ(dmRolesSwapped(result, cardRed()), c.swapped);
  EXPECT_EQ(result.name, cardRed().name);
}

// These have to match what shortName() gives for the players of cardRed(), apart from case and
// outer blanks, because the roles are found by comparing texts.
const char* const kLead = "Петрова И.";
const char* const kSecond = "Смирнов А.";

// Within the deciding end the lead's stones come first: shot 1 by the card's second means swapped.
// If the end has none, the earliest of the second's stones decides: shot 4 by the lead before shot
// 6 by the second gives true, while shot 3 by the second before shot 4 by the lead gives false. A
// lead stone with an unknown name leaves the card's roles as they are; shot 4 by the lead, which
// alone would give true, no longer counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreDmLineupFromShotsTest,
    ::testing::Values(
        InferCase{"NoShots", {}, false},
        InferCase{"LeadStoneBySecond", {shot(2, 1, "red", kSecond)}, true},
        InferCase{"LeadStoneByLead", {shot(2, 1, "red", kLead)}, false},
        InferCase{"LeadStoneNameInOtherCase", {shot(2, 9, "red", "  смирнов а. ")}, true},
        InferCase{"OnlySecondsStonesNamedAfterLead",
                  {shot(2, 3, "red", kSecond), shot(2, 4, "red", kLead)},
                  false},
        InferCase{"OnlySecondsStonesFirstNamedAfterLead",
                  {shot(2, 4, "red", kLead), shot(2, 6, "red", kSecond)},
                  true},
        InferCase{"UnknownLeadStoneNameDecidesNothing",
                  {shot(2, 1, "red", "Guest"), shot(2, 4, "red", kLead)},
                  false},
        InferCase{"OnlyTheLastEndCounts",
                  {shot(1, 1, "red", kSecond), shot(3, 2, "red", kLead)},
                  false},
        InferCase{"LastEndOfThisSide",
                  {shot(1, 1, "red", kSecond), shot(3, 2, "yellow", kLead)},
                  true},
        InferCase{"PowerPlayMarkerIgnored",
                  {shot(2, 1, "red", kLead), shot(3, 0, "red", kSecond)},
                  false},
        InferCase{"BlankNamesIgnored", {shot(2, 1, "red", kSecond), shot(3, 1, "red", "  ")}, true}),
    [](const ::testing::TestParamInfo<InferCase>& info) { return info.param.name; });

// Both players shorten to the same name once blanks and case are ignored, so a recorded name
// cannot tell them apart and the card's order has to stay. The last names still differ as raw
// text, "Петрова" against " петрова", so the final check would show an exchange.
TEST(RestoreDmLineupFromShots, EqualShortNamesAreNeverExchanged) {
  DmTeam twins = cardRed();
  twins.second = dmPlayer("Инна", " петрова");
  const DmTeam result =
      restoreDmLineupFromShots({shot(1, 1, "red", kLead), shot(1, 2, "red", kLead)}, twins, "red");
  EXPECT_FALSE(dmRolesSwapped(result, twins));
  EXPECT_EQ(result.second.lastName, twins.second.lastName);
}

TEST(ResolveInitialDmLineup, StoredLineupOfTheCardPlayersIsUsedAsStored) {
  // Red is stored swapped, while shot 1 by the card's lead would restore it unswapped, so the
  // result shows which source was used. The pending pairs have to come through with the current
  // ones.
  DmActiveLineup stored{.red = swapDmRoles(cardRed()),
                        .yellow = cardYellow(),
                        .pendingRed = cardRed(),
                        .pendingYellow = swapDmRoles(cardYellow())};
  // The shots would say otherwise; the stored lineup wins.
  const DmActiveLineup result =
      resolveInitialDmLineup({shot(1, 1, "red", kLead)}, cardRed(), stored, cardYellow());
  EXPECT_TRUE(dmRolesSwapped(result.red, cardRed()));
  EXPECT_FALSE(dmRolesSwapped(result.yellow, cardYellow()));
  ASSERT_TRUE(result.pendingRed.has_value());
  ASSERT_TRUE(result.pendingYellow.has_value());
  EXPECT_TRUE(dmRolesSwapped(*result.pendingYellow, cardYellow()));
  EXPECT_TRUE(dmStoredLineupMatchesCard(stored, cardRed(), cardYellow()));
}

TEST(ResolveInitialDmLineup, MismatchingStoredLineupIsIgnoredForTheShots) {
  DmTeam otherYellow = cardYellow();
  otherYellow.second = dmPlayer("Sam", "Oak");
  // One differing yellow player is enough to drop the whole stored lineup: red still matches the
  // card, yet its pending pair has to disappear too. Yellow's roles then come from shot 2 of end
  // 4, a lead stone thrown by Hill T., the card's second, hence swapped.
  DmActiveLineup stored{.red = cardRed(), .yellow = otherYellow, .pendingRed = cardRed()};
  const DmActiveLineup result = resolveInitialDmLineup(
      {shot(4, 2, "yellow", "Hill T."), shot(4, 1, "red", kLead)}, cardRed(), stored, cardYellow());
  EXPECT_FALSE(dmRolesSwapped(result.red, cardRed()));
  EXPECT_TRUE(dmRolesSwapped(result.yellow, cardYellow()));
  EXPECT_FALSE(result.pendingRed.has_value());
  EXPECT_FALSE(result.pendingYellow.has_value());

  // With neither shots nor a stored lineup, the card's own roles are the starting point.
  const DmActiveLineup none = resolveInitialDmLineup({}, cardRed(), std::nullopt, cardYellow());
  EXPECT_FALSE(dmRolesSwapped(none.red, cardRed()));
  EXPECT_FALSE(dmRolesSwapped(none.yellow, cardYellow()));
}

TEST(DmSwappedTeamNames, NamesSidesThatDifferFromTheCard) {
  EXPECT_TRUE(dmSwappedTeamNames(cardRed(), cardRed(), cardYellow(), cardYellow()).isEmpty());
  // The names come in a fixed order, red before yellow, which the list comparison depends on.
  EXPECT_EQ(dmSwappedTeamNames(swapDmRoles(cardRed()), cardRed(), swapDmRoles(cardYellow()),
                               cardYellow()),
            QStringList({QString::fromUtf8("Волна"), "Frost"}));
  EXPECT_EQ(dmSwappedTeamNames(cardRed(), cardRed(), swapDmRoles(cardYellow()), cardYellow()),
            QStringList({"Frost"}));
}

}  // namespace
}  // namespace brumora

namespace brumora {
namespace {

TEST(DmExchange, AtOnceBeforeTheEndsFirstDeliveryElseFromTheNextEnd) {
  // Yellow starts with a pending pair so that the immediate exchange can be seen to clear it; a
  // leftover pair would otherwise replace the new choice at the next end.
  DmActiveLineup lineup{.red = cardRed(), .yellow = cardYellow(), .pendingYellow = cardYellow()};
  applyDmExchange(lineup, swapDmRoles(cardRed()), cardYellow(), /*immediate=*/true);
  EXPECT_TRUE(dmRolesSwapped(lineup.red, cardRed()));
  EXPECT_FALSE(lineup.pendingRed.has_value());
  EXPECT_FALSE(lineup.pendingYellow.has_value());
  // The return value tells whether anything was pending; here both sides were cleared, so the call
  // changes nothing.
  EXPECT_FALSE(applyPendingDmPairs(lineup));

  // Mid-end: both sides are scheduled, changed or not; the current pairs play on.
  applyDmExchange(lineup, cardRed(), swapDmRoles(cardYellow()), /*immediate=*/false);
  EXPECT_TRUE(dmRolesSwapped(lineup.red, cardRed()));
  ASSERT_TRUE(lineup.pendingRed.has_value());
  ASSERT_TRUE(lineup.pendingYellow.has_value());
  // Moves both pending pairs into play and clears them, so a further call would find nothing to
  // apply. Red returns to the card's roles and yellow becomes swapped in the same step.
  EXPECT_TRUE(applyPendingDmPairs(lineup));
  EXPECT_FALSE(dmRolesSwapped(lineup.red, cardRed()));
  EXPECT_TRUE(dmRolesSwapped(lineup.yellow, cardYellow()));
  EXPECT_FALSE(lineup.pendingRed.has_value());
  EXPECT_FALSE(lineup.pendingYellow.has_value());
  // Exchanged back: the notice then names only yellow.
  EXPECT_EQ(dmSwappedTeamNames(lineup.red, cardRed(), lineup.yellow, cardYellow()),
            QStringList({"Frost"}));
}

}  // namespace
}  // namespace brumora
