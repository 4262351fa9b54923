// The autosave is written 2 s after each change and at once on back and disposal: its encoding
// and write with 50,000 stroke points. The saved-situations grid with 100 boards holding
// 1920×1080 previews: decoding them all once, and opening the grid when they are cached.

#include "screens/tactics/core/tactics_autosave.h"
#include "board/board_preview_decode.h"
#include "board/tactics_board_widget.h"
#include "screens/tactics/tactics_preview.h"
#include "screens/tactics/tactics_saved_screen.h"
#include "storage/json_file_preference_store.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cmath>

namespace brumora {
namespace {

QList<TacticStroke> strokesOf(int strokes, int pointsEach) {
  QList<TacticStroke> out;
  for (int s = 0; s < strokes; ++s) {
    TacticStroke stroke{.color = "#ffe1535e", .width = 3.0};
    for (int k = 0; k < pointsEach; ++k)
      stroke.pts.append({0.02 + 0.96 * k / pointsEach, 0.05 + 0.9 * s / strokes + 0.01 * std::sin(k * 0.05)});
    out.append(stroke);
  }
  return out;
}

QList<TacticStone> stonesOf() {
  QList<TacticStone> out;
  for (int i = 0; i < 16; ++i) out.append({.x = 0.1 + 0.05 * i, .y = 0.3 + 0.01 * i, .color = i < 8 ? "red" : "yellow"});
  return out;
}

void BM_AutosaveEncode50kPoints(benchmark::State& state) {
  const QList<TacticStroke> strokes = strokesOf(250, 200);
  const QList<TacticStone> stones = stonesOf();
  for (auto _ : state) benchmark::DoNotOptimize(encodeTacticsAutosave(stones, strokes));
}
BENCHMARK(BM_AutosaveEncode50kPoints)->Unit(benchmark::kMillisecond);

// Encoding and the write to the preference file, as the timer does it.
void BM_AutosaveEncodeAndWrite50kPoints(benchmark::State& state) {
  QTemporaryDir dir;
  JsonFilePreferenceStore preferences(dir.filePath(QStringLiteral("prefs.json")));
  const QList<TacticStroke> strokes = strokesOf(250, 200);
  QList<TacticStone> stones = stonesOf();
  const QString key = QString::fromLatin1(kTacticsAutosaveKey);
  int n = 0;
  for (auto _ : state) {
    stones[0].x = 0.1 + 1e-6 * n++;  // a changed value, so the write is not skipped
    preferences.setString(key, encodeTacticsAutosave(stones, strokes));
  }
}
BENCHMARK(BM_AutosaveEncodeAndWrite50kPoints)->Unit(benchmark::kMillisecond);

// 100 boards whose previews are the board itself rendered at 1920×1080, each a little different.
std::vector<TacticBoard> boardsWithPreviews() {
  TacticsBoardWidget board({}, 35.0);
  board.resize(1920, 1080);
  std::vector<TacticBoard> out;
  for (int i = 0; i < 100; ++i) {
    QList<TacticStone> stones = stonesOf();
    stones[0].x = 0.3 + 0.004 * i;
    board.loadStones(stones);
    QImage image(1920, 1080, QImage::Format_RGB32);
    board.render(&image);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    out.push_back({.id = QString::number(1700000000000 + i),
                   .name = QStringLiteral("Situation %1").arg(i),
                   .createdAt = DateTime::local(2026, 1, 1 + i % 28),
                   .stones = stones,
                   .preview = QString::fromLatin1(png.toBase64())});
  }
  return out;
}

const std::vector<TacticBoard>& boards() {
  static const std::vector<TacticBoard> made = boardsWithPreviews();
  return made;
}

void BM_DecodeHundredPreviewsOnce(benchmark::State& state) {
  for (auto _ : state) {
    clearBoardPreviewCache();
    for (const TacticBoard& b : boards()) benchmark::DoNotOptimize(cachedBoardPreview(b));
  }
}
BENCHMARK(BM_DecodeHundredPreviewsOnce)->Unit(benchmark::kMillisecond);

// A preview of a few hundred bytes from another device whose chunk before the picture's data
// claims 2 GiB: refused without the image library setting aside what the chunk claims.
void BM_DecodePreviewClaimingALongChunk(benchmark::State& state) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  QByteArray chunk(8, '\0');
  qToBigEndian<quint32>(0x80000000U - 1, chunk.data());
  chunk.replace(4, 4, "zTXt");
  png.insert(png.indexOf("IDAT") - 4, chunk + "Comment");
  const QString text = QString::fromLatin1(png.toBase64());
  for (auto _ : state) benchmark::DoNotOptimize(decodeBoardPreview(text));
  state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_DecodePreviewClaimingALongChunk)->Unit(benchmark::kMillisecond);

void BM_HundredPreviewsCached(benchmark::State& state) {
  for (const TacticBoard& b : boards()) (void)cachedBoardPreview(b);
  for (auto _ : state) {
    for (const TacticBoard& b : boards()) benchmark::DoNotOptimize(cachedBoardPreview(b));
  }
}
BENCHMARK(BM_HundredPreviewsCached)->Unit(benchmark::kMillisecond);

// Opening the grid once the previews are cached: read the list, build 100 cards, paint the window.
void BM_OpenSavedGridCached(benchmark::State& state) {
  for (const TacticBoard& b : boards()) (void)cachedBoardPreview(b);
  TacticsServices services;
  services.storage.loadBoards = [] { return boards(); };
  for (auto _ : state) {
    TacticsSavedScreen screen([](const TacticBoard&) {}, services);
    screen.resize(1280, 800);
    screen.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(screen.grab());
  }
}
BENCHMARK(BM_OpenSavedGridCached)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora
