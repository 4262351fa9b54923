#pragma once

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "ui/focus_ring.h"
#include "ui/theme.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace brumora {

// A button drawn inside a row: its box and its tooltip.
struct RowButton {
  QRect rect;
  QString tooltip;
};

struct RowPaintState {
  int hoveredButton = -1;
  bool hovered = false;
  // The theme the list is painted in.
  const AppTheme* theme = &AppTheme::of(nullptr);
};

// Draws the rows of a PaintedRowList from texts computed beforehand; never builds widgets.
class RowPainter {
 public:
  virtual ~RowPainter() = default;
  virtual void paintRow(QPainter& painter, int row, const QRect& rect,
                        const RowPaintState& state) const = 0;
  // The row's height in a list `width` pixels wide; none: the list style's `rowHeight`. Asked
  // again when the row changes or the list's width does.
  [[nodiscard]] virtual std::optional<int> rowHeight(int row, int width) const {
    Q_UNUSED(row);
    Q_UNUSED(width);
    return std::nullopt;
  }
  // The row's buttons in row coordinates of `rect`; a press on one is reported by its index.
  [[nodiscard]] virtual QList<RowButton> buttons(int row, const QRect& rect) const {
    Q_UNUSED(row);
    Q_UNUSED(rect);
    return {};
  }
};

struct RowListStyle {
  int rowHeight = 72;
  int rowGap = 8;
  // Rows in view when the list first shows rows fade and slide in after index x step; none:
  // no entry animation.
  std::optional<std::chrono::milliseconds> entryStep{};
  std::chrono::milliseconds entryDuration{350};
  qreal entrySlide = 0.12;  // of the row's height
  // A swipe from right to left asks `confirmDismiss` before the row may leave.
  bool swipeToDelete = false;
  qreal swipeRadius = 16;
  int swipeIconInset = 20;
  qreal focusRadius = 16;  // the rows' card corners, for the keyboard focus ring
};

// One list element for any number of rows, each of the style's height or of the one its painter
// gives: it is as tall as all its rows and paints only those inside the exposed area, so a
// thousand rows cost what the visible ones cost. Scrolling is the enclosing scroll area's.
// Presses are hit-tested against the painter's buttons.
// The rows are those of a list model: the list follows its inserted, removed and changed rows
// (keeping the current and swiped rows on their records) and repaints only what changed.
// At the keyboard the list is one stop of the Tab chain with a current row: the arrow keys (and
// Home, End) move it, scrolling it into view, Left and Right move through its buttons, and Enter
// or Space presses the button or opens the row.
class PaintedRowList : public QWidget, public FocusRingShape {
  Q_OBJECT

 public:
  explicit PaintedRowList(RowListStyle style, QWidget* parent = nullptr);
  ~PaintedRowList() override;

  // Not owned; it must outlive the list or be replaced first.
  void setPainter(const RowPainter* painter);
  // Not owned; the list shows its rows until it is replaced or destroyed. The painter draws
  // them from the model's data. Plays no animation.
  void setModel(QAbstractItemModel* model);
  [[nodiscard]] QAbstractItemModel* model() const { return _model; }
  [[nodiscard]] int rowCount() const { return _count; }
  [[nodiscard]] QRect rowRect(int row) const;
  [[nodiscard]] int rowAt(QPoint point) const;
  [[nodiscard]] int buttonAt(int row, QPoint point) const;
  [[nodiscard]] const RowListStyle& style() const { return _style; }

  // Asked when a row was swiped out; true lets it leave (rowDismissed follows), false brings it
  // back. None: every swipe is let go.
  std::function<QCoro::Task<bool>(int row)> confirmDismiss;

  // The wait before the row's entry animation, set when the list first painted rows; none
  // for a row drawn at once (first reached by scrolling, or no animation).
  [[nodiscard]] std::optional<std::chrono::milliseconds> entryDelay(int row) const;
  // 0 (not yet started) to 1 (in place), for the row at `elapsed` since the list first painted rows.
  [[nodiscard]] qreal entryProgress(int row, std::chrono::milliseconds elapsed) const;
  [[nodiscard]] bool entryStarted() const { return _entryStarted; }
  // How far the row is swiped (0 or negative).
  [[nodiscard]] int swipeOffset(int row) const { return row == _swipeRow ? _swipeOffset : 0; }

  [[nodiscard]] QSize sizeHint() const override;

  // The row the keyboard works on; -1 while there is none.
  [[nodiscard]] int currentRow() const { return _currentRow; }
  void setCurrentRow(int row);
  // The button of the current row the keyboard is on (Left and Right move through the row's
  // buttons in the painter's order); -1: the row itself.
  [[nodiscard]] int currentButton() const { return _currentButton; }
  [[nodiscard]] QRectF focusRingRect() const override;
  [[nodiscard]] qreal focusRingRadius() const override;

 Q_SIGNALS:
  void rowActivated(int row);
  void buttonClicked(int row, int button);
  void rowDismissed(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The row whose band (its height and the gap after it) holds `y`, clamped to the rows.
  [[nodiscard]] int bandAt(int y) const;
  [[nodiscard]] int measure(int row) const;
  // Measures the rows `first` to `last` again.
  void measure(int first, int last);
  // Adds the tops up again from row `first` on.
  void addUpTops(int first);
  void moveCurrentButton(int step);
  void startEntry(const QRect& exposed);
  void tick();
  QCoro::Task<> askDismiss(int row);
  void paintSwipeBackground(QPainter& painter, const QRect& rect) const;
  void resetRows();
  void rowsInserted(int first, int last);
  void rowsRemoved(int first, int last);
  void rowsChanged(int first, int last);
  void countChanged();

  RowListStyle _style;
  const RowPainter* _painter = nullptr;
  QPointer<QAbstractItemModel> _model;
  int _count = 0;
  // _tops[i]: the top of row i; one more entry ends the last row's band. _heights: per row.
  std::vector<int> _tops{0};
  std::vector<int> _heights;
  int _measuredWidth = -1;

  bool _entryStarted = false;
  std::vector<std::optional<std::chrono::milliseconds>> _entryDelays;
  QElapsedTimer _entryClock;
  QTimer* _ticker;

  int _currentRow = -1;
  int _currentButton = -1;
  int _hoverRow = -1;
  int _hoverButton = -1;
  int _pressRow = -1;
  QPoint _pressPos;
  bool _swiping = false;
  bool _pressMoved = false;
  int _swipeRow = -1;
  int _swipeOffset = 0;
  bool _asking = false;
  bool _scrolling = false;
  int _scrollStart = 0;
};

}  // namespace brumora
