/*
 * Checks where the two pre-placed stones land, for a normal end and for a power play, and how
 * DmStaticStone values are compared and made. The builders return positions as fractions of the
 * board, so metresOf turns them back into metres, which makes the expected marks independent of
 * the board size. Equality works with a tolerance per coordinate, and the later tests use it on
 * boards of slightly different width and on stones taken from a StonePosition.
 */
#include "board/core/dm_static_stone.h"

#include "models/stone_position.h"
#include "sheet/sheet_geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace brumora {
namespace {

// Metres of a pre-placed stone on the board it was built for, read back from its fractions.
QPointF metresOf(const DmStaticStone& s, QSizeF size) {
  // The size has to be the one the stone was built for: the fractions become pixels first, and
  // toMeters then works with the scale of that same board.
  return SheetGeometry::fromSize(size).toMeters({s.x * size.width(), s.y * size.height()});
}

struct PlacementCase {
  const char* name;
  DmGuardPlacement placement;
  double guardYm;
  // Checked with the sign of the side, so 1.12 stands for x = -1.12 on the left. The value shrinks
  // from 1.12 to 1.07 as the guard moves away from the tee.
  double powerPlayGuardXm;  // to the right; mirrored to the left
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// Centres in metres from the tee: x to the right, y toward the hog line.
TEST_P(PlacementTest, PutsHouseStoneAndGuardAtTheirMarks) {
  const PlacementCase c = GetParam();
  constexpr double kTol = 1e-5;  // the expected values are given to 0.01 mm
  // The width decides the scale on the first board, the height on the second.
  for (const QSizeF size : {QSizeF(390, 800), QSizeF(900, 900)}) {
    SCOPED_TRACE(std::to_string(size.width()));
    for (const QString& hammer : {QStringLiteral("red"), QStringLiteral("yellow")}) {
      const QString other = hammer == "red" ? "yellow" : "red";

      // The order is part of the contract: index 0 is the house stone and belongs to the hammer
      // side, index 1 is the guard and belongs to the other side. The power play stones below keep
      // the same order.
      const auto normal = buildStaticStones(size, hammer, c.placement);
      ASSERT_EQ(normal.size(), 2u);
      EXPECT_EQ(normal[0].team, hammer);
      EXPECT_EQ(normal[1].team, other);
      // Built stones carry fractions without metres. This matters for comparisons, because a
      // missing metre value does not equal a present one.
      EXPECT_FALSE(normal[0].xm || normal[0].ym || normal[1].xm || normal[1].ym);
      EXPECT_NEAR(metresOf(normal[0], size).x(), 0, kTol);
      EXPECT_NEAR(metresOf(normal[0], size).y(), -0.46453, kTol);
      EXPECT_NEAR(metresOf(normal[1], size).x(), 0, kTol);
      EXPECT_NEAR(metresOf(normal[1], size).y(), c.guardYm, kTol);

      for (const auto& [side, sign] : {std::pair{DmPowerPlaySide::left, -1.0},
                                      std::pair{DmPowerPlaySide::right, 1.0}}) {
        const auto pp = buildPowerPlayStones(size, hammer, c.placement, side);
        ASSERT_EQ(pp.size(), 2u);
        EXPECT_EQ(pp[0].team, hammer);
        EXPECT_EQ(pp[1].team, other);
        EXPECT_NEAR(metresOf(pp[0], size).x(), sign * 1.22, kTol);
        // In a power play the house stone sits on the hog line side of the tee, while in a normal
        // end its centre is behind it at -0.46453. The guard keeps its distance and moves only
        // sideways.
        EXPECT_NEAR(metresOf(pp[0], size).y(), 0.14547, kTol);
        EXPECT_NEAR(metresOf(pp[1], size).x(), sign * c.powerPlayGuardXm, kTol);
        EXPECT_NEAR(metresOf(pp[1], size).y(), c.guardYm, kTol);
      }
    }
  }
}

// "Above" is the position nearer the tee, with the smaller y. The two guards of a point lie
// 0.14547 m either side of it: for point 1, 3.05653 and 3.34747 lie around 3.202.
INSTANTIATE_TEST_SUITE_P(
    DmStaticStone, PlacementTest,
    ::testing::Values(PlacementCase{"point1Above", DmGuardPlacement::point1Above, 3.05653, 1.12},
                      PlacementCase{"point1Below", DmGuardPlacement::point1Below, 3.34747, 1.12},
                      PlacementCase{"point2Above", DmGuardPlacement::point2Above, 3.66553, 1.1},
                      PlacementCase{"point2Below", DmGuardPlacement::point2Below, 3.95647, 1.1},
                      PlacementCase{"point3Above", DmGuardPlacement::point3Above, 4.27553, 1.08},
                      PlacementCase{"point3Below", DmGuardPlacement::point3Below, 4.56647, 1.08},
                      PlacementCase{"point4Above", DmGuardPlacement::point4Above, 4.88453, 1.07},
                      PlacementCase{"point4Below", DmGuardPlacement::point4Below, 5.17547, 1.07}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DmStaticStoneTest, EqualityAllowsLessThanATenThousandthInEveryCoordinate) {
  const DmStaticStone base{.team = "red", .x = 0.5, .y = 0.25, .xm = 1.0, .ym = -0.5};
  struct Case {
    const char* name;
    DmStaticStone other;
    bool equal;
  };
  // Initialisers follow the member order team, x, y, xm, ym. A difference of 0.00009 in x still
  // passes and 0.00011 does not; the team is compared exactly, including case.
  const Case cases[] = {
      {"same", base, true},
      {"x just within", {"red", 0.50009, 0.25, 1.0, -0.5}, true},
      {"x just over a ten-thousandth off", {"red", 0.50011, 0.25, 1.0, -0.5}, false},
      {"y off", {"red", 0.5, 0.2502, 1.0, -0.5}, false},
      {"other team", {"yellow", 0.5, 0.25, 1.0, -0.5}, false},
      {"team differs in case", {"Red", 0.5, 0.25, 1.0, -0.5}, false},
      {"xm within", {"red", 0.5, 0.25, 1.00005, -0.5}, true},
      {"ym off", {"red", 0.5, 0.25, 1.0, -0.4998}, false},
      {"xm missing", {"red", 0.5, 0.25, std::nullopt, -0.5}, false},
  };
  for (const Case& c : cases) {
    // Compared in both directions, since a missing xm on one side could otherwise be noticed only
    // when that stone stands on the left.
    EXPECT_EQ(base == c.other, c.equal) << c.name;
    EXPECT_EQ(c.other == base, c.equal) << c.name;
  }
  const DmStaticStone noMetres{.team = "red", .x = 0.5, .y = 0.25};
  EXPECT_EQ(noMetres, (DmStaticStone{.team = "red", .x = 0.5, .y = 0.25}));
}

// With the height fixed, width 390.05 changes the scale by about 0.013 percent, which keeps the
// fractions within the tolerance; 391 changes it by about 0.26 percent and does not. Such an
// equality is not transitive, so many small steps can add up to a different placement.
TEST(DmStaticStoneTest, EqualPlacementsOnNearlyEqualBoardsAreEqualOnlyWithinTheTolerance) {
  const auto on = [](double width) {
    return buildStaticStones(QSizeF(width, 800), "red", DmGuardPlacement::point2Below);
  };
  EXPECT_EQ(on(390), on(390.05));
  EXPECT_NE(on(390), on(391));
}

TEST(DmStaticStoneTest, FromPositionTakesSideFractionsAndMetres) {
  const StonePosition p{.gameId = "g", .team = "yellow", .x = 0.4, .y = 0.3, .stoneNumber = 2,
                        .xm = 0.25, .ym = 3.5};
  EXPECT_EQ(DmStaticStone::fromPosition(p),
            (DmStaticStone{.team = "yellow", .x = 0.4, .y = 0.3, .xm = 0.25, .ym = 3.5}));
  // Missing metres stay unset rather than becoming 0, which would be a real position on the tee.
  const DmStaticStone bare = DmStaticStone::fromPosition({.team = "red", .x = 0.1, .y = 0.2});
  EXPECT_FALSE(bare.xm);
  EXPECT_FALSE(bare.ym);
}

}  // namespace
}  // namespace brumora

namespace brumora {
namespace {

// A zero width or height is enough to get an empty list from both builders, so a caller has to
// check the size before reading index 0 or 1.
TEST(DmStaticStoneTest, BoardWithoutASheetGetsNoPrePlacedStones) {
  for (QSizeF size : {QSizeF(0, 0), QSizeF(300, 0), QSizeF(0, 600)}) {
    EXPECT_TRUE(buildStaticStones(size, QStringLiteral("red"), DmGuardPlacement::point2Below).empty());
    EXPECT_TRUE(buildPowerPlayStones(size, QStringLiteral("red"), DmGuardPlacement::point2Below,
                                     DmPowerPlaySide::left)
                    .empty());
  }
}

}  // namespace
}  // namespace brumora
