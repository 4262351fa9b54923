#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace brumora {

class DrawingController;
class DrawingLayer;
class DrawingToolbar;
class TacticsBarButton;
class TacticsBoardWidget;
class TacticsTopBand;

// The Tactics tab: the tactics board under the drawing layer, filling the tab on a black ground,
// the drawing toolbar at the right and a top bar with back.
class TacticsScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTopInsetExtra = 35;  // stones keep below the top bar's buttons
  static constexpr int kToolbarTop = 60;
  static constexpr int kToolbarRight = 8;
  static constexpr int kBarPadding = 4;

  explicit TacticsScreen(std::function<void()> onBack, QWidget* parent = nullptr);
  ~TacticsScreen() override;

  void retranslate();

  [[nodiscard]] TacticsBoardWidget* board() const { return _board; }
  [[nodiscard]] DrawingController* controller() const { return _controller; }
  [[nodiscard]] DrawingLayer* drawingLayer() const { return _layer; }
  [[nodiscard]] DrawingToolbar* toolbar() const { return _toolbar; }
  [[nodiscard]] QWidget* boardArea() const { return _boardArea; }
  [[nodiscard]] QAbstractButton* backButton() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void placeToolbar();

  std::function<void()> _onBack;
  DrawingController* _controller;
  QWidget* _boardArea;
  DrawingLayer* _layer;
  TacticsBoardWidget* _board;
  TacticsTopBand* _band;
  TacticsBarButton* _back;
  DrawingToolbar* _toolbar;
};

}  // namespace brumora
