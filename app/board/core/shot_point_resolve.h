#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace brumora {

struct RecordingFrame;

// The board point of a stored shot point on a board of `size`: from the metres when both are
// present and finite and the board's geometry is valid; none when a coordinate is missing; stored
// fractions through the recording frame; legacy pixels through resolveBoardOffset.
[[nodiscard]] std::optional<QPointF> resolveShotPoint(QSizeF size, const RecordingFrame& frame,
                                                      std::optional<double> x,
                                                      std::optional<double> xm,
                                                      std::optional<double> y,
                                                      std::optional<double> ym);

// Fractions scaled to the board; legacy pixels pulled in so the farther-out one lands at 85 % of
// its side, then clamped. A board without area returns the input unchanged.
[[nodiscard]] QPointF resolveBoardOffset(QSizeF size, double x, double y);

}  // namespace brumora
