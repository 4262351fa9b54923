/*
 * Draws a shared list of stone movements as arrows in a widget that lets the mouse through. The
 * layer keeps the list and the look, and asks for a repaint when either is replaced; each paint
 * event builds a short-lived painter over them.
 */
#include "board/review_shift_layer.h"

#include <QPainter>

namespace brumora {

namespace {

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(float(opacity));
  return color;
}

}  // namespace

void ReviewShiftPainter::paint(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  for (const StoneShift& shift : _shifts) {
    // A movement that yields no arrow is skipped and the rest are still drawn.
    const std::optional<ShiftArrow> arrow = shiftArrowBetween(shift.from, shift.to);
    if (!arrow) continue;
    const QColor color = shift.team == QLatin1String("red") ? review_shift_looks::kRed
                                                            : review_shift_looks::kYellow;
    p.setPen(QPen(withOpacity(color, _look.lineOpacity), _look.strokeWidth, Qt::SolidLine,
                  Qt::RoundCap));
    p.drawLine(arrow->from, arrow->tip);
    // The head has a pen of its own because its opacity differs from the shaft's. It is drawn only
    // when both strokes exist.
    if (arrow->headLeft && arrow->headRight) {
      p.setPen(QPen(withOpacity(color, _look.headOpacity), _look.strokeWidth, Qt::SolidLine,
                    Qt::RoundCap));
      p.drawLine(*arrow->headLeft, arrow->tip);
      p.drawLine(*arrow->headRight, arrow->tip);
    }
  }
  p.restore();
}

ReviewShiftLayer::ReviewShiftLayer(ReviewShiftLook look, QWidget* parent)
    : QWidget(parent), _look(look) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void ReviewShiftLayer::setShifts(std::shared_ptr<const std::vector<StoneShift>> shifts) {
  if (shifts == _shifts) return;
  _shifts = std::move(shifts);
  update();
}

void ReviewShiftLayer::setLook(ReviewShiftLook look) {
  if (look == _look) return;
  _look = look;
  update();
}

void ReviewShiftLayer::paintEvent(QPaintEvent* /*event*/) {
  if (!_shifts || _shifts->empty()) return;
  QPainter p(this);
  // The painter holds the list by reference; the layer's shared pointer keeps that list alive
  // during the call.
  ReviewShiftPainter(*_shifts, _look).paint(p);
}

}  // namespace brumora
