/*
 * Wraps buttons onto right-aligned lines without a QLayout. One routine, arrange, both measures
 * and places them, so the height reported for a width matches the layout made at that width. The
 * size hints only measure; a resize, a layout request or relayout moves the buttons.
 */
#include "tutorial/overlay/tutorial_wrap_row.h"

#include <QEvent>

#include <algorithm>

namespace brumora {

TutorialWrapRow::TutorialWrapRow(int spacing, QWidget* parent) : QWidget(parent), _spacing(spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TutorialWrapRow::addButton(QWidget* button) {
  button->setParent(this);
  _buttons.append(button);
  updateGeometry();
}

int TutorialWrapRow::arrange(int width, bool apply) const {
  // Lines are filled from the first button on; each line is pushed to the right edge.
  QList<QList<QWidget*>> lines(1);
  int used = 0;
  for (QWidget* b : _buttons) {
    if (b->isHidden()) continue;
    const int w = b->sizeHint().width();
    // With spacing 8 and width 200, buttons of 90, 90 and 60 need 90, 188 and 256, so the third
    // starts a new line. A line's first button is taken even if it is too wide.
    const int need = lines.last().isEmpty() ? w : used + _spacing + w;
    if (!lines.last().isEmpty() && need > width) {
      lines.append(QList<QWidget*>());
      used = w;
    } else {
      used = need;
    }
    lines.last().append(b);
  }
  int y = 0;
  for (const QList<QWidget*>& line : lines) {
    if (line.isEmpty()) continue;
    // Starting one spacing below zero cancels the gap added after the last button.
    int lineWidth = -_spacing;
    int lineHeight = 0;
    for (QWidget* b : line) {
      lineWidth += b->sizeHint().width() + _spacing;
      lineHeight = std::max(lineHeight, b->sizeHint().height());
    }
    if (apply) {
      int x = std::max(0, width - lineWidth);
      for (QWidget* b : line) {
        const QSize s = b->sizeHint();
        b->setGeometry(x, y + (lineHeight - s.height()) / 2, std::min(s.width(), width), s.height());
        x += s.width() + _spacing;
      }
    }
    y += lineHeight + _spacing;
  }
  return std::max(0, y - _spacing);
}

void TutorialWrapRow::relayout() {
  arrange(width(), true);
  updateGeometry();
}

int TutorialWrapRow::heightForWidth(int width) const { return arrange(width, false); }

QSize TutorialWrapRow::sizeHint() const {
  int w = -_spacing;
  for (QWidget* b : _buttons)
    if (!b->isHidden()) w += b->sizeHint().width() + _spacing;
  return {std::max(0, w), arrange(std::max(0, w), false)};
}

QSize TutorialWrapRow::minimumSizeHint() const {
  // The widest single button sets the minimum, since lines can wrap down to that width.
  int w = 0;
  for (QWidget* b : _buttons)
    if (!b->isHidden()) w = std::max(w, b->sizeHint().width());
  return {w, arrange(w, false)};
}

void TutorialWrapRow::resizeEvent(QResizeEvent*) { arrange(width(), true); }

bool TutorialWrapRow::event(QEvent* event) {
  // A button whose size hint changes posts this request to its parent.
  if (event->type() == QEvent::LayoutRequest) arrange(width(), true);
  return QWidget::event(event);
}

}  // namespace brumora
