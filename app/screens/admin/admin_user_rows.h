#pragma once

#include <QAbstractScrollArea>
#include <QList>

#include <optional>
#include <vector>

class QFont;
class QPainter;

namespace brumora {

class AppTheme;
class AdminUserIndex;
struct AdminUser;

// `font` with the colour emoji families after its own, so marks such as "✈️" that the text font
// lacks are drawn in colour rather than by whatever text font the system has.
[[nodiscard]] QFont withEmojiFallback(QFont font);

// What a card's height depends on, measured once per user: the height of its one-line parts and
// the natural widths of the texts that may wrap to a second line.
struct AdminUserCardMetrics {
  int fixedHeight = 0;
  int lineHeight = 0;
  QList<int> wrappingWidths;
};

// Lays out and draws one user's card of the users list from its texts; builds no widgets.
class AdminUserCardPainter {
 public:
  [[nodiscard]] AdminUserCardMetrics measure(const AdminUser& user) const;
  // The card's height for a row `width` pixels wide.
  [[nodiscard]] int height(const AdminUserCardMetrics& metrics, int width) const;
  [[nodiscard]] int height(const AdminUser& user, int width) const { return height(measure(user), width); }
  void paint(QPainter& painter, const AppTheme& theme, const QRect& rect, const AdminUser& user, const QString& displayName,
             bool hovered, bool current) const;
};

// The users list's rows: one card per shown user, of its own height, in one scrolling area that
// lays out and paints only the cards in view. Heights are kept per user and width, so a new
// search only adds them up again.
class AdminUserRows : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit AdminUserRows(QWidget* parent = nullptr);

  // `index` must outlive the rows or be replaced first; `rows` are indices into it.
  void setUsers(const AdminUserIndex* index);
  void setRows(QList<int> rows);
  [[nodiscard]] const QList<int>& rows() const { return _rows; }
  [[nodiscard]] int contentHeight() const { return _tops.empty() ? 0 : _tops.back(); }
  // The row's card in viewport coordinates.
  [[nodiscard]] QRect rowRect(int row) const;
  [[nodiscard]] int rowAt(QPoint viewportPoint) const;
  // The row the keyboard is on (Up and Down move it, Enter opens it); -1 when none.
  [[nodiscard]] int currentRow() const { return _currentRow; }
  // The rows whose cards were painted by the last paint.
  [[nodiscard]] int lastPaintedRowCount() const { return _lastPainted; }

 Q_SIGNALS:
  // `user` is the index into the user index.
  void userActivated(int user);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void relayout();
  void setCurrentRow(int row);
  [[nodiscard]] int heightOf(int user);
  [[nodiscard]] int cardWidth() const;

  const AdminUserIndex* _index = nullptr;
  AdminUserCardPainter _painter;
  QList<int> _rows;
  // Per user, measured when first laid out; a new width only adds them up again.
  std::vector<std::optional<AdminUserCardMetrics>> _metrics;
  // _tops[i]: the top of row i in content coordinates; one more entry ends the last row.
  std::vector<int> _tops;
  int _hoverRow = -1;
  int _currentRow = -1;
  int _lastPainted = 0;
};

}  // namespace brumora
