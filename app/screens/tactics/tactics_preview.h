#pragma once

#include "models/tactic_board.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace brumora {

// Previews arrive from other devices and users: only texts and pictures within these bounds are
// decoded; anything else is drawn as the vector picture.
inline constexpr qsizetype kMaxPreviewTextChars = 16 * 1024 * 1024;
inline constexpr int kMaxPreviewSide = 8192;
// Decoded previews are kept at most this large (longest side) per board id.
inline constexpr int kPreviewCacheSide = 800;

// The preview region rendered at one image pixel per logical pixel, as PNG in Base64 without line
// breaks; none when the widget has no size or encoding fails.
[[nodiscard]] std::optional<QString> captureBoardPreview(QWidget* region);

// Base64 PNG text to a picture: none when the text is too long, not valid Base64 (decoding stops
// at the first error), not a PNG, larger than kMaxPreviewSide a side by its header, or unreadable.
[[nodiscard]] std::optional<QImage> decodeBoardPreview(const QString& base64);

// The decoded preview of a board, scaled down to fit kPreviewCacheSide, decoded once per board id
// and preview text; a null image when there is none or it cannot be used.
[[nodiscard]] QImage cachedBoardPreview(const TacticBoard& board);
// How many previews were decoded since the start (decoding is what the cache saves).
[[nodiscard]] int boardPreviewDecodeCount();
void clearBoardPreviewCache();

// The small vector picture of a board without a usable preview: sheet, house, hog line, stones
// and strokes over the whole `size`.
void paintVectorPreview(QPainter& p, QSizeF size, const TacticBoard& board);

}  // namespace brumora
