#pragma once

#include "board/core/shot_animation_controller.h"
#include "sheet/stone_shift.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brumora {

class ReviewStoneShifts;
struct ShotRecord;

// Where the replayed stone's flight ends: the first contact, else the resting point, else the
// target, else the broom, else the board's centre.
[[nodiscard]] QPointF replayFlightEnd(std::optional<QPointF> contact,
                                      std::optional<QPointF> resting,
                                      std::optional<QPointF> target, std::optional<QPointF> broom,
                                      QSizeF size);

// Indices of the replay shifts that move the thrown stone (the shooting side's, numbered as it;
// with pre-placed stones, those are left out), ascending.
[[nodiscard]] std::vector<std::size_t> replayThrowerIndices(const std::vector<StoneShift>& shifts,
                                                            const QString& team,
                                                            std::int64_t throwerNumber,
                                                            bool prePlacedStones);

// The thrower's movements in the order the stone made them: each is followed by the first other
// one starting within 60 pixels of where it ended, from the one that follows none; the rest after
// in ascending order.
[[nodiscard]] std::vector<std::size_t> replayThrowerOrder(const std::vector<StoneShift>& shifts,
                                                          const std::vector<std::size_t>& thrower);

// The replay's waves: each thrower movement in `order` opens a wave joined by every other stone
// starting within 60 pixels of its start; each remaining movement then gets a wave of its own. In
// the order the waves were given.
[[nodiscard]] std::vector<AnimatedStoneShift> replayWaves(const std::vector<StoneShift>& shifts,
                                                          const std::vector<std::size_t>& thrower,
                                                          const std::vector<std::size_t>& order);

// Everything a replay of one shot hands to the animation controller.
struct ReviewReplayPlan {
  QString team;
  std::int64_t throwerNumber = 1;
  QPointF start;  // on the bottom edge
  QPointF end;
  QList<QPointF> points;  // 121, from start to end
  std::vector<AnimatedStoneShift> shifts;
};

// The replay of `record` on the board of `stones` (its frame's size is the board's).
[[nodiscard]] ReviewReplayPlan planReviewReplay(const ShotRecord& record,
                                                const ReviewStoneShifts& stones);

}  // namespace brumora
