#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace brumora {

struct ShotRecord;
struct StoneOut;

// The four shot points of a delivery recorded on a board of `boardSize`, in board pixels.
struct LiveShotPoints {
  std::optional<QPointF> broom;
  std::optional<QPointF> firstContact;
  bool hadContact = false;
  std::optional<QPointF> stoneEnd;
  std::optional<QPointF> target;
};

// The shot with the given points set as fractions and metres. A delivery with contact keeps no
// stone end. Points that are not given leave their fields as they were.
[[nodiscard]] ShotRecord withLiveShotPoints(const ShotRecord& shot, QSizeF boardSize,
                                            const LiveShotPoints& points);
// The shot with the metres of the given points set (none when the board has no valid geometry).
[[nodiscard]] ShotRecord withPointMeters(const ShotRecord& shot, QSizeF boardSize,
                                         std::optional<QPointF> broom,
                                         std::optional<QPointF> firstContact,
                                         std::optional<QPointF> stoneEnd,
                                         std::optional<QPointF> target);

// Where the delivered stone ended: the point where it left the sheet when `stoneOut` is given,
// else `fallback`.
[[nodiscard]] QPointF liveStoneEnd(QSizeF boardSize, const StoneOut* stoneOut, QPointF fallback);

}  // namespace brumora
