/*
 * Checks the stones that stand on a mixed doubles sheet before the first delivery: where they lie,
 * whose they are, and which side a power play was called to. The hammer side is worked out from
 * the end's shots, or from the game when they do not tell, and decides the colours of the house
 * stone and the guard. buildDefaultStaticStones joins these steps, so its results are compared
 * with direct calls to dmDefaultStaticStones.
 */
#include "screens/review/core/dm_default_static_stones.h"

#include <gtest/gtest.h>

#include <limits>

#include "models/dm_power_play.h"
#include "models/game.h"
#include "models/shot_record.h"
#include "sheet/sheet_geometry.h"

namespace brumora {
namespace {

ShotRecord dmShot(std::int64_t end, std::int64_t number, const char* team) {
  ShotRecord r;
  r.endNumber = end;
  r.shotNumber = number;
  r.team = QString::fromLatin1(team);
  return r;
}

// The side passed in owns the house stone, which comes first; the guard goes to the other side.
// Larger ym lies further down the board: the stones are about 4.421 m apart, which on a 600 high
// board is (0.6568 - 0.1656) * 600, or about 295 pixels.
TEST(DmDefaultStaticStones, HouseStoneThenGuardWithFractionsAndMetres) {
  const std::vector<DmStaticStone> stones =
      dmDefaultStaticStones(QSizeF(400, 600), "yellow", DmGuardPlacement::point2Below);
  ASSERT_EQ(stones.size(), 2u);
  EXPECT_EQ(stones[0].team, "yellow");
  EXPECT_EQ(stones[0].xm, 0.0);
  EXPECT_DOUBLE_EQ(*stones[0].ym, -0.46453238201400765);
  EXPECT_DOUBLE_EQ(stones[0].x, 0.5);
  EXPECT_NEAR(stones[0].y, 0.1656, 0.00005);
  EXPECT_EQ(stones[1].team, "red");
  EXPECT_EQ(stones[1].xm, 0.0);
  EXPECT_DOUBLE_EQ(*stones[1].ym, 3.956467617985992);
  EXPECT_DOUBLE_EQ(stones[1].x, 0.5);
  EXPECT_NEAR(stones[1].y, 0.6568, 0.00005);
  // The fractions are the metres' place on that board.
  const QPointF guard = SheetGeometry::fromSize(QSizeF(400, 600)).toPixels(0, *stones[1].ym);
  EXPECT_DOUBLE_EQ(stones[1].y * 600, guard.y());
}

// This guard lies about 0.9 m nearer the house stone than with point2Below (3.0565 against
// 3.9565).
TEST(DmDefaultStaticStones, GuardAboveItsMarkLiesOnTheTeeSide) {
  const auto stones = dmDefaultStaticStones(QSizeF(800, 900), "red", DmGuardPlacement::point1Above);
  EXPECT_EQ(stones[0].team, "red");
  EXPECT_EQ(stones[1].team, "yellow");
  EXPECT_DOUBLE_EQ(*stones[1].ym, 3.056532382014008);
}

TEST(DmReviewHammerTeam, TheSideThatThrewShotOneHasNoHammer) {
  Game game;
  game.hammerTeamColor = "red";
  const std::vector<ShotRecord> shots = {dmShot(1, 1, "yellow"), dmShot(2, 2, "yellow"),
                                         dmShot(2, 1, "red"), dmShot(2, 1, "yellow")};
  // The list is not in playing order: shot 2 of this end comes first and is passed over, then
  // red's shot 1 gives yellow the hammer, against the game's own red.
  EXPECT_EQ(dmReviewHammerTeam(shots, 2, game), "yellow");  // the first shot 1 of end 2 decides
  EXPECT_EQ(dmReviewHammerTeam(shots, 1, game), "red");
  EXPECT_EQ(dmReviewHammerTeam(shots, 3, game), "red");                // no shot 1: the game's side
  EXPECT_EQ(dmReviewHammerTeam({dmShot(3, 1, "Red")}, 3, game), "red");  // anything but "red"
}

// A power play of end 2 called by red to one side; shot 1 moved one pre-placed stone across the
// centre line, the other stands where the call put it: that one tells the side.
struct MovedStoneCase {
  const char* name;
  QPointF house;  // metres
  QPointF guard;
  DmPowerPlaySide side;
};

class DmReviewPowerPlaySideTest : public ::testing::TestWithParam<MovedStoneCase> {};

// Yellow throws shot 1, so red has the hammer, which makes the house stone red and the guard
// yellow. The two stones lie on opposite sides of the centre line, so the sign of x alone cannot
// settle the answer.
TEST_P(DmReviewPowerPlaySideTest, AStoneStillOnItsCalledSpotTellsTheSide) {
  const MovedStoneCase& c = GetParam();
  Game game;
  game.id = "dm1";
  game.hammerTeamColor = "red";  // point2Below by default
  const std::vector<ShotRecord> shots = {dmPowerPlayMarker("dm1", 2, "red"), dmShot(2, 1, "yellow")};
  auto stone = [](const char* team, QPointF m) {
    StonePosition p;
    p.gameId = "dm1";
    p.endNumber = 2;
    p.shotNumber = 1;
    p.team = QString::fromLatin1(team);
    // Fraction across a width of 4.75 m with the centre line at 0.5: 1.1 m gives about 0.73. The y
    // fraction is the same for both stones, so their distance along the sheet is carried by ym
    // alone.
    p.x = 0.5 + m.x() / 4.75;
    p.y = 0.5;
    p.xm = m.x();
    p.ym = m.y();
    return p;
  };
  const std::vector<StonePosition> positions = {stone("red", c.house), stone("yellow", c.guard)};
  EXPECT_EQ(dmReviewPowerPlaySide(shots, positions, 2, game), c.side);
}

// In the first case the guard still has the ym of point2Below, 3.95647, so its positive x means
// right. In the second the house stone is the unmoved one and its x of -1.22 means left, though
// the guard now lies on the right.
INSTANTIATE_TEST_SUITE_P(
    Cases, DmReviewPowerPlaySideTest,
    ::testing::Values(
        MovedStoneCase{"houseKnockedLeftGuardOnTheRight", {-1.5, 0.3}, {1.1, 3.95647}, DmPowerPlaySide::right},
        MovedStoneCase{"guardDraggedRightHouseOnTheLeft", {-1.22, 0.14547}, {1.6, 2.0}, DmPowerPlaySide::left}),
    [](const ::testing::TestParamInfo<MovedStoneCase>& i) { return std::string(i.param.name); });

TEST(BuildDefaultStaticStones, GamePlacementOnTheLaidOutBoardElse400By600) {
  Game game;
  game.hammerTeamColor = "red";
  game.dmGuardPlacementIndex = 0;  // point1Above
  // Red threw shot 1 of end 4, so yellow has the hammer there, overriding the red set on the game.
  const std::vector<ShotRecord> shots = {dmShot(4, 1, "red")};

  const auto unlaid = buildDefaultStaticStones(shots, 4, game, std::nullopt);
  const auto expected =
      dmDefaultStaticStones(QSizeF(400, 600), "yellow", DmGuardPlacement::point1Above);
  ASSERT_EQ(unlaid.size(), 2u);
  EXPECT_EQ(unlaid, expected);
  EXPECT_EQ(unlaid[0].team, "yellow");

  const auto laidOut = buildDefaultStaticStones(shots, 4, game, QSizeF(1000, 700));
  EXPECT_EQ(laidOut,
            dmDefaultStaticStones(QSizeF(1000, 700), "yellow", DmGuardPlacement::point1Above));
  // Guards against a board size that is accepted but ignored.
  EXPECT_NE(laidOut[0].y, unlaid[0].y);

  // A side that is not known (not finite, or no area) takes the default.
  const double inf = std::numeric_limits<double>::infinity();
  // Each side is replaced on its own: an infinite height becomes 600 while the width stays 1000,
  // and below a zero width becomes 400 while the height stays 700.
  EXPECT_EQ(buildDefaultStaticStones(shots, 4, game, QSizeF(1000, inf)),
            dmDefaultStaticStones(QSizeF(1000, 600), "yellow", DmGuardPlacement::point1Above));
  EXPECT_EQ(buildDefaultStaticStones(shots, 4, game, QSizeF(0, 700)),
            dmDefaultStaticStones(QSizeF(400, 700), "yellow", DmGuardPlacement::point1Above));

  game.dmGuardPlacementIndex = 42;  // out of range: point2Below
  // With no shots the hammer comes from the game. The metres do not depend on the board size, so
  // the guard's ym is the same number as in the first test.
  EXPECT_DOUBLE_EQ(*buildDefaultStaticStones({}, 1, game, std::nullopt)[1].ym, 3.956467617985992);
}

}  // namespace
}  // namespace brumora
