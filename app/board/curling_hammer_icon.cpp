/*
 * Paints a hammer from rounded rectangles and offers it as a small widget that ignores the mouse.
 * The widget paints from a cached picture: paintEvent alone renders it anew, and a theme change
 * merely asks for a repaint when the colour differs from the rendered one.
 */
#include "board/curling_hammer_icon.h"

#include "board/core/game_bar_texts.h"
#include "ui/theme.h"

#include <QPainter>

namespace brumora {

void paintCurlingHammer(QPainter& painter, const QRectF& box, const QColor& color) {
  const double w = std::min(box.width(), box.height());
  const HammerShape shape = hammerShape(w);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.center());
  painter.rotate(shape.rotationDegrees);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(shape.handle, shape.handleRadius, shape.handleRadius);
  painter.drawRoundedRect(shape.head, shape.headRadius, shape.headRadius);
  QColor highlight = color;
  // Multiplied, so a translucent colour keeps its share: alpha 0.5 with an opacity of 0.4 gives
  // 0.2.
  highlight.setAlphaF(highlight.alphaF() * shape.highlightOpacity);
  painter.setBrush(highlight);
  painter.drawRect(shape.highlight);
  painter.restore();
}

CurlingHammerIcon::CurlingHammerIcon(int size, QWidget* parent) : QWidget(parent), _size(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(&AppTheme::of(this), &AppTheme::changed, this, &CurlingHammerIcon::themeChanged);
}

void CurlingHammerIcon::themeChanged() {
  if (themeColor(this, &ColorRoles::primary) != _renderedColor) update();
}

void CurlingHammerIcon::paintEvent(QPaintEvent*) {
  const QColor color = themeColor(this, &ColorRoles::primary);
  const qreal dpr = devicePixelRatioF();
  // The first paint gets here because _renderedColor is still invalid. Moving to a screen of
  // another pixel ratio also needs a new picture.
  if (color != _renderedColor || _picture.devicePixelRatio() != dpr) {
    _picture = QPixmap(QSize(_size, _size) * dpr);
    // Must be set before painting, so that a size of 15 at ratio 2 fills all 30 device pixels.
    _picture.setDevicePixelRatio(dpr);
    _picture.fill(Qt::transparent);
    QPainter p(&_picture);
    paintCurlingHammer(p, QRectF(0, 0, _size, _size), color);
    _renderedColor = color;
    ++_renderCount;
  }
  QPainter p(this);
  p.drawPixmap(0, 0, _picture);
}

}  // namespace brumora
