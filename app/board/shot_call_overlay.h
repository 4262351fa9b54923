#pragma once

#include "board/core/shot_call_geometry.h"

#include <QColor>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

class QPainter;

namespace brumora {

// The half turn of a board shown rotated: board pixels to widget pixels, as the boards map them.
[[nodiscard]] QTransform boardHalfTurn(QSizeF size, bool rotated);

// Fixed colours of the shot call.
struct ShotCallColors {
  QColor broomStick{0x7C, 0x4D, 0xFF};
  QColor broomHead{0xF2, 0xCB, 0x49};
  double haloOpacity = 0.25;
  QColor path{0x2D, 0x77, 0xB3};
  QColor deliveryLine{0x7E, 0x9B, 0xB7};
  double deliveryLineOpacity = 0.55;
  QColor liveTarget{0xE1, 0x53, 0x5E};
  QColor reviewTarget{0x00, 0xC3, 0xFF};
};

inline const ShotCallColors kShotCallColors{};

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
