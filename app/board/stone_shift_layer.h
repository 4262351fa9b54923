#pragma once

#include "sheet/stone_shift.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;

namespace brumora {

// How one layer of shift arrows is drawn.
struct StoneShiftLook {
  double lineOpacity = 0.45;
  double headOpacity = 0.9;
  double strokeWidth = 1.8;

  bool operator==(const StoneShiftLook&) const = default;
};

// The live screen's two layers: the other stones' shifts under the delivering side's.
namespace stone_shift_looks {
inline constexpr StoneShiftLook kLiveOthers{0.45, 0.9, 1.8};
inline constexpr StoneShiftLook kLiveDelivering{0.55, 0.8, 2.0};
}  // namespace stone_shift_looks

// Draws shifts as arrows in board pixels: a shaft stopping short of the stone and a head of two
// strokes. Out movements and shifts under a pixel are not drawn.
class StoneShiftPainter {
 public:
  StoneShiftPainter(const std::vector<StoneShift>& shifts, StoneShiftLook look, QColor redColor,
                    QColor yellowColor);
  void paint(QPainter& p) const;

 private:
  const std::vector<StoneShift>& _shifts;
  StoneShiftLook _look;
  QColor _red;
  QColor _yellow;
};

struct StoneShiftLayerOptions {
  // Shared, so a layer repaints when it is handed another list rather than comparing lists.
  std::shared_ptr<const std::vector<StoneShift>> shifts;
  StoneShiftLook look;
  QColor redColor;
  QColor yellowColor;
  bool isRotated = false;  // as the board under it
};

// One layer of shift arrows laid over a board of the same size; takes no input.
class StoneShiftLayer : public QWidget {
  Q_OBJECT

 public:
  explicit StoneShiftLayer(StoneShiftLayerOptions options, QWidget* parent = nullptr);

  // Repaints when the list object, the look, a colour or the rotation changes.
  void setOptions(StoneShiftLayerOptions options);
  [[nodiscard]] const StoneShiftLayerOptions& options() const { return _options; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StoneShiftLayerOptions _options;
};

}  // namespace brumora
