#pragma once

#include "screens/admin/admin_row_list.h"
#include "services/admin/admin_models.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace brumora {

// What a board's card shows.
struct AdminTacticRowLook {
  QString name;
  QString date;           // "Создано: DD.MM.YYYY"
  QStringList counts;     // "Красных: n", "Желтых: n" and, with strokes, "Линий: n"
};

// The tactics tab of a user's page: one painted card per saved board with its preview, date and
// counts; a card opens the board in the viewer. Previews are decoded when their card is first
// painted, and only the latest few are kept.
class AdminUserTacticsTab : public QWidget, private AdminRowSource {
  Q_OBJECT

 public:
  static constexpr int kViewAction = 0;

  explicit AdminUserTacticsTab(std::function<void(const TacticBoard&)> onOpen, QWidget* parent = nullptr);

  void setTactics(QList<AdminTacticBoard> tactics);
  void setLoading(bool loading);

  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] QWidget* shownBody() const;
  [[nodiscard]] AdminRowList* rows() const { return _rows; }
  [[nodiscard]] AdminTacticRowLook rowLook(int row) const;
  // Whether the row's thumbnail is its decoded preview (else the brush icon).
  [[nodiscard]] bool showsPreview(int row);

 private:
  void _rebuild();
  [[nodiscard]] const QImage& thumbnail(int row);
  [[nodiscard]] QStringList countsOf(int row) const;

  // AdminRowSource
  [[nodiscard]] int rowCount() const override { return static_cast<int>(_tactics.size()); }
  [[nodiscard]] int rowHeight(int row, int width) override;
  [[nodiscard]] int estimatedRowHeight(int row, int width) override;
  void paintRow(QPainter& painter, const AppTheme& theme, const QRect& rect, int row,
                const AdminRowState& state) override;
  [[nodiscard]] QList<AdminRowAction> actions(int row, const QRect& rect) override;
  [[nodiscard]] QString toolTipAt(int row, const QRect& rect, QPoint point) override;
  void activate(int row, int action) override;
  [[nodiscard]] bool wholeRowActs() const override { return true; }

  std::function<void(const TacticBoard&)> _onOpen;
  QList<AdminTacticBoard> _tactics;
  bool _loading = false;
  QStackedLayout* _stack;
  QWidget* _spinner;
  QWidget* _empty;
  AdminRowList* _rows;
  // Decoded thumbnails by row, the latest first; a null image: no readable preview.
  QList<QPair<int, QImage>> _thumbnails;
};

}  // namespace brumora
