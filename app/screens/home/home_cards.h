#pragma once

#include "screens/home/home_format.h"
#include "widgets/painted_row_list.h"
#include "widgets/record_list_model.h"

#include <QWidget>

#include <vector>

class QPainter;

namespace brumora {

// The saved games of a home list with the texts of their rows, by game id.
using HomeGameModel = RecordListModel<Game, HomeGameRow>;
using GameCardModel = RecordListModel<Game, GameCardRow>;
[[nodiscard]] QString gameKey(const Game& game);

// The card look of the home tab: a pale blue (light) or deep blue (dark) fill with a 1.2 px
// border, corners of `radius`.
void paintCardDecoration(QPainter& painter, const AppTheme& theme, const QRectF& rect, qreal radius = 16);

// A widget drawn with the home card look, marked as a card.
class HomeCard : public QWidget {
  Q_OBJECT

 public:
  explicit HomeCard(qreal radius = 16, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal _radius;
};

// The saved game tiles of the home screen: title, subtitle, a delete button (index 0), a chevron.
class HomeGameTilePainter : public RowPainter {
 public:
  static constexpr int kRowHeight = 64;
  static constexpr int kRowGap = 8;
  static constexpr int kDeleteButton = 0;
  static constexpr qreal kRadius = 12;  // the tile's corners

  RowsOf<HomeGameRow> rows;
  QString deleteTooltip;

  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
  [[nodiscard]] QList<RowButton> buttons(int row, const QRect& rect) const override;
};

// The cards of the saved games list: the score square, the texts, the summary button (index 0,
// completed games only) and a chevron.
class GameCardPainter : public RowPainter {
 public:
  static constexpr int kRowHeight = 76;
  static constexpr int kRowGap = 10;
  static constexpr int kSummaryButton = 0;

  RowsOf<GameCardRow> rows;
  QString summaryTooltip;

  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
  [[nodiscard]] QList<RowButton> buttons(int row, const QRect& rect) const override;
};

}  // namespace brumora
