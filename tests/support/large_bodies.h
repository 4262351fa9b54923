#pragma once

// Large and compressed answer bodies for tests and benchmarks, made as they are sent so that
// neither holds them whole.

#include "support/fake_http_server.h"

#include <QByteArray>
#include <QByteArrayView>

namespace brumora::test {

enum class BodyCoding {
  gzip,
  deflate,     // a zlib stream, as "deflate" is meant
  rawDeflate,  // the bare deflate data some servers send as "deflate"
};

// The Content-Encoding word of the coding.
[[nodiscard]] QByteArray contentEncodingOf(BodyCoding coding);
[[nodiscard]] QByteArray compressed(QByteArrayView text, BodyCoding coding);
// `size` zero bytes, compressed without ever being held: a body that grows a thousandfold when
// decoded.
[[nodiscard]] QByteArray compressedZeros(qint64 size, BodyCoding coding);

// The answer of "/sync/pull" for `games` classic games, each with `shotsPerGame` shots and as many
// stone positions (about 0.9 KB per shot), made one game at a time. Game ids are "g000000" on.
[[nodiscard]] FakeBodyStream legacyDataSetStream(int games, int shotsPerGame);
// The text of one game of that set, for sizing.
[[nodiscard]] QByteArray legacyGamePackageText(int game, int shotsPerGame);

// A dataset text of `lines` lines of about 200 bytes ("{"shot":<n>,...}\n"), made a few thousand
// lines at a time.
[[nodiscard]] FakeBodyStream datasetStream(qint64 lines);

}  // namespace brumora::test
