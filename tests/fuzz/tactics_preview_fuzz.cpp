// The tactics preview decoder: Base64 text from another device to a bounded picture.
// The first byte chooses the form of the rest: even, the text as it arrives in a board; odd, the
// picture's own bytes, whose chunks get their checksums put right here before they are encoded,
// so that mutations of a chunk reach the image decoder instead of its checksum test.
// Promises: a picture comes only from Base64 text of a PNG whose header gives both sides within
// kMaxPreviewSide, and has exactly the header's size; a header without transparency (grey or
// colour without alpha, no tRNS chunk) gives an opaque picture; its texts are only those of
// uncompressed text chunks (compressed ones are never inflated). A well-formed text of a small
// PNG without compressed texts or colour profile gives the same picture as the image library's
// own reading of the bytes (which would inflate those, and take a chunk's length as written, at
// any cost).

#include "fuzz/fuzz_target.h"
#include "board/board_preview_decode.h"

#include <QImage>
#include <QSet>
#include <QtEndian>

#include <array>
#include <optional>

using namespace brumora;

namespace {

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

std::uint32_t crc32Of(const char* data, qsizetype size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFU;
  for (qsizetype i = 0; i < size; ++i) c = table[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFFU] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

// What the chunks of a PNG say, as far as they are whole.
struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colourType = -1;
  bool transparency = false;  // a tRNS chunk
  QSet<QString> plainTextKeys;  // the keywords of tEXt chunks
  bool inflated = false;        // a zTXt, iTXt or iCCP chunk
  bool whole = false;           // every chunk up to IEND lies within the bytes
};

// Walks the chunks after the signature; with `fix`, writes each whole chunk's right checksum.
std::optional<Header> readChunks(QByteArray& bytes, bool fix) {
  if (!bytes.startsWith(kSignature)) return std::nullopt;
  Header header;
  bool first = true;
  qsizetype at = kSignature.size();
  while (at + 12 <= bytes.size()) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    const quint32 length = qFromBigEndian<quint32>(p);
    if (length > static_cast<quint64>(bytes.size() - at - 12)) break;
    const QByteArray type = bytes.mid(at + 4, 4);
    if (first) {
      if (type != "IHDR" || length < 13) return std::nullopt;
      header.width = qFromBigEndian<quint32>(p + 8);
      header.height = qFromBigEndian<quint32>(p + 12);
      header.colourType = p[17];
      first = false;
    }
    if (type == "tRNS") header.transparency = true;
    if (type == "zTXt" || type == "iTXt" || type == "iCCP") header.inflated = true;
    if (type == "IEND") header.whole = true;
    if (type == "tEXt") {
      // The keyword runs up to the first zero byte, or is the whole chunk without one.
      const QByteArray data = bytes.mid(at + 8, length);
      const qsizetype end = data.indexOf('\0');
      header.plainTextKeys.insert(QString::fromLatin1(end < 0 ? data : data.left(end)));
    }
    if (fix) {
      const std::uint32_t crc = crc32Of(bytes.constData() + at + 4, 4 + static_cast<qsizetype>(length));
      qToBigEndian<quint32>(crc, bytes.data() + at + 8 + length);
    }
    at += 12 + static_cast<qsizetype>(length);
  }
  if (first) return std::nullopt;
  return header;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
  const bool picture = (data[0] & 1) != 0;
  if (picture) (void)readChunks(rest, true);
  const QString text = picture ? QString::fromLatin1(rest.toBase64()) : QString::fromUtf8(rest);
  const std::optional<QImage> image = decodeBoardPreview(text);

  // The bytes the text stands for, read leniently.
  QByteArray bytes = picture ? rest : QByteArray::fromBase64(text.toLatin1());
  const std::optional<Header> header = readChunks(bytes, false);
  if (image) {
    FUZZ_CHECK(!image->isNull());
    FUZZ_CHECK(header.has_value());
    FUZZ_CHECK(header->width >= 1 && header->width <= static_cast<quint32>(kMaxPreviewSide));
    FUZZ_CHECK(header->height >= 1 && header->height <= static_cast<quint32>(kMaxPreviewSide));
    FUZZ_CHECK(image->width() == static_cast<int>(header->width) &&
               image->height() == static_cast<int>(header->height));
    const bool alphaInHeader = header->colourType == 4 || header->colourType == 6 || header->transparency;
    if (!alphaInHeader) FUZZ_CHECK(!image->hasAlphaChannel());
    for (const QString& key : image->textKeys()) FUZZ_CHECK(header->plainTextKeys.contains(key));
  }
  // A small picture the library reads is not refused, and is what the library reads.
  if (picture && header && header->whole && !header->inflated && header->width <= 256 &&
      header->height <= 256) {
    const QImage library = QImage::fromData(rest, "png");
    if (!library.isNull()) {
      FUZZ_CHECK(image.has_value());
      FUZZ_CHECK(*image == library);
    }
  }
  return 0;
}
