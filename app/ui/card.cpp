/*
 * Marks widgets as cards with a dynamic property, which works on a widget of any class, and finds
 * the nearest marked one by walking up the parents. Surface marks itself on construction and
 * paints a rounded fill, looking its colours up on each paint.
 */
#include "ui/card.h"

#include <QPainter>
#include <QPainterPath>

namespace brumora {
namespace {
constexpr const char* kCardProperty = "brumoraCard";
}

void markAsCard(QWidget* widget) { widget->setProperty(kCardProperty, true); }

bool isCard(const QWidget* widget) {
  return widget != nullptr && widget->property(kCardProperty).toBool();
}

QWidget* enclosingCard(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (isCard(w)) return w;
  }
  return widget;
}

Surface::Surface(SurfaceStyle style, QWidget* parent) : QWidget(parent), _style(style) {
  markAsCard(this);
  setAttribute(Qt::WA_StyledBackground, false);
}

void Surface::setSurfaceStyle(const SurfaceStyle& style) {
  _style = style;
  update();
}

void Surface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r = QRectF(rect());
  // The outline is centred on the path; half a pixel inwards keeps its full width inside the
  // widget.
  if (_style.outline != nullptr) r.adjust(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  if (_style.topCornersOnly) {
    // Extend below the bottom so only the top corners are round.
    path.addRoundedRect(r.adjusted(0, 0, 0, _style.radius), _style.radius, _style.radius);
    // Cuts the extension off again: at height 100 and radius 12 the shape is 112 high and its
    // lower curves start at 100, so straight sides remain.
    QPainterPath clip;
    clip.addRect(r);
    path = path.intersected(clip);
  } else {
    path.addRoundedRect(r, _style.radius, _style.radius);
  }
  p.fillPath(path, themeColor(this, _style.color));
  if (_style.outline != nullptr) {
    p.setPen(QPen(themeColor(this, _style.outline), 1));
    p.drawPath(path);
  }
}

}  // namespace brumora
