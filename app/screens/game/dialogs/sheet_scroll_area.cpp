/*
 * Wraps a widget in a vertical scroll area whose size hint and height for a width come from that
 * widget, while its minimum height is zero so a layout may shrink it.
 */
#include "screens/game/dialogs/sheet_scroll_area.h"

#include <QScrollBar>

namespace brumora {

SheetScrollArea::SheetScrollArea(QWidget* body, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidget(body);
  // setWidget() turns background filling on, so this has to come after it.
  body->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
}

QSize SheetScrollArea::sizeHint() const { return widget()->sizeHint(); }

QSize SheetScrollArea::minimumSizeHint() const {
  return {widget()->minimumSizeHint().width(), 0};
}

int SheetScrollArea::heightForWidth(int width) const {
  QWidget* body = widget();
  return body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
}

}  // namespace brumora
