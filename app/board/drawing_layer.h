#pragma once

#include "board/draw_painter.h"

#include <QPointer>
#include <QWidget>

namespace brumora {

class DrawingController;

// Lays the drawing of a controller over a child (the board). In drawing mode the cover takes
// every drag on the box, over stones too, and turns it into strokes; otherwise the pointer goes
// through to the child and the drawing cannot change.
class DrawingLayer : public QWidget {
  Q_OBJECT

 public:
  DrawingLayer(DrawingController* controller, QWidget* child, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* child() const { return _child; }
  // The box the drawing is painted in and drags are taken on.
  [[nodiscard]] QWidget* cover() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Cover;

  void onControllerChanged();

  QPointer<DrawingController> _controller;
  QWidget* _child;
  Cover* _cover;
};

}  // namespace brumora
