/*
 * Paints freehand strokes and arrows without redrawing the whole set on every paint. Paths before
 * the last are kept in one image; the last is drawn over it, and if it is a freehand stroke it
 * grows piece by piece in a second image. Both images and their counters hold only while the
 * controller's structure revision, the size and the pixel ratio stay the same; paint() checks this
 * first and otherwise starts afresh.
 */
#include "board/draw_painter.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace brumora {

namespace {

QPen strokePen(const QColor& color, double width) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Both head strokes run back from the tip: for an arrow pointing right the angle is 0, and
// subtracting the rotated vector puts their ends to the left.
void drawArrow(QPainter& p, QPointF from, QPointF tip) {
  p.drawLine(from, tip);
  const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
  for (const double side : {-DrawPainter::kArrowHeadAngle, DrawPainter::kArrowHeadAngle}) {
    const double a = angle + side;
    p.drawLine(tip, tip - QPointF(std::cos(a), std::sin(a)) * DrawPainter::kArrowHeadLength);
  }
}

// The size is in logical pixels: 100 by 50 at a ratio of 2 gives 200 by 100 real pixels, while
// painters on the image keep logical coordinates.
QImage blankImage(QSize size, qreal dpr) {
  QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

void DrawPainter::paintPath(QPainter& p, const DrawnPath& path) {
  const QColor color = QColor::fromRgba(path.color);
  if (path.points.isEmpty()) return;
  if (path.tool == DrawTool::arrow) {
    const QPointF start = path.arrowStart();
    const QPointF tip = path.arrowTip();
    // With no length there is no direction for a head, so a dot is drawn.
    if (start == tip) {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      const double radius = kArrowDotFactor * path.width;
      p.drawEllipse(start, radius, radius);
      return;
    }
    p.setPen(strokePen(color, path.width));
    p.setBrush(Qt::NoBrush);
    drawArrow(p, start, tip);
    return;
  }
  if (path.points.size() == 1) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(path.points.constFirst(), path.width / 2, path.width / 2);
    return;
  }
  p.setPen(strokePen(color, path.width));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(path.points.constData(), static_cast<int>(path.points.size()));
}

QRectF DrawPainter::bounds(const DrawnPath& path) {
  if (path.points.isEmpty()) return {};
  QRectF box(path.points.constFirst(), QSizeF(0, 0));
  for (const QPointF& q : path.points) box |= QRectF(q, QSizeF(0, 0));
  double margin = std::max(path.width, kArrowDotFactor * path.width);
  if (path.tool == DrawTool::arrow) {
    box |= QRectF(path.arrowTip(), QSizeF(0, 0));
    margin += kArrowHeadLength;
  }
  return box.adjusted(-margin - 1, -margin - 1, margin + 1, margin + 1);
}

void DrawPainter::rebuildFinished(const DrawingController& controller, QSize size, qreal dpr) {
  _finished = blankImage(size, dpr);
  _live = blankImage(size, dpr);
  _livePoints = 0;
  _finishedCount = 0;
  addFinished(controller);
}

void DrawPainter::addFinished(const DrawingController& controller) {
  const auto& paths = controller.paths();
  // The last path is left out even when its stroke has ended: of 3 paths, 2 count as finished.
  // Only appended paths are picked up here; a removal or edit needs a new structure revision to
  // show.
  const qsizetype finished = std::max<qsizetype>(0, paths.size() - 1);
  if (finished <= _finishedCount) return;
  QPainter p(&_finished);
  p.setRenderHint(QPainter::Antialiasing);
  for (qsizetype i = _finishedCount; i < finished; ++i) paintPath(p, paths[i]);
  _finishedCount = finished;
  // The stroke that was being drawn is among them now; the picture starts again for the next.
  if (_livePoints > 0) {
    _live.fill(Qt::transparent);
    _livePoints = 0;
  }
}

void DrawPainter::extendLive(const DrawnPath& path) {
  if (path.points.size() <= _livePoints) return;
  // Opaque, so the round ends of the pieces overlap without darkening; the alpha is applied once
  // when the picture is laid over the drawing.
  QColor color = QColor::fromRgba(path.color);
  color.setAlpha(255);
  QPainter p(&_live);
  p.setRenderHint(QPainter::Antialiasing);
  if (_livePoints == 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(path.points.constFirst(), path.width / 2, path.width / 2);
    _livePoints = 1;
  }
  if (path.points.size() > _livePoints) {
    p.setPen(strokePen(color, path.width));
    p.setBrush(Qt::NoBrush);
    // Starts one point back so the new piece joins the old: with 5 points drawn and 8 in the path,
    // it runs from index 4 over 4 points.
    p.drawPolyline(path.points.constData() + (_livePoints - 1), static_cast<int>(path.points.size() - _livePoints + 1));
    _livePoints = path.points.size();
  }
}

void DrawPainter::paint(QPainter& p, const DrawingController& controller, QSize size, qreal dpr, QRect exposed) {
  if (size.isEmpty()) return;
  if (controller.structureRevision() != _revision || size != _size || dpr != _dpr) {
    _revision = controller.structureRevision();
    _size = size;
    _dpr = dpr;
    rebuildFinished(controller, size, dpr);
  } else {
    addFinished(controller);
  }
  const auto& paths = controller.paths();
  // The images are read in real pixels: at a ratio of 2, an exposed 50 by 40 at (10, 20) reads 100
  // by 80 at (20, 40).
  const QRect source(QPointF(exposed.topLeft() * dpr).toPoint(), QSizeF(exposed.size() * dpr).toSize());
  p.drawImage(exposed, _finished, source);
  if (paths.isEmpty()) return;
  const DrawnPath& last = paths.constLast();
  // An arrow's head moves with its tip, so pieces already drawn could not be kept.
  if (last.tool == DrawTool::arrow || last.points.size() < 2) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintPath(p, last);
    p.restore();
    return;
  }
  extendLive(last);
  p.save();
  p.setOpacity(qAlpha(last.color) / 255.0);
  p.drawImage(exposed, _live, source);
  p.restore();
}

}  // namespace brumora
