/*
 * Decodes an HTTP answer's body piece by piece, within a limit on the decoded size. The
 * constructor works out from the head whether a body is due, its declared length and its
 * compression. write() then takes the raw bytes in order, and finish() is called once at the end
 * to find out whether anything is missing. The first error is kept and returned by later calls.
 * checkHttpBody runs these steps over a body already held in full.
 */
#include "net/http_body.h"

#include <QList>

#include <zlib.h>

#include <algorithm>
#include <array>

namespace brumora {

namespace {

// Bounds each piece handed to the taker and is also the size of the inflate buffer.
constexpr qsizetype kPiece = qsizetype(256) * 1024;

enum class Coding { identity, gzip, deflate, unknown };

// Empty words and "identity" do not count as a layer: "identity, gzip" is gzip, while "gzip, gzip"
// is unknown.
Coding codingOf(const QByteArray& header) {
  Coding coding = Coding::identity;
  for (const QByteArray& part : header.split(',')) {
    const QByteArray word = part.trimmed().toLower();
    if (word.isEmpty() || word == "identity") continue;
    // One layer of compression is all we ask for; two are not undone.
    if (coding != Coding::identity) return Coding::unknown;
    if (word == "gzip" || word == "x-gzip") {
      coding = Coding::gzip;
    } else if (word == "deflate") {
      coding = Coding::deflate;
    } else {
      return Coding::unknown;
    }
  }
  return coding;
}

// Answers that carry no body whatever their headers say.
bool expectsBody(const HttpBodyHead& head) {
  if (head.method == "HEAD") return false;
  return !(head.status < 200 || head.status == 204 || head.status == 304);
}

// "deflate" is meant to be a zlib stream, but some servers send the bare deflate data.
bool looksLikeZlib(unsigned char first, unsigned char second) {
  // A zlib header has the method in the low four bits of its first byte, and its two bytes, read
  // as one big-endian number, divide by 31: 0x78 0x9C is 30876, or 31 * 996.
  return (first & 0x0F) == Z_DEFLATED && ((first << 8) | second) % 31 == 0;
}

}  // namespace

// Owns the zlib state. Copying is ruled out because two owners would both release it, and
// inflateEnd runs only after a successful start.
struct HttpBodyDecoder::Inflater {
  explicit Inflater(Coding coding) : coding(coding) {}
  ~Inflater() {
    if (started) inflateEnd(&stream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool start(int windowBits) {
    started = inflateInit2(&stream, windowBits) == Z_OK;
    return started;
  }

  Coding coding;
  // Zeroed, so that zlib uses its default allocators.
  z_stream stream{};
  bool started = false;
  bool ended = false;    // the compressed stream reached its end
  QByteArray lead;       // deflate: the first byte, until the second says which form it is
  std::array<char, kPiece> out{};
};

// Cannot return an error, so it stores one for the next write() or finish() to report. When no
// body is due, length and coding are not examined.
HttpBodyDecoder::HttpBodyDecoder(const HttpBodyHead& head, qint64 maxDecodedBytes)
    : _expectsBody(expectsBody(head)), _maxDecoded(maxDecodedBytes) {
  if (!_expectsBody) return;
  if (head.contentLength) {
    bool ok = false;
    const qint64 declared = head.contentLength->trimmed().toLongLong(&ok);
    if (!ok || declared < 0) {
      _error = HttpErrorKind::protocol;
      return;
    }
    // Counts raw bytes as sent, before any decompression.
    _declared = declared;
  }
  switch (codingOf(head.contentEncoding)) {
    case Coding::identity: break;
    case Coding::gzip:
      _inflater = std::make_unique<Inflater>(Coding::gzip);
      // Adding 16 tells zlib to expect a gzip header and trailer.
      if (!_inflater->start(MAX_WBITS + 16)) _error = HttpErrorKind::undecodable;
      break;
    // Not started yet: the window setting depends on the first two bytes, which inflate() waits
    // for.
    case Coding::deflate: _inflater = std::make_unique<Inflater>(Coding::deflate); break;
    case Coding::unknown: _error = HttpErrorKind::undecodable; break;
  }
}

// Defined here because unique_ptr needs the complete Inflater type to delete it.
HttpBodyDecoder::~HttpBodyDecoder() = default;

std::optional<HttpErrorKind> HttpBodyDecoder::fail(HttpErrorKind kind) {
  if (!_error) _error = kind;
  return _error;
}

std::optional<HttpErrorKind> HttpBodyDecoder::deliver(QByteArrayView piece, const HttpBodyPieces& pieces) {
  if (piece.isEmpty()) return std::nullopt;
  // Subtracting avoids overflow in the sum. With a limit of 10 and 8 delivered, a piece of 2
  // passes and one of 3 fails without being delivered.
  if (piece.size() > _maxDecoded - _decoded) return fail(HttpErrorKind::tooLarge);
  _decoded += piece.size();
  try {
    pieces(piece);
  } catch (...) {
    _error = HttpErrorKind::closed;  // the taker gave up: nothing more goes to it
    throw;
  }
  return std::nullopt;
}

std::optional<HttpErrorKind> HttpBodyDecoder::write(QByteArrayView raw, const HttpBodyPieces& pieces) {
  if (_error) return _error;
  if (raw.isEmpty()) return std::nullopt;
  if (!_expectsBody) return fail(HttpErrorKind::protocol);
  // Checked before anything is passed on, so a block that runs past the declared length is refused
  // whole.
  if (_declared && raw.size() > *_declared - _received) return fail(HttpErrorKind::protocol);
  _received += raw.size();
  if (!_inflater) {
    // Cuts large input up for the taker: 600 KiB arrives as 256, 256 and 88.
    for (qsizetype at = 0; at < raw.size(); at += kPiece) {
      if (auto error = deliver(raw.sliced(at, std::min(kPiece, raw.size() - at)), pieces)) return error;
    }
    return std::nullopt;
  }
  return inflate(raw, pieces);
}

std::optional<HttpErrorKind> HttpBodyDecoder::inflate(QByteArrayView raw, const HttpBodyPieces& pieces) {
  Inflater& z = *_inflater;
  // Declared outside the block because raw may become a view of it and is read until the loop
  // ends.
  QByteArray joined;
  if (!z.started) {
    // Which deflate form it is shows in the first two bytes.
    if (z.lead.size() + raw.size() < 2) {
      z.lead += raw.toByteArray();
      return std::nullopt;
    }
    joined = z.lead + raw.toByteArray();
    z.lead.clear();
    raw = joined;
    const auto first = static_cast<unsigned char>(raw[0]);
    const auto second = static_cast<unsigned char>(raw[1]);
    // A negative value makes zlib read bare deflate data, with no header or checksum.
    if (!z.start(looksLikeZlib(first, second) ? MAX_WBITS : -MAX_WBITS)) return fail(HttpErrorKind::undecodable);
  }
  // finish() comes here with empty input; a stream that has already ended needs no further pass.
  if (z.ended && raw.isEmpty()) return std::nullopt;
  // The cast only satisfies zlib's pointer type; inflate does not write to its input.
  z.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.stream.avail_in = static_cast<uInt>(raw.size());
  // Until the input is used up and no output is held back.
  do {
    if (z.ended) {
      // Bytes after the end: another gzip member may follow, nothing may follow deflate data.
      if (z.coding != Coding::gzip || inflateReset(&z.stream) != Z_OK) return fail(HttpErrorKind::undecodable);
      z.ended = false;
    }
    // The buffer is reused on each pass. If it comes back full, zlib may hold more output, so the
    // loop goes on even with the input used up.
    z.stream.next_out = reinterpret_cast<Bytef*>(z.out.data());
    z.stream.avail_out = static_cast<uInt>(z.out.size());
    const int status = ::inflate(&z.stream, Z_NO_FLUSH);
    const qsizetype made = static_cast<qsizetype>(z.out.size() - z.stream.avail_out);
    // Z_BUF_ERROR means no progress was possible, not that the data is bad, so it is let through
    // here.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return fail(HttpErrorKind::undecodable);
    if (auto error = deliver(QByteArrayView(z.out.data(), made), pieces)) return error;
    if (status == Z_STREAM_END) {
      z.ended = true;
    } else if (status == Z_BUF_ERROR) {
      break;  // nothing more can be made before more input comes
    }
  } while (z.stream.avail_in > 0 || (!z.ended && z.stream.avail_out == 0));
  return std::nullopt;
}

std::optional<HttpErrorKind> HttpBodyDecoder::finish(const HttpBodyPieces& pieces) {
  if (_error) return _error;
  if (!_expectsBody) return std::nullopt;
  // A body shorter than declared means that the connection ended early.
  if (_declared && _received < *_declared) return fail(HttpErrorKind::closed);
  // A compressed answer with no bytes at all is accepted as an empty body.
  if (_inflater && _received > 0) {
    if (!_inflater->started) return fail(HttpErrorKind::undecodable);  // one byte is no stream
    if (auto error = inflate({}, pieces)) return error;
    // Catches a cut-off stream even when no length was declared.
    if (!_inflater->ended) return fail(HttpErrorKind::undecodable);
  }
  return std::nullopt;
}

HttpBodyCheck checkHttpBody(const HttpBodyHead& head, QByteArrayView raw, qint64 maxDecodedBytes) {
  HttpBodyCheck check;
  HttpBodyDecoder decoder(head, maxDecodedBytes);
  const HttpBodyPieces append = [&check](QByteArrayView piece) { check.body += piece; };
  check.error = decoder.write(raw, append);
  if (!check.error) check.error = decoder.finish(append);
  // Pieces may have arrived before the error, so they are dropped: a failed check has no body.
  if (check.error) check.body.clear();
  return check;
}

QByteArray httpCharsetOf(QByteArrayView contentType) {
  const QList<QByteArray> parts = contentType.toByteArray().split(';');
  // Starts at 1 because part 0 is the media type. The first charset wins: text/html;
  // Charset="UTF-8" gives utf-8, and none gives an empty result.
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray part = parts[i].trimmed();
    const qsizetype equals = part.indexOf('=');
    if (equals < 0 || part.left(equals).trimmed().toLower() != "charset") continue;
    QByteArray value = part.mid(equals + 1).trimmed();
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
    return value.toLower();
  }
  return {};
}

}  // namespace brumora
