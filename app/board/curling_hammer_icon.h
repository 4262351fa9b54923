#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QPainter;

namespace brumora {

// Paints the hammer into the square `box` in `color` (the bars' hammer line and the scoreboard
// draw it where they lay out their own content).
void paintCurlingHammer(QPainter& painter, const QRectF& box, const QColor& color);

// The painted hammer, a square of `size` pixels in the theme's primary colour. Its picture is
// drawn once per colour: a theme switch that keeps the primary colour draws nothing new.
class CurlingHammerIcon : public QWidget {
  Q_OBJECT

 public:
  explicit CurlingHammerIcon(int size = 15, QWidget* parent = nullptr);

  [[nodiscard]] int iconSize() const { return _size; }
  // The colour of the current picture; none before the first paint.
  [[nodiscard]] QColor renderedColor() const { return _renderedColor; }
  // How often the picture was drawn (a colour change draws it again).
  [[nodiscard]] int renderCount() const { return _renderCount; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void themeChanged();

  int _size;
  QPixmap _picture;
  QColor _renderedColor;
  int _renderCount = 0;
};

}  // namespace brumora
