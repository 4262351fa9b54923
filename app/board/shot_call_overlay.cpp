/*
 * Draws a called shot over the board from geometry worked out afresh for the size at each paint.
 * From bottom to top come the delivery dashes, the path with its arrow head, the broom and the
 * target, and a part the geometry lacks is skipped. The widget only stores the options, turns the
 * painter for a rotated board and lets the mouse through.
 */
#include "board/shot_call_overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace brumora {

namespace {

QPen roundPen(const QColor& color, double width) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(float(opacity));
  return color;
}

}  // namespace

// Qt applies the rotation to a point first and the translation second, so (x, y) lands on (width -
// x, height - y): on a 400 by 800 board, (100, 50) goes to (300, 750).
QTransform boardHalfTurn(QSizeF size, bool rotated) {
  if (!rotated) return {};
  return QTransform::fromTranslate(size.width(), size.height()).rotate(180);
}

void ShotCallOverlayPainter::paint(QPainter& p, QSizeF size) const {
  const ShotCallColors& c = kShotCallColors;
  const ShotCallGeometry g = ShotCallGeometry::of(_points, size);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Intersecting keeps any clip the caller has set instead of replacing it.
  p.setClipRect(g.clip, Qt::IntersectClip);

  if (!g.deliveryDashes.empty()) {
    p.setPen(roundPen(withOpacity(c.deliveryLine, c.deliveryLineOpacity), g.deliveryLineWidth));
    p.drawLines(g.deliveryDashes.data(), int(g.deliveryDashes.size()));
  }
  if (!g.path.isEmpty()) {
    p.setPen(roundPen(c.path, g.pathWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(g.path));
    // Nested here, so a head is drawn only along with a path.
    if (g.arrowHead) {
      p.setPen(roundPen(c.path, g.arrowWidth));
      p.drawLine(g.arrowHead->first);
      p.drawLine(g.arrowHead->second);
    }
  }
  if (g.broom) {
    p.setPen(roundPen(c.broomStick, g.broom->stickWidth));
    p.drawLine(g.broom->stick);
    p.setPen(Qt::NoPen);
    p.setBrush(c.broomHead);
    p.drawRoundedRect(g.broom->head, g.broom->headRadius, g.broom->headRadius);
    // The halo goes over the head in the same colour at haloOpacity.
    p.setBrush(withOpacity(c.broomHead, c.haloOpacity));
    p.drawRoundedRect(g.broom->halo, g.broom->haloRadius, g.broom->haloRadius);
  }
  if (g.target) {
    p.setPen(QPen(_targetColor, g.target->ringWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(g.target->center, g.target->ringRadius, g.target->ringRadius);
    // Without a pen the dot keeps exactly dotRadius; a stroke would widen it.
    p.setPen(Qt::NoPen);
    p.setBrush(_targetColor);
    p.drawEllipse(g.target->center, g.target->dotRadius, g.target->dotRadius);
  }
  p.restore();
}

ShotCallOverlay::ShotCallOverlay(ShotCallOverlayOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void ShotCallOverlay::setOptions(ShotCallOverlayOptions options) {
  if (options == _options) return;
  _options = std::move(options);
  update();
}

void ShotCallOverlay::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  // The points stay in unrotated board coordinates; only the painter turns, and the clip turns
  // with it.
  p.setTransform(boardHalfTurn(QSizeF(size()), _options.isRotated));
  ShotCallOverlayPainter(_options.points, _options.targetColor).paint(p, QSizeF(size()));
}

}  // namespace brumora
