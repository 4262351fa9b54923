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
  bool showsOut = false;  // out movements drawn as well

  bool operator==(const StoneShiftLook&) const = default;
};

// The live screen's two layers (the other stones' shifts under the delivering side's) and the
// review's four, bottom to top.
namespace stone_shift_looks {
inline constexpr StoneShiftLook kLiveOthers{0.45, 0.9, 1.8};
inline constexpr StoneShiftLook kLiveDelivering{0.55, 0.8, 2.0};
inline constexpr StoneShiftLook kReviewHistoric{0.55, 0.8, 2.0, true};
inline constexpr StoneShiftLook kReviewOut{0.35, 0.6, 1.6, true};
inline constexpr StoneShiftLook kReviewContact{0.45, 0.75, 1.6, true};
inline constexpr StoneShiftLook kReviewActive{0.55, 0.8, 2.0, true};
}  // namespace stone_shift_looks

// The review shows the sides, not the stones' chosen colours: its arrows are in the sides' own.
[[nodiscard]] QColor sideArrowColor(bool red);

// Draws shifts as arrows in board pixels: a shaft stopping short of the stone and a head of two
// strokes, in the red colour for side "red" and the yellow one for any other. Shifts under a
// pixel are not drawn, out movements only where the look shows them.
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
  QColor redColor = sideArrowColor(true);
  QColor yellowColor = sideArrowColor(false);
  bool isRotated = false;  // as the board under it
};

// One layer of shift arrows laid over a board of the same size; takes no input.
class StoneShiftLayer : public QWidget {
  Q_OBJECT

 public:
  explicit StoneShiftLayer(StoneShiftLayerOptions options, QWidget* parent = nullptr);

  // Repaints when the list object, the look, a colour or the rotation changes.
  void setOptions(StoneShiftLayerOptions options);
  // Another list object (not equal contents) or another look, the rest kept.
  void setShifts(std::shared_ptr<const std::vector<StoneShift>> shifts);
  void setLook(StoneShiftLook look);
  [[nodiscard]] const StoneShiftLayerOptions& options() const { return _options; }
  [[nodiscard]] const std::shared_ptr<const std::vector<StoneShift>>& shifts() const {
    return _options.shifts;
  }
  [[nodiscard]] const StoneShiftLook& look() const { return _options.look; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StoneShiftLayerOptions _options;
};

}  // namespace brumora
