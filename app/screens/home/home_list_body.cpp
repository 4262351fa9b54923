/*
 * Builds a stack of three pages, progress, empty state and scrolling rows, and switches between
 * them. make() creates the widgets under the given page, so Qt's parent ownership deletes them,
 * and the returned struct holds only pointers to them. The caller then calls show() whenever its
 * list has been read or has changed.
 */
#include "screens/home/home_list_body.h"

#include "ui/busy_indicator.h"
#include "ui/typography.h"
#include "widgets/refresh_scroll_area.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace brumora {

namespace {
constexpr int kListSide = 16;
constexpr int kListReadableWidth = 760;
}  // namespace

HomeListBody HomeListBody::make(QWidget* page, const std::function<QWidget*(QWidget* parent)>& makeEmpty,
                                const RowListStyle& style, RowPainter* painter,
                                std::function<QCoro::Task<>()> refresh) {
  HomeListBody out;
  out.widget = new QWidget(page);
  out._stack = new QStackedLayout(out.widget);
  auto* progressBox = new QWidget(out.widget);
  auto* progressLayout = new QVBoxLayout(progressBox);
  out.progress = new BusyIndicator(progressBox);
  progressLayout->addWidget(out.progress, 0, Qt::AlignCenter);
  out._stack->addWidget(progressBox);
  out.empty = makeEmpty(out.widget);
  out._stack->addWidget(out.empty);
  out.scroll = new RefreshScrollArea(out.widget);
  auto* content = new QWidget(out.scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kListSide, 8, kListSide, kListSide);
  keepReadableWidth(content, column, kListReadableWidth, kListSide);
  out.list = new PaintedRowList(style, content);
  // The painter is the caller's, who also answers for how long it lives.
  out.list->setPainter(painter);
  column->addWidget(out.list);
  column->addStretch(1);
  out.scroll->setWidget(content);
  out.scroll->watch(out.list);
  out.scroll->watch(content);
  out.scroll->onRefresh = std::move(refresh);
  out._stack->addWidget(out.scroll);
  return out;
}

void HomeListBody::show(bool loading, bool nothing) const {
  if (loading) {
    // The progress box is not kept in a member, so it is reached by its index: it has to be the
    // first page added in make(). Loading wins over an empty list.
    _stack->setCurrentIndex(0);
  } else if (nothing) {
    _stack->setCurrentWidget(empty);
  } else {
    _stack->setCurrentWidget(scroll);
  }
}

}  // namespace brumora
