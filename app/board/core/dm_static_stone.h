#pragma once

#include "models/dm_guard_placement.h"
#include "sheet/sheet_geometry.h"

#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace brumora {

struct StonePosition;

// One pre-placed mixed-doubles stone: its side and centre as board fractions and, when known,
// sheet metres. Equal within 0.0001 in every coordinate. There is deliberately no hash: one
// that rounds would not agree with this equality.
struct DmStaticStone {
  QString team;  // "red" or "yellow"
  double x = 0;
  double y = 0;
  std::optional<double> xm;
  std::optional<double> ym;

  [[nodiscard]] static DmStaticStone fromPosition(const StonePosition& position);
  [[nodiscard]] bool operator==(const DmStaticStone& other) const;
};

enum class DmPowerPlaySide { left, right };

// Sheet metres from the tee toward the hog line of the standard pre-placed stones' centres. The
// house stone's back edge lies on the back of the four-foot ring; the guard's mark is measured from
// the front of the house, the guard's edge on the mark (on the tee's side when placed above it).
inline constexpr double kDmHouseStoneYm = -(sheet::kFourFootRadius - sheet::kStoneRadius);
[[nodiscard]] double dmGuardYm(DmGuardPlacement placement);

// The end's two pre-placed stones on a board of `size`, house stone (hammer side) first, guard
// (the other side) second, as fractions without metres.
[[nodiscard]] std::vector<DmStaticStone> buildStaticStones(QSizeF size, const QString& hammerTeam,
                                                           DmGuardPlacement placement);
// The same in an end where the hammer side called its power play to `side`.
[[nodiscard]] std::vector<DmStaticStone> buildPowerPlayStones(QSizeF size,
                                                              const QString& hammerTeam,
                                                              DmGuardPlacement placement,
                                                              DmPowerPlaySide side);

// The side a power play was called to, told by a pre-placed stone of `positions` (one snapshot's
// stored stones) that still stands where the call puts it: the house stone on the eight-foot ring
// at the tee line, the guard at the placement's power-play offset. A stone a delivery or the
// coach moved tells nothing; none when no stone stands on a called spot.
[[nodiscard]] std::optional<DmPowerPlaySide> dmPowerPlaySideOnItsSpots(
    const std::vector<StonePosition>& positions, DmGuardPlacement placement);

}  // namespace brumora
