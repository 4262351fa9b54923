#pragma once

#include "sheet/stone_shift.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;

namespace brumora {

// How one of the review's arrow layers is drawn.
struct ReviewShiftLook {
  double lineOpacity = 0.55;
  double headOpacity = 0.8;
  double strokeWidth = 2;

  bool operator==(const ReviewShiftLook&) const = default;
};

// The review's four layers, bottom to top, and the arrows' fixed colours: the review shows the
// sides, not the stones' chosen colours.
namespace review_shift_looks {
inline constexpr ReviewShiftLook kHistoric{0.55, 0.8, 2.0};
inline constexpr ReviewShiftLook kOut{0.35, 0.6, 1.6};
inline constexpr ReviewShiftLook kContact{0.45, 0.75, 1.6};
inline constexpr ReviewShiftLook kActive{0.55, 0.8, 2.0};
inline const QColor kRed{0xE1, 0x53, 0x5E};
inline const QColor kYellow{0xF2, 0xCB, 0x49};
}  // namespace review_shift_looks

// Draws every movement of a list as an arrow in board pixels, out movements included: a shaft
// stopping short of the stone and a head of two strokes, red for "red" and yellow for any other
// side.
class ReviewShiftPainter {
 public:
  ReviewShiftPainter(const std::vector<StoneShift>& shifts, ReviewShiftLook look)
      : _shifts(shifts), _look(look) {}
  void paint(QPainter& p) const;

 private:
  const std::vector<StoneShift>& _shifts;
  ReviewShiftLook _look;
};

// One layer of review arrows over the whole board area; takes no input.
class ReviewShiftLayer : public QWidget {
  Q_OBJECT

 public:
  explicit ReviewShiftLayer(ReviewShiftLook look, QWidget* parent = nullptr);

  // Repaints when handed another list object (not when the contents match) or another look.
  void setShifts(std::shared_ptr<const std::vector<StoneShift>> shifts);
  void setLook(ReviewShiftLook look);
  [[nodiscard]] const std::shared_ptr<const std::vector<StoneShift>>& shifts() const {
    return _shifts;
  }
  [[nodiscard]] const ReviewShiftLook& look() const { return _look; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<const std::vector<StoneShift>> _shifts;
  ReviewShiftLook _look;
};

}  // namespace brumora
