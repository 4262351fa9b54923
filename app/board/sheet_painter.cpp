/*
 * Reduces each kind of board to one set of pixel positions and a look, then paints the sheet from
 * that alone. The factories do the layout arithmetic, and the painter lays the ice first and
 * orders the house and lines by the look's layering. The steps share one painter and leave their
 * pen and brush behind, so each sets what it depends on, while paint restores the caller's state
 * at the end.
 */
#include "board/sheet_painter.h"

#include "board/board_style.h"
#include "board/core/board_model.h"
#include "board/core/tactics_sheet.h"
#include "sheet/sheet_geometry.h"
#include "ui/theme_sheet.h"

#include <QPainter>

#include <utility>

namespace brumora {

// The button radius stays in metres and is scaled by pxPerMeter only when the house is painted.
SheetPaintSpec SheetPaintSpec::of(const BoardLayout& layout, double buttonRadiusMeters, bool dark,
                                  SheetLook look) {
  const SheetGeometry& g = layout.geometry;
  return {.pxPerMeter = g.pxPerMeter,
          .left = layout.left,
          .right = layout.right,
          .teeY = g.teeY,
          .backLineY = g.backLineY(),
          .hogY = g.hogY,
          .buttonRadiusMeters = buttonRadiusMeters,
          .dark = dark,
          .look = look};
}

SheetPaintSpec SheetPaintSpec::of(const TacticsSheet& sheet, bool dark) {
  return {.pxPerMeter = sheet.m,
          .left = sheet.left,
          .right = sheet.right,
          .teeY = sheet.teeY,
          .backLineY = sheet.backY,
          .hogY = sheet.hogY,
          .buttonRadiusMeters = TacticsSheet::kButtonRadiusM,
          .dark = dark,
          .look = sheet_looks::kTactics};
}

namespace {
// A saved board's picture, in shares of its width (w) and height (h).
constexpr double kThumbnailBand = 0.11;         // of h
constexpr double kThumbnailTwelveFoot = 0.354;  // of w
constexpr double kThumbnailHouseGap = 0.02;     // of h, between the band and the house
constexpr double kThumbnailHog = 0.86;          // of h
constexpr double kButtonSizeMargin = 2;         // px above and below the house
constexpr double kButtonSizeOuterRingFeet = 6;
}  // namespace

SheetPaintSpec SheetPaintSpec::thumbnail(QSizeF size) {
  const double w = size.width();
  const double h = size.height();
  const double twelveFoot = kThumbnailTwelveFoot * w;
  SheetLook look = sheet_looks::kThumbnail;
  look.topBand = kThumbnailBand * h;
  const double pxPerMeter = twelveFoot / sheet::kTwelveFootRadius;
  const double teeY = look.topBand + twelveFoot + kThumbnailHouseGap * h;
  return {.pxPerMeter = pxPerMeter,
          .left = 0,
          .right = w,
          .teeY = teeY,
          .backLineY = teeY - sheet::kTeeToBackLine * pxPerMeter,
          .hogY = kThumbnailHog * h,
          .buttonRadiusMeters = sheet::kFixedButtonRadius,
          .dark = true,
          .look = look};
}

// A height of 104 gives a twelve-foot radius of 50 and the tee at 52. A button size of 1 is then 1
// / 2 / 6 of that radius, about 4.2 px. The back and hog lines get the box's edges as positions,
// but this look draws neither.
SheetPaintSpec SheetPaintSpec::buttonSize(QSizeF size, double buttonSizeFeet, bool dark) {
  const double twelveFoot = size.height() / 2 - kButtonSizeMargin;
  const double pxPerMeter = twelveFoot / sheet::kTwelveFootRadius;
  return {.pxPerMeter = pxPerMeter,
          .left = 0,
          .right = size.width(),
          .teeY = size.height() / 2,
          .backLineY = 0,
          .hogY = size.height(),
          .buttonRadiusMeters = buttonSizeFeet / 2 / kButtonSizeOuterRingFeet * sheet::kTwelveFootRadius,
          .dark = dark,
          .look = sheet_looks::kButtonSize};
}

// With the house front at 300 and the hog line at 500, the line lies at 400.
double SheetPaintSpec::placementLineY() const {
  const double houseFront = teeY + sheet::kTwelveFootRadius * pxPerMeter;
  return (houseFront + hogY) / 2;
}

SheetPainter::SheetPainter(const SheetPaintSpec& spec)
    : _spec(spec), _colors(sheetColorsFor(spec.dark)) {}

// The palette is kept by reference, so the one passed in must outlive the painter.
SheetPainter::SheetPainter(const SheetPaintSpec& spec, const SheetColors& colors)
    : _spec(spec), _colors(colors) {}

void SheetPainter::paint(QPainter& p, QSizeF size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  paintIce(p, size);
  // The order decides which colour shows where the tee line and the cross's level arm meet: in
  // linesOverHouse the tee line covers the arm, in linesOverHouseCrossLast the arm covers the tee
  // line. With houseOverLines the discs hide the lines inside the house, and the cross brings the
  // centre back. Ring outlines always follow the discs, which would otherwise paint over them.
  switch (_spec.look.layering) {
    case SheetLayering::houseOverLines:
      paintCenterLine(p, size);
      paintBackAndTeeLines(p);
      paintHogLine(p);
      paintHouse(p);
      paintRingOutlines(p);
      paintTeeCross(p);
      break;
    case SheetLayering::linesOverHouse:
      paintHouse(p);
      paintRingOutlines(p);
      paintCenterLine(p, size);
      paintTeeCross(p);
      paintBackAndTeeLines(p);
      paintHogLine(p);
      break;
    case SheetLayering::linesOverHouseCrossLast:
      paintHouse(p);
      paintRingOutlines(p);
      paintCenterLine(p, size);
      paintBackAndTeeLines(p);
      paintHogLine(p);
      paintTeeCross(p);
      break;
  }
  p.restore();
}

void SheetPainter::line(QPainter& p, QPointF a, QPointF b, const QColor& color,
                        double width) const {
  // The cap matters at the ends: a square cap carries the line half its width past both points, a
  // flat one stops on them.
  p.setPen(QPen(color, width, Qt::SolidLine, _spec.look.lineCap));
  p.drawLine(a, b);
}

void SheetPainter::paintIce(QPainter& p, QSizeF size) const {
  const BoardStyle& st = kBoardStyle;
  const SheetLook& look = _spec.look;
  const double h = size.height();
  const double band = look.topBand;
  const double width = _spec.right - _spec.left;
  if (look.background) p.fillRect(QRectF(QPointF(0, 0), size), _colors.background);
  if (band > 0) p.fillRect(QRectF(_spec.left, 0, width, band), _colors.topBand);
  if (look.ice) {
    // The ice starts below the band, while the side lines run the full height and so cross the
    // band too.
    p.fillRect(QRectF(_spec.left, band, width, h - band), _colors.sheet);
    line(p, {_spec.left, 0}, {_spec.left, h}, _colors.sideLines, st.sideLineWidth);
    line(p, {_spec.right, 0}, {_spec.right, h}, _colors.sideLines, st.sideLineWidth);
  }
  // Drawn after the ice because the line is centred on the band's lower edge; the ice fill would
  // otherwise cover its lower half.
  if (band > 0) {
    paintCrossLine(p, band, _colors.bandEdge, widthOr(look.bandEdgeWidth, st.bandEdgeWidth));
  }
  if (!look.texture) return;
  // The first line falls on the band's edge, or at the top when there is no band. The step must be
  // above zero or the loop would not end.
  for (double y = band; y < h; y += st.textureStep) {
    paintCrossLine(p, y, _colors.texture, st.textureWidth);
  }
}

void SheetPainter::paintCenterLine(QPainter& p, QSizeF size) const {
  if (!_spec.look.centerLine) return;
  line(p, {_spec.centerX(), _spec.look.topBand}, {_spec.centerX(), size.height()},
       _colors.centerLine, kBoardStyle.centerLineWidth);
}

void SheetPainter::paintBackAndTeeLines(QPainter& p) const {
  const double width = kBoardStyle.backLineWidth;
  if (_spec.look.backLine) paintCrossLine(p, _spec.backLineY, _colors.backLine, width);
  if (_spec.look.teeLine) paintCrossLine(p, _spec.teeY, _colors.backLine, width);
  // The placement line borrows the back line's colour and width.
  if (_spec.look.placementLine) {
    paintCrossLine(p, _spec.placementLineY(), _colors.backLine, width);
  }
}

void SheetPainter::paintCrossLine(QPainter& p, double y, const QColor& color, double width) const {
  line(p, {_spec.left, y}, {_spec.right, y}, color, width);
}

void SheetPainter::paintHogLine(QPainter& p) const {
  if (!_spec.look.hogLine) return;
  // A look width of 2 is used as it is; 0 falls back to the board style's width.
  paintCrossLine(p, _spec.hogY, _colors.hogLine,
                 widthOr(_spec.look.hogLineWidth, kBoardStyle.hogLineWidth));
}

void SheetPainter::paintHouse(QPainter& p) const {
  const QPointF tee(_spec.centerX(), _spec.teeY);
  const double s = _spec.pxPerMeter;
  // Clears the pen an earlier line may have left, which would outline the discs.
  p.setPen(Qt::NoPen);
  // Largest first: each disc covers the middle of the one before and leaves a ring of it showing.
  // Any other order would hide the smaller discs.
  const std::pair<double, QColor> discs[] = {
      {sheet::kTwelveFootRadius * s, _colors.twelveFoot},
      {sheet::kEightFootRadius * s, _colors.eightFoot},
      {sheet::kFourFootRadius * s, _colors.fourFoot},
      {_spec.buttonRadiusMeters * s, _colors.button},
  };
  for (const auto& [radius, color] : discs) {
    p.setBrush(color);
    p.drawEllipse(tee, radius, radius);
  }
}

void SheetPainter::paintRingOutlines(QPainter& p) const {
  if (!_spec.look.ringOutlines) return;
  const QPointF tee(_spec.centerX(), _spec.teeY);
  const double s = _spec.pxPerMeter;
  p.setPen(QPen(_colors.ringOutline,
                widthOr(_spec.look.ringOutlineWidth, kBoardStyle.ringOutlineWidth)));
  // paintHouse leaves the button's brush set; without this the twelve-foot outline would fill the
  // whole house with the button's colour.
  p.setBrush(Qt::NoBrush);
  for (double m : {sheet::kTwelveFootRadius, sheet::kEightFootRadius, sheet::kFourFootRadius}) {
    p.drawEllipse(tee, m * s, m * s);
  }
  // Reached only when ringOutlines is on, so buttonOutline has no effect by itself.
  if (_spec.look.buttonOutline) {
    p.drawEllipse(tee, _spec.buttonRadiusMeters * s, _spec.buttonRadiusMeters * s);
  }
}

void SheetPainter::paintTeeCross(QPainter& p) const {
  if (!_spec.look.teeCross) return;
  // The arms reach the twelve-foot ring on every side, so the cross spans the house and no more,
  // apart from the line caps.
  const double reach = sheet::kTwelveFootRadius * _spec.pxPerMeter;
  const double x = _spec.centerX();
  const double y = _spec.teeY;
  const double w = widthOr(_spec.look.teeCrossWidth, kBoardStyle.centerLineWidth);
  line(p, {x - reach, y}, {x + reach, y}, _colors.centerLine, w);
  line(p, {x, y - reach}, {x, y + reach}, _colors.centerLine, w);
}

}  // namespace brumora
