/*
 * Draws a list of rows on one viewport, with no widget per row: a RowPainter paints the rows and
 * names their buttons, while this code keeps geometry, keyboard, pointer, swipe and entry
 * animation. Changes of rows or width run through measure, addUpTops and contentChanged in that
 * order, since _tops is summed from _heights and the scroll range comes from _tops. Painting and
 * hit tests then find rows in _tops by binary search. A list that scrolls itself may begin with
 * guessed heights, which measureInView replaces as rows come into view; any other is as tall as
 * its rows and leaves scrolling to its page.
 */
#include "widgets/painted_row_list.h"

#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QAbstractItemModel>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {
// A press that moved more than this, across and down added together, no longer counts as a click.
// A swipe needs more than this leftwards alone.
constexpr int kDragSlop = 8;
// Share of the viewport's width a swipe has to pass to dismiss its row: more than 160 pixels on a
// width of 400.
constexpr qreal kDismissFraction = 0.4;
constexpr std::chrono::milliseconds kTick{16};
constexpr int kSwipeIconSize = 24;
// A full turn takes 60 ticks, a little under a second at 16 ms a tick.
constexpr qreal kSpinStep = 6;  // degrees a tick
// A repainted row takes this much around its box along (a ring drawn on its edge).
constexpr int kRepaintMargin = 2;

// A button with a negative action goes by its place in the row: for actions {7, -1} the first
// button answers to 7 and the second to 1.
int actionOf(const QList<RowButton>& buttons, int index) {
  const int action = buttons[index].action;
  return action >= 0 ? action : index;
}

// The way back from an action to a place in the row; -1 when the row has no such button. The first
// match wins if two buttons share an action.
int indexOf(const QList<RowButton>& buttons, int action) {
  if (action < 0) return -1;
  for (int i = 0; i < buttons.size(); ++i) {
    if (actionOf(buttons, i) == action) return i;
  }
  return -1;
}
}  // namespace

// Falls back on the buttons' own texts; a point outside every button gives an empty string, which
// showToolTip takes as no tip.
QString RowPainter::toolTipAt(int row, const QRect& rect, QPoint point) const {
  for (const RowButton& button : buttons(row, rect)) {
    if (button.rect.contains(point)) return button.tooltip;
  }
  return {};
}

// Sets up an empty list. Both timers stay idle here: the entry ticker is started by the first
// paint with rows, the spinner by setSpinningRows.
PaintedRowList::PaintedRowList(RowListStyle style, QWidget* parent)
    : QAbstractScrollArea(parent), _style(style), _ticker(new QTimer(this)), _spinTimer(new QTimer(this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(_style.scrollStep);
  // _tops holds one entry more than there are rows, so even an empty list has its first entry.
  _tops.assign(1, _style.topMargin);
  if (!_style.scrolls) {
    // The height is fixed to the content by contentChanged; until rows come it is zero.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
  }
  // A swipe list takes its own drags: sideways to swipe, up and down to scroll its page.
  if (_style.swipeToDelete) setProperty("ownsMouseDrags", true);
  if (_style.paintsFocus) setProperty("focusShownByBorder", true);
  _ticker->setInterval(kTick);
  connect(_ticker, &QTimer::timeout, this, &PaintedRowList::tick);
  _spinTimer->setInterval(kTick);
  connect(_spinTimer, &QTimer::timeout, this, &PaintedRowList::spin);
}

PaintedRowList::~PaintedRowList() = default;

// For a scrolling list the readable width caps the room between the margins: a viewport of 1000
// with margins of 16 leaves 968, and a cap of 600 gives 600. The result is at least 1 there, while
// a list that doesn't scroll may report 0.
int PaintedRowList::rowWidth() const {
  if (!_style.scrolls) return std::max(0, width() - 2 * _style.sideMargin);
  const int room = viewport()->width() - 2 * _style.sideMargin;
  return std::max(1, _style.readableWidth ? std::min(room, *_style.readableWidth) : room);
}

// Centres a capped row: 600 wide in a viewport of 1000 starts at 200. The side margin is the least
// it can be.
int PaintedRowList::rowLeft() const {
  if (!_style.scrolls) return _style.sideMargin;
  return std::max(_style.sideMargin, (viewport()->width() - rowWidth()) / 2);
}

// Offset between content and viewport coordinates; zero when the page does the scrolling.
int PaintedRowList::scrollY() const { return _style.scrolls ? verticalScrollBar()->value() : 0; }

// The last entry of _tops already includes a gap after the last row, so that gap is swapped for
// the bottom margin. With a top margin of 8, two rows of 50 and gaps of 10, _tops is 8, 68, 128; a
// bottom margin of 20 makes the height 138, and none set leaves 128.
int PaintedRowList::contentHeight() const {
  if (_count == 0) return 0;
  return _tops[static_cast<size_t>(_count)] - _style.rowGap + _style.bottomMargin.value_or(_style.rowGap);
}

// The painter is not owned and is used by later paints and hit tests, so it has to outlive its use
// here. The row count is left as it was: a list without a model picks up the painter's own count
// in reset or relayout.
void PaintedRowList::setPainter(const RowPainter* painter) {
  _painter = painter;
  const int before = contentHeight();
  measure(0, _count - 1);
  addUpTops(0);
  if (contentHeight() != before) {
    countChanged();
  } else {
    viewport()->update();
  }
}

// Exact height of one row. A painter may answer kStyleHeight to take the style's height; other
// negative answers become 0, which keeps _tops from running backwards.
int PaintedRowList::measureRow(int row, int width) const {
  if (_painter == nullptr) return _style.rowHeight;
  const int height = _painter->rowHeight(row, width);
  return height == RowPainter::kStyleHeight ? _style.rowHeight : std::max(0, height);
}

// Fills in heights for the given rows, clipped to the list, but leaves _tops stale: addUpTops has
// to follow. In a scrolling list a painter's estimate is taken where it offers one, and the row is
// marked unmeasured so that measureInView asks for the real height later.
void PaintedRowList::measure(int first, int last) {
  _heights.resize(static_cast<size_t>(_count), _style.rowHeight);
  _measured.resize(static_cast<size_t>(_count), 0);
  const int width = rowWidth();
  // A list as tall as its rows needs exact heights from the start, because its own height is their
  // sum.
  const bool guessing = _style.scrolls && _painter != nullptr;
  last = std::min(last, _count - 1);
  for (int row = std::max(0, first); row <= last; ++row) {
    const auto i = static_cast<size_t>(row);
    const int guess = guessing ? _painter->estimatedRowHeight(row, width) : RowPainter::kNoGuess;
    const bool exact = guess == RowPainter::kNoGuess;
    _measured[i] = exact ? 1 : 0;
    _heights[i] = exact ? measureRow(row, width) : std::max(0, guess);
  }
}

// Sums the tops again from the given row on; the entries up to that row are taken as right, so
// pass the first row whose height changed or an earlier one.
void PaintedRowList::addUpTops(int first) {
  first = std::clamp(first, 0, _count);
  _tops.resize(static_cast<size_t>(_count) + 1);
  _tops[0] = _style.topMargin;
  for (int row = first; row < _count; ++row) {
    const auto i = static_cast<size_t>(row);
    _tops[i + 1] = _tops[i] + _heights[i] + _style.rowGap;
  }
}

// Finds the row whose band, meaning the row and the gap under it, holds a content y. With tops 8,
// 68, 128 for two rows, y = 70 gives row 1 and y = 63, in the gap, gives row 0. Positions above or
// below the rows are clamped to the first or last row, so callers that care must check the ends
// themselves.
int PaintedRowList::bandAt(int y) const {
  if (_count == 0) return -1;
  const auto it = std::upper_bound(_tops.begin(), _tops.begin() + _count, y);
  return std::clamp(static_cast<int>(it - _tops.begin()) - 1, 0, _count - 1);
}

// Replaces guessed heights by exact ones for the rows in view. Moving the scroll bar or its range
// calls scrollContentsBy, which comes back here; _measuring stops that recursion.
void PaintedRowList::measureInView() {
  if (!_style.scrolls || _measuring || _count <= 0) return;
  _measuring = true;
  QScrollBar* bar = verticalScrollBar();
  // A few rounds: a row that turns out shorter than guessed brings the next one into view.
  for (int round = 0; round < 8; ++round) {
    const int top = bar->value();
    const int bottom = top + std::max(1, viewport()->height());
    const int first = bandAt(top);
    // Remembered before the heights change, to tell afterwards how far the first row moved.
    const int firstTop = _tops[static_cast<size_t>(first)];
    bool changed = false;
    for (int row = first; row < _count && _tops[static_cast<size_t>(row)] < bottom; ++row) {
      const auto i = static_cast<size_t>(row);
      // Exact rows are skipped, so a scroll over rows already seen costs no new measuring.
      if (_measured[i]) continue;
      const int was = _heights[i];
      _heights[i] = measureRow(row, rowWidth());
      _measured[i] = 1;
      changed |= _heights[i] != was;
    }
    // The guesses held, so no further row can have come into view.
    if (!changed) break;
    addUpTops(first);
    contentChanged();
    // The first row in view keeps its place on the screen.
    bar->setValue(top + _tops[static_cast<size_t>(first)] - firstTop);
  }
  _measuring = false;
}

// Brings the widget in line with new tops: the scroll range for a list that scrolls itself, the
// widget's height for another. Call it after addUpTops, since the height is read from _tops.
void PaintedRowList::contentChanged() {
  if (_style.scrolls) {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
  } else {
    setFixedHeight(contentHeight());
    // Tells the layout above that the size hint, which follows the content height, is different.
    updateGeometry();
  }
  viewport()->update();
}

// Measures again only when the row width changed. In a list that doesn't scroll, contentChanged
// sets the height and so causes another resize; its width is the same, so that one does no more
// measuring.
void PaintedRowList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Heights may depend on the width.
  if (rowWidth() != _measuredWidth) {
    _measuredWidth = rowWidth();
    const int before = contentHeight();
    measure(0, _count - 1);
    addUpTops(0);
    if (_style.scrolls || contentHeight() != before) contentChanged();
  } else if (_style.scrolls) {
    // Same width but perhaps another height: the page step and range depend on it.
    contentChanged();
  }
  measureInView();
}

// Drops the connections to the former model before taking the new one, so its signals can't alter
// the rows any more. Inserts and removals are followed row by row for top-level rows; moves,
// layout changes and resets rebuild the list.
void PaintedRowList::setModel(QAbstractItemModel* model) {
  if (_model) disconnect(_model, nullptr, this, nullptr);
  _model = model;
  if (model != nullptr) {
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
              if (!parent.isValid()) rowsInserted(first, last);
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
              if (!parent.isValid()) rowsRemoved(first, last);
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { rowsChanged(from.row(), to.row()); });
    connect(model, &QAbstractItemModel::modelReset, this, &PaintedRowList::resetRows);
    connect(model, &QAbstractItemModel::layoutChanged, this, &PaintedRowList::resetRows);
    connect(model, &QAbstractItemModel::rowsMoved, this, &PaintedRowList::resetRows);
    connect(model, &QObject::destroyed, this, &PaintedRowList::resetRows);
  }
  resetRows();
}

// Rebuilds the rows after a change that can't be followed one by one. The scroll position and the
// current row stay where the new count allows, unlike in reset, but a press under way is dropped,
// since its row number may now mean another row.
void PaintedRowList::resetRows() {
  _count = _model ? std::max(0, _model->rowCount()) : 0;
  _heights.clear();
  _measured.clear();
  measure(0, _count - 1);
  addUpTops(0);
  _currentAction = -1;
  // Empty delays mean the rows are drawn in full: the entry runs once and is not played again for
  // a reset.
  if (_entryStarted) _entryDelays.assign(static_cast<size_t>(_count), std::nullopt);
  if (_swipeRow >= _count) _swipeRow = -1;
  _pressRow = -1;
  if (_currentRow >= _count) setCurrentRow(_count - 1);
  countChanged();
  measureInView();
}

// Starts the list afresh from the model, or from the painter's count when there is no model: back
// at the top, with the first row current and no hover, press or swipe.
void PaintedRowList::reset() {
  _hoverRow = -1;
  _hoverButton = -1;
  _pressRow = -1;
  _swipeRow = -1;
  _swipeOffset = 0;
  _count = _model ? std::max(0, _model->rowCount()) : _painter != nullptr ? std::max(0, _painter->rowCount()) : 0;
  _heights.clear();
  _measured.clear();
  measure(0, _count - 1);
  addUpTops(0);
  if (_entryStarted) _entryDelays.assign(static_cast<size_t>(_count), std::nullopt);
  _currentRow = _count > 0 ? 0 : -1;
  _currentAction = -1;
  contentChanged();
  // Comes after contentChanged, which sets the range the value has to fit.
  verticalScrollBar()->setValue(0);
  measureInView();
  // Action 0 is looked for first; a row without it gets its first button.
  if (_currentRow >= 0 && _style.keyboardOnButtons) setCurrent(0, 0);
  notifyFocusRingShapeChanged(this);
}

// Takes a new count and new heights while keeping the scroll position, the current row and a
// running entry as far as the count allows. Rows that went from the end take their hover or
// keyboard place along.
void PaintedRowList::relayout() {
  _count = _model ? std::max(0, _model->rowCount()) : _painter != nullptr ? std::max(0, _painter->rowCount()) : 0;
  _heights.clear();
  _measured.clear();
  measure(0, _count - 1);
  addUpTops(0);
  if (_entryStarted) _entryDelays.resize(static_cast<size_t>(_count), std::nullopt);
  if (_currentRow >= _count) _currentRow = _count - 1;
  if (_hoverRow >= _count) _hoverRow = -1;
  contentChanged();
  measureInView();
}

// Keeps the state of the other rows when rows come in. Heights, measured marks and entry delays
// grow at the same place, and the remembered row numbers are shifted.
void PaintedRowList::rowsInserted(int first, int last) {
  const int n = last - first + 1;
  if (n <= 0) return;
  _count += n;
  const auto at = std::min<ptrdiff_t>(first, static_cast<ptrdiff_t>(_heights.size()));
  // Room is made first with the style's height; measure then fills in the new rows, and the known
  // heights of the others are kept.
  _heights.insert(_heights.begin() + at, static_cast<size_t>(n), _style.rowHeight);
  _measured.insert(_measured.begin() + at, static_cast<size_t>(n), 0);
  measure(first, last);
  addUpTops(first);
  // A row that comes while the list is shown is drawn at once.
  if (_entryStarted && static_cast<size_t>(first) <= _entryDelays.size()) {
    _entryDelays.insert(_entryDelays.begin() + first, static_cast<size_t>(n), std::nullopt);
  }
  // Rows at or after the insertion point move down: with two rows inserted at 3, row 3 becomes 5
  // and row 2 stays. A value of -1, for no row, lies before any insertion point and is left alone.
  auto shift = [&](int& row) {
    if (row >= first) row += n;
  };
  shift(_swipeRow);
  shift(_pressRow);
  const int current = _currentRow;
  shift(_currentRow);
  if (current != _currentRow) {
    if (!_style.keyboardOnButtons) _currentAction = -1;
    notifyFocusRingShapeChanged(this);
  }
  countChanged();
  measureInView();
}

// The counterpart of rowsInserted: remembered rows after the removed ones move up, and those among
// them are forgotten, except the keyboard's row, which is given a neighbour.
void PaintedRowList::rowsRemoved(int first, int last) {
  const int n = last - first + 1;
  if (n <= 0) return;
  _count = std::max(0, _count - n);
  if (static_cast<size_t>(last) < _heights.size()) {
    _heights.erase(_heights.begin() + first, _heights.begin() + last + 1);
    _measured.erase(_measured.begin() + first, _measured.begin() + last + 1);
  }
  // Makes both vectors match the count even where the erase above did not apply.
  _heights.resize(static_cast<size_t>(_count), _style.rowHeight);
  _measured.resize(static_cast<size_t>(_count), 0);
  addUpTops(first);
  if (_entryStarted && static_cast<size_t>(last) < _entryDelays.size()) {
    _entryDelays.erase(_entryDelays.begin() + first, _entryDelays.begin() + last + 1);
  }
  // A row that went takes its press and swipe along; the rows after it move up.
  auto shift = [&](int& row) {
    if (row > last) {
      row -= n;
    } else if (row >= first) {
      row = -1;
    }
  };
  shift(_pressRow);
  // Must come before the shift, which turns a removed swiped row into -1. askDismiss reads that -1
  // after its question and then reports nothing.
  if (_swipeRow >= first && _swipeRow <= last) _swipeOffset = 0;
  shift(_swipeRow);
  if (_swipeRow < 0) _swiping = false;
  const int current = _currentRow;
  if (_currentRow > last) {
    _currentRow -= n;
  } else if (_currentRow >= first) {
    // The keyboard stays where it was: on the row that took the removed one's place.
    _currentRow = _count == 0 ? -1 : std::min(first, _count - 1);
  }
  if (current != _currentRow) {
    if (!_style.keyboardOnButtons) _currentAction = -1;
    notifyFocusRingShapeChanged(this);
  }
  countChanged();
  measureInView();
}

// Measures changed rows again and repaints as little as it can: just their band if the total
// height stayed, everything if the rows below moved.
void PaintedRowList::rowsChanged(int first, int last) {
  if (first < 0 || last < first) return;
  // The current row's buttons may have changed.
  if (!_style.keyboardOnButtons && _currentAction >= 0 && _currentRow >= first && _currentRow <= last) {
    _currentAction = -1;
    notifyFocusRingShapeChanged(this);
  }
  last = std::min(last, _count - 1);
  if (first > last) return;
  // The old bottom, read before measuring; comparing it with the new one shows whether the rows
  // below have to move.
  const int bottom = _tops[static_cast<size_t>(last) + 1];
  measure(first, last);
  addUpTops(first);
  if (_tops[static_cast<size_t>(last) + 1] != bottom) {
    // A height changed: the rows below move.
    countChanged();
    measureInView();
    return;
  }
  const int top = _tops[static_cast<size_t>(first)];
  viewport()->update(QRect(0, top - scrollY(), viewport()->width(), bottom - top));
}

// Row numbers or positions have shifted under the pointer, so the old hover could light up the
// wrong row. The next mouse move finds it again.
void PaintedRowList::countChanged() {
  _hoverRow = -1;
  _hoverButton = -1;
  contentChanged();
}

// The row's box in viewport coordinates, without its gap; empty for a row out of range, so callers
// may pass -1.
QRect PaintedRowList::rowRect(int row) const {
  if (row < 0 || row >= _count) return {};
  const auto i = static_cast<size_t>(row);
  return {rowLeft(), _tops[i] - scrollY(), rowWidth(), _heights[i]};
}

// Hit test in viewport coordinates. Side margins, the space above the first row and the gaps
// between rows give -1.
int PaintedRowList::rowAt(QPoint point) const {
  if (_count == 0) return -1;
  const int y = point.y() + scrollY();
  if (point.x() < rowLeft() || point.x() >= rowLeft() + rowWidth()) return -1;
  if (y < _tops[0] || y >= _tops[static_cast<size_t>(_count)]) return -1;
  const int row = bandAt(y);
  // bandAt counts the gap as part of the row above it. With a top of 8 and a height of 50, y = 60
  // is 52 into the band and so hits nothing.
  if (row < 0 || y - _tops[static_cast<size_t>(row)] >= _heights[static_cast<size_t>(row)]) return -1;
  return row;
}

QList<RowButton> PaintedRowList::buttonsOf(int row) const {
  if (_painter == nullptr || row < 0 || row >= _count) return {};
  return _painter->buttons(row, rowRect(row));
}

// Gives the button's place in the row, whereas actionAt gives the action it stands for; the two
// differ once a painter sets its own actions.
int PaintedRowList::buttonAt(int row, QPoint point) const {
  const QList<RowButton> buttons = buttonsOf(row);
  for (int i = 0; i < buttons.size(); ++i) {
    if (buttons[i].rect.contains(point)) return i;
  }
  return -1;
}

int PaintedRowList::actionAt(int row, QPoint point) const {
  const QList<RowButton> buttons = buttonsOf(row);
  for (int i = 0; i < buttons.size(); ++i) {
    if (buttons[i].rect.contains(point)) return actionOf(buttons, i);
  }
  return -1;
}

QRect PaintedRowList::actionRect(int row, int action) const {
  const QList<RowButton> buttons = buttonsOf(row);
  const int i = indexOf(buttons, action);
  return i >= 0 ? buttons[i].rect : QRect();
}

// The keyboard remembers an action rather than a place, so the place is looked up afresh from the
// row's present buttons.
int PaintedRowList::currentButton() const { return indexOf(buttonsOf(_currentRow), _currentAction); }

QSize PaintedRowList::sizeHint() const {
  if (_style.scrolls) return QAbstractScrollArea::sizeHint();
  return {320, contentHeight()};
}

QSize PaintedRowList::minimumSizeHint() const {
  if (_style.scrolls) return QAbstractScrollArea::minimumSizeHint();
  return QWidget::minimumSizeHint();
}

// Repaints one row if it is in view. A row of -1 has an empty box and is passed over, which lets
// callers hand in the former row unchecked.
void PaintedRowList::updateRow(int row) {
  const QRect rect = rowRect(row);
  if (rect.isValid() && rect.intersects(viewport()->rect())) {
    viewport()->update(rect.adjusted(-kRepaintMargin, -kRepaintMargin, kRepaintMargin, kRepaintMargin));
  }
}

// Both the old and the new rows are repainted: the old ones to lose their spinner, the new ones to
// show it even when the timer stays off.
void PaintedRowList::setSpinningRows(QList<int> rows) {
  for (int row : _spinning) updateRow(row);
  _spinning = std::move(rows);
  for (int row : _spinning) updateRow(row);
  // Still while animations are off (tests, reduced motion): one frame is enough to see.
  if (_spinning.isEmpty() || !motion::animationsEnabled()) {
    _spinTimer->stop();
  } else if (!_spinTimer->isActive()) {
    _spinTimer->start();
  }
}

// The angle is shared, so the spinners in all rows turn together; the remainder keeps it below
// 360.
void PaintedRowList::spin() {
  _angle = std::fmod(_angle + kSpinStep, 360.0);
  for (int row : _spinning) updateRow(row);
}

// Brings a row into view with the least movement; a row already in view stays put.
void PaintedRowList::scrollToRow(int row) {
  if (row < 0 || row >= _count) return;
  const auto i = static_cast<size_t>(row);
  if (!_style.scrolls) {
    // The row comes into view of the nearest scroll area, with its gap as a margin.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(w)) {
        // mapTo needs an ancestor of this list as its target, so an area that shows something else
        // ends the search.
        if (area->widget() == nullptr || !area->widget()->isAncestorOf(this)) break;
        const QRect r = rowRect(row);
        const QPoint centre = mapTo(area->widget(), r.center());
        // The margin is measured from the row's centre: a height of 50 and a gap of 10 give 35,
        // which covers the row and 10 pixels on either side.
        area->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + _style.rowGap);
        break;
      }
    }
    return;
  }
  // A guessed height would put the row's bottom in the wrong place, so it is measured before
  // scrolling.
  if (!_measured[i]) {
    _heights[i] = measureRow(row, rowWidth());
    _measured[i] = 1;
    addUpTops(row);
    contentChanged();
  }
  QScrollBar* bar = verticalScrollBar();
  const int top = _tops[i] - _style.rowGap;
  // For the last row the bottom margin is shown too.
  const int bottom = row + 1 == _count ? contentHeight() : _tops[i + 1];
  if (top < bar->value()) {
    bar->setValue(top);
  } else if (bottom > bar->value() + viewport()->height()) {
    bar->setValue(bottom - viewport()->height());
  }
}

// Moves the keyboard to a row as a whole; -1 means no row. Where the keyboard lives on buttons,
// the move goes to setCurrent with the present action, and a negative row is ignored.
void PaintedRowList::setCurrentRow(int row) {
  if (_style.keyboardOnButtons) {
    if (row >= 0) setCurrent(row, _currentAction);
    return;
  }
  row = _count == 0 ? -1 : std::clamp(row, -1, _count - 1);
  if (row == _currentRow) return;
  const int was = _currentRow;
  _currentRow = row;
  _currentAction = -1;
  scrollToRow(row);
  updateRow(was);
  updateRow(row);
  notifyFocusRingShapeChanged(this);
}

// Moves the keyboard to a row and a button in it. The row is clamped, so stepping past either end
// stays on the end row.
void PaintedRowList::setCurrent(int row, int action) {
  if (_count <= 0) return;
  const int was = _currentRow;
  _currentRow = std::clamp(row, 0, _count - 1);
  // The same place in the row where it has one, else its first button (or the row).
  const QList<RowButton> buttons = buttonsOf(_currentRow);
  _currentAction = -1;
  if (!buttons.isEmpty()) {
    const int same = indexOf(buttons, action);
    _currentAction = actionOf(buttons, same >= 0 ? same : 0);
  }
  scrollToRow(_currentRow);
  updateRow(was);
  updateRow(_currentRow);
  notifyFocusRingShapeChanged(this);
}

// Around the current button, else the current row, else the whole list when no row is current.
QRectF PaintedRowList::focusRingRect() const {
  if (_currentRow < 0) return QRectF(rect());
  const QList<RowButton> buttons = buttonsOf(_currentRow);
  const int button = indexOf(buttons, _currentAction);
  if (button >= 0) return QRectF(buttons[button].rect);
  return QRectF(rowRect(_currentRow));
}

qreal PaintedRowList::focusRingRadius() const {
  // A button's ring is a pill round it.
  if (currentButton() >= 0) return focusRingRect().height() / 2;
  return _style.focusRadius;
}

// Steps left or right within the current row. In a list whose rows take the keyboard, the row
// itself counts as place -1: right from the row reaches button 0, and left from button 0 returns
// to the row. In a button list the step stops at the first and last button.
void PaintedRowList::moveCurrentButton(int step) {
  if (_currentRow < 0) return;
  const QList<RowButton> buttons = buttonsOf(_currentRow);
  if (_style.keyboardOnButtons) {
    // Through the row's buttons only.
    if (buttons.isEmpty()) return;
    const int at = std::clamp(std::max(0, indexOf(buttons, _currentAction)) + step, 0,
                              static_cast<int>(buttons.size()) - 1);
    _currentAction = actionOf(buttons, at);
  } else {
    const int at = indexOf(buttons, _currentAction);
    const int next = std::clamp(at + step, -1, static_cast<int>(buttons.size()) - 1);
    if (next == at) return;
    _currentAction = next < 0 ? -1 : actionOf(buttons, next);
  }
  updateRow(_currentRow);
  notifyFocusRingShapeChanged(this);
}

void PaintedRowList::focusInEvent(QFocusEvent* event) {
  // The keyboard starts on the first row in view, so that the page stays where it is; a click
  // sets its own row.
  if (_currentRow < 0 && _count > 0) {
    if (_style.keyboardOnButtons) {
      setCurrent(0, -1);
    } else if (event->reason() != Qt::MouseFocusReason) {
      // A list inside a page can be partly scrolled away, so its first visible line comes from the
      // visible region.
      const QRect shown = visibleRegion().boundingRect();
      const int top = _style.scrolls ? scrollY() : shown.isEmpty() ? 0 : shown.top();
      // Finds the first row that begins at or below that line: with tops 8 and 68 and a line at
      // 20, it is row 1, since row 0 is cut off. If none begins there, the last row is taken.
      const auto first = std::lower_bound(_tops.begin(), _tops.begin() + _count, top);
      setCurrentRow(std::min(static_cast<int>(first - _tops.begin()), _count - 1));
    }
  }
  QAbstractScrollArea::focusInEvent(event);
  updateRow(_currentRow);
}

void PaintedRowList::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  updateRow(_currentRow);
}

// Arrows, Home and End move the keyboard, and Return, Enter or Space press the current button or
// open the row. Keys with modifiers are passed on unless the keyboard lives on buttons; the keypad
// flag doesn't count as a modifier.
void PaintedRowList::keyPressEvent(QKeyEvent* event) {
  const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
  // Keys the list has no use for go on: to the scrolling of a list that scrolls itself, else up
  // to the page.
  auto passOn = [&] {
    if (_style.scrolls) {
      QAbstractScrollArea::keyPressEvent(event);
    } else {
      QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call): not the scrolling
    }
  };
  if (_count == 0 || (!plain && !_style.keyboardOnButtons)) {
    passOn();
    return;
  }
  const bool keepAction = _style.keyboardOnButtons;
  // The clamp keeps Up on the first row from reaching -1, which setCurrentRow would take as no
  // row.
  auto moveTo = [&](int row) {
    if (keepAction) {
      setCurrent(row, _currentAction);
    } else {
      setCurrentRow(std::clamp(row, 0, _count - 1));
    }
  };
  switch (event->key()) {
    case Qt::Key_Up:
      moveTo(_currentRow - 1);
      return;
    case Qt::Key_Down:
      moveTo(_currentRow + 1);
      return;
    case Qt::Key_Home:
      moveTo(0);
      return;
    case Qt::Key_End:
      moveTo(_count - 1);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // Lists whose rows take the keyboard leave paging to the scrolling.
      if (!keepAction) break;
      const int rowHeight = rowRect(std::max(0, _currentRow)).height();
      // As many rows as fit at the current row's height: 12 for a viewport of 600 and rows of 50,
      // and at least one.
      const int page = std::max(1, viewport()->height() / std::max(1, rowHeight));
      moveTo(_currentRow + (event->key() == Qt::Key_PageDown ? page : -page));
      return;
    }
    case Qt::Key_Left:
      moveCurrentButton(-1);
      return;
    case Qt::Key_Right:
      moveCurrentButton(1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (_currentRow >= 0 && _currentRow < _count) {
        if (_currentAction >= 0) {
          Q_EMIT buttonClicked(_currentRow, _currentAction);
        } else if (_style.rowsOpen) {
          Q_EMIT rowActivated(_currentRow);
        }
      }
      return;
    default:
      break;
  }
  passOn();
}

// No delay means the row takes no part in the entry and is drawn in full.
std::optional<std::chrono::milliseconds> PaintedRowList::entryDelay(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= _entryDelays.size()) return std::nullopt;
  return _entryDelays[static_cast<size_t>(row)];
}

// Runs from 0 to 1 over the entry duration once the row's delay has passed: with a delay of 40 ms,
// a duration of 200 ms and 140 ms elapsed it is 0.5. At 0 the paint leaves the row out.
qreal PaintedRowList::entryProgress(int row, std::chrono::milliseconds elapsed) const {
  const auto delay = entryDelay(row);
  if (!delay) return 1.0;
  const auto into = elapsed - *delay;
  if (into.count() <= 0) return 0.0;
  return std::min<qreal>(1.0, static_cast<qreal>(into.count()) / _style.entryDuration.count());
}

// Gives the rows in the first painted area staggered delays; with a step of 40 ms row 3 waits 120
// ms. The rest get none, so scrolling to them later shows them at once.
void PaintedRowList::startEntry(const QRect& exposed) {
  _entryStarted = true;
  _entryDelays.assign(static_cast<size_t>(_count), std::nullopt);
  if (!_style.entryStep || !motion::animationsEnabled()) return;
  const bool inside = exposed.top() < _tops[static_cast<size_t>(_count)];
  // An area that begins below the rows gets an empty range, since bandAt would clamp it to the
  // last row.
  const int first = inside ? bandAt(exposed.top()) : _count;
  const int last = inside ? bandAt(exposed.bottom()) : -1;
  for (int row = first; row <= last; ++row) {
    _entryDelays[static_cast<size_t>(row)] = *_style.entryStep * row;
  }
  _entryClock.start();
  _ticker->start();
}

// Repaints while some row is still on its way in. Once none is, it stops the timer and clears the
// delays, and the last update draws the finished rows.
void PaintedRowList::tick() {
  const std::chrono::milliseconds elapsed{_entryClock.elapsed()};
  bool running = false;
  for (int row = 0; row < _count && !running; ++row) {
    if (entryProgress(row, elapsed) < 1.0) running = true;
  }
  if (!running) {
    _ticker->stop();
    _entryDelays.assign(static_cast<size_t>(_count), std::nullopt);
  }
  viewport()->update();
}

// Paints just the rows that meet the dirty area, found through bandAt, and counts them in
// _lastPainted.
void PaintedRowList::paintEvent(QPaintEvent* event) {
  _lastPainted = 0;
  if (_painter == nullptr || _count == 0) return;
  const QRect dirty = event->rect();
  // In content coordinates.
  const QRect exposed = dirty.translated(0, scrollY());
  // Started here and not earlier, because the first paint is what tells which rows are seen.
  if (!_entryStarted) startEntry(exposed);
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  // Below the last row bandAt would still answer with it, so the paint ends here.
  if (exposed.top() >= _tops[static_cast<size_t>(_count)]) return;
  const int first = bandAt(exposed.top());
  const int last = bandAt(exposed.bottom());
  const std::chrono::milliseconds elapsed{_entryClock.isValid() ? _entryClock.elapsed() : 0};
  static const QEasingCurve fade(QEasingCurve::OutQuad);
  static const QEasingCurve slide(QEasingCurve::OutCubic);
  const AppTheme& theme = AppTheme::of(this);
  const bool focused = hasFocus();
  for (int row = first; row <= last; ++row) {
    const QRect rect = rowRect(row);
    // A list that scrolls itself draws nothing of a row outside its box: a repaint of the gap
    // above a row leaves the row alone.
    if (_style.scrolls && !rect.intersects(dirty)) continue;
    const qreal t = entryProgress(row, elapsed);
    if (t <= 0.0) continue;
    // Opacity and shifts belong to one row; restore below keeps them from the next.
    painter.save();
    if (t < 1.0) {
      painter.setOpacity(fade.valueForProgress(t));
      painter.translate(0, (1.0 - slide.valueForProgress(t)) * _style.entrySlide * rect.height());
    }
    const int offset = swipeOffset(row);
    if (offset != 0) {
      // Painted before the sideways shift, so the background stays in place while the row slides
      // off it.
      paintSwipeBackground(painter, rect);
      painter.translate(offset, 0);
    }
    _painter->paintRow(painter, row, rect,
                       {.hoveredButton = row == _hoverRow ? _hoverButton : -1,
                        .hovered = row == _hoverRow && _style.rowsOpen,
                        .theme = &theme,
                        .focused = row == _currentRow && focused,
                        .focusedButton = _currentAction,
                        .spinnerAngle = _angle});
    painter.restore();
    ++_lastPainted;
  }
}

void PaintedRowList::paintSwipeBackground(QPainter& painter, const QRect& rect) const {
  QPainterPath path;
  path.addRoundedRect(QRectF(rect), _style.swipeRadius, _style.swipeRadius);
  painter.fillPath(path, themeColor(this, &ColorRoles::errorContainer));
  const QRect icon(rect.right() - _style.swipeIconInset - kSwipeIconSize,
                   rect.center().y() - kSwipeIconSize / 2, kSwipeIconSize, kSwipeIconSize);
  materialIcon(QStringLiteral("delete"), &ColorRoles::onErrorContainer).paint(&painter, icon);
}

// Repaints the row left and the row entered, and only when something changed, as this runs on
// every move without a button held.
void PaintedRowList::setHover(int row, int action) {
  if (row == _hoverRow && action == _hoverButton) return;
  const int was = _hoverRow;
  _hoverRow = row;
  _hoverButton = action;
  const bool pointing = action >= 0 || (row >= 0 && _style.rowsOpen);
  viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
  updateRow(was);
  if (row != was) updateRow(row);
}

// Remembers where a press began; what it means is decided by the later moves and the release.
// While a dismissal is being asked about, new presses are not taken.
void PaintedRowList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || _asking) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  _pressPos = event->position().toPoint();
  _pressRow = rowAt(_pressPos);
  _pressAction = actionAt(_pressRow, _pressPos);
  _pressMoved = false;
  _swiping = false;
  _scrolling = false;
  // The keyboard follows a press at once, staying in its action where the press hit none.
  if (_style.keyboardOnButtons && _style.clickMovesKeyboard && _pressRow >= 0) {
    setCurrent(_pressRow, _pressAction >= 0 ? _pressAction : _currentAction);
  }
  event->accept();
}

// Without the left button a move updates the hover. With it, the drag becomes a swipe when it goes
// left by more than the slop and further than up or down: (-12, 5) swipes, while (-12, -15)
// scrolls the page of a swipe list.
void PaintedRowList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (!(event->buttons() & Qt::LeftButton)) {
    const int row = rowAt(pos);
    setHover(row, actionAt(row, pos));
    return;
  }
  if (_pressRow < 0 || _asking) return;
  const QPoint delta = pos - _pressPos;
  if (!_pressMoved && delta.manhattanLength() > kDragSlop) _pressMoved = true;
  if (_style.swipeToDelete && !_swiping && delta.x() < -kDragSlop && -delta.x() > std::abs(delta.y())) {
    _swiping = true;
    _swipeRow = _pressRow;
  }
  if (_swiping) {
    // Dragging back to the right of the press stops at 0, so the row can't be pulled the other
    // way.
    _swipeOffset = std::min(0, delta.x());
    viewport()->update(rowRect(_swipeRow));
    return;
  }
  if (_style.swipeToDelete && _pressMoved && std::abs(delta.y()) > std::abs(delta.x())) {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        if (!_scrolling) {
          _scrolling = true;
          // Taken once per drag, so that later moves are counted from where the page stood and
          // don't add up.
          _scrollStart = area->verticalScrollBar()->value();
        }
        area->verticalScrollBar()->setValue(_scrollStart - delta.y());
        break;
      }
    }
  }
}

// Ends a press as a swipe, a drag or a click. A click needs its release on the pressed row,
// without having moved past the slop.
void PaintedRowList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || _pressRow < 0 || _asking) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  const int row = _pressRow;
  // Cleared before any signal goes out, so a slot finds no press pending.
  _pressRow = -1;
  if (_swiping) {
    _swiping = false;
    if (-_swipeOffset > viewport()->width() * kDismissFraction) {
      // The row is held fully out of view while the question is open; askDismiss puts it back
      // afterwards.
      _swipeOffset = -viewport()->width();
      viewport()->update();
      askDismiss(row);
    } else {
      _swipeRow = -1;
      _swipeOffset = 0;
      viewport()->update();
    }
    return;
  }
  if (_pressMoved) return;
  const QPoint pos = event->position().toPoint();
  if (rowAt(pos) != row) return;
  const int action = actionAt(row, pos);
  // A press that left its button for another part of the row does nothing.
  if (_style.keyboardOnButtons && action != _pressAction) return;
  if (!_style.keyboardOnButtons && _style.clickMovesKeyboard) setCurrentRow(row);
  if (action >= 0) {
    Q_EMIT buttonClicked(row, action);
  } else if (_style.rowsOpen) {
    Q_EMIT rowActivated(row);
  }
}

void PaintedRowList::wheelEvent(QWheelEvent* event) {
  // A list as tall as its rows leaves the wheel to its page.
  if (!_style.scrolls) {
    event->ignore();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

// Asks whether the swiped row may go and then reports it through rowDismissed; taking it out is
// left to the receiver. Without a confirmDismiss callback the answer is yes and the signal is sent
// at once.
QCoro::Task<> PaintedRowList::askDismiss(int row) {
  // The list may be destroyed while the question is open; the guard is tested before any member is
  // touched again.
  QPointer<PaintedRowList> self(this);
  _asking = true;
  bool leave = true;
  if (confirmDismiss) {
    auto asked = confirmDismiss(row);
    leave = co_await std::move(asked);
  }
  if (!self) co_return;
  // The rows may have changed meanwhile: the swiped row is followed, and gone when removed.
  const int at = _swipeRow;
  // The swipe is cleared before the signal, so a receiver that changes the rows meets a list at
  // rest.
  _asking = false;
  _swipeRow = -1;
  _swipeOffset = 0;
  viewport()->update();
  if (leave && at >= 0 && at < _count) Q_EMIT rowDismissed(at);
}

void PaintedRowList::leaveEvent(QEvent* event) {
  setHover(-1, -1);
  QAbstractScrollArea::leaveEvent(event);
}

// Rows that scrolled into view may still have guessed heights and are measured first. The hover is
// dropped because other content now lies under the pointer.
void PaintedRowList::scrollContentsBy(int, int) {
  measureInView();
  _hoverRow = -1;
  _hoverButton = -1;
  viewport()->update();
}

void PaintedRowList::showToolTip(QHelpEvent* help) {
  const int row = rowAt(help->pos());
  const QString text = row >= 0 && _painter != nullptr ? _painter->toolTipAt(row, rowRect(row), help->pos()) : QString();
  if (text.isEmpty()) {
    QToolTip::hideText();
    // An ignored help event may go on to the parent, which can show a tip of its own.
    help->ignore();
  } else {
    QToolTip::showText(help->globalPos(), plainToolTip(text), viewport());
  }
}

// Tips asked for over the viewport arrive here, those asked for on the list itself in event; both
// end in showToolTip.
bool PaintedRowList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    showToolTip(static_cast<QHelpEvent*>(event));
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool PaintedRowList::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip:
      showToolTip(static_cast<QHelpEvent*>(event));
      return true;
    // QAbstractScrollArea::event doesn't hand mouse events sent to the list itself to the
    // handlers; QFrame::event does.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      // A list as tall as its rows is its viewport: a press on the list itself counts alike.
      if (!_style.scrolls) return QFrame::event(event);  // NOLINT(bugprone-parent-virtual-call)
      break;
    default:
      break;
  }
  return QAbstractScrollArea::event(event);
}

}  // namespace brumora
