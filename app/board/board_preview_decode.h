#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace brumora {

// Previews arrive from other devices and users: only texts and pictures within these bounds are
// decoded; anything else is drawn as the vector picture.
inline constexpr qsizetype kMaxPreviewTextChars = 16 * 1024 * 1024;
inline constexpr int kMaxPreviewSide = 8192;

// Base64 PNG text to a picture: none when the text is too long, not valid Base64 (decoding stops
// at the first error), not a PNG, larger than kMaxPreviewSide a side by its header, with a chunk
// before its end that claims more bytes than it holds, or unreadable. The picture's compressed
// texts and colour profile are not read (the image has none).
[[nodiscard]] std::optional<QImage> decodeBoardPreview(const QString& base64);

}  // namespace brumora
