#include "widgets/painted_row_list.h"

#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/theme.h"

#include <QAbstractItemModel>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace brumora {

namespace {
constexpr int kDragSlop = 8;
constexpr qreal kDismissFraction = 0.4;
constexpr std::chrono::milliseconds kTick{16};
constexpr int kSwipeIconSize = 24;
}  // namespace

PaintedRowList::PaintedRowList(RowListStyle style, QWidget* parent)
    : QWidget(parent), _style(style), _ticker(new QTimer(this)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(0);
  // A swipe list takes its own drags: sideways to swipe, up and down to scroll its page.
  if (_style.swipeToDelete) setProperty("ownsMouseDrags", true);
  _ticker->setInterval(kTick);
  connect(_ticker, &QTimer::timeout, this, &PaintedRowList::tick);
}

PaintedRowList::~PaintedRowList() = default;

void PaintedRowList::setPainter(const RowPainter* painter) {
  _painter = painter;
  const int before = _tops.back();
  measure(0, _count - 1);
  addUpTops(0);
  if (_tops.back() != before) {
    countChanged();
  } else {
    update();
  }
}

int PaintedRowList::measure(int row) const {
  if (_painter == nullptr) return _style.rowHeight;
  return std::max(0, _painter->rowHeight(row, width()).value_or(_style.rowHeight));
}

void PaintedRowList::measure(int first, int last) {
  _heights.resize(static_cast<size_t>(_count), _style.rowHeight);
  for (int row = std::max(0, first); row <= last && row < _count; ++row) {
    _heights[static_cast<size_t>(row)] = measure(row);
  }
}

void PaintedRowList::addUpTops(int first) {
  first = std::clamp(first, 0, _count);
  _tops.resize(static_cast<size_t>(_count) + 1);
  for (int row = first; row < _count; ++row) {
    const auto i = static_cast<size_t>(row);
    _tops[i + 1] = _tops[i] + _heights[i] + _style.rowGap;
  }
}

int PaintedRowList::bandAt(int y) const {
  if (_count == 0) return -1;
  const auto it = std::upper_bound(_tops.begin(), _tops.begin() + _count, y);
  return std::clamp(static_cast<int>(it - _tops.begin()) - 1, 0, _count - 1);
}

void PaintedRowList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Heights may depend on the width.
  if (width() == _measuredWidth) return;
  _measuredWidth = width();
  const int before = _tops.back();
  measure(0, _count - 1);
  addUpTops(0);
  if (_tops.back() != before) countChanged();
}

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

void PaintedRowList::resetRows() {
  _count = _model ? std::max(0, _model->rowCount()) : 0;
  _heights.clear();
  measure(0, _count - 1);
  addUpTops(0);
  _currentButton = -1;
  if (_entryStarted) _entryDelays.assign(static_cast<size_t>(_count), std::nullopt);
  if (_swipeRow >= _count) _swipeRow = -1;
  _pressRow = -1;
  if (_currentRow >= _count) setCurrentRow(_count - 1);
  countChanged();
}

void PaintedRowList::rowsInserted(int first, int last) {
  const int n = last - first + 1;
  if (n <= 0) return;
  _count += n;
  _heights.insert(_heights.begin() + std::min<ptrdiff_t>(first, static_cast<ptrdiff_t>(_heights.size())),
                  static_cast<size_t>(n), _style.rowHeight);
  measure(first, last);
  addUpTops(first);
  // A row that comes while the list is shown is drawn at once.
  if (_entryStarted && static_cast<size_t>(first) <= _entryDelays.size()) {
    _entryDelays.insert(_entryDelays.begin() + first, static_cast<size_t>(n), std::nullopt);
  }
  auto shift = [&](int& row) {
    if (row >= first) row += n;
  };
  shift(_swipeRow);
  shift(_pressRow);
  const int current = _currentRow;
  shift(_currentRow);
  if (current != _currentRow) {
    _currentButton = -1;
    notifyFocusRingShapeChanged(this);
  }
  countChanged();
}

void PaintedRowList::rowsRemoved(int first, int last) {
  const int n = last - first + 1;
  if (n <= 0) return;
  _count = std::max(0, _count - n);
  if (static_cast<size_t>(last) < _heights.size()) {
    _heights.erase(_heights.begin() + first, _heights.begin() + last + 1);
  }
  _heights.resize(static_cast<size_t>(_count), _style.rowHeight);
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
    _currentButton = -1;
    notifyFocusRingShapeChanged(this);
  }
  countChanged();
}

void PaintedRowList::rowsChanged(int first, int last) {
  if (first < 0 || last < first) return;
  // The current row's buttons may have changed.
  if (_currentButton >= 0 && _currentRow >= first && _currentRow <= last) {
    _currentButton = -1;
    notifyFocusRingShapeChanged(this);
  }
  last = std::min(last, _count - 1);
  if (first > last) return;
  const int bottom = _tops[static_cast<size_t>(last) + 1];
  measure(first, last);
  addUpTops(first);
  if (_tops[static_cast<size_t>(last) + 1] != bottom) {
    // A height changed: the rows below move.
    countChanged();
    return;
  }
  update(QRect(0, _tops[static_cast<size_t>(first)], width(), bottom - _tops[static_cast<size_t>(first)]));
}

void PaintedRowList::countChanged() {
  _hoverRow = -1;
  _hoverButton = -1;
  setFixedHeight(_tops.back());
  updateGeometry();
  update();
}

QRect PaintedRowList::rowRect(int row) const {
  if (row < 0 || row >= _count) return {0, row * (_style.rowHeight + _style.rowGap), width(), _style.rowHeight};
  const auto i = static_cast<size_t>(row);
  return {0, _tops[i], width(), _heights[i]};
}

int PaintedRowList::rowAt(QPoint point) const {
  if (point.y() < 0 || point.x() < 0 || point.x() >= width() || point.y() >= _tops.back()) return -1;
  const int row = bandAt(point.y());
  if (row < 0 || point.y() - _tops[static_cast<size_t>(row)] >= _heights[static_cast<size_t>(row)]) return -1;
  return row;
}

int PaintedRowList::buttonAt(int row, QPoint point) const {
  if (_painter == nullptr || row < 0) return -1;
  const QList<RowButton> buttons = _painter->buttons(row, rowRect(row));
  for (int i = 0; i < buttons.size(); ++i) {
    if (buttons[i].rect.contains(point)) return i;
  }
  return -1;
}

QSize PaintedRowList::sizeHint() const { return {320, _tops.back()}; }

void PaintedRowList::setCurrentRow(int row) {
  row = _count == 0 ? -1 : std::clamp(row, -1, _count - 1);
  if (row == _currentRow) return;
  _currentRow = row;
  _currentButton = -1;
  if (row >= 0) {
    // The row comes into view of the nearest scroll area, with its gap as a margin.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(w)) {
        if (area->widget() == nullptr || !area->widget()->isAncestorOf(this)) break;
        const QRect r = rowRect(row);
        const QPoint centre = mapTo(area->widget(), r.center());
        area->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + _style.rowGap);
        break;
      }
    }
  }
  notifyFocusRingShapeChanged(this);
}

QRectF PaintedRowList::focusRingRect() const {
  if (_currentRow < 0) return QRectF(rect());
  if (_currentButton >= 0 && _painter != nullptr) {
    const QList<RowButton> buttons = _painter->buttons(_currentRow, rowRect(_currentRow));
    if (_currentButton < buttons.size()) return QRectF(buttons[_currentButton].rect);
  }
  return QRectF(rowRect(_currentRow));
}

qreal PaintedRowList::focusRingRadius() const {
  // A button's ring is a pill round it.
  if (_currentButton >= 0) return focusRingRect().height() / 2;
  return _style.focusRadius;
}

void PaintedRowList::moveCurrentButton(int step) {
  if (_currentRow < 0 || _painter == nullptr) return;
  const int count = static_cast<int>(_painter->buttons(_currentRow, rowRect(_currentRow)).size());
  const int next = std::clamp(_currentButton + step, -1, count - 1);
  if (next == _currentButton) return;
  _currentButton = next;
  notifyFocusRingShapeChanged(this);
}

void PaintedRowList::focusInEvent(QFocusEvent* event) {
  // The keyboard starts on the first row in view, so that the page stays where it is; a click
  // sets its own row.
  if (_currentRow < 0 && _count > 0 && event->reason() != Qt::MouseFocusReason) {
    const QRect shown = visibleRegion().boundingRect();
    const int top = shown.isEmpty() ? 0 : shown.top();
    const auto first = std::lower_bound(_tops.begin(), _tops.begin() + _count, top);
    setCurrentRow(std::min(static_cast<int>(first - _tops.begin()), _count - 1));
  }
  QWidget::focusInEvent(event);
}

void PaintedRowList::keyPressEvent(QKeyEvent* event) {
  if (_count == 0 || event->modifiers() & ~Qt::KeypadModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up:
      setCurrentRow(std::max(0, _currentRow - 1));
      return;
    case Qt::Key_Down:
      setCurrentRow(_currentRow + 1);
      return;
    case Qt::Key_Home:
      setCurrentRow(0);
      return;
    case Qt::Key_End:
      setCurrentRow(_count - 1);
      return;
    case Qt::Key_Left:
      moveCurrentButton(-1);
      return;
    case Qt::Key_Right:
      moveCurrentButton(1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (_currentRow >= 0 && _currentButton >= 0) {
        Q_EMIT buttonClicked(_currentRow, _currentButton);
      } else if (_currentRow >= 0) {
        Q_EMIT rowActivated(_currentRow);
      }
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

std::optional<std::chrono::milliseconds> PaintedRowList::entryDelay(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= _entryDelays.size()) return std::nullopt;
  return _entryDelays[static_cast<size_t>(row)];
}

qreal PaintedRowList::entryProgress(int row, std::chrono::milliseconds elapsed) const {
  const auto delay = entryDelay(row);
  if (!delay) return 1.0;
  const auto into = elapsed - *delay;
  if (into.count() <= 0) return 0.0;
  return std::min<qreal>(1.0, static_cast<qreal>(into.count()) / _style.entryDuration.count());
}

void PaintedRowList::startEntry(const QRect& exposed) {
  _entryStarted = true;
  _entryDelays.assign(static_cast<size_t>(_count), std::nullopt);
  if (!_style.entryStep || !motion::animationsEnabled()) return;
  const bool inside = exposed.top() < _tops.back();
  const int first = inside ? bandAt(exposed.top()) : _count;
  const int last = inside ? bandAt(exposed.bottom()) : -1;
  for (int row = first; row <= last; ++row) {
    _entryDelays[static_cast<size_t>(row)] = *_style.entryStep * row;
  }
  _entryClock.start();
  _ticker->start();
}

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
  update();
}

void PaintedRowList::paintEvent(QPaintEvent* event) {
  if (_painter == nullptr || _count == 0) return;
  if (!_entryStarted) startEntry(event->rect());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (event->rect().top() >= _tops.back()) return;
  const int first = bandAt(event->rect().top());
  const int last = bandAt(event->rect().bottom());
  const std::chrono::milliseconds elapsed{_entryClock.isValid() ? _entryClock.elapsed() : 0};
  static const QEasingCurve fade(QEasingCurve::OutQuad);
  static const QEasingCurve slide(QEasingCurve::OutCubic);
  for (int row = first; row <= last; ++row) {
    QRect rect = rowRect(row);
    const qreal t = entryProgress(row, elapsed);
    if (t <= 0.0) continue;
    painter.save();
    if (t < 1.0) {
      painter.setOpacity(fade.valueForProgress(t));
      painter.translate(0, (1.0 - slide.valueForProgress(t)) * _style.entrySlide * rect.height());
    }
    const int offset = swipeOffset(row);
    if (offset != 0) {
      paintSwipeBackground(painter, rect);
      painter.translate(offset, 0);
    }
    _painter->paintRow(painter, row, rect,
                       {.hoveredButton = row == _hoverRow ? _hoverButton : -1,
                        .hovered = row == _hoverRow,
                        .theme = &AppTheme::of(this)});
    painter.restore();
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

void PaintedRowList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || _asking) {
    QWidget::mousePressEvent(event);
    return;
  }
  _pressRow = rowAt(event->position().toPoint());
  _pressPos = event->position().toPoint();
  _pressMoved = false;
  _swiping = false;
  _scrolling = false;
  event->accept();
}

void PaintedRowList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (!(event->buttons() & Qt::LeftButton)) {
    const int row = rowAt(pos);
    const int button = buttonAt(row, pos);
    if (row != _hoverRow || button != _hoverButton) {
      _hoverRow = row;
      _hoverButton = button;
      setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
      update();
    }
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
    _swipeOffset = std::min(0, delta.x());
    update(rowRect(_swipeRow));
    return;
  }
  if (_style.swipeToDelete && _pressMoved && std::abs(delta.y()) > std::abs(delta.x())) {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        if (!_scrolling) {
          _scrolling = true;
          _scrollStart = area->verticalScrollBar()->value();
        }
        area->verticalScrollBar()->setValue(_scrollStart - delta.y());
        break;
      }
    }
  }
}

void PaintedRowList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || _pressRow < 0 || _asking) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const int row = _pressRow;
  _pressRow = -1;
  if (_swiping) {
    _swiping = false;
    if (-_swipeOffset > width() * kDismissFraction) {
      _swipeOffset = -width();
      update();
      askDismiss(row);
    } else {
      _swipeRow = -1;
      _swipeOffset = 0;
      update();
    }
    return;
  }
  if (_pressMoved) return;
  const QPoint pos = event->position().toPoint();
  if (rowAt(pos) != row) return;
  setCurrentRow(row);
  const int button = buttonAt(row, pos);
  if (button >= 0) {
    Q_EMIT buttonClicked(row, button);
  } else {
    Q_EMIT rowActivated(row);
  }
}

QCoro::Task<> PaintedRowList::askDismiss(int row) {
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
  _asking = false;
  _swipeRow = -1;
  _swipeOffset = 0;
  update();
  if (leave && at >= 0 && at < _count) Q_EMIT rowDismissed(at);
}

void PaintedRowList::leaveEvent(QEvent* event) {
  _hoverRow = -1;
  _hoverButton = -1;
  update();
  QWidget::leaveEvent(event);
}

bool PaintedRowList::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && _painter != nullptr) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    const int button = buttonAt(row, help->pos());
    if (button >= 0) {
      QToolTip::showText(help->globalPos(), _painter->buttons(row, rowRect(row))[button].tooltip, this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace brumora
