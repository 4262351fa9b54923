#pragma once

#include "models/tactic_board.h"
#include "board/board_preview_decode.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace brumora {

// Decoded previews are kept at most this large (longest side) per board id.
inline constexpr int kPreviewCacheSide = 800;

// The preview region rendered at one image pixel per logical pixel, as PNG in Base64 without line
// breaks; none when the widget has no size or encoding fails.
[[nodiscard]] std::optional<QString> captureBoardPreview(QWidget* region);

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
