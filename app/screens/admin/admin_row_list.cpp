/*
 * Lays out, paints and drives a scrolling column of cards whose content comes from an
 * AdminRowSource. relayout fills the heights with guesses, rebuildTops turns them into running
 * offsets in _tops, and measureInView swaps guesses for real heights as rows come into view;
 * painting, hit tests and scrolling read those offsets. Presses and row keys move the current row
 * through setCurrent, while clicks and Enter end in the source's activate. The source is a plain
 * pointer that is not deleted here, so it must outlive its use by the list, and a change of its
 * rows must be followed by reset.
 */
#include "screens/admin/admin_row_list.h"

#include "ui/motion.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

struct RowListStyle {
  int sidePadding = 16;
  int rowGap = 12;
  int readableWidth = 1040;
  int scrollStep = 40;
  std::chrono::milliseconds spinTick{16};
  qreal spinStep = 6;  // degrees a tick
};
constexpr RowListStyle kRowList;

}  // namespace

AdminRowList::AdminRowList(AdminRowSource* source, QWidget* parent) : QAbstractScrollArea(parent), _source(source) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Moves must arrive with no button down, or hover would only change during a drag.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(kRowList.scrollStep);
  _spinTimer = new QTimer(this);
  _spinTimer->setInterval(kRowList.spinTick);
  connect(_spinTimer, &QTimer::timeout, this, [this] { tick(); });
}

// The viewport less 16 px a side, capped at 1040 and at least 1: a 700 px viewport gives 668, a
// 1200 px one gives 1040. The lower bound also differs from the initial _width of 0, so the first
// resize leads to a full layout if none has run.
int AdminRowList::cardWidth() const {
  return std::max(1, std::min(viewport()->width() - 2 * kRowList.sidePadding, kRowList.readableWidth));
}

void AdminRowList::reset() {
  _hoverRow = -1;
  _hoverAction = -1;
  _pressRow = -1;
  const int count = _source->rowCount();
  _currentRow = count > 0 ? 0 : -1;
  _currentAction = -1;
  // Nothing of the old rows is measured while the scroll goes back to the top.
  _heights.clear();
  _measured.clear();
  // One entry means rowCount() is 0, so a measureInView set off by the scroll below returns at
  // once.
  _tops.assign(1, 0);
  verticalScrollBar()->setValue(0);
  relayout();
  if (_currentRow >= 0) setCurrent(0, 0);
}

void AdminRowList::relayout() {
  const int count = _source->rowCount();
  _width = cardWidth();
  _heights.resize(static_cast<std::size_t>(count));
  _measured.assign(static_cast<std::size_t>(count), false);
  // Guesses only: a source that overrides estimatedRowHeight spares the measuring of rows that are
  // never shown.
  for (int row = 0; row < count; ++row) _heights[static_cast<std::size_t>(row)] = _source->estimatedRowHeight(row, _width);
  if (_currentRow >= count) _currentRow = count - 1;
  rebuildTops();
  measureInView();
  viewport()->update();
}

// Turns the heights into tops, each followed by a gap of 12, except that the last row is followed
// by 16. Heights 100 and 50 give 12, 124 and 190: the second card ends at 174 and the content at
// 190. Must run after each change of _heights, since the scroll range and the hit tests depend on
// it.
void AdminRowList::rebuildTops() {
  const std::size_t count = _heights.size();
  _tops.assign(1, kRowList.rowGap);
  _tops.reserve(count + 1);
  for (std::size_t row = 0; row < count; ++row) _tops.push_back(_tops.back() + _heights[row] + kRowList.rowGap);
  _tops.back() += kRowList.sidePadding - kRowList.rowGap;
  // An empty list has no padding either: contentHeight() is 0 and so is rowCount().
  if (count == 0) _tops.assign(1, 0);
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

void AdminRowList::measureRow(int row) {
  const auto i = static_cast<std::size_t>(row);
  // The source may already have fewer rows than the list last laid out, so its own count is
  // checked as well.
  if (row < 0 || i >= _measured.size() || row >= _source->rowCount() || _measured[i]) return;
  _measured[i] = true;
  _heights[i] = _source->rowHeight(row, _width);
}

void AdminRowList::measureInView() {
  if (_measuring || rowCount() <= 0) return;
  // Setting the bar's range or value below can call scrollContentsBy, which calls this method
  // again; the flag stops that recursion.
  _measuring = true;
  QScrollBar* bar = verticalScrollBar();
  // A few rounds: a row that turns out shorter than guessed brings the next one into view.
  for (int round = 0; round < 8; ++round) {
    const int top = bar->value();
    const int bottom = top + std::max(1, viewport()->height());
    // upper_bound finds the first top past the view's edge, and the row before it is the one at
    // the edge. With tops 12, 124, 190 and an edge at 130 it finds index 2, so row 1. An edge
    // above the first card would give -1, hence the clamp to 0.
    const int first = std::max(0, static_cast<int>(std::upper_bound(_tops.begin(), _tops.end(), top) - _tops.begin()) - 1);
    const int firstTop = _tops[static_cast<std::size_t>(first)];
    bool changed = false;
    for (int row = first; row < rowCount() && _tops[static_cast<std::size_t>(row)] < bottom; ++row) {
      const int was = _heights[static_cast<std::size_t>(row)];
      measureRow(row);
      changed |= _heights[static_cast<std::size_t>(row)] != was;
    }
    // No height changed, so the tops still hold and no other row has come into view.
    if (!changed) break;
    rebuildTops();
    // The first row in view keeps its place on the screen.
    bar->setValue(top + _tops[static_cast<std::size_t>(first)] - firstTop);
  }
  _measuring = false;
}

// Turns content offsets into viewport coordinates by taking off the scroll value, and centres the
// card: a 1200 px viewport leaves (1200 - 1040) / 2 = 80 px on the left. A row out of range gives
// an empty rect, which callers such as updateRow rely on.
QRect AdminRowList::rowRect(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  const auto i = static_cast<std::size_t>(row);
  const int width = cardWidth();
  const int left = std::max(kRowList.sidePadding, (viewport()->width() - width) / 2);
  // The entry after the last row includes the closing 16 px instead of the usual gap of 12, so
  // that much is taken off to get the card's own bottom.
  const int bottom = i + 1 == _tops.size() - 1 ? _tops[i + 1] - kRowList.sidePadding : _tops[i + 1] - kRowList.rowGap;
  return {left, _tops[i] - verticalScrollBar()->value(), width, bottom - _tops[i]};
}

int AdminRowList::rowAt(QPoint point) const {
  if (rowCount() <= 0) return -1;
  const int y = point.y() + verticalScrollBar()->value();
  const auto it = std::upper_bound(_tops.begin(), _tops.end(), y);
  const int row = static_cast<int>(it - _tops.begin()) - 1;
  if (row < 0 || row >= rowCount()) return -1;
  // The search also yields a row for a point in the gap below it or beside the card; the rect
  // check turns those into -1.
  return rowRect(row).contains(point) ? row : -1;
}

QRect AdminRowList::actionRect(int row, int action) const {
  if (row < 0 || row >= rowCount()) return {};
  for (const AdminRowAction& a : _source->actions(row, rowRect(row)))
    if (a.id == action) return a.rect;
  return {};
}

// Since -1 stands for no action here and in the hover, press and current state, a source's action
// ids must not be negative.
int AdminRowList::actionAt(int row, QPoint point) const {
  if (row < 0) return -1;
  for (const AdminRowAction& a : _source->actions(row, rowRect(row)))
    if (a.rect.contains(point)) return a.id;
  return -1;
}

void AdminRowList::updateRow(int row) {
  const QRect rect = rowRect(row);
  // The 2 px margin takes in what is painted along the card's edge. A row that is invalid or out
  // of view costs no repaint, so callers can pass -1.
  if (rect.isValid() && rect.intersects(viewport()->rect())) viewport()->update(rect.adjusted(-2, -2, 2, 2));
}

void AdminRowList::setSpinningRows(QList<int> rows) {
  // The old rows are repainted too, so a row that has stopped spinning does not keep its last
  // spinner frame.
  for (int row : _spinning) updateRow(row);
  _spinning = std::move(rows);
  for (int row : _spinning) updateRow(row);
  // Still while animations are off (tests, reduced motion): one frame is enough to see.
  if (_spinning.isEmpty() || !motion::animationsEnabled()) _spinTimer->stop();
  else if (!_spinTimer->isActive()) _spinTimer->start();
}

void AdminRowList::tick() {
  // 6 degrees every 16 ms is a full turn in 60 ticks, about a second; fmod keeps the angle below
  // 360.
  _angle = std::fmod(_angle + kRowList.spinStep, 360.0);
  for (int row : _spinning) updateRow(row);
}

// Scrolls as little as it can: a row above the view is brought down with its gap showing, one
// below it is brought up until its end fits, and one in view stays put. The row is measured first,
// because a guessed height would put its end in the wrong place.
void AdminRowList::scrollToRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  if (!_measured[static_cast<std::size_t>(row)]) {
    measureRow(row);
    rebuildTops();
  }
  const auto i = static_cast<std::size_t>(row);
  QScrollBar* bar = verticalScrollBar();
  if (_tops[i] - kRowList.rowGap < bar->value()) bar->setValue(_tops[i] - kRowList.rowGap);
  else if (_tops[i + 1] > bar->value() + viewport()->height()) bar->setValue(_tops[i + 1] - viewport()->height());
}

void AdminRowList::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  _lastPainted = 0;
  if (rowCount() <= 0) return;
  const QRect dirty = event->rect();
  const int top = verticalScrollBar()->value() + dirty.top();
  // QRect::bottom() is the last pixel inside, so one is added to get an exclusive end.
  const int bottom = verticalScrollBar()->value() + dirty.bottom() + 1;
  auto it = std::upper_bound(_tops.begin(), _tops.end(), top);
  int row = std::max(0, static_cast<int>(it - _tops.begin()) - 1);
  const AppTheme& theme = AppTheme::of(this);
  for (; row < rowCount() && _tops[static_cast<std::size_t>(row)] < bottom; ++row) {
    const QRect rect = rowRect(row);
    if (!rect.intersects(dirty)) continue;
    AdminRowState state;
    // The card itself looks pressable only where a click on it does something.
    state.hovered = row == _hoverRow && _source->wholeRowActs();
    state.hoveredAction = row == _hoverRow ? _hoverAction : -1;
    state.focused = row == _currentRow && hasFocus();
    state.focusedAction = _currentAction;
    state.spinnerAngle = _angle;
    // Saved and restored around each card so that the source's pen, font or clip does not carry
    // over to the next one.
    p.save();
    _source->paintRow(p, theme, rect, row, state);
    p.restore();
    ++_lastPainted;
  }
}

void AdminRowList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Heights depend on the width, so a new card width discards them all. When only the viewport's
  // height changes, the known heights stay and just the scroll range and the newly visible rows
  // are brought up to date.
  if (cardWidth() != _width) {
    relayout();
  } else {
    rebuildTops();
    measureInView();
  }
}

bool AdminRowList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    const QString text = row >= 0 ? _source->toolTipAt(row, rowRect(row), help->pos()) : QString();
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), plainToolTip(text), viewport());
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// Repaints only the card left and the card entered, and does nothing while the mouse stays on the
// same target.
void AdminRowList::setHover(int row, int action) {
  if (row == _hoverRow && action == _hoverAction) return;
  const int was = _hoverRow;
  _hoverRow = row;
  _hoverAction = action;
  const bool pointing = action >= 0 || (row >= 0 && _source->wholeRowActs());
  viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
  updateRow(was);
  if (row != was) updateRow(row);
}

void AdminRowList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int row = rowAt(point);
  setHover(row, actionAt(row, point));
}

void AdminRowList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const QPoint point = event->position().toPoint();
  _pressRow = rowAt(point);
  _pressAction = actionAt(_pressRow, point);
  // A press on the card outside its actions moves the keyboard to that row but asks for the action
  // already current.
  if (_pressRow >= 0) setCurrent(_pressRow, _pressAction >= 0 ? _pressAction : _currentAction);
}

void AdminRowList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  const QPoint point = event->position().toPoint();
  const int row = rowAt(point);
  const int action = actionAt(row, point);
  // A click counts only when it is released on the row and action it was pressed on; dragging off
  // cancels it.
  const bool same = row >= 0 && row == _pressRow && action == _pressAction;
  _pressRow = -1;
  if (!same) return;
  if (action >= 0 || _source->wholeRowActs()) _source->activate(row, action);
}

void AdminRowList::leaveEvent(QEvent*) { setHover(-1, -1); }

// Moves the keyboard to a row, clamped to the list, so Up on row 0 stays there. Coming from action
// 3 to a row that has 1 and 2 selects 1; a row without actions gives -1, the card itself.
void AdminRowList::setCurrent(int row, int action) {
  const int count = rowCount();
  if (count <= 0) return;
  const int was = _currentRow;
  _currentRow = std::clamp(row, 0, count - 1);
  // The same place in the row where it has one, else its first action (or the card).
  const QList<AdminRowAction> actions = _source->actions(_currentRow, rowRect(_currentRow));
  _currentAction = -1;
  if (!actions.isEmpty()) {
    _currentAction = actions.first().id;
    for (const AdminRowAction& a : actions)
      if (a.id == action) _currentAction = action;
  }
  scrollToRow(_currentRow);
  updateRow(was);
  updateRow(_currentRow);
}

void AdminRowList::keyPressEvent(QKeyEvent* event) {
  // Rows to a page, judged by the current card's height: a 600 px view over 110 px cards moves 5
  // rows. Both lower bounds are needed: an empty list has a rect of height 0, and a card taller
  // than the view must still move one row.
  const int page = std::max(1, viewport()->height() / std::max(1, rowRect(std::max(0, _currentRow)).height()));
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (_currentRow >= 0 && _currentRow < rowCount() && (_currentAction >= 0 || _source->wholeRowActs()))
        _source->activate(_currentRow, _currentAction);
      return;
    case Qt::Key_Down: setCurrent(_currentRow + 1, _currentAction); return;
    case Qt::Key_Up: setCurrent(_currentRow - 1, _currentAction); return;
    case Qt::Key_PageDown: setCurrent(_currentRow + page, _currentAction); return;
    case Qt::Key_PageUp: setCurrent(_currentRow - page, _currentAction); return;
    case Qt::Key_Home: setCurrent(0, _currentAction); return;
    case Qt::Key_End: setCurrent(rowCount() - 1, _currentAction); return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (_currentRow < 0) return;
      const QList<AdminRowAction> actions = _source->actions(_currentRow, rowRect(_currentRow));
      if (actions.isEmpty()) return;
      int at = 0;
      for (int i = 0; i < actions.size(); ++i)
        if (actions[i].id == _currentAction) at = i;
      // Stops at both ends without wrapping. An id that the row no longer has counts as the first
      // action.
      at = std::clamp(at + (event->key() == Qt::Key_Right ? 1 : -1), 0, static_cast<int>(actions.size()) - 1);
      _currentAction = actions[at].id;
      updateRow(_currentRow);
      return;
    }
    default: QAbstractScrollArea::keyPressEvent(event);
  }
}

void AdminRowList::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // A list filled through relayout alone has no current row yet, so the keyboard starts on the
  // first one.
  if (_currentRow < 0 && rowCount() > 0) setCurrent(0, -1);
  updateRow(_currentRow);
}

void AdminRowList::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  updateRow(_currentRow);
}

// Rows are measured before the repaint, so those scrolled into view are painted at their real
// height. The hover is dropped because the cards have moved under a mouse that may be still; the
// next move sets it again.
void AdminRowList::scrollContentsBy(int, int) {
  measureInView();
  _hoverRow = -1;
  _hoverAction = -1;
  viewport()->update();
}

}  // namespace brumora
