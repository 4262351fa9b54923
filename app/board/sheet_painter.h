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

// What one view of the sheet shows, beside the sheet's own numbers. A width of 0 is the boards'
// own width of that line.
struct SheetLook {
  SheetLayering layering = SheetLayering::houseOverLines;
  bool background = true;       // fill beside the sheet
  bool ice = true;              // the sheet's own fill and its side lines
  bool texture = true;          // the fine lines across the ice
  bool centerLine = true;
  bool backLine = true;
  bool teeLine = true;
  bool hogLine = true;
  bool ringOutlines = true;
  bool buttonOutline = false;   // an outline round the button too
  bool teeCross = true;
  bool placementLine = false;   // midway between the front of the house and the hog line
  double topBand = 0;           // a band of this height across the top; the lines start below it
  double bandEdgeWidth = 0;
  double hogLineWidth = 0;
  double ringOutlineWidth = 0;
  double teeCrossWidth = 0;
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
// A saved tactics board's small picture: the house and the hog line on the ground, below a band
// (its height set by the picture's size).
inline constexpr SheetLook kThumbnail{.ice = false,
                                      .texture = false,
                                      .centerLine = false,
                                      .backLine = false,
                                      .teeLine = false,
                                      .ringOutlines = false,
                                      .teeCross = false,
                                      .bandEdgeWidth = 1,
                                      .hogLineWidth = 2};
// The new-game sheet's button size: the house alone, every ring outlined, with the tee cross.
inline constexpr SheetLook kButtonSize{.background = false,
                                       .ice = false,
                                       .texture = false,
                                       .centerLine = false,
                                       .backLine = false,
                                       .teeLine = false,
                                       .hogLine = false,
                                       .buttonOutline = true,
                                       .ringOutlineWidth = 1,
                                       .teeCrossWidth = 0.8,
                                       .lineCap = Qt::SquareCap};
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
  // A saved tactics board's picture of `size`: the twelve-foot ring 0.354 of the width, the house
  // 0.02 of the height below a band of 0.11, the hog line at 0.86; on the dark sheet whatever the
  // theme (the pictures travel between devices).
  [[nodiscard]] static SheetPaintSpec thumbnail(QSizeF size);
  // The house alone, its twelve-foot ring touching the top and bottom of `size` less 2 px,
  // centred, for a button of `buttonSizeFeet` (the stored size is drawn as a diameter: halved,
  // then scaled against the six-foot outer ring).
  [[nodiscard]] static SheetPaintSpec buttonSize(QSizeF size, double buttonSizeFeet, bool dark);
  [[nodiscard]] double centerX() const { return (left + right) / 2; }
  // The mixed-doubles placement line.
  [[nodiscard]] double placementLineY() const;
  bool operator==(const SheetPaintSpec&) const = default;
};

// Paints the curling sheet (ice, lines and house) for every board: the live boards of both
// disciplines, the review, the tactics board and its saved pictures, the guard placement and the
// new game's button size. Colours come from the theme.
class SheetPainter {
 public:
  explicit SheetPainter(const SheetPaintSpec& spec);
  // With a palette of its own (the button size's house).
  SheetPainter(const SheetPaintSpec& spec, const SheetColors& colors);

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
  [[nodiscard]] static double widthOr(double width, double boardWidth) {
    return width > 0 ? width : boardWidth;
  }
  void line(QPainter& p, QPointF a, QPointF b, const QColor& color, double width) const;

  SheetPaintSpec _spec;
  const SheetColors& _colors;
};

}  // namespace brumora
