#pragma once

#include "sheet/sheet_geometry.h"

#include <QPointF>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace brumora {

class DateTime;
struct StonePosition;

// How well one set of stored positions matches the banks of a board of one aspect.
struct AspectFit {
  double aspect = 0;  // board width / height
  double error = 0;   // mean misfit, in stone diameters
  int stoneCount = 0;

  // Near an aspect that the geometry of older boards could also explain.
  [[nodiscard]] bool isNearOldGeometryLookalike() const;
  [[nodiscard]] bool isConfident() const;
};

inline constexpr double kEqualScaleAspect = 0.573671497584541;  // 4.75 / (9 * 0.92)
inline constexpr double kOldGeometryLookalikeAspect = 0.7648953301127213;

// (end number, shot number) of one stored set of positions.
using SnapshotKey = std::pair<std::int64_t, std::int64_t>;

// The recording aspect of each position set of one game that could be settled.
class LegacyGameFit {
 public:
  LegacyGameFit() = default;
  explicit LegacyGameFit(std::map<SnapshotKey, double> aspects) : _aspects(std::move(aspects)) {}

  [[nodiscard]] std::optional<double> aspectFor(std::int64_t end, std::int64_t shot) const;
  [[nodiscard]] const std::map<SnapshotKey, double>& aspects() const { return _aspects; }

 private:
  std::map<SnapshotKey, double> _aspects;
};

// Recovers the board aspect on which fraction-only positions were recorded, from the stones
// still waiting in the banks, and converts such fractions to metres.
class LegacyCoords {
 public:
  using Positions = std::vector<StonePosition>;

  // None when not even the game's first position set can be fitted. Games created before the
  // layout's current geometry (or with no known date) get a fit without aspects.
  [[nodiscard]] static std::optional<LegacyGameFit> inferGame(
      const Positions& positions, BankLayout layout, const std::optional<DateTime>& gameDate);

  // Metres of a fraction pair recorded on a board of `aspect`; none for a bad aspect or a value
  // outside 0..2 (those are old pixel values).
  [[nodiscard]] static std::optional<QPointF> toMeters(double x, double y, double aspect);

  [[nodiscard]] static std::optional<AspectFit> inferAspect(const Positions& positions,
                                                            BankLayout layout);
  [[nodiscard]] static std::optional<AspectFit> snapshotFit(const Positions& positions,
                                                            BankLayout layout, double aspect);

  // The aspect of each position set of a game whose end could be settled.
  [[nodiscard]] static std::map<SnapshotKey, double> resolveSnapshotAspects(
      const Positions& positions, BankLayout layout);
};

}  // namespace brumora
