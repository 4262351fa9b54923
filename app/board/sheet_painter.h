#pragma once

#include <QPointF>
#include <QSizeF>
#include <Qt>

class QColor;
class QPainter;

namespace brumora {

struct BoardLayout;
struct SheetColors;
struct TacticsSheet;

// In which order a view lays the lines and the house.
enum class SheetLayering {
  houseOverLines,          // the house covers the lines; the tee cross is drawn again on top
  linesOverHouse,          // every line over the house, the tee cross under the cross lines
  linesOverHouseCrossLast  // every line over the house, the tee cross last
};

// What one view of the sheet shows, beside the sheet's own numbers.
struct SheetLook {
  SheetLayering layering = SheetLayering::houseOverLines;
  bool background = true;       // fill beside the sheet
  bool texture = true;          // the fine lines across the ice
  bool backLine = true;
  bool buttonOutline = false;   // an outline round the button too
  bool placementLine = false;   // midway between the front of the house and the hog line
  double topBand = 0;           // a band of this height across the top; the lines start below it
  Qt::PenCapStyle lineCap = Qt::FlatCap;

  bool operator==(const SheetLook&) const = default;
};

// The views of the sheet.
namespace sheet_looks {
inline constexpr SheetLook kClassic{};
inline constexpr SheetLook kMixedDoubles{.layering = SheetLayering::linesOverHouse,
                                         .buttonOutline = true,
                                         .placementLine = true};
inline constexpr SheetLook kTactics{.layering = SheetLayering::linesOverHouseCrossLast,
                                    .topBand = 90,
                                    .lineCap = Qt::SquareCap};
// The guard placement: the mixed-doubles sheet on the dialog's own surface.
inline constexpr SheetLook kGuardPlacement{.layering = SheetLayering::linesOverHouse,
                                           .background = false,
                                           .texture = false,
                                           .buttonOutline = true};
}  // namespace sheet_looks

// The numbers the painted sheet depends on, in pixels of the painted area; the sheet is repainted
// only when they change.
struct SheetPaintSpec {
  double pxPerMeter = 0;
  double left = 0;
  double right = 0;
  double teeY = 0;
  double backLineY = 0;
  double hogY = 0;
  double buttonRadiusMeters = 0;
  bool dark = false;
  SheetLook look;

  [[nodiscard]] static SheetPaintSpec of(const BoardLayout& layout, double buttonRadiusMeters,
                                         bool dark, SheetLook look = sheet_looks::kClassic);
  [[nodiscard]] static SheetPaintSpec of(const TacticsSheet& sheet, bool dark);
  [[nodiscard]] double centerX() const { return (left + right) / 2; }
  // The mixed-doubles placement line.
  [[nodiscard]] double placementLineY() const;
  bool operator==(const SheetPaintSpec&) const = default;
};

// Paints the curling sheet (ice, lines and house) for every board: the live boards of both
// disciplines, the review, the tactics board and the guard placement. Colours come from the theme.
class SheetPainter {
 public:
  explicit SheetPainter(const SheetPaintSpec& spec);

  void paint(QPainter& p, QSizeF size) const;

 private:
  void paintIce(QPainter& p, QSizeF size) const;
  void paintCenterLine(QPainter& p, QSizeF size) const;
  void paintBackAndTeeLines(QPainter& p) const;
  void paintHogLine(QPainter& p) const;
  void paintCrossLine(QPainter& p, double y, const QColor& color, double width) const;
  void paintHouse(QPainter& p) const;
  void paintRingOutlines(QPainter& p) const;
  void paintTeeCross(QPainter& p) const;
  void line(QPainter& p, QPointF a, QPointF b, const QColor& color, double width) const;

  SheetPaintSpec _spec;
  const SheetColors& _colors;
};

}  // namespace brumora
