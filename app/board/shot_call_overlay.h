#pragma once

#include "board/core/shot_call_geometry.h"
#include "ui/theme_sheet.h"

#include <QColor>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

class QPainter;

namespace brumora {

// The half turn of a board shown rotated: board pixels to widget pixels, as the boards map them.
[[nodiscard]] QTransform boardHalfTurn(QSizeF size, bool rotated);

struct ShotCallOverlayOptions {
  ShotCallPoints points;
  QColor targetColor = kShotCallColors.liveTarget;
  bool isRotated = false;  // as the board under it

  bool operator==(const ShotCallOverlayOptions&) const = default;
};

// Draws a called shot (delivery line, curl path, broom, target) in board pixels, clipped to the
// board area.
class ShotCallOverlayPainter {
 public:
  ShotCallOverlayPainter(const ShotCallPoints& points, QColor targetColor)
      : _points(points), _targetColor(targetColor) {}
  void paint(QPainter& p, QSizeF size) const;

 private:
  const ShotCallPoints& _points;
  QColor _targetColor;
};

// The shot call laid over a board of the same size: takes no input, turns with the board.
class ShotCallOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit ShotCallOverlay(ShotCallOverlayOptions options, QWidget* parent = nullptr);

  // Repaints only when something differs.
  void setOptions(ShotCallOverlayOptions options);
  [[nodiscard]] const ShotCallOverlayOptions& options() const { return _options; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ShotCallOverlayOptions _options;
};

}  // namespace brumora
