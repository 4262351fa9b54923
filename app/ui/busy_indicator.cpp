/*
 * Paints an arc whose start angle comes from an endlessly looping animation. Each tick stores the
 * angle and asks for a repaint; the show and hide events start and stop the ticking.
 */
#include "ui/busy_indicator.h"

#include "ui/motion.h"
#include "ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace brumora {

namespace {
constexpr int kTurnMs = 1100;
constexpr int kArcDegrees = 270;
}  // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : BusyIndicator(40, 4.0, parent) {}

BusyIndicator::BusyIndicator(int diameter, qreal stroke, QWidget* parent)
    : QWidget(parent), _spin(new QVariantAnimation(this)), _diameter(diameter), _stroke(stroke) {
  setFixedSize(sizeHint());
  _spin->setStartValue(0.0);
  _spin->setEndValue(360.0);
  _spin->setDuration(kTurnMs);
  // Loops until stopped; 360 and 0 draw the same arc, so the wrap doesn't jump.
  _spin->setLoopCount(-1);
  connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _angle = v.toDouble();
    update();
  });
}

void BusyIndicator::setColor(const QColor& color) {
  _color = color;
  update();
}

void BusyIndicator::showEvent(QShowEvent*) {
  // With animations off the arc is still drawn, standing at its last angle.
  if (motion::animationsEnabled()) _spin->start();
}

void BusyIndicator::hideEvent(QHideEvent*) { _spin->stop(); }

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(_color.isValid() ? _color : themeColor(this, &ColorRoles::primary), _stroke);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // The pen reaches half its width beyond the arc, so the inset keeps it from being cut: 40 with
  // stroke 4 leaves an arc 32 wide, painted 36 wide.
  const QRectF arc = QRectF(rect()).adjusted(_stroke, _stroke, -_stroke, -_stroke);
  // Angles are in sixteenths of a degree and positive is counter-clockwise, so the minus turns it
  // clockwise: 90 becomes -1440.
  p.drawArc(arc, static_cast<int>(-_angle * 16), kArcDegrees * 16);
}

}  // namespace brumora
