// What only the mixed-doubles store does, and what it shares with the classic one.

#include "models/legacy_team_id.h"
#include "records.h"
#include "storage/legacy_coords_migration.h"
#include "storage_fixture.h"
#include "store_kinds.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

using test::DmKind;

// In these tests _store is the mixed-doubles store and _records the classic one. Both work on the
// preferences in _prefs, so what one store records there the other can read or clear.
class DoubleMixedStoreTest : public test::BothStores<DmKind> {};

// A power play is kept as a shot with number 0, told from other shots by its category.
ShotRecord marker(const QString& gameId, std::int64_t end, const QString& category = "power_play") {
  ShotRecord s = test::shot(gameId, end, 0);
  s.shotCategory = category;
  return s;
}

// The id is derived from the discipline word and the name, so a pair and a classic team both
// called "Ice" do not share one.
TEST_F(DoubleMixedStoreTest, PairWithoutIdGetsTheDmLegacyId) {
  test::writeBytes(path("dm_teams.json"), R"([{"name":"Ice","player1":{"firstName":"A"}}])");
  const auto teams = _store->teams().loadDm();
  ASSERT_EQ(teams.size(), 1u);
  EXPECT_EQ(teams[0].id(), legacyTeamId(kDmDisciplineWord, "Ice"));
  EXPECT_NE(teams[0].id(), legacyTeamId(kClassicDisciplineWord, "Ice"));
  EXPECT_EQ(teams[0].lead.firstName, QString("A"));
}

TEST_F(DoubleMixedStoreTest, DeletionsGoToTheListsTheClassicStoreKeeps) {
  _store->tournaments().add(test::tournament("t"));
  _store->tournaments().remove("t");
  EXPECT_EQ(_prefs.getStringList("pending_deleted_tournament_ids"), QStringList{"t"});
  EXPECT_EQ(_prefs.getStringList("tombstone_deleted_tournament_ids"), QStringList{"t"});
  _store->gameStore().addGame(test::game("g"));
  _store->gameStore().deleteGame("g");
  EXPECT_EQ(_records->deletions().getTombstoneDeletedGameIds(), QStringList{"g"});
  // A classic game of the same id, added again, clears the shared record.
  _records->gameStore().addGame(test::game("g"));
  EXPECT_TRUE(_records->deletions().getTombstoneDeletedGameIds().isEmpty());
}

TEST_F(DoubleMixedStoreTest, SavingTeamsOfOneDisciplineClearsTheSameNameOfTheOther) {
  _records->teams().save({Team{QString("c1"), "Shared", {}}});
  // Saving an empty list removes the team, which records its name and its id "c1" as deleted.
  _records->teams().save(std::vector<Team>{});
  ASSERT_EQ(_records->deletions().getTombstoneDeletedTeamNames(), QStringList{"Shared"});
  _store->teams().save({DmKind::team("Shared", QString("d1"))});
  EXPECT_TRUE(_records->deletions().getTombstoneDeletedTeamNames().isEmpty());
  // The new pair has the name but another id, d1, so the record of c1 must stay.
  EXPECT_EQ(_records->deletions().getTombstoneDeletedTeamIds(), QStringList{"c1"});
}

TEST_F(DoubleMixedStoreTest, PowerPlayMarkerOfOneEndOnly) {
  _store->deliveries().saveShots({marker("g", 2), test::shot("g", 2, 1), marker("g", 4), marker("h", 2),
                     marker("g", 3, "draw"), test::shot("g", 2, 2)});
  // Only the first of the six shots goes: the marker of end 4, that of game "h" and the numbered
  // shots of end 2 differ in end, game or number.
  _store->deliveries().deletePowerPlayMarker("g", 2);
  _store->deliveries().deletePowerPlayMarker("g", 3);  // shot 0 of another category stays
  const auto shots = reopen()->deliveries().loadShots(true);
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(shots[0].shotNumber, 1);
  EXPECT_EQ(shots[1].endNumber, 4);
  EXPECT_EQ(shots[2].gameId, QString("h"));
  EXPECT_EQ(shots[3].shotCategory, QString("draw"));
  EXPECT_EQ(shots[4].shotNumber, 2);
  // One for the save and one for each delete, the one that found nothing to remove included.
  EXPECT_EQ(uploads(), 3);
}

TEST_F(DoubleMixedStoreTest, LineupRoundTripAndDamageReadsAsNothing) {
  EXPECT_EQ(_store->lineups().loadDm("g"), std::nullopt);
  DmActiveLineup lineup{DmKind::team("R"), DmKind::team("Y"), DmKind::team("R2"), std::nullopt};
  _store->lineups().saveDm("g", lineup);
  const auto back = _store->lineups().loadDm("g");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->pendingRed->name, QString("R2"));
  EXPECT_FALSE(back->pendingYellow.has_value());
  // Damage of different depth, from text that is no JSON to an object whose red side is a number;
  // each must read as no lineup instead of throwing.
  for (const char* bad : {"", "x", "[]", R"({"red":1,"yellow":{}})"}) {
    _prefs.setString("dm_game_active_lineup_h", bad);
    EXPECT_EQ(_store->lineups().loadDm("h"), std::nullopt) << bad;
  }
}

// Each store is saved to while the other is watched: one mixed game must not show in the classic
// cache or load, and two classic games must leave the mixed count at 1.
TEST_F(DoubleMixedStoreTest, GamesCachesOfTheTwoStoresStayApart) {
  _store->games().save({test::game("dm")});
  EXPECT_FALSE(_records->games().cached().has_value());
  EXPECT_TRUE(_records->games().load().empty());
  _records->games().save({test::game("c1"), test::game("c2")});
  EXPECT_EQ(_store->games().load().size(), 1u);
}

TEST_F(DoubleMixedStoreTest, PlugsIntoTheCoordinateMigrationUnchanged) {
  LegacyCoordsMigration migration(_prefs, LegacyCoordsStore::of(_records->deliveries()),
                                  LegacyCoordsStore::of(_store->deliveries()));
  // With no shots saved in either store the run returns 0, yet it still sets the migrated flag.
  EXPECT_EQ(migration.run(), 0);
  EXPECT_EQ(_prefs.getBool("coords_meters_migrated_v1"), true);
}

}  // namespace
}  // namespace brumora
