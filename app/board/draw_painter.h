#pragma once

#include "board/core/drawing_controller.h"

#include <QImage>
#include <QRect>

class QPainter;

namespace brumora {

// Paints a drawing. Every path but the last is kept in an image while the paths stay the same;
// the last one, the stroke being drawn, is added to a picture of its own point by point, so a
// paint costs the same however long the drawing is.
class DrawPainter {
 public:
  static constexpr double kArrowHeadLength = 16.0;
  static constexpr double kArrowHeadAngle = 0.45;  // radians either side of the shaft
  static constexpr double kArrowDotFactor = 1.2;   // a point-like arrow: a dot of 1.2 widths

  // Paints `controller`'s drawing over a box of `size` logical pixels at `dpr`.
  void paint(QPainter& p, const DrawingController& controller, QSize size, qreal dpr, QRect exposed);

  // One path, straight onto the painter.
  static void paintPath(QPainter& p, const DrawnPath& path);
  // The box a path covers, its line width included.
  [[nodiscard]] static QRectF bounds(const DrawnPath& path);

 private:
  void rebuildFinished(const DrawingController& controller, QSize size, qreal dpr);
  void addFinished(const DrawingController& controller);
  void extendLive(const DrawnPath& path);

  QImage _finished;  // every path but the last
  QImage _live;      // the last pen path, opaque; painted at its colour's alpha
  quint64 _revision = ~0ull;
  QSize _size;
  qreal _dpr = 0.0;
  qsizetype _finishedCount = 0;  // paths in `_finished`
  qsizetype _livePoints = 0;     // points of the last path already in `_live`
};

}  // namespace brumora
