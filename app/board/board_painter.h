#pragma once

#include "board/board_colors.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace brumora {

struct BoardLayout;

// The numbers the painted sheet depends on; the sheet is repainted only when they change.
struct SheetPaintSpec {
  double pxPerMeter = 0;
  double left = 0;
  double right = 0;
  double teeY = 0;
  double backLineY = 0;
  double hogY = 0;
  double buttonRadiusMeters = 0;
  bool dark = false;

  [[nodiscard]] static SheetPaintSpec of(const BoardLayout& layout, double buttonRadiusMeters,
                                         bool dark);
  bool operator==(const SheetPaintSpec&) const = default;
};

// Paints the sheet of a recording board: lines, house and texture. The steps are public so a
// board that orders them differently reuses them.
class BoardPainter {
 public:
  explicit BoardPainter(const SheetPaintSpec& spec);

  // The classic sheet: the house covers the lines, then the tee cross is drawn again.
  void paint(QPainter& p, QSizeF size) const;

  // Background, sheet, side lines and the texture lines.
  void paintIce(QPainter& p, QSizeF size) const;
  void paintCenterLine(QPainter& p, QSizeF size) const;
  void paintBackAndTeeLines(QPainter& p) const;
  void paintHogLine(QPainter& p) const;
  // A line across the sheet in the back-line colour.
  void paintCrossLine(QPainter& p, double y) const;
  // The three rings and the button, filled, larger first.
  void paintHouse(QPainter& p) const;
  void paintRingOutlines(QPainter& p, bool withButton) const;
  void paintTeeCross(QPainter& p) const;

  [[nodiscard]] const SheetPaintSpec& spec() const { return _spec; }
  [[nodiscard]] const BoardColors& colors() const { return _colors; }

 private:
  void line(QPainter& p, QPointF a, QPointF b, const QColor& color, double width) const;
  [[nodiscard]] double centerX() const { return (_spec.left + _spec.right) / 2; }

  SheetPaintSpec _spec;
  BoardColors _colors;
};

// The look of one stone of diameter `d` centred on `center`.
struct StoneLook {
  QColor color;
  std::optional<int> number;  // none: a pre-placed stone, drawn without a number
  bool numberTurned = false;  // the board is shown turned half a turn
};

// Display colour of a side's stone colour name, with the side's fallback.
[[nodiscard]] QColor stoneColorOf(const std::optional<QString>& name, bool redSide);
// The stone colour with its HSL lightness lowered.
[[nodiscard]] QColor stoneEdgeColor(const QColor& color);
void paintStone(QPainter& p, QPointF center, double d, const StoneLook& look);

}  // namespace brumora
