// The tactics preview decoder: Base64 text from another device to a bounded picture.
// The first byte chooses the form of the rest: even, the text as it arrives in a board; odd, the
// picture's own bytes (encoded here), so that mutations reach the image decoder itself.
// Promises: any text gives a picture within the side limit or none.

#include "fuzz/fuzz_target.h"
#include "board/board_preview_decode.h"

using namespace brumora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
  const QString text =
      (data[0] & 1) != 0 ? QString::fromLatin1(rest.toBase64()) : QString::fromUtf8(rest);
  if (const std::optional<QImage> image = decodeBoardPreview(text)) {
    FUZZ_CHECK(!image->isNull());
    FUZZ_CHECK(image->width() <= kMaxPreviewSide && image->height() <= kMaxPreviewSide);
  }
  return 0;
}
