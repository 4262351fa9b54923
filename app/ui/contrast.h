#pragma once

#include <QColor>
#include <QList>

namespace brumora {

// The least contrast of text and small marks against their ground.
inline constexpr double kReadableContrast = 4.5;

// Contrast as the accessibility guidelines count it: the relative luminance of an sRGB colour, and
// the ratio (L1 + 0.05) / (L2 + 0.05) of two colours, from 1 to 21. Alpha is ignored: compose first.
[[nodiscard]] double relativeLuminance(const QColor& color);
[[nodiscard]] double contrastRatio(const QColor& a, const QColor& b);

// `color` painted over the opaque `ground`, as one opaque colour.
[[nodiscard]] QColor composedOver(const QColor& color, const QColor& ground);

// `accent` as text or a mark that reads on each of `grounds` (opaque) with at least `ratio`: the
// accent itself when it does, else mixed towards white on dark grounds or towards black on light
// ones, just as far as needed.
[[nodiscard]] QColor readableOn(const QColor& accent, const QList<QColor>& grounds,
                                double ratio = kReadableContrast);

// Text over a fill whose colour is data (a team's stone colour): `light` when it reads on the
// opaque `fill`, else whichever of `light` and `dark` reads better.
[[nodiscard]] QColor inkOn(const QColor& fill, const QColor& light, const QColor& dark);

}  // namespace brumora
