/*
 * Draws the movements of stones as arrows on a transparent widget laid over the board.
 * StoneShiftLayer holds the options and decides when to repaint; its paintEvent sets the board's
 * rotation and hands the list to a short-lived StoneShiftPainter. setShifts and setLook both go
 * through setOptions, so the repaint rule stands in one place.
 */
#include "board/stone_shift_layer.h"

#include "board/shot_call_overlay.h"
#include "models/curling_stone_colors.h"

#include <QPainter>

namespace brumora {

QColor sideArrowColor(bool red) {
  return QColor::fromRgba(red ? CurlingStoneColors::kRed : CurlingStoneColors::kYellow);
}

// Keeps a reference to the list, not a copy: the list must outlive the painter.
StoneShiftPainter::StoneShiftPainter(const std::vector<StoneShift>& shifts, StoneShiftLook look,
                                     QColor redColor, QColor yellowColor)
    : _shifts(shifts), _look(look), _red(redColor), _yellow(yellowColor) {}

void StoneShiftPainter::paint(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  for (const StoneShift& shift : _shifts) {
    if (shift.isOut && !_look.showsOut) continue;
    const std::optional<ShiftArrow> arrow = shiftArrowBetween(shift.from, shift.to);
    if (!arrow) continue;
    QColor line = shift.team == QLatin1String("red") ? _red : _yellow;
    QColor head = line;
    // The look's opacity scales the colour's own alpha: 0.5 with a line opacity of 0.45 gives
    // 0.225.
    line.setAlphaF(float(line.alphaF() * _look.lineOpacity));
    head.setAlphaF(float(head.alphaF() * _look.headOpacity));
    p.setPen(QPen(line, _look.strokeWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(arrow->from, arrow->tip);
    // Without both head points only the shaft is drawn. The head needs its own pen because its
    // opacity differs.
    if (arrow->headLeft && arrow->headRight) {
      p.setPen(QPen(head, _look.strokeWidth, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(*arrow->headLeft, arrow->tip);
      p.drawLine(*arrow->headRight, arrow->tip);
    }
  }
  p.restore();
}

StoneShiftLayer::StoneShiftLayer(StoneShiftLayerOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void StoneShiftLayer::setOptions(StoneShiftLayerOptions options) {
  // Compares the list pointers, so equal contents in another list still repaint. This must run
  // before the move below empties `options`.
  const bool same = options.shifts == _options.shifts && options.look == _options.look &&
                    options.redColor == _options.redColor &&
                    options.yellowColor == _options.yellowColor &&
                    options.isRotated == _options.isRotated;
  _options = std::move(options);
  if (!same) update();
}

void StoneShiftLayer::setShifts(std::shared_ptr<const std::vector<StoneShift>> shifts) {
  StoneShiftLayerOptions next = _options;
  next.shifts = std::move(shifts);
  setOptions(std::move(next));
}

void StoneShiftLayer::setLook(StoneShiftLook look) {
  StoneShiftLayerOptions next = _options;
  next.look = look;
  setOptions(std::move(next));
}

void StoneShiftLayer::paintEvent(QPaintEvent* /*event*/) {
  // A null list is allowed and draws nothing, like an empty one.
  if (!_options.shifts || _options.shifts->empty()) return;
  QPainter p(this);
  p.setTransform(boardHalfTurn(QSizeF(size()), _options.isRotated));
  StoneShiftPainter(*_options.shifts, _options.look, _options.redColor, _options.yellowColor)
      .paint(p);
}

}  // namespace brumora
