/*
 * Pins the fixed table of guard placements, in which every point has one row above and one below
 * it. The rows are compared with a literal copy in index order, then with the separate table of
 * points, which repeats the same distances. The order matters because an index is turned back into
 * a placement, and an index outside the table gives point2Below.
 */
#include "models/dm_guard_placement.h"

#include <gtest/gtest.h>

#include <string>

namespace brumora {
namespace {

// The texts are std::string so that the comparisons below look at characters and not at pointers.
struct PlacementRow {
  DmGuardPlacement value;
  int point;
  bool above;
  double markMeters;
  std::string markFeet;
  double offsetMeters;
  std::string offsetFeet;
  std::string labelRu;
  std::string labelEn;
};

// The whole table, in index order.
const PlacementRow kExpected[] = {
    {DmGuardPlacement::point1Above, 1, true, 1.372, "4' 6\"", 1.12, "3' 8\"",
     "Точка 1 (над точкой)", "Point 1 (Above)"},
    {DmGuardPlacement::point1Below, 1, false, 1.372, "4' 6\"", 1.12, "3' 8\"",
     "Точка 1 (под точкой)", "Point 1 (Below)"},
    {DmGuardPlacement::point2Above, 2, true, 1.981, "6' 6\"", 1.1, "3' 7 1/4\"",
     "Точка 2 (над точкой)", "Point 2 (Above)"},
    {DmGuardPlacement::point2Below, 2, false, 1.981, "6' 6\"", 1.1, "3' 7 1/4\"",
     "Точка 2 (под точкой)", "Point 2 (Below)"},
    {DmGuardPlacement::point3Above, 3, true, 2.591, "8' 6\"", 1.08, "3' 6 1/2\"",
     "Точка 3 (над точкой)", "Point 3 (Above)"},
    {DmGuardPlacement::point3Below, 3, false, 2.591, "8' 6\"", 1.08, "3' 6 1/2\"",
     "Точка 3 (под точкой)", "Point 3 (Below)"},
    {DmGuardPlacement::point4Above, 4, true, 3.2, "10' 6\"", 1.07, "3' 6\"",
     "Точка 4 (над точкой)", "Point 4 (Above)"},
    {DmGuardPlacement::point4Below, 4, false, 3.2, "10' 6\"", 1.07, "3' 6\"",
     "Точка 4 (под точкой)", "Point 4 (Below)"},
};

TEST(DmGuardPlacementTest, TableInIndexOrder) {
  const auto& all = dmGuardPlacements();
  // The loop indexes kExpected by the size of the real table, so a difference in length has to end
  // the test here.
  ASSERT_EQ(all.size(), std::size(kExpected));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    const PlacementRow& want = kExpected[i];
    const DmGuardPlacementInfo& got = all[i];
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(got.index(), static_cast<int>(i));
    EXPECT_EQ(got.point, want.point);
    EXPECT_EQ(got.above, want.above);
    EXPECT_DOUBLE_EQ(got.markMeters, want.markMeters);
    EXPECT_EQ(got.markFeet, want.markFeet);
    EXPECT_DOUBLE_EQ(got.powerPlayOffsetMeters, want.offsetMeters);
    EXPECT_EQ(got.powerPlayOffsetFeet, want.offsetFeet);
    EXPECT_EQ(got.labelRu, want.labelRu);
    EXPECT_EQ(got.labelEn, want.labelEn);
    // Compares addresses: the lookup by value must return the table's own entry and not a copy of
    // it.
    EXPECT_EQ(&dmGuardPlacementInfo(want.value), &got);
    // Closes the circle from value to index and back, so moving a row without its enumerator fails
    // here.
    EXPECT_EQ(dmGuardPlacementFromIndex(static_cast<int>(i)), want.value);
  }
}

TEST(DmGuardPlacementTest, PointInfosMatchTheirPlacements) {
  const auto& points = dmPointInfos();
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    // Points count from 1 while the array counts from 0.
    EXPECT_EQ(points[i].point, static_cast<int>(i) + 1);
    for (const DmGuardPlacementInfo& p : dmGuardPlacements()) {
      // Above and below share the distances of their point, so point 2, at i = 1, is compared with
      // both point2Above and point2Below, each at 1.981 m.
      if (p.point != points[i].point) continue;
      EXPECT_DOUBLE_EQ(p.markMeters, points[i].markMeters);
      EXPECT_EQ(std::string(p.markFeet), points[i].markFeet);
      EXPECT_DOUBLE_EQ(p.powerPlayOffsetMeters, points[i].powerPlayOffsetMeters);
      EXPECT_EQ(std::string(p.powerPlayOffsetFeet), points[i].powerPlayOffsetFeet);
    }
  }
}

TEST(DmGuardPlacementTest, IndexOutsideTheTableGivesPoint2Below) {
  // The table has eight rows, so 8 is the first index past its end and -1 the last one before its
  // start.
  for (int index : {-1, 8, 9, 1000}) {
    EXPECT_EQ(dmGuardPlacementFromIndex(index), DmGuardPlacement::point2Below) << index;
  }
}

}  // namespace
}  // namespace brumora
