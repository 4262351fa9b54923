#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;
class QTimer;

namespace brumora {

class AppTheme;

// One clickable part of a row's card (a button), where the card at hand has it.
struct AdminRowAction {
  int id = 0;
  QRect rect;
};

// How a row is to be painted at the moment.
struct AdminRowState {
  // The mouse is over a card that a click opens.
  bool hovered = false;
  // The action under the mouse, -1 when none.
  int hoveredAction = -1;
  // The keyboard is on this row (and the list has the focus): `focusedAction` gets its ring,
  // the whole card when -1.
  bool focused = false;
  int focusedAction = -1;
  // The turn of the row's spinners, in degrees.
  qreal spinnerAngle = 0;
};

// What a row list asks of the tab that fills it. Heights may depend on the width; the list asks
// again after a resize and after `AdminRowList::relayout`.
class AdminRowSource {
 public:
  virtual ~AdminRowSource() = default;
  [[nodiscard]] virtual int rowCount() const = 0;
  [[nodiscard]] virtual int rowHeight(int row, int width) = 0;
  // A guess at the height without measuring any text, for rows not in view yet; the list
  // measures a row when it comes into view. The exact height unless that costs.
  [[nodiscard]] virtual int estimatedRowHeight(int row, int width) { return rowHeight(row, width); }
  virtual void paintRow(QPainter& painter, const AppTheme& theme, const QRect& rect, int row,
                        const AdminRowState& state) = 0;
  // The row's actions in a card at `rect`, in the order Left and Right move through them.
  [[nodiscard]] virtual QList<AdminRowAction> actions(int row, const QRect& rect) = 0;
  // The text shown over `point` of the card (a cut name whole, a button's name); empty when none.
  // Plain text: the list escapes it.
  [[nodiscard]] virtual QString toolTipAt(int row, const QRect& rect, QPoint point) = 0;
  // `action` -1: the card outside its actions (or Enter on a card without actions).
  virtual void activate(int row, int action) = 0;
  // Whether a click on the card outside its actions does something.
  [[nodiscard]] virtual bool wholeRowActs() const { return false; }
};

// A scrolling column of cards that a source paints: only the cards in view are measured and
// painted (the others take a guessed height until they come into view), and no widget is made
// per row, so a list of any length shows and updates alike. The keyboard moves
// through rows (Up, Down, Home, End, Page Up, Page Down) and through a row's actions (Left,
// Right); Enter and Space press the action the keyboard is on.
class AdminRowList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit AdminRowList(AdminRowSource* source, QWidget* parent = nullptr);

  // The rows changed (their number, order or heights): measures again, back at the top.
  void reset();
  // The heights changed, the rows did not: every row is measured again when in view.
  void relayout();
  // Paints one row again (its look changed, not its height).
  void updateRow(int row);
  // Rows with a spinner turning; the list repaints only these while any is in view.
  void setSpinningRows(QList<int> rows);

  [[nodiscard]] int rowCount() const { return static_cast<int>(_tops.size()) - 1; }
  // The row's card in viewport coordinates.
  [[nodiscard]] QRect rowRect(int row) const;
  [[nodiscard]] int rowAt(QPoint viewportPoint) const;
  // The action's rect in viewport coordinates; empty when the row has no such action now.
  [[nodiscard]] QRect actionRect(int row, int action) const;
  [[nodiscard]] int currentRow() const { return _currentRow; }
  [[nodiscard]] int currentAction() const { return _currentAction; }
  // Rows painted by the last paint, and rows repainted since `resetPaintCount`.
  [[nodiscard]] int lastPaintedRowCount() const { return _lastPainted; }
  [[nodiscard]] int contentHeight() const { return _tops.empty() ? 0 : _tops.back(); }
  // Scrolls so the row is in view.
  void scrollToRow(int row);

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  [[nodiscard]] int cardWidth() const;
  void rebuildTops();
  // Measures the rows in view that only have a guessed height; keeps the row at the top of the
  // view where it is.
  void measureInView();
  void measureRow(int row);
  [[nodiscard]] int actionAt(int row, QPoint point) const;
  void setCurrent(int row, int action);
  void setHover(int row, int action);
  void tick();

  AdminRowSource* _source;
  // _tops[i]: the top of row i in content coordinates; one more entry ends the last row.
  std::vector<int> _tops{0};
  // Per row its height, measured or (while not yet in view) guessed.
  std::vector<int> _heights;
  std::vector<bool> _measured;
  int _width = 0;
  bool _measuring = false;
  int _hoverRow = -1;
  int _hoverAction = -1;
  int _pressRow = -1;
  int _pressAction = -1;
  int _currentRow = -1;
  int _currentAction = -1;
  int _lastPainted = 0;
  QList<int> _spinning;
  QTimer* _spinTimer;
  qreal _angle = 0;
};

}  // namespace brumora
