#pragma once

#include "models/tactic_board.h"

#include <QSize>
#include <QWidget>

class QToolButton;

namespace brumora {

class DrawingController;
class DrawingLayer;
class TacticsBoardWidget;

// A saved board of another account, full screen on black: the stones and the drawing as saved,
// drawn again from their fractions after every resize. Stones can be moved to look at a line;
// nothing is stored or sent, and there is no drawing toolbar.
class AdminTacticViewerScreen : public QWidget {
  Q_OBJECT

 public:
  explicit AdminTacticViewerScreen(TacticBoard board, QWidget* parent = nullptr);
  ~AdminTacticViewerScreen() override;

  static constexpr const char* kRouteName = "adminTacticViewer";
  // Extra room over the board below the top of the screen, for the bar.
  static constexpr double kTopInsetExtra = 35.0;

  [[nodiscard]] const TacticBoard& board() const { return _board; }
  [[nodiscard]] TacticsBoardWidget* boardWidget() const { return _boardWidget; }
  [[nodiscard]] DrawingController* controller() const { return _controller; }
  [[nodiscard]] QToolButton* backButton() const { return _back; }
  [[nodiscard]] QString subtitle() const { return _subtitle; }
  [[nodiscard]] QSize lastSize() const { return _lastSize; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class Bar;
  void _applyTacticData();
  void _boardAreaResized(QSize size);

  TacticBoard _board;
  DrawingController* _controller;
  TacticsBoardWidget* _boardWidget;
  DrawingLayer* _layer;
  Bar* _bar;
  QToolButton* _back;
  QString _subtitle;
  QSize _lastSize;
};

}  // namespace brumora
