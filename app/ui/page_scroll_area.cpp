/*
 * Builds a scroll area whose content, once the caller sets it, is resized with the viewport.
 */
#include "ui/page_scroll_area.h"

#include <QScrollArea>

namespace brumora {

QScrollArea* pageScrollArea(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

}  // namespace brumora
