/*
 * Draws three gradient strips whose opacity swings between a low and a high value while the glow
 * is shown. One animation does both halves of the pulse: each finished run starts the next in the
 * opposite direction. Every tick stores the opacity and hands the strips to the repaint callback,
 * and paint then uses whatever opacity is stored.
 */
#include "board/out_edge_glow.h"

#include "board/board_style.h"
#include "ui/motion.h"
#include "ui/theme_sheet.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace brumora {
namespace {

// The curve mirrors itself about its middle, so the pulse slows at both ends whichever way it
// runs.
QEasingCurve easeInOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

}  // namespace

OutEdgeGlow::OutEdgeGlow(std::function<void(const std::vector<QRectF>&)> repaint, QObject* parent)
    : QObject(parent), _repaint(std::move(repaint)), _opacity(kBoardStyle.glowOpacityLow) {}

OutEdgeGlow::~OutEdgeGlow() = default;

// The order is left, right, far, and paint picks its gradients by these indexes. With a strip of
// 20 on a board 400 wide, the right one starts at 380.
std::vector<QRectF> OutEdgeGlow::strips(QSizeF size) {
  const double s = kBoardStyle.glowStrip;
  return {QRectF(0, 0, s, size.height()), QRectF(size.width() - s, 0, s, size.height()),
          QRectF(0, 0, size.width(), s)};
}

void OutEdgeGlow::setShown(bool shown, QSizeF boardSize) {
  // Stored before the early return, so a pulse already running repaints the strips of the new
  // size.
  _size = boardSize;
  if (shown == _shown) return;
  _shown = shown;
  if (!shown) {
    // Deleting stops the pulse without emitting finished, so no further run starts. The pointer is
    // cleared because startRun builds an animation only when it is null.
    delete _animation;
    _animation = nullptr;
    _opacity = kBoardStyle.glowOpacityLow;
  } else if (motion::animationsEnabled()) {
    startRun(true);
  } else {
    _opacity = kBoardStyle.glowOpacityHigh;
  }
  // Needed on hiding as well, since no tick follows to wipe the strips.
  _repaint(strips(_size));
}

void OutEdgeGlow::startRun(bool upward) {
  const BoardStyle& st = kBoardStyle;
  if (!_animation) {
    _animation = new QVariantAnimation(this);
    _animation->setDuration(int(st.glowHalfPeriod.count()));
    _animation->setEasingCurve(easeInOut());
    _animation->setStartValue(st.glowOpacityLow);
    _animation->setEndValue(st.glowOpacityHigh);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      _opacity = v.toDouble();
      _repaint(strips(_size));
    });
    connect(_animation, &QAbstractAnimation::finished, this, [this] {
      // A run that ended backward is followed by an upward one, and the reverse.
      startRun(_animation->direction() == QAbstractAnimation::Backward);
    });
  }
  _animation->setDirection(upward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  _animation->start();
}

void OutEdgeGlow::paint(QPainter& p, QSizeF size) const {
  if (!_shown) return;
  QColor edge = boardInks().outGlow;
  edge.setAlphaF(float(_opacity));
  QColor clear = boardInks().outGlow;
  clear.setAlpha(0);
  const double s = kBoardStyle.glowStrip;
  const auto strip = [&](QRectF rect, QPointF from, QPointF to) {
    QLinearGradient g(from, to);
    g.setColorAt(0, edge);
    g.setColorAt(1, clear);
    p.fillRect(rect, g);
  };
  const auto rects = strips(size);
  strip(rects[0], {0, 0}, {s, 0});
  // Each gradient starts at the board's edge and fades inward, so this one runs right to left.
  strip(rects[1], {size.width(), 0}, {size.width() - s, 0});
  strip(rects[2], {0, 0}, {0, s});
}

}  // namespace brumora
