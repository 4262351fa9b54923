#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <vector>

class QPainter;
class QVariantAnimation;

namespace brumora {

// The pulsing red strips along the left, right and far edges that warn a stone is near the
// edge of play. Painted by its board between the sheet and the stones, so it never takes input.
class OutEdgeGlow : public QObject {
  Q_OBJECT

 public:
  // `repaint` is called with the board rectangles to repaint on every tick.
  explicit OutEdgeGlow(std::function<void(const std::vector<QRectF>&)> repaint,
                       QObject* parent = nullptr);
  ~OutEdgeGlow() override;

  void setShown(bool shown, QSizeF boardSize);
  [[nodiscard]] bool isShown() const { return _shown; }
  [[nodiscard]] double opacity() const { return _opacity; }
  [[nodiscard]] static std::vector<QRectF> strips(QSizeF boardSize);
  void paint(QPainter& p, QSizeF boardSize) const;

 private:
  void startRun(bool upward);

  std::function<void(const std::vector<QRectF>&)> _repaint;
  QVariantAnimation* _animation = nullptr;
  QSizeF _size;
  bool _shown = false;
  double _opacity;
};

}  // namespace brumora
