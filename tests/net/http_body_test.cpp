/*
 * Checks how a raw HTTP body is judged against its head: declared length, content coding and a cap
 * on the decoded size. Each table row runs twice, once whole through checkHttpBody and once in
 * small pieces through HttpBodyDecoder, and both must end in the same size or the same fault.
 * Separate tests cover a cap met in the middle of decoding, a receiver that throws, and the
 * reading of the charset parameter.
 */
#include "net/http_body.h"
#include "support/large_bodies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brumora {
namespace {

using test::BodyCoding;

// 10 bytes of opening, 3000 letters and 2 closing bytes make the 3012 bytes the table expects.
const QByteArray kText = QByteArray("{\"items\":[") + QByteArray(3000, 'a') + "]}";

// Puts a fault and a size into one string, so that a row can state either as its expected outcome.
std::string describe(const HttpBodyCheck& check) {
  if (check.error) return httpErrorKindName(*check.error);
  return std::to_string(check.body.size()) + " bytes";
}

// Changes eight bytes from a third of the way in and keeps the size, so a declared length still
// matches and only decoding can find the damage. XOR with a nonzero value changes every byte it
// touches. The input needs at least 12 bytes for the range to fit.
QByteArray corrupted(QByteArray bytes) {
  for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 8; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  return bytes;
}

struct BodyCase {
  const char* name;
  HttpBodyHead head;
  QByteArray raw;
  std::string expected;
  // 1 MiB unless a row sets its own: PlainOverTheCap uses 3000, which is 12 bytes too few for
  // kText.
  qint64 cap = qint64(1) << 20;
};

class HttpBodyChecks : public ::testing::TestWithParam<BodyCase> {};

TEST_P(HttpBodyChecks, WholeOrNamedFault) {
  const BodyCase& c = GetParam();
  const HttpBodyCheck whole = checkHttpBody(c.head, c.raw, c.cap);
  EXPECT_EQ(describe(whole), c.expected);
  if (!whole.error) {
    // Compares with a prefix of the body's own size, so rows that expect 0 bytes pass too; the
    // size itself was checked by describe above.
    EXPECT_EQ(whole.body, kText.left(whole.body.size()));
  }

  // The same bytes a few at a time decode to the same body or the same fault.
  HttpBodyDecoder decoder(c.head, c.cap);
  HttpBodyCheck pieces;
  const HttpBodyPieces append = [&pieces](QByteArrayView piece) { pieces.body += piece; };
  // Seven bytes at a time: kText takes 431 writes, the last one of 2 bytes. The loop stops at the
  // first fault, and an empty body is never written at all.
  for (qsizetype at = 0; at < c.raw.size() && !pieces.error; at += 7) {
    pieces.error = decoder.write(QByteArrayView(c.raw).sliced(at, std::min<qsizetype>(7, c.raw.size() - at)), append);
  }
  // finish finds what only the end can show, such as a body shorter than declared or a stream cut
  // off. It is skipped after a failed write so that the first fault is the one kept.
  if (!pieces.error) pieces.error = decoder.finish(append);
  EXPECT_EQ(describe(pieces), c.expected);
}

// Without a length the head declares none, and then only the coded stream itself can show that
// bytes are missing.
HttpBodyHead coded(BodyCoding coding, std::optional<qint64> length = std::nullopt) {
  HttpBodyHead head{.contentEncoding = test::contentEncodingOf(coding)};
  if (length) head.contentLength = QByteArray::number(*length);
  return head;
}

HttpBodyHead plain(qint64 length) { return {.contentLength = QByteArray::number(length)}; }

// Built from kText when the program starts, in order of definition, so kText has to stay above
// these.
const QByteArray kGzip = test::compressed(kText, BodyCoding::gzip);
const QByteArray kZlib = test::compressed(kText, BodyCoding::deflate);
const QByteArray kRaw = test::compressed(kText, BodyCoding::rawDeflate);
// 8 MiB of zeros once decoded, eight times the default cap of a row.
const QByteArray kBomb = test::compressedZeros(qint64(8) << 20, BodyCoding::gzip);

// A body short of its declared length is "closed", even when it is also a broken gzip stream; the
// same kind of cut without a length is "undecodable". More bytes than declared are "protocol". Two
// gzip members in a row decode as one body (1000 + 2012 bytes), while other bytes after the stream
// are a fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpBodyChecks,
    ::testing::Values(
        BodyCase{"PlainWhole", plain(kText.size()), kText, "3012 bytes"},
        BodyCase{"PlainWithoutLength", {}, kText, "3012 bytes"},
        BodyCase{"PlainShorterThanDeclared", plain(kText.size() + 1), kText, "closed"},
        BodyCase{"PlainLongerThanDeclared", plain(100), kText, "protocol"},
        BodyCase{"LengthNotANumber", {.contentLength = "12x"}, kText, "protocol"},
        BodyCase{"PlainOverTheCap", {}, kText, "too large", 3000},
        BodyCase{"GzipWhole", coded(BodyCoding::gzip, kGzip.size()), kGzip, "3012 bytes"},
        BodyCase{"GzipCutInHalfWithTheWholeLength", coded(BodyCoding::gzip, kGzip.size()), kGzip.left(kGzip.size() / 2),
                 "closed"},
        BodyCase{"GzipCutWithoutLength", coded(BodyCoding::gzip), kGzip.left(kGzip.size() - 4), "undecodable"},
        BodyCase{"GzipCorrupt", coded(BodyCoding::gzip, kGzip.size()), corrupted(kGzip), "undecodable"},
        BodyCase{"GzipTwoMembers", coded(BodyCoding::gzip), test::compressed(kText.left(1000), BodyCoding::gzip) +
                                                                test::compressed(kText.mid(1000), BodyCoding::gzip),
                 "3012 bytes"},
        BodyCase{"GzipWithTrailingBytes", coded(BodyCoding::gzip), kGzip + "junk", "undecodable"},
        BodyCase{"GzipBomb", coded(BodyCoding::gzip, kBomb.size()), kBomb, "too large"},
        BodyCase{"XGzip", {.contentEncoding = "x-gzip"}, kGzip, "3012 bytes"},
        BodyCase{"ZlibDeflate", coded(BodyCoding::deflate), kZlib, "3012 bytes"},
        BodyCase{"RawDeflate", coded(BodyCoding::rawDeflate), kRaw, "3012 bytes"},
        BodyCase{"DeflateWithTrailingBytes", coded(BodyCoding::deflate), kZlib + "x", "undecodable"},
        BodyCase{"DeflateCut", coded(BodyCoding::deflate), kZlib.left(kZlib.size() / 2), "undecodable"},
        BodyCase{"DeflateOneByte", coded(BodyCoding::deflate), kZlib.left(1), "undecodable"},
        BodyCase{"GzipNamedButPlain", coded(BodyCoding::gzip), kText, "undecodable"},
        BodyCase{"UnknownEncoding", {.contentEncoding = "br"}, kText, "undecodable"},
        BodyCase{"TwoLayers", {.contentEncoding = "gzip, gzip"}, kGzip, "undecodable"},
        BodyCase{"IdentityNamed", {.contentEncoding = " Identity "}, kText, "3012 bytes"},
        BodyCase{"EmptyGzipBody", coded(BodyCoding::gzip, 0), {}, "0 bytes"},
        BodyCase{"HeadAnswerCarriesNoBody", {.method = "HEAD", .contentEncoding = "gzip", .contentLength = "500"}, {},
                 "0 bytes"},
        BodyCase{"NoContentWithBytes", {.status = 204}, "x", "protocol"},
        BodyCase{"ErrorStatusCut", {.status = 500, .contentLength = "9000"}, kText, "closed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpBodyDecoder, ABombStopsAtTheCapWithoutMakingTheRest) {
  // 8 MiB of zeros against a cap of 1 MiB: decoding stops at the first piece over it.
  HttpBodyDecoder decoder(coded(BodyCoding::gzip), qint64(1) << 20);
  qint64 delivered = 0;
  const auto error = decoder.write(kBomb, [&](QByteArrayView piece) { delivered += piece.size(); });
  EXPECT_EQ(error, HttpErrorKind::tooLarge);
  // Nothing beyond the cap reaches the receiver. The decoder's own count may go over it, since the
  // piece that crosses the cap has already been made, but it stays far from the full 8 MiB.
  EXPECT_LE(delivered, qint64(1) << 20);
  EXPECT_LT(decoder.decodedBytes(), qint64(2) << 20);
}

TEST(HttpBodyDecoder, WhatTheTakerThrowsLeavesTheDecoderAndEndsTheBody) {
  HttpBodyDecoder decoder(plain(kText.size()), 1 << 20);
  const auto refuse = [](QByteArrayView) { throw std::runtime_error("disk full"); };
  EXPECT_THROW((void)decoder.write(kText, refuse), std::runtime_error);
  // All declared bytes were handed over before the throw, yet finish still reports a fault, so a
  // caller that swallows the exception cannot take the body for whole.
  EXPECT_TRUE(decoder.finish(refuse).has_value());
}

struct CharsetCase {
  const char* name;
  QByteArray contentType;
  // Expected in lower case and without quotes; empty when the content type has no such parameter.
  QByteArray charset;
};

class HttpCharsets : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(HttpCharsets, ParameterFound) { EXPECT_EQ(httpCharsetOf(GetParam().contentType), GetParam().charset); }

// The parameter's name matches in any case and spaces around the equals sign are ignored. What
// stands before the first semicolon is the type, so a lone "charset=utf-8" yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpCharsets,
    ::testing::Values(CharsetCase{"None", "application/x-ndjson", ""},
                      CharsetCase{"Plain", "text/plain; charset=UTF-8", "utf-8"},
                      CharsetCase{"Quoted", "text/plain; charset=\"windows-1251\"", "windows-1251"},
                      CharsetCase{"AfterOtherParameters", "text/plain;format=flowed ; CHARSET = koi8-r", "koi8-r"},
                      CharsetCase{"InTheTypeIsNoParameter", "charset=utf-8", ""},
                      CharsetCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
