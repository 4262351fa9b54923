/*
 * Works out on which board shape old fraction-only stone positions were recorded. Stones not yet
 * thrown stand at known bank spots, so fitAt measures how far they lie from the spots of a trial
 * aspect, and inferOn searches for the aspect with the least misfit. resolveSnapshotAspects runs
 * this over a game's sets in (end, shot) order, carries a confident aspect forward, and leaves out
 * ends with a set it could not settle. inferGame calls it only for games from the current
 * geometry's first day on; toMeters converts a fraction pair once its aspect is known.
 */
#include "sheet/legacy_coords.h"

#include "json/date_time.h"
#include "models/stone_position.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace brumora {

namespace {

constexpr double kLookalikeTolerance = 0.002;
constexpr double kMaxConfidentError = 0.01;
constexpr double kMaxLookalikeError = 0.000001;
constexpr int kMinConfidentStones = 3;

constexpr double kGridStart = 0.3;
constexpr double kGridStep = 0.001;
constexpr int kGridSteps = 2100;
constexpr int kRefineRounds = 40;
constexpr int kDefaultMinK = 4;
// Examined sets must hold more than this many bank stones beyond those already thrown.
constexpr int kExaminedMargin = 3;
constexpr double kSameAspect = 0.001;

using PositionRefs = std::vector<const StonePosition*>;

bool finiteXY(const StonePosition& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

SnapshotKey keyOf(const StonePosition& p) {
  return {p.endNumber, p.shotNumber};
}

// A stone that has a bank spot in the layout.
struct BankStone {
  QString team;
  int number;
  double x;
  double y;
};

bool hasBankSlot(const StonePosition& p, BankLayout layout) {
  // The upper bound also means that narrowing the number to int in bankStonesOf loses nothing.
  return p.stoneNumber && *p.stoneNumber >= 1 && *p.stoneNumber <= stonesPerTeam(layout) &&
         (p.team == QLatin1String("red") || p.team == QLatin1String("yellow"));
}

std::vector<BankStone> bankStonesOf(const PositionRefs& positions, BankLayout layout) {
  std::vector<BankStone> stones;
  for (const StonePosition* p : positions) {
    if (hasBankSlot(*p, layout)) {
      stones.push_back({p->team, static_cast<int>(*p->stoneNumber), p->x, p->y});
    }
  }
  return stones;
}

// The misfit of bank stones after shot `shot` against the banks of a board of `aspect`.
std::optional<AspectFit> fitAt(const std::vector<BankStone>& stones, BankLayout layout,
                               std::int64_t shot, double aspect, std::int64_t minK = kDefaultMinK) {
  // The trial board is `aspect` wide and 1 high, so distances are in board heights until the
  // division by stoneDiameter.
  const SheetGeometry g = SheetGeometry::fromSize(QSizeF(aspect, 1.0));
  if (!g.isValid()) return std::nullopt;
  std::vector<double> distances;
  distances.reserve(stones.size());
  for (const BankStone& s : stones) {
    const std::optional<QPointF> spot = g.bankSpot(layout, s.team, s.number);
    if (!spot) continue;
    const double dx = (s.x - spot->x() / aspect) * aspect;
    const double dy = s.y - spot->y();
    const double d = std::sqrt(dx * dx + dy * dy);
    if (std::isfinite(d)) distances.push_back(d);
  }
  if (distances.empty()) return std::nullopt;
  std::sort(distances.begin(), distances.end());
  const auto n = static_cast<std::int64_t>(distances.size());
  // After shot s at most s stones have left the banks.
  const std::int64_t k = std::min(n, std::max(minK, n - shot));
  const double sum = std::accumulate(distances.begin(), distances.begin() + k, 0.0);
  return AspectFit{aspect, sum / static_cast<double>(k) / g.stoneDiameter, static_cast<int>(n)};
}

std::optional<AspectFit> inferOn(const std::vector<BankStone>& stones, BankLayout layout,
                                 std::int64_t shot) {
  // Tries 0.3 to 2.4 in steps of 0.001 first, because the narrowing below finds the minimum only
  // where the misfit falls and then rises. On a tie the smaller aspect stays.
  std::optional<AspectFit> best;
  for (int i = 0; i <= kGridSteps; ++i) {
    const double aspect = kGridStart + i * kGridStep;
    const std::optional<AspectFit> fit = fitAt(stones, layout, shot, aspect);
    if (fit && (!best || fit->error < best->error)) best = fit;
  }
  if (!best) return std::nullopt;
  double lo = best->aspect - kGridStep;
  double hi = best->aspect + kGridStep;
  // Each round keeps two thirds of the interval, so 40 rounds shrink its width of 0.002 to about
  // 2e-10.
  for (int i = 0; i < kRefineRounds; ++i) {
    const double t = (hi - lo) / 3.0;
    const double m1 = lo + t;
    const double m2 = hi - t;
    const std::optional<AspectFit> f1 = fitAt(stones, layout, shot, m1);
    const std::optional<AspectFit> f2 = fitAt(stones, layout, shot, m2);
    if (!f1 || !f2 || f1->error >= f2->error) {
      lo = m1;
    } else {
      hi = m2;
    }
  }
  return fitAt(stones, layout, shot, (lo + hi) / 2.0);
}

// The numbered, finite positions with the smallest (end, shot).
PositionRefs firstSnapshot(const std::vector<StonePosition>& positions) {
  // The first pass finds the smallest key and the second collects its stones, so the stored order
  // does not matter. The result points into `positions`, which must outlive it.
  std::optional<SnapshotKey> first;
  for (const StonePosition& p : positions) {
    if (p.stoneNumber && finiteXY(p) && (!first || keyOf(p) < *first)) first = keyOf(p);
  }
  PositionRefs result;
  if (!first) return result;
  for (const StonePosition& p : positions) {
    if (p.stoneNumber && finiteXY(p) && keyOf(p) == *first) result.push_back(&p);
  }
  return result;
}

bool sameAspect(double a, double b) { return std::abs(a - b) <= kSameAspect; }

struct SnapshotInfo {
  SnapshotKey key;
  std::vector<BankStone> bank;
  std::int64_t slots = 0;
  bool examined = false;
  std::optional<double> aspect;
};

// Keeps the previous aspect while it still fits confidently, else fits afresh.
std::optional<double> verify(const SnapshotInfo& s, BankLayout layout,
                             std::optional<double> previous) {
  // Reusing the earlier value keeps sets from one board on exactly the same aspect instead of
  // slightly different refits.
  if (previous) {
    const std::optional<AspectFit> fit = fitAt(s.bank, layout, s.key.second, *previous);
    if (fit && fit->isConfident()) return previous;
  }
  const std::optional<AspectFit> fresh = inferOn(s.bank, layout, s.key.second);
  if (fresh && fresh->isConfident()) return fresh->aspect;
  return std::nullopt;
}

}  // namespace

bool AspectFit::isNearOldGeometryLookalike() const {
  return std::abs(aspect - kEqualScaleAspect) <= kLookalikeTolerance ||
         std::abs(aspect - kOldGeometryLookalikeAspect) <= kLookalikeTolerance;
}

bool AspectFit::isConfident() const {
  // Needs at least 4 stones. The negated comparison also rejects a NaN error.
  if (stoneCount <= kMinConfidentStones || !(error <= kMaxConfidentError)) return false;
  // Near a lookalike the limit drops from 0.01 to 0.000001 diameters: an error of 0.005 passes at
  // aspect 0.7 but not at 0.574.
  return !isNearOldGeometryLookalike() || error <= kMaxLookalikeError;
}

std::optional<double> LegacyGameFit::aspectFor(std::int64_t end, std::int64_t shot) const {
  const auto it = _aspects.find({end, shot});
  if (it == _aspects.end()) return std::nullopt;
  return it->second;
}

std::optional<QPointF> LegacyCoords::toMeters(double x, double y, double aspect) {
  if (!std::isfinite(aspect) || aspect <= 0) return std::nullopt;
  // Written as a negated range test so that NaN is refused too.
  if (!(x >= 0 && x <= 2 && y >= 0 && y <= 2)) return std::nullopt;
  // At aspect 0.8 the fraction x = 0.5 becomes 0.4, the centre line, and so 0 m.
  return SheetGeometry::fromSize(QSizeF(aspect, 1.0)).tryToMeters(QPointF(x * aspect, y));
}

std::optional<AspectFit> LegacyCoords::snapshotFit(const Positions& positions, BankLayout layout,
                                                   double aspect) {
  const PositionRefs snapshot = firstSnapshot(positions);
  if (snapshot.empty()) return std::nullopt;
  return fitAt(bankStonesOf(snapshot, layout), layout, keyOf(*snapshot.front()).second, aspect);
}

std::optional<AspectFit> LegacyCoords::inferAspect(const Positions& positions, BankLayout layout) {
  const PositionRefs snapshot = firstSnapshot(positions);
  if (snapshot.empty()) return std::nullopt;
  return inferOn(bankStonesOf(snapshot, layout), layout, keyOf(*snapshot.front()).second);
}

std::map<SnapshotKey, double> LegacyCoords::resolveSnapshotAspects(const Positions& positions,
                                                                   BankLayout layout) {
  // The map sorts the sets by end and then shot; carrying aspects from set to set below relies on
  // that order.
  std::map<SnapshotKey, PositionRefs> groups;
  for (const StonePosition& p : positions) {
    if (finiteXY(p)) groups[keyOf(p)].push_back(&p);
  }

  std::vector<SnapshotInfo> snapshots;
  snapshots.reserve(groups.size());
  std::optional<double> previous;
  for (const auto& [key, group] : groups) {
    SnapshotInfo s;
    s.key = key;
    s.bank = bankStonesOf(group, layout);
    s.slots = static_cast<std::int64_t>(s.bank.size());
    // With 16 bank stones, shot 12 leaves 4 and is examined; shot 13 leaves 3 and is not.
    s.examined = s.slots - key.second > kExaminedMargin;
    if (s.examined) {
      // A set without a confident fit clears `previous`, so the next examined set is fitted
      // afresh.
      previous = verify(s, layout, previous);
      s.aspect = previous;
    }
    snapshots.push_back(std::move(s));
  }

  // A set that was not examined takes the aspect of the examined sets around it when they agree.
  const SnapshotInfo* lastExamined = nullptr;
  // Nothing is added to `snapshots` from here on, so pointers into it stay valid. Only examined
  // sets serve as sources; an aspect filled in here is not passed on.
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    SnapshotInfo& s = snapshots[i];
    if (s.examined) {
      lastExamined = &s;
      continue;
    }
    std::optional<double> aspect = lastExamined ? lastExamined->aspect : std::nullopt;
    const auto next =
        std::find_if(snapshots.begin() + static_cast<std::ptrdiff_t>(i) + 1, snapshots.end(),
                     [](const SnapshotInfo& o) { return o.examined; });
    // With no examined set after this one, the earlier aspect is enough. A later examined set that
    // has no aspect of its own rejects it.
    if (aspect && next != snapshots.end() &&
        !(next->aspect && sameAspect(*next->aspect, *aspect))) {
      aspect.reset();
    }
    if (aspect && s.slots > s.key.second) {
      // A minK of 1 keeps thrown stones out of the check: with 16 stones after shot 14 only the 2
      // closest count, where the default would take 4. When slots do not exceed the shot, no stone
      // is sure to be waiting and the check is skipped.
      const std::optional<AspectFit> fit = fitAt(s.bank, layout, s.key.second, *aspect, 1);
      if (!fit || !(fit->error <= kMaxConfidentError)) aspect.reset();
    }
    s.aspect = aspect;
  }

  std::set<std::int64_t> droppedEnds;
  const SnapshotInfo* previousExamined = nullptr;
  for (const SnapshotInfo& s : snapshots) {
    // One unsettled set drops its whole end, so the sets grouped above are returned for all of an
    // end or for none of it.
    if (!s.aspect) droppedEnds.insert(s.key.first);
    if (!s.examined) continue;
    // The board changed shape after the end of the previous examined set.
    if (previousExamined && previousExamined->key.first < s.key.first && previousExamined->aspect &&
        s.aspect && !sameAspect(*previousExamined->aspect, *s.aspect)) {
      // If end 3 was last examined at 0.60 and end 4 starts at 0.75, end 3 is dropped; this step
      // leaves end 4 alone.
      droppedEnds.insert(previousExamined->key.first);
    }
    previousExamined = &s;
  }

  std::map<SnapshotKey, double> aspects;
  for (const SnapshotInfo& s : snapshots) {
    if (s.aspect && !droppedEnds.contains(s.key.first)) aspects.emplace(s.key, *s.aspect);
  }
  return aspects;
}

std::optional<LegacyGameFit> LegacyCoords::inferGame(const Positions& positions, BankLayout layout,
                                                     const std::optional<DateTime>& gameDate) {
  // Serves only as a test that some fit exists; it need not be confident, and its aspect is not
  // kept.
  if (!inferAspect(positions, layout)) return std::nullopt;
  if (gameDate) {
    const DateTime::Fields f = gameDate->fields();
    if (QDate(f.year, f.month, f.day) >= currentGeometrySince(layout)) {
      return LegacyGameFit(resolveSnapshotAspects(positions, layout));
    }
  }
  return LegacyGameFit{};
}

}  // namespace brumora
