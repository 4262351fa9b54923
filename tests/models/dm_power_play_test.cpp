/*
 * Checks how a called power play is kept among the shots of a game: as a marker, a ShotRecord with
 * shot number 0 and the category power_play. Other functions read the markers back from the list
 * of shots, to tell which side called it in which end and whether a side may still call one.
 */
#include "models/dm_power_play.h"

#include "json/json.h"
#include "models/shot_record.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

ShotRecord marker(std::int64_t end, const QString& team) {
  return dmPowerPlayMarker("g1", end, team);
}

// Shot number and category are free, so the tests can build records that differ from a marker in
// just one of them.
ShotRecord delivery(std::int64_t end, std::int64_t shot, const QString& team,
                    const QString& category = "draw") {
  ShotRecord s;
  s.gameId = "g1";
  s.endNumber = end;
  s.shotNumber = shot;
  s.team = team;
  s.shotCategory = category;
  return s;
}

TEST(DmPowerPlayTest, MarkerIsWrittenWithEveryOtherFieldAbsent) {
  // The whole text is compared, since a marker is stored like any other shot. Its difficulty is 0,
  // while a shot read without that key gets 1.
  EXPECT_EQ(
      json::write(marker(3, "yellow").toJson()),
      R"({"gameId":"g1","endNumber":3,"shotNumber":0,"team":"yellow","shotCategory":"power_play",)"
      R"("difficulty":0,"scorePercent":null,"turn":"in","playerName":"","note":null,)"
      R"("tacticNote":null,"teamNote":null,"targetX":null,"targetY":null,"broomX":null,)"
      R"("broomY":null,"firstContactX":null,"firstContactY":null,"contactShiftsJson":null,)"
      R"("stoneEndX":null,"stoneEndY":null,"stoneOutsJson":null,"throwingStoneNumber":null})");
  // Read back, it is still a marker.
  const ShotRecord back =
      ShotRecord::fromJson(json::asObject(json::parse(json::write(marker(3, "red").toJson()))));
  EXPECT_TRUE(isDmPowerPlayMarker(back));
}

// Number and category decide together, however the record was made. The category is compared with
// regard to letter case, so "Power_Play" is an ordinary shot.
TEST(DmPowerPlayTest, OnlyShotZeroOfThePowerPlayCategoryIsAMarker) {
  EXPECT_TRUE(isDmPowerPlayMarker(marker(2, "red")));
  EXPECT_TRUE(isDmPowerPlayMarker(delivery(2, 0, "red", "power_play")));
  EXPECT_FALSE(isDmPowerPlayMarker(delivery(2, 1, "red", "power_play")));
  EXPECT_FALSE(isDmPowerPlayMarker(delivery(2, 0, "red", "draw")));
  EXPECT_FALSE(isDmPowerPlayMarker(delivery(2, 0, "red", "Power_Play")));
}

TEST(DmPowerPlayTest, PowerPlayEndsMapEachMarkedEndToItsLastMarker) {
  // End 3 is marked twice, by red and then by yellow, and the later marker in list order wins. The
  // draw with shot number 0 in end 4 adds no entry.
  const std::vector<ShotRecord> shots = {
      delivery(3, 1, "red"), marker(3, "red"), delivery(4, 0, "yellow", "draw"),
      marker(6, "yellow"),   marker(3, "yellow"),
  };
  const std::map<std::int64_t, QString> expected = {{3, "yellow"}, {6, "yellow"}};
  EXPECT_EQ(dmPowerPlayEnds(shots), expected);
  EXPECT_TRUE(dmPowerPlayEnds({delivery(1, 1, "red")}).empty());
}

TEST(DmPowerPlayTest, EachSideMayCallOnePowerPlayInARegularEnd) {
  const std::vector<ShotRecord> redCalledInThree = {delivery(3, 1, "yellow"), marker(3, "red"),
                                                    delivery(3, 2, "red")};
  struct Case {
    const char* name;
    std::int64_t end;
    std::vector<ShotRecord> shots;
    const char* hammer;
    std::int64_t regularEnds;
    bool available;
  };
  // The limit is inclusive: with 8 regular ends, end 8 is allowed and end 9 is not. Red's marker
  // in end 3 blocks red in end 5 but not yellow in end 6. It doesn't block red in end 3 itself, so
  // the answer for an end can be given again.
  const Case cases[] = {
      {"last regular end", 8, {}, "red", 8, true},
      {"extra end", 9, {}, "red", 8, false},
      {"side already called it", 5, redCalledInThree, "red", 8, false},
      {"other side still may", 6, redCalledInThree, "yellow", 8, true},
      {"same end may be answered again", 3, redCalledInThree, "red", 8, true},
      {"a delivery of that category is no marker", 5,
       {delivery(3, 4, "red", "power_play")}, "red", 8, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dmPowerPlayAvailable(c.end, c.shots, c.hammer, c.regularEnds), c.available)
        << c.name;
  }
}

}  // namespace
}  // namespace brumora
