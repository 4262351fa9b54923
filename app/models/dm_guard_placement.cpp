/*
 * Holds the tables of guard marks and placements, built at compile time, and finds placements by
 * enum value or stored index. Placement rows copy their distances from the mark rows, so a
 * distance is changed in kPoints alone.
 */
#include "models/dm_guard_placement.h"

namespace brumora {

namespace {

// The metre values are the feet values to the nearest millimetre.
constexpr std::array<DmPointInfo, 4> kPoints = {{
    {1, 1.372, "4' 6\"", 1.12, "3' 8\""},
    {2, 1.981, "6' 6\"", 1.1, "3' 7 1/4\""},
    {3, 2.591, "8' 6\"", 1.08, "3' 6 1/2\""},
    {4, 3.2, "10' 6\"", 1.07, "3' 6\""},
}};

constexpr DmGuardPlacementInfo placement(DmGuardPlacement value, int point, bool above,
                                         const char* labelRu, const char* labelEn) {
  // Points count from 1, so point 2 reads kPoints[1]. A point outside 1 to 4 in the table below
  // would not compile, because the array access is evaluated as a constant.
  const DmPointInfo& p = kPoints[static_cast<std::size_t>(point - 1)];
  return {value, point, above, p.markMeters, p.markFeet, p.powerPlayOffsetMeters,
          p.powerPlayOffsetFeet, labelRu, labelEn};
}

constexpr std::array<DmGuardPlacementInfo, 8> kPlacements = {{
    placement(DmGuardPlacement::point1Above, 1, true, "Точка 1 (над точкой)", "Point 1 (Above)"),
    placement(DmGuardPlacement::point1Below, 1, false, "Точка 1 (под точкой)", "Point 1 (Below)"),
    placement(DmGuardPlacement::point2Above, 2, true, "Точка 2 (над точкой)", "Point 2 (Above)"),
    placement(DmGuardPlacement::point2Below, 2, false, "Точка 2 (под точкой)", "Point 2 (Below)"),
    placement(DmGuardPlacement::point3Above, 3, true, "Точка 3 (над точкой)", "Point 3 (Above)"),
    placement(DmGuardPlacement::point3Below, 3, false, "Точка 3 (под точкой)", "Point 3 (Below)"),
    placement(DmGuardPlacement::point4Above, 4, true, "Точка 4 (над точкой)", "Point 4 (Above)"),
    placement(DmGuardPlacement::point4Below, 4, false, "Точка 4 (под точкой)", "Point 4 (Below)"),
}};

// Both lookups use the position in the table as the enum value, so a row out of order must stop
// the build.
static_assert([] {
  for (std::size_t i = 0; i < kPlacements.size(); ++i) {
    if (kPlacements[i].index() != static_cast<int>(i)) return false;
  }
  return true;
}());

}  // namespace

const std::array<DmPointInfo, 4>& dmPointInfos() { return kPoints; }

const std::array<DmGuardPlacementInfo, 8>& dmGuardPlacements() { return kPlacements; }

const DmGuardPlacementInfo& dmGuardPlacementInfo(DmGuardPlacement placement) {
  // There is no range check here; a number read from storage goes through
  // dmGuardPlacementFromIndex instead.
  return kPlacements[static_cast<std::size_t>(placement)];
}

DmGuardPlacement dmGuardPlacementFromIndex(int index) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (index < 0 || index >= static_cast<int>(kPlacements.size())) return kDefaultDmGuardPlacement;
  return kPlacements[static_cast<std::size_t>(index)].value;
}

}  // namespace brumora
