#include "board/board_preview_decode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSize>
#include <QtEndian>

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

// Whether every chunk up to IEND lies within the bytes. The image library takes a chunk's length
// as written and sets aside and clears that much memory before it finds the bytes missing: a few
// hundred bytes claiming a chunk of 2 GiB cost that much memory and most of a minute.
bool chunksWithin(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  qsizetype at = 8;  // after the signature
  while (bytes.size() - at >= 12) {
    const quint32 length = qFromBigEndian<quint32>(data + at);
    if (length > static_cast<quint64>(bytes.size() - at - 12)) return false;
    if (bytes.mid(at + 4, 4) == "IEND") return true;
    at += 12 + static_cast<qsizetype>(length);
  }
  return false;
}

}  // namespace

std::optional<QImage> decodeBoardPreview(const QString& base64) {
  if (base64.isEmpty() || base64.size() > kMaxPreviewTextChars) return std::nullopt;
  const QByteArray::FromBase64Result decoded =
      QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const std::optional<QSize> header = pngHeaderSize(decoded.decoded);
  if (!header || !chunksWithin(decoded.decoded)) return std::nullopt;
  QBuffer buffer;
  buffer.setData(decoded.decoded);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  reader.setAllocationLimit(kAllocationLimitMb);
  if (!reader.canRead() || reader.size() != *header) return std::nullopt;
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace brumora
