#include "board/board_preview_decode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSize>
#include <QtEndian>

#include <cstring>

namespace brumora {

namespace {

constexpr int kAllocationLimitMb = 256;  // an 8192 px square in 32-bit colour

// The width and height an 8-byte signature and IHDR chunk give, or none when it is no PNG.
std::optional<QSize> pngHeaderSize(const QByteArray& bytes) {
  static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.size() < 24 || !bytes.startsWith(signature) || bytes.mid(12, 4) != "IHDR") return std::nullopt;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  const quint32 w = qFromBigEndian<quint32>(data + 16);
  const quint32 h = qFromBigEndian<quint32>(data + 20);
  if (w == 0 || h == 0 || w > kMaxPreviewSide || h > kMaxPreviewSide) return std::nullopt;
  return QSize(static_cast<int>(w), static_cast<int>(h));
}

// Chunks whose data is inflated when read and that drawing the picture does not need: texts and
// colour profiles. A few kilobytes of them can inflate to gigabytes, all kept in memory, so they
// are passed over unread.
bool inflatedAndUnused(const char* type) {
  return std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0 ||
         std::memcmp(type, "iCCP", 4) == 0;
}

// The picture's chunks up to IEND without those passed over (the bytes themselves when there are
// none), or none unless every chunk up to IEND lies within the bytes. The image library takes a
// chunk's length as written and sets aside and clears that much memory before it finds the bytes
// missing: a few hundred bytes claiming a chunk of 2 GiB cost that much memory and most of a
// minute.
std::optional<QByteArray> chunksToRead(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  std::optional<QByteArray> kept;
  qsizetype at = 8;  // after the signature
  while (bytes.size() - at >= 12) {
    const quint32 length = qFromBigEndian<quint32>(data + at);
    if (length > static_cast<quint64>(bytes.size() - at - 12)) return std::nullopt;
    const char* type = bytes.constData() + at + 4;
    const qsizetype next = at + 12 + static_cast<qsizetype>(length);
    if (inflatedAndUnused(type)) {
      if (!kept) kept = bytes.left(at);
    } else if (kept) {
      kept->append(bytes.constData() + at, next - at);
    }
    if (std::memcmp(type, "IEND", 4) == 0) return kept ? std::move(*kept) : bytes;
    at = next;
  }
  return std::nullopt;
}

}  // namespace

std::optional<QImage> decodeBoardPreview(const QString& base64) {
  if (base64.isEmpty() || base64.size() > kMaxPreviewTextChars) return std::nullopt;
  const QByteArray::FromBase64Result decoded =
      QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const std::optional<QSize> header = pngHeaderSize(decoded.decoded);
  if (!header) return std::nullopt;
  const std::optional<QByteArray> chunks = chunksToRead(decoded.decoded);
  if (!chunks) return std::nullopt;
  QBuffer buffer;
  buffer.setData(*chunks);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  reader.setAllocationLimit(kAllocationLimitMb);
  if (!reader.canRead() || reader.size() != *header) return std::nullopt;
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace brumora
