/*
 * Draws an open arc whose start angle follows an endlessly looping animation, started on show if
 * animations are enabled and stopped on hide.
 */
#include "frame/busy_indicator.h"

#include "ui/motion.h"
#include "ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace brumora {

namespace {
constexpr int kTurnMs = 1100;
constexpr double kStroke = 4.0;
constexpr int kArcDegrees = 270;
}  // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent), _spin(new QVariantAnimation(this)) {
  setFixedSize(sizeHint());
  _spin->setStartValue(0.0);
  _spin->setEndValue(360.0);
  _spin->setDuration(kTurnMs);
  _spin->setLoopCount(-1);
  connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _angle = v.toDouble();
    update();
  });
}

void BusyIndicator::showEvent(QShowEvent*) {
  if (motion::animationsEnabled()) _spin->start();
}

void BusyIndicator::hideEvent(QHideEvent*) { _spin->stop(); }

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(AppTheme::color(&ColorRoles::primary), kStroke);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const QRectF arc = QRectF(rect()).adjusted(kStroke, kStroke, -kStroke, -kStroke);
  // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the minus sign makes the arc
  // turn clockwise: at _angle 90 the start is -1440 and the span 270 * 16 = 4320.
  p.drawArc(arc, static_cast<int>(-_angle * 16), kArcDegrees * 16);
}

}  // namespace brumora
