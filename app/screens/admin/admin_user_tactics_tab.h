#pragma once

#include "services/admin/admin_models.h"
#include "widgets/painted_row_list.h"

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
class AdminUserTacticsTab : public QWidget, private RowPainter {
  Q_OBJECT

 public:
  static constexpr int kViewAction = 0;

  explicit AdminUserTacticsTab(std::function<void(const TacticBoard&)> onOpen, QWidget* parent = nullptr);

  void setTactics(QList<AdminTacticBoard> tactics);
  void setLoading(bool loading);

  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] QWidget* shownBody() const;
  [[nodiscard]] PaintedRowList* rows() const { return _rows; }
  [[nodiscard]] AdminTacticRowLook rowLook(int row) const;
  // Whether the row's thumbnail is its decoded preview (else the brush icon).
  [[nodiscard]] bool showsPreview(int row);

 private:
  void _rebuild();
  [[nodiscard]] const QImage& thumbnail(int row) const;
  [[nodiscard]] QStringList countsOf(int row) const;

  // A card or its button pressed: the board opens.
  void activate(int row);

  // RowPainter
  [[nodiscard]] int rowCount() const override { return static_cast<int>(_tactics.size()); }
  [[nodiscard]] int rowHeight(int row, int width) const override;
  [[nodiscard]] int estimatedRowHeight(int row, int width) const override;
  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
  [[nodiscard]] QList<RowButton> buttons(int row, const QRect& rect) const override;
  [[nodiscard]] QString toolTipAt(int row, const QRect& rect, QPoint point) const override;

  std::function<void(const TacticBoard&)> _onOpen;
  QList<AdminTacticBoard> _tactics;
  bool _loading = false;
  QStackedLayout* _stack;
  QWidget* _spinner;
  QWidget* _empty;
  PaintedRowList* _rows;
  // Decoded thumbnails by row, the latest first; a null image: no readable preview.
  mutable QList<QPair<int, QImage>> _thumbnails;
};

}  // namespace brumora
