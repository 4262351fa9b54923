#pragma once

#include <array>

namespace brumora {

// The eight positions of the pre-placed guard in mixed doubles. The underlying value is the
// index a game stores.
enum class DmGuardPlacement {
  point1Above,
  point1Below,
  point2Above,
  point2Below,
  point3Above,
  point3Below,
  point4Above,
  point4Below,
};

inline constexpr DmGuardPlacement kDefaultDmGuardPlacement = DmGuardPlacement::point2Below;

// One guard mark. Distances are measured from the front edge of the house toward the hog line;
// the feet texts end in the inch mark.
struct DmPointInfo {
  int point;
  double markMeters;
  const char* markFeet;
  double powerPlayOffsetMeters;
  const char* powerPlayOffsetFeet;
};

// The constant fields of one placement. Texts are UTF-8.
struct DmGuardPlacementInfo {
  DmGuardPlacement value;
  int point;
  bool above;
  double markMeters;
  const char* markFeet;
  double powerPlayOffsetMeters;
  const char* powerPlayOffsetFeet;
  const char* labelRu;
  const char* labelEn;

  [[nodiscard]] constexpr int index() const { return static_cast<int>(value); }
};

// The four marks in point order.
[[nodiscard]] const std::array<DmPointInfo, 4>& dmPointInfos();
// The eight placements in index order.
[[nodiscard]] const std::array<DmGuardPlacementInfo, 8>& dmGuardPlacements();
[[nodiscard]] const DmGuardPlacementInfo& dmGuardPlacementInfo(DmGuardPlacement placement);

// The placement with this index; point2Below for an index outside 0 to 7.
[[nodiscard]] DmGuardPlacement dmGuardPlacementFromIndex(int index);

}  // namespace brumora
