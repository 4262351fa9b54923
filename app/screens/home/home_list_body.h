#pragma once

#include "widgets/painted_row_list.h"

#include <qcoro/qcorotask.h>

#include <functional>

class QStackedLayout;
class QWidget;

namespace brumora {

class BusyIndicator;
class RefreshScrollArea;

// The body of a home page that lists stored items: a progress indicator until the first read,
// the empty state when nothing is stored, else the painted rows in a scroll area that reads again
// when pulled down, 16 px from the sides and no wider than a readable line.
struct HomeListBody {
  QWidget* widget = nullptr;
  BusyIndicator* progress = nullptr;
  QWidget* empty = nullptr;
  RefreshScrollArea* scroll = nullptr;
  PaintedRowList* list = nullptr;

  // Builds the body in `page`: `makeEmpty` makes the empty state in it, `painter` paints the rows
  // and `refresh` reads again.
  static HomeListBody make(QWidget* page, const std::function<QWidget*(QWidget* parent)>& makeEmpty,
                           const RowListStyle& style, RowPainter* painter, std::function<QCoro::Task<>()> refresh);
  // The progress while `loading`, else the empty state when `nothing` is listed, else the rows.
  void show(bool loading, bool nothing) const;

 private:
  QStackedLayout* _stack = nullptr;
};

}  // namespace brumora
