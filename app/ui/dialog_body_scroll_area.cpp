/*
 * Shows a dialog's body in a frameless, transparent area that scrolls only vertically and takes
 * its size answers from the body.
 */
#include "ui/dialog_body_scroll_area.h"

namespace brumora {

DialogBodyScrollArea::DialogBodyScrollArea(QWidget* body) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidget(body);
  body->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

QSize DialogBodyScrollArea::sizeHint() const { return widget()->sizeHint(); }

// Zero height lets a layout squeeze the area below its body's height; the width cannot shrink
// likewise, as there is no horizontal bar.
QSize DialogBodyScrollArea::minimumSizeHint() const { return {widget()->minimumSizeHint().width(), 0}; }

int DialogBodyScrollArea::heightForWidth(int width) const {
  QWidget* body = widget();
  return body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
}

}  // namespace brumora
