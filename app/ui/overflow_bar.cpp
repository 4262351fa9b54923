/*
 * Lays out its items as one right-aligned row or, when that row is wider than the space given, as
 * a right-aligned column. The choice rests on one test, rowWidth() against the full width with
 * margins. heightForWidth() runs place() without moving anything, so the height promised is the
 * height used. Items that report themselves empty, such as hidden widgets, take no part in either
 * form.
 */
#include "ui/overflow_bar.h"

#include <QWidget>

#include <algorithm>

namespace brumora {

OverflowBar::~OverflowBar() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

// Hands the item to the caller, who must delete it; the null past the end is what stops the
// destructor's loop.
QLayoutItem* OverflowBar::takeAt(int index) {
  if (index < 0 || index >= _items.size()) return nullptr;
  return _items.takeAt(index);
}

QList<QLayoutItem*> OverflowBar::visibleItems() const {
  QList<QLayoutItem*> items;
  for (QLayoutItem* item : _items) {
    if (!item->isEmpty()) items.append(item);
  }
  return items;
}

int OverflowBar::rowWidth() const {
  const QList<QLayoutItem*> items = visibleItems();
  int width = 0;
  for (QLayoutItem* item : items) width += item->sizeHint().width();
  if (items.size() > 1) width += spacing() * static_cast<int>(items.size() - 1);
  const QMargins m = contentsMargins();
  return width + m.left() + m.right();
}

bool OverflowBar::overflowsAt(int width) const { return rowWidth() > width; }

QSize OverflowBar::sizeHint() const {
  const QMargins m = contentsMargins();
  int height = 0;
  for (QLayoutItem* item : visibleItems()) height = std::max(height, item->sizeHint().height());
  return {rowWidth(), height + m.top() + m.bottom()};
}

// Only as wide as the widest item's minimum, since the column form needs no more.
QSize OverflowBar::minimumSize() const {
  const QMargins m = contentsMargins();
  int width = 0;
  for (QLayoutItem* item : visibleItems()) width = std::max(width, item->minimumSize().width());
  return {width + m.left() + m.right(), sizeHint().height()};
}

int OverflowBar::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

void OverflowBar::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

int OverflowBar::place(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const QList<QLayoutItem*> items = visibleItems();
  const QMargins m = contentsMargins();
  if (!overflowsAt(rect.width())) {
    int height = 0;
    for (QLayoutItem* item : items) height = std::max(height, item->sizeHint().height());
    // right() is the last pixel inside, so + 1 gives the outer edge. Walking back from the last
    // item keeps the order added: in an area 300 wide at x 0, with spacing 8 and widths 100 and
    // 80, the second starts at 220 and the first at 112.
    int x = area.right() + 1;
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
      const QSize size = (*it)->sizeHint();
      x -= size.width();
      if (apply) (*it)->setGeometry(QRect(x, area.top() + (height - size.height()) / 2, size.width(), size.height()));
      x -= spacing();
    }
    return height + m.top() + m.bottom();
  }
  int y = area.top();
  for (QLayoutItem* item : items) {
    const QSize hint = item->sizeHint();
    const int width = std::min(hint.width(), area.width());
    if (apply) item->setGeometry(QRect(area.right() + 1 - width, y, width, hint.height()));
    y += hint.height() + spacing();
  }
  if (!items.isEmpty()) y -= spacing();
  return y - area.top() + m.top() + m.bottom();
}

}  // namespace brumora
