#pragma once

// What the client makes of the bytes of an answer's body, without a socket: the length checked
// against the declared one, the content encoding (gzip, deflate) undone, and the decoded size held
// under a cap. Any bytes may be given; a body that is not whole is reported, never passed on.

#include "net/http_client.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <optional>

namespace brumora {

// The parts of an answer's head that its body is checked against.
struct HttpBodyHead {
  int status = 200;
  QByteArray method = "GET";
  // The Content-Encoding header as sent; empty when there was none.
  QByteArray contentEncoding{};
  // The Content-Length header as sent (it counts the encoded bytes); none when there was none.
  std::optional<QByteArray> contentLength{};
};

// Takes the next decoded piece. It may throw: the exception leaves the decoder and the body ends.
using HttpBodyPieces = std::function<void(QByteArrayView piece)>;

// Decodes one body as it arrives and says why it is not a whole one:
// - `closed`: fewer bytes than the declared length;
// - `protocol`: more bytes than the declared length, or a length that is not a number;
// - `undecodable`: an encoding other than gzip, deflate or identity, bytes that do not decode, or a
//   compressed stream that does not end where the body ends;
// - `tooLarge`: more than `maxDecodedBytes` once decoded (found before they are all made).
// After the first error every further call answers it again and delivers nothing.
class HttpBodyDecoder {
 public:
  HttpBodyDecoder(const HttpBodyHead& head, qint64 maxDecodedBytes);
  ~HttpBodyDecoder();
  HttpBodyDecoder(const HttpBodyDecoder&) = delete;
  HttpBodyDecoder& operator=(const HttpBodyDecoder&) = delete;

  // The next bytes as received; decoded pieces (at most 256 KiB each) go to `pieces`.
  [[nodiscard]] std::optional<HttpErrorKind> write(QByteArrayView raw, const HttpBodyPieces& pieces);
  // The body has ended.
  [[nodiscard]] std::optional<HttpErrorKind> finish(const HttpBodyPieces& pieces);

  [[nodiscard]] qint64 receivedBytes() const { return _received; }
  [[nodiscard]] qint64 decodedBytes() const { return _decoded; }

 private:
  struct Inflater;
  [[nodiscard]] std::optional<HttpErrorKind> fail(HttpErrorKind kind);
  [[nodiscard]] std::optional<HttpErrorKind> deliver(QByteArrayView piece, const HttpBodyPieces& pieces);
  [[nodiscard]] std::optional<HttpErrorKind> inflate(QByteArrayView raw, const HttpBodyPieces& pieces);

  bool _expectsBody = true;
  std::optional<qint64> _declared;
  qint64 _maxDecoded;
  qint64 _received = 0;
  qint64 _decoded = 0;
  std::optional<HttpErrorKind> _error;
  std::unique_ptr<Inflater> _inflater;  // none for an identity body
};

// A whole body at once: the decoded bytes, or why it is not whole.
struct HttpBodyCheck {
  std::optional<HttpErrorKind> error{};
  QByteArray body{};
};
[[nodiscard]] HttpBodyCheck checkHttpBody(const HttpBodyHead& head, QByteArrayView raw, qint64 maxDecodedBytes);

// The "charset" parameter of a Content-Type value, lower case and unquoted; empty when there is
// none.
[[nodiscard]] QByteArray httpCharsetOf(QByteArrayView contentType);

}  // namespace brumora
