#pragma once

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include "ui/focus_ring.h"
#include "ui/theme.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QHelpEvent;
class QTimer;

namespace brumora {

// A button drawn inside a row: its box, its tooltip and the action it stands for.
struct RowButton {
  QRect rect;
  QString tooltip;
  // Reported when the button is pressed; -1: its index in the row's buttons.
  int action = -1;
};

struct RowPaintState {
  // The action of the button under the mouse, -1 when none.
  int hoveredButton = -1;
  // The mouse is over a row that a click opens.
  bool hovered = false;
  // The theme the list is painted in.
  const AppTheme* theme = &AppTheme::of(nullptr);
  // The keyboard is on this row and the list has the focus: `focusedButton` (an action) has it,
  // the whole row when -1. Lists that draw the keyboard's place themselves use it.
  bool focused = false;
  int focusedButton = -1;
  // The turn of the row's spinners, in degrees.
  qreal spinnerAngle = 0;
};

// Draws the rows of a PaintedRowList from texts computed beforehand; never builds widgets.
class RowPainter {
 public:
  virtual ~RowPainter() = default;
  virtual void paintRow(QPainter& painter, int row, const QRect& rect,
                        const RowPaintState& state) const = 0;
  // Heights are plain numbers, a list asking for thousands at once: these two stand for none.
  static constexpr int kStyleHeight = -1;
  static constexpr int kNoGuess = -1;

  // The row's height in a list `width` pixels wide; `kStyleHeight`: the list style's `rowHeight`.
  // Asked again when the row changes or the list's width does.
  [[nodiscard]] virtual int rowHeight(int row, int width) const {
    Q_UNUSED(row);
    Q_UNUSED(width);
    return kStyleHeight;
  }
  // A guess at the height without measuring any text, for a list that scrolls itself: it
  // measures the row when it comes into view. `kNoGuess`: the row is measured at once.
  [[nodiscard]] virtual int estimatedRowHeight(int row, int width) const {
    Q_UNUSED(row);
    Q_UNUSED(width);
    return kNoGuess;
  }
  // The row's buttons in row coordinates of `rect`, in the order Left and Right move through
  // them; a press on one is reported by its action.
  [[nodiscard]] virtual QList<RowButton> buttons(int row, const QRect& rect) const {
    Q_UNUSED(row);
    Q_UNUSED(rect);
    return {};
  }
  // The text shown over `point` of the row (a cut name whole, a button's name); empty when
  // none. Plain text: the list escapes it. By default the tooltip of the button there.
  [[nodiscard]] virtual QString toolTipAt(int row, const QRect& rect, QPoint point) const;
  // The number of rows of a list given no model.
  [[nodiscard]] virtual int rowCount() const { return 0; }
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

  // The list scrolls its rows itself (a page's whole body); otherwise it is as tall as its rows
  // and its page's scroll area scrolls it.
  bool scrolls = false;
  int scrollStep = 40;
  // Room above the first row and after the last one (none: `rowGap`), and on either side.
  int topMargin = 0;
  std::optional<int> bottomMargin{};
  int sideMargin = 0;
  // Rows at most this wide, centred.
  std::optional<int> readableWidth{};
  // A click on a row outside its buttons, or Enter on it, opens it (`rowActivated`).
  bool rowsOpen = true;
  // The painter draws the keyboard's place (`RowPaintState::focused`) instead of the focus ring.
  bool paintsFocus = false;
  // The keyboard is always on a button of rows that have some (the first when it arrives), and
  // Up and Down keep it in the same action; Page Up and Page Down move by a view.
  bool keyboardOnButtons = false;
  // A click puts the keyboard on the clicked row.
  bool clickMovesKeyboard = true;
};

// One list element for any number of rows, each of the style's height or of the one its painter
// gives; it paints only the rows inside the exposed area, so a thousand rows cost what the
// visible ones cost. Rows' tops are added up once and again only from a changed row on.
// Either it is as tall as all its rows and the enclosing scroll area scrolls it, or (style
// `scrolls`) it scrolls its rows itself: then rows may start with a guessed height and are
// measured as they come into view, and coordinates are the viewport's.
// Presses are hit-tested against the painter's buttons.
// The rows are those of a list model (the list follows its inserted, removed and changed rows,
// keeping the current and swiped rows on their records, and repaints only what changed), or,
// without one, the painter's `rowCount`, taken again by `reset`.
// At the keyboard the list is one stop of the Tab chain with a current row: the arrow keys (and
// Home, End) move it, scrolling it into view, Left and Right move through its buttons, and Enter
// or Space presses the button or opens the row.
class PaintedRowList : public QAbstractScrollArea, public FocusRingShape {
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
  // The rows changed (their number, order or heights): measured again, back at the top with the
  // keyboard on the first row.
  void reset();
  // The heights changed, the rows did not: measured again.
  void relayout();
  // Paints one row again (its look changed, not its height).
  void updateRow(int row);
  // Rows with a spinner turning; the list repaints only these while any is in view.
  void setSpinningRows(QList<int> rows);

  [[nodiscard]] int rowCount() const { return _count; }
  [[nodiscard]] QRect rowRect(int row) const;
  [[nodiscard]] int rowAt(QPoint point) const;
  // The index of the row's button at `point`, -1 when none.
  [[nodiscard]] int buttonAt(int row, QPoint point) const;
  // The box of the row's button for `action`; empty when the row has no such button now.
  [[nodiscard]] QRect actionRect(int row, int action) const;
  [[nodiscard]] const RowListStyle& style() const { return _style; }
  // The height of all rows with their margins.
  [[nodiscard]] int contentHeight() const;
  // Rows painted by the last paint.
  [[nodiscard]] int lastPaintedRowCount() const { return _lastPainted; }
  // Scrolls so the row is in view.
  void scrollToRow(int row);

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
  [[nodiscard]] QSize minimumSizeHint() const override;

  // The row the keyboard works on; -1 while there is none.
  [[nodiscard]] int currentRow() const { return _currentRow; }
  void setCurrentRow(int row);
  // The index of the current row's button the keyboard is on (Left and Right move through the
  // row's buttons in the painter's order); -1: the row itself.
  [[nodiscard]] int currentButton() const;
  // The action of that button; -1: the row itself.
  [[nodiscard]] int currentAction() const { return _currentAction; }
  [[nodiscard]] QRectF focusRingRect() const override;
  [[nodiscard]] qreal focusRingRadius() const override;

 Q_SIGNALS:
  void rowActivated(int row);
  void buttonClicked(int row, int action);
  void rowDismissed(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The width rows are laid out in, and their left edge.
  [[nodiscard]] int rowWidth() const;
  [[nodiscard]] int rowLeft() const;
  [[nodiscard]] int scrollY() const;
  // The row whose band (its height and the gap after it) holds content `y`, clamped to the rows.
  [[nodiscard]] int bandAt(int y) const;
  [[nodiscard]] int measureRow(int row, int width) const;
  // Measures the rows `first` to `last` again (or guesses them where the painter guesses).
  void measure(int first, int last);
  // Adds the tops up again from row `first` on.
  void addUpTops(int first);
  // Measures the rows in view that only have a guessed height, keeping the first one in place.
  void measureInView();
  // After the tops changed: the list's height or its scroll range.
  void contentChanged();
  void setCurrent(int row, int action);
  // The action of the row's button at `index`, and the other way round.
  [[nodiscard]] QList<RowButton> buttonsOf(int row) const;
  [[nodiscard]] int actionAt(int row, QPoint point) const;
  void moveCurrentButton(int step);
  void setHover(int row, int action);
  void showToolTip(QHelpEvent* help);
  void startEntry(const QRect& exposed);
  void tick();
  void spin();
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
  // _tops[i]: the top of row i in content coordinates; one more entry ends the last row's band.
  // _heights: per row, measured or (`_measured` false) guessed.
  std::vector<int> _tops{0};
  std::vector<int> _heights;
  std::vector<std::uint8_t> _measured;
  int _measuredWidth = -1;
  bool _measuring = false;

  bool _entryStarted = false;
  std::vector<std::optional<std::chrono::milliseconds>> _entryDelays;
  QElapsedTimer _entryClock;
  QTimer* _ticker;

  QList<int> _spinning;
  QTimer* _spinTimer;
  qreal _angle = 0;
  int _lastPainted = 0;

  int _currentRow = -1;
  int _currentAction = -1;
  int _hoverRow = -1;
  int _hoverButton = -1;
  int _pressRow = -1;
  int _pressAction = -1;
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
