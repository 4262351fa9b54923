#pragma once

#include "widgets/painted_row_list.h"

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

// The users list: scrolling by itself, the cards a fixed margin from either side, a card opening
// its user.
[[nodiscard]] RowListStyle userListStyle();

// The users list's rows: one card per shown user, of its own height; builds no widgets. Heights
// are kept per user and width, so a new search only adds them up again.
class AdminUserRowPainter : public RowPainter {
 public:
  // `index` must outlive the painter or be replaced first; `rows` are indices into it. The list
  // is `reset` after either.
  void setUsers(const AdminUserIndex* index);
  void setRows(QList<int> rows);
  [[nodiscard]] const QList<int>& rows() const { return _rows; }

  [[nodiscard]] int rowCount() const override { return static_cast<int>(_rows.size()); }
  [[nodiscard]] int rowHeight(int row, int width) const override;
  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;

 private:
  const AdminUserIndex* _index = nullptr;
  AdminUserCardPainter _card;
  QList<int> _rows;
  // Per user, measured when first laid out; a new width only adds them up again.
  mutable std::vector<std::optional<AdminUserCardMetrics>> _metrics;
};

}  // namespace brumora
