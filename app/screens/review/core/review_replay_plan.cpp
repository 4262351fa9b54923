/*
 * Turns a recorded shot into a plan for its replay: the thrown stone's flight path, and the
 * stones' movements grouped into numbered waves. planReviewReplay runs the steps in order: it
 * settles where the flight ends, derives start and path from that, then picks out the thrower's
 * own movements, chains them and hands out the waves. The helpers exchange indices into one list
 * of shifts, so that list must not be reordered or changed between them.
 */
#include "screens/review/core/review_replay_plan.h"

#include "models/shot_record.h"
#include "sheet/trajectory_math.h"
#include "screens/review/core/review_stone_shifts.h"

#include <algorithm>

namespace brumora {

namespace {

// A movement starting this close to another's start or end belongs with it.
constexpr double kChainReach = 60;

// Compares squares, so no root is needed. The limit itself is outside: an offset of (36, 48) is
// exactly 60 long and not within 60.
bool isWithin(QPointF a, QPointF b, double d) {
  const QPointF v = b - a;
  return v.x() * v.x() + v.y() * v.y() < d * d;
}

bool contains(const std::vector<std::size_t>& list, std::size_t i) {
  return std::find(list.begin(), list.end(), i) != list.end();
}

}  // namespace

// The first known point wins, contact before resting place, target and broom; the middle of the
// board is the last resort, so the flight has an end even when nothing was recorded.
QPointF replayFlightEnd(std::optional<QPointF> contact, std::optional<QPointF> resting,
                        std::optional<QPointF> target, std::optional<QPointF> broom,
                        QSizeF size) {
  if (contact) return *contact;
  if (resting) return *resting;
  if (target) return *target;
  if (broom) return *broom;
  return {size.width() / 2, size.height() / 2};
}

std::vector<std::size_t> replayThrowerIndices(const std::vector<StoneShift>& shifts,
                                              const QString& team, std::int64_t throwerNumber,
                                              bool prePlacedStones) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    const StoneShift& s = shifts[i];
    // On a board with pre-placed stones, a static shift is not the thrower's even if team and
    // number match.
    if (s.team == team && s.stoneNumber == throwerNumber && !(prePlacedStones && s.isStatic)) indices.push_back(i);
  }
  return indices;
}

std::vector<std::size_t> replayThrowerOrder(const std::vector<StoneShift>& shifts,
                                            const std::vector<std::size_t>& thrower) {
  // Indexed by shift, not by place in `thrower`. An entry names the first thrower movement that
  // starts near where this one ended, or stays empty.
  std::vector<std::optional<std::size_t>> next(shifts.size());
  for (std::size_t i : thrower) {
    for (std::size_t j : thrower) {
      if (j != i && isWithin(shifts[j].from, shifts[i].to, kChainReach)) {
        next[i] = j;
        break;
      }
    }
  }
  std::vector<std::size_t> order;
  if (thrower.empty()) return order;
  const auto isSomebodysNext = [&](std::size_t i) {
    return std::any_of(thrower.begin(), thrower.end(), [&](std::size_t j) { return next[j] == i; });
  };
  // The chain begins at a movement that follows no other. If 2 ends where 0 starts, `next[2]` is 0
  // and the order is 2, 0. When the movements form a ring there is no such head, and the first in
  // the list is taken.
  const auto head = std::find_if_not(thrower.begin(), thrower.end(), isSomebodysNext);
  std::optional<std::size_t> at = head != thrower.end() ? *head : thrower.front();
  // The check against `order` ends a ring: two movements that lead to each other are listed once
  // each.
  while (at && !contains(order, *at)) {
    order.push_back(*at);
    at = next[*at];
  }
  // Movements the chain did not reach are added in list order, so the result holds every thrower
  // index.
  for (std::size_t i : thrower) {
    if (!contains(order, i)) order.push_back(i);
  }
  return order;
}

std::vector<AnimatedStoneShift> replayWaves(const std::vector<StoneShift>& shifts,
                                            const std::vector<std::size_t>& thrower,
                                            const std::vector<std::size_t>& order) {
  std::vector<std::optional<int>> waveOf(shifts.size());
  std::vector<std::size_t> given;  // indices in the order their waves were given
  int wave = 0;
  const auto give = [&](std::size_t i) {
    waveOf[i] = wave;
    given.push_back(i);
  };
  // Each thrower movement opens a wave and draws in other stones that start near its own start.
  // With thrower shift 0, shift 1 near it and shift 2 far off, the waves are 0, 0 and 1.
  for (std::size_t i : order) {
    if (waveOf[i]) continue;
    give(i);
    for (std::size_t j = 0; j < shifts.size(); ++j) {
      // Start is compared with start here, unlike the chaining, which compares a start with an
      // end. The thrower's other movements are kept out because they open waves of their own.
      if (!waveOf[j] && !contains(thrower, j) && isWithin(shifts[j].from, shifts[i].from, kChainReach)) {
        give(j);
      }
    }
    ++wave;
  }
  // Stones near none of the thrower's starts still move, one per wave, after all the others.
  for (std::size_t j = 0; j < shifts.size(); ++j) {
    if (waveOf[j]) continue;
    give(j);
    ++wave;
  }
  std::vector<AnimatedStoneShift> animated;
  animated.reserve(given.size());
  // Following `given` instead of the shift order keeps the wave numbers from ever decreasing along
  // the result.
  for (std::size_t i : given) {
    const StoneShift& s = shifts[i];
    const std::optional<int> number = s.stoneNumber ? replayStoneNumber(*s.stoneNumber) : std::nullopt;
    animated.push_back({.from = s.from,
                        .to = s.to,
                        .team = s.team,
                        .wave = *waveOf[i],
                        .stoneNumber = number,
                        .isOut = s.isOut});
  }
  return animated;
}

ReviewReplayPlan planReviewReplay(const ShotRecord& record, const ReviewStoneShifts& stones) {
  const QSizeF size = stones.frame().size;
  const ReviewShotPoints& points = stones.points();
  ReviewReplayPlan plan;
  plan.team = record.team;
  plan.throwerNumber = stones.throwingStoneNumber(record);
  const std::optional<QPointF> broom = points.broomOf(&record);
  const std::optional<QPointF> target = points.targetOf(&record);
  const std::optional<QPointF> contact = stones.contactPointFromShot(record);
  std::optional<QPointF> resting;
  // The resting place is looked up only without a contact point, since replayFlightEnd would
  // ignore it otherwise.
  if (!contact) {
    resting = points.restingPointOf(
        &record, stones.findFinalPositionOfActiveStone(record.team, plan.throwerNumber));
  }
  plan.end = replayFlightEnd(contact, resting, target, broom, size);
  plan.start = TrajectoryMath::calculateTrajectoryStart(broom, plan.end, target, size.height());
  // The end goes in before the start; both are QPointF, so swapped arguments would still compile.
  plan.points = TrajectoryMath::buildPoints(plan.end, plan.start);

  const std::vector<StoneShift> shifts = stones.buildOrderedShifts(record);
  const std::vector<std::size_t> thrower =
      replayThrowerIndices(shifts, record.team, plan.throwerNumber, stones.prePlacedStones());
  plan.shifts = replayWaves(shifts, thrower, replayThrowerOrder(shifts, thrower));
  return plan;
}

}  // namespace brumora
