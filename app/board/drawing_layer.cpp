/*
 * Stacks a cover widget over the child, both filling the layer, and passes drags on the cover to
 * the controller as points. The controller's changed signal leads back to onControllerChanged,
 * which sets whether the cover takes the mouse and then has it refresh. Painting reads the paths
 * straight from the controller, so the cover keeps only what it needs to choose the area to
 * repaint.
 */
#include "board/drawing_layer.h"

#include "board/core/drawing_controller.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

namespace brumora {

// The drawing, painted over the child and taking the pointer in drawing mode.
class DrawingLayer::Cover : public QWidget {
 public:
  Cover(DrawingController* controller, QWidget* parent) : QWidget(parent), _controller(controller) {
    setAttribute(Qt::WA_NoSystemBackground);
  }

  // Repaints what the last change can have touched: the growing stroke alone while only it
  // changes, the whole box otherwise.
  void refresh() {
    if (!_controller) return;
    const auto& paths = _controller->paths();
    const quint64 revision = _controller->structureRevision();
    const QRectF live = paths.isEmpty() ? QRectF() : DrawPainter::bounds(paths.constLast());
    // The old box is united with the new one so that pixels the stroke covered before are redrawn
    // too. Rounding goes outward: an edge at 29.6 becomes 30. A null old box, as before the first
    // path, falls through to a full update.
    if (revision == _revision && !_liveBounds.isNull()) {
      update(_liveBounds.united(live).toAlignedRect());
    } else {
      update();
    }
    _revision = revision;
    _liveBounds = live;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!_controller) return;
    QPainter p(this);
    _painter.paint(p, *_controller, size(), devicePixelRatioF(), event->rect());
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (!_controller || event->button() != Qt::LeftButton) return;
    _dragging = true;
    _controller->startPath(event->position());
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (_dragging && _controller) _controller->addPoint(event->position());
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // Releasing another button during a drag does not end the stroke.
    if (!_dragging || event->button() != Qt::LeftButton) return;
    _dragging = false;
    if (_controller) _controller->notify();
  }

 private:
  QPointer<DrawingController> _controller;
  DrawPainter _painter;
  quint64 _revision = ~0ull;
  QRectF _liveBounds;
  bool _dragging = false;
};

DrawingLayer::DrawingLayer(DrawingController* controller, QWidget* child, QWidget* parent)
    : QWidget(parent), _controller(controller), _child(child), _cover(new Cover(controller, this)) {
  // The cover already exists here, and a newly adopted child would stack above it, so the child is
  // lowered.
  _child->setParent(this);
  _child->lower();
  if (_controller) connect(_controller, &DrawingController::changed, this, &DrawingLayer::onControllerChanged);
  // Called by hand because the signal reports later changes only, and the cover needs its mouse
  // setting from the start.
  onControllerChanged();
}

QWidget* DrawingLayer::cover() const { return _cover; }

void DrawingLayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _child->setGeometry(rect());
  _cover->setGeometry(rect());
}

void DrawingLayer::onControllerChanged() {
  const bool drawing = _controller && _controller->drawingMode();
  _cover->setAttribute(Qt::WA_TransparentForMouseEvents, !drawing);
  _cover->refresh();
}

}  // namespace brumora
