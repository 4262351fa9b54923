#pragma once

#include "models/tactic_board.h"
#include "board/core/tactics_board_model.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace brumora {

// The tactics board: the metric sheet with sixteen numbered stones that the user drags and that
// push each other. Stones are exchanged with the owner as fractions of the board's box. The sheet
// is painted once into an image and reused while its geometry and the theme's brightness stay;
// a drag repaints only the stones that moved.
class TacticsBoardWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TacticsBoardWidget(std::function<void()> onChanged = {}, double topInset = 0.0,
                              QWidget* parent = nullptr);

  [[nodiscard]] QList<TacticStone> exportStones() const { return _model.exportStones(); }
  // The box the exported fractions are of; none before the stones are laid out.
  [[nodiscard]] std::optional<QSizeF> boardSize() const {
    return _model.isLaidOut() ? std::optional(_model.size()) : std::nullopt;
  }
  // Places saved stones (TacticsBoardModel::loadStones); a carry from the box they were saved in
  // is announced as `carried`.
  void loadStones(const QList<TacticStone>& stones, std::optional<QSizeF> savedIn = std::nullopt);
  void reset();

  [[nodiscard]] const TacticsBoardModel& model() const { return _model; }
  // How many times the sheet was painted into its image (it is kept while nothing it shows changes).
  [[nodiscard]] int sheetPaintCount() const { return _sheetPaints; }

 Q_SIGNALS:
  // The stones were carried to another box (a new size, or a load from the box they were saved
  // in): what is drawn over the board follows the same carry.
  void carried(const brumora::TacticsCarry& carry);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct SheetKey {
    bool dark = false;
    double left = 0, right = 0, tee = 0, back = 0, hog = 0, m = 0;
    QSize size;
    qreal dpr = 1.0;
    bool operator==(const SheetKey&) const = default;
  };

  void ensureSheet();
  const QPixmap& stonePixmap(int index);
  [[nodiscard]] QRectF stoneRect(QPointF centre) const;

  TacticsBoardModel _model;
  std::function<void()> _onChanged;
  QPixmap _sheet;
  std::optional<SheetKey> _sheetKey;
  int _sheetPaints = 0;
  // One picture a stone at the current diameter; dropped when it changes.
  std::array<QPixmap, TacticsBoardModel::kStoneCount> _stonePixmaps;
  double _stoneDiameter = 0.0;
  qreal _stoneDpr = 0.0;
  std::optional<int> _dragged;
  QPointF _lastPointer;
};

}  // namespace brumora
