// The tactics tab must follow the pointer: one drag step of a stone (eight collision passes over
// sixteen stones) and one paint of the drawing layer while a drawing of 20,000 points grows.
// The autosave and the saved-situations grid are measured in tactics_saved_bench.cpp.

#include "board/draw_painter.h"
#include "board/core/drawing_controller.h"
#include "board/core/tactics_board_model.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace brumora {
namespace {

constexpr QSize kBox(1920, 1080);

// A crowded house: every stone within two metres of the button, the dragged one among them.
void BM_DragStep(benchmark::State& state) {
  TacticsBoardModel model(35.0);
  model.layout(QSizeF(kBox));
  const TacticsSheet& s = model.sheet();
  QList<TacticStone> stones;
  for (int i = 0; i < 16; ++i) {
    const double a = i * 0.7;
    const double d = 0.15 + 0.12 * i;
    stones.append({.x = (s.centerX + std::cos(a) * d * s.m) / s.w, .y = (s.teeY + std::sin(a) * d * s.m) / s.h,
                   .color = i < 8 ? "red" : "yellow"});
  }
  model.loadStones(stones);
  double step = 1.5;
  for (auto _ : state) {
    model.move(0, QPointF(step, 0.5));
    step = -step;
    benchmark::DoNotOptimize(model.stones().data());
  }
}
BENCHMARK(BM_DragStep);

// `finished` strokes already on the board plus the stroke being drawn; each iteration adds one
// point to it and paints the layer as the widget does after that change.
void paintWhileDrawing(benchmark::State& state, int finishedStrokes, int pointsPerStroke, int livePoints) {
  DrawingController controller;
  const auto wave = [](int k, int stroke) {
    return QPointF(40 + (k * 7) % 1800, 60 + stroke * 9 + 30 * std::sin(k * 0.05));
  };
  for (int st = 0; st < finishedStrokes; ++st) {
    controller.startPath(wave(0, st));
    for (int k = 1; k < pointsPerStroke; ++k) controller.addPoint(wave(k, st));
  }
  controller.setColor(0xFFE1535Eu);
  controller.startPath(wave(0, finishedStrokes));
  int k = 1;
  for (; k < livePoints; ++k) controller.addPoint(wave(k, finishedStrokes));

  QImage target(kBox, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  DrawPainter painter;
  {
    QPainter p(&target);
    painter.paint(p, controller, kBox, 1.0, QRect(QPoint(), kBox));  // the first paint builds the caches
  }
  for (auto _ : state) {
    controller.addPoint(wave(k++, finishedStrokes));
    QPainter p(&target);
    painter.paint(p, controller, kBox, 1.0, QRect(QPoint(), kBox));
  }
}

void BM_PaintManyStrokes(benchmark::State& state) { paintWhileDrawing(state, 100, 200, 2); }
BENCHMARK(BM_PaintManyStrokes)->Unit(benchmark::kMillisecond);

void BM_PaintOneLongStroke(benchmark::State& state) { paintWhileDrawing(state, 0, 0, 20000); }
BENCHMARK(BM_PaintOneLongStroke)->Unit(benchmark::kMillisecond);

// Pen down over a drawing of 20,000 points: the stroke just finished joins the kept picture.
void BM_StartStrokeOverLargeDrawing(benchmark::State& state) {
  DrawingController controller;
  for (int st = 0; st < 100; ++st) {
    controller.startPath({40.0, 60.0 + st * 9});
    for (int k = 1; k < 200; ++k) controller.addPoint({40.0 + (k * 7) % 1800, 60 + st * 9 + 30 * std::sin(k * 0.05)});
  }
  QImage target(kBox, QImage::Format_ARGB32_Premultiplied);
  DrawPainter painter;
  {
    QPainter p(&target);
    painter.paint(p, controller, kBox, 1.0, QRect(QPoint(), kBox));
  }
  int n = 0;
  for (auto _ : state) {
    const QPointF start(100.0 + (n++ * 13) % 1700, 900);
    controller.startPath(start);
    controller.addPoint(start + QPointF(40, -30));
    QPainter p(&target);
    painter.paint(p, controller, kBox, 1.0, QRect(QPoint(), kBox));
  }
}
BENCHMARK(BM_StartStrokeOverLargeDrawing)->Unit(benchmark::kMillisecond);

// Without the painter's pictures: every path drawn afresh, as a plain repaint would.
void BM_PaintEverythingAfresh(benchmark::State& state) {
  DrawingController controller;
  for (int st = 0; st < 100; ++st) {
    controller.startPath({40.0, 60.0 + st * 9});
    for (int k = 1; k < 200; ++k) controller.addPoint({40.0 + (k * 7) % 1800, 60 + st * 9 + 30 * std::sin(k * 0.05)});
  }
  QImage target(kBox, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    for (const DrawnPath& path : controller.paths()) DrawPainter::paintPath(p, path);
  }
}
BENCHMARK(BM_PaintEverythingAfresh)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brumora

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
