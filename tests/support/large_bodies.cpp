/*
 * Makes test bodies piece by piece. Compression runs through a Compressor, which holds one zlib
 * stream and the output gathered so far: pieces go in through add(), the final one marked `last`,
 * and take() then hands over the result. The two stream functions instead return callables that
 * make the next stretch of text on each call. Their position lives in a shared counter, so copies
 * of one callable advance together and cannot start over.
 */
#include "support/large_bodies.h"

#include <zlib.h>

#include <memory>
#include <stdexcept>

namespace brumora::test {

namespace {

// zlib picks the wrapper from the window bits: 16 added gives a gzip header and trailer, the plain
// value a zlib header, a negative value neither.
int windowBitsOf(BodyCoding coding) {
  switch (coding) {
    case BodyCoding::gzip: return MAX_WBITS + 16;
    case BodyCoding::deflate: return MAX_WBITS;
    case BodyCoding::rawDeflate: return -MAX_WBITS;
  }
  return MAX_WBITS;
}

// Feeds pieces through one deflate stream.
class Compressor {
 public:
  explicit Compressor(BodyCoding coding) {
    // If this throws, the destructor does not run, so deflateEnd only sees a stream that was set
    // up.
    if (deflateInit2(&_stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBitsOf(coding), 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2");
  }
  ~Compressor() { deflateEnd(&_stream); }
  // The destructor frees the stream's zlib state, which a copy would share and free again.
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // The size of `text` has to fit uInt. Without `last`, zlib may hold input back for later, so
  // `_out` is a complete stream only after the piece marked `last`.
  void add(QByteArrayView text, bool last) {
    _stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    _stream.avail_in = static_cast<uInt>(text.size());
    char out[1 << 16];
    int status = Z_OK;
    // A full buffer means more output may be waiting; with `last` the loop also goes on until zlib
    // reports the stream's end.
    do {
      _stream.next_out = reinterpret_cast<Bytef*>(out);
      _stream.avail_out = sizeof out;
      status = deflate(&_stream, last ? Z_FINISH : Z_NO_FLUSH);
      _out.append(out, static_cast<qsizetype>(sizeof out - _stream.avail_out));
    } while (_stream.avail_out == 0 || (last && status != Z_STREAM_END));
  }
  [[nodiscard]] QByteArray take() { return std::move(_out); }

 private:
  z_stream _stream{};
  QByteArray _out;
};

// `shot` counts from 0, 16 to an end: 35 gives end 35 / 16 + 1 = 3 and shot number 35 % 16 + 1 =
// 4.
QByteArray shotText(const QByteArray& gameId, int shot) {
  const QByteArray end = QByteArray::number(shot / 16 + 1);
  const QByteArray number = QByteArray::number(shot % 16 + 1);
  return R"({"gameId":")" + gameId + R"(","endNumber":)" + end + R"(,"shotNumber":)" + number +
         R"(,"team":"red","shotCategory":"draw_guard","difficulty":2,"scorePercent":75,"turn":"in",)"
         R"("playerName":"Anna Petrova","note":"came up a little short of the top four","tacticNote":null,)"
         R"("teamNote":null,"targetX":0.5,"targetY":0.25,"broomX":0.45,"broomY":0.1,"firstContactX":null,)"
         R"("firstContactY":null,"contactShiftsJson":"[]","stoneEndX":0.52,"stoneEndY":0.27,)"
         R"("stoneOutsJson":null,"throwingStoneNumber":3})";
}

// Numbers ends and shots as shotText does, so the same `shot` yields a matching pair of records.
QByteArray stoneText(const QByteArray& gameId, int shot) {
  return R"({"gameId":")" + gameId + R"(","endNumber":)" + QByteArray::number(shot / 16 + 1) +
         R"(,"shotNumber":)" + QByteArray::number(shot % 16 + 1) +
         R"(,"team":"yellow","x":0.4375,"y":0.2890625,"stoneNumber":5,"xm":0.8125,"ym":1.25})";
}

}  // namespace

// Both deflate forms share one word, so a receiver cannot tell them apart by the header.
QByteArray contentEncodingOf(BodyCoding coding) { return coding == BodyCoding::gzip ? "gzip" : "deflate"; }

QByteArray compressed(QByteArrayView text, BodyCoding coding) {
  Compressor compressor(coding);
  compressor.add(text, true);
  return compressor.take();
}

QByteArray compressedZeros(qint64 size, BodyCoding coding) {
  Compressor compressor(coding);
  const QByteArray zeros(1 << 20, '\0');
  // For 2.5 MiB the pieces are 1, 1 and 0.5 MiB, and `left == piece` marks the third as last. With
  // size 0 nothing is added and the result is empty, without even a header.
  for (qint64 left = size; left > 0; left -= zeros.size()) {
    const qsizetype piece = static_cast<qsizetype>(std::min<qint64>(left, zeros.size()));
    compressor.add(QByteArrayView(zeros).first(piece), left == piece);
  }
  return compressor.take();
}

QByteArray legacyGamePackageText(int game, int shotsPerGame) {
  const QByteArray id = "g" + QByteArray::number(game).rightJustified(6, '0');
  QByteArray text = R"({"id":")" + id +
                    R"(","redTeamName":"Northern Lights","yellowTeamName":"Granite","createdAt":"2024-05-01T10:00:00.000Z",)"
                    R"("ends":8,"tournamentId":null,"status":"completed","winnerTeamName":"Granite","finalRedScore":4,)"
                    R"("finalYellowScore":6,"hammerTeamColor":"yellow","discipline":"classic","shots":[)";
  for (int shot = 0; shot < shotsPerGame; ++shot) {
    if (shot > 0) text += ',';
    text += shotText(id, shot);
  }
  text += R"(],"stones":[)";
  for (int shot = 0; shot < shotsPerGame; ++shot) {
    if (shot > 0) text += ',';
    text += stoneText(id, shot);
  }
  text += R"(],"endScores":[{"gameId":")" + id + R"(","endNumber":1,"redScore":1,"yellowScore":0}]})";
  return text;
}

FakeBodyStream legacyDataSetStream(int games, int shotsPerGame) {
  // With 2 games the calls return the opening, game 0, a comma with game 1, the closing "]}", then
  // empty arrays.
  auto next = std::make_shared<int>(-1);
  return [next, games, shotsPerGame]() -> QByteArray {
    const int game = (*next)++;
    if (game == -1) return R"({"teams":[{"name":"Granite"}],"dm_teams":[],"tournaments":[],"tactics":[],"games":[)";
    if (game < games) return (game > 0 ? "," : "") + legacyGamePackageText(game, shotsPerGame);
    if (game == games) return "]}";
    return {};
  };
}

FakeBodyStream datasetStream(qint64 lines) {
  auto next = std::make_shared<qint64>(0);
  return [next, lines]() -> QByteArray {
    QByteArray piece;
    // `*next` outlives the call while `i` limits the piece: 10000 lines come as 4096, 4096 and
    // 1808, then empty pieces.
    for (int i = 0; i < 4096 && *next < lines; ++i, ++*next) {
      piece += R"({"shot":)" + QByteArray::number(*next) +
               R"(,"category":"draw_guard","difficulty":2,"score":75,"turn":"in","player":"Анна Петрова",)"
               R"("end":3,"hammer":true,"stones":[[0.4375,0.2890625],[0.5,0.25]]})"
               "\n";
    }
    return piece;
  };
}

}  // namespace brumora::test
