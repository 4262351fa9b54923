/*
 * Draws a curling sheet and the stones on it with QPainter. A layout is first reduced to a small
 * spec of pixel positions, from which the painter takes its geometry and its choice of palette.
 * Painting then runs from back to front, since later steps cover earlier ones: ice, lines, filled
 * house, ring outlines, tee cross. Stones are drawn by free functions that need no spec, only a
 * centre, a diameter and a look.
 */
#include "board/board_painter.h"

#include "models/curling_stone_colors.h"
#include "board/core/board_model.h"
#include "board/board_style.h"

#include <QFont>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace brumora {

// The line positions are in pixels, but the button radius stays in metres and is scaled by
// `pxPerMeter` when drawn: 0.15 m at 100 px per metre gives 15 px.
SheetPaintSpec SheetPaintSpec::of(const BoardLayout& layout, double buttonRadiusMeters, bool dark) {
  const SheetGeometry& g = layout.geometry;
  return {.pxPerMeter = g.pxPerMeter,
          .left = layout.left,
          .right = layout.right,
          .teeY = g.teeY,
          .backLineY = g.backLineY(),
          .hogY = g.hogY,
          .buttonRadiusMeters = buttonRadiusMeters,
          .dark = dark};
}

// The palette is chosen once here, so a theme change needs a new painter.
BoardPainter::BoardPainter(const SheetPaintSpec& spec)
    : _spec(spec), _colors(BoardColors::forTheme(spec.dark)) {}

void BoardPainter::paint(QPainter& p, QSizeF size) const {
  paintIce(p, size);
  paintCenterLine(p, size);
  paintBackAndTeeLines(p);
  paintHogLine(p);
  paintHouse(p);
  paintRingOutlines(p, /*withButton=*/false);
  paintTeeCross(p);
}

// Flat caps end the stroke exactly at `a` and `b`, so a wide cross line does not stick out past
// the sheet's sides. The pen stays set on `p` afterwards.
void BoardPainter::line(QPainter& p, QPointF a, QPointF b, const QColor& color,
                        double width) const {
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(a, b);
}

void BoardPainter::paintIce(QPainter& p, QSizeF size) const {
  const BoardStyle& st = kBoardStyle;
  const double h = size.height();
  p.fillRect(QRectF(QPointF(0, 0), size), _colors.background);
  p.fillRect(QRectF(_spec.left, 0, _spec.right - _spec.left, h), _colors.sheet);
  line(p, {_spec.left, 0}, {_spec.left, h}, _colors.sideLines, st.sideLineWidth);
  line(p, {_spec.right, 0}, {_spec.right, h}, _colors.sideLines, st.sideLineWidth);
  // `textureStep` must be above zero, or this loop would not end.
  for (double y = 0; y < h; y += st.textureStep) {
    line(p, {_spec.left, y}, {_spec.right, y}, _colors.texture, st.textureWidth);
  }
}

void BoardPainter::paintCenterLine(QPainter& p, QSizeF size) const {
  line(p, {centerX(), 0}, {centerX(), size.height()}, _colors.centerLine,
       kBoardStyle.centerLineWidth);
}

void BoardPainter::paintBackAndTeeLines(QPainter& p) const {
  paintCrossLine(p, _spec.backLineY);
  paintCrossLine(p, _spec.teeY);
}

void BoardPainter::paintCrossLine(QPainter& p, double y) const {
  line(p, {_spec.left, y}, {_spec.right, y}, _colors.backLine, kBoardStyle.backLineWidth);
}

void BoardPainter::paintHogLine(QPainter& p) const {
  line(p, {_spec.left, _spec.hogY}, {_spec.right, _spec.hogY}, _colors.hogLine,
       kBoardStyle.hogLineWidth);
}

void BoardPainter::paintHouse(QPainter& p) const {
  const QPointF tee(centerX(), _spec.teeY);
  const double s = _spec.pxPerMeter;
  p.setPen(Qt::NoPen);
  const std::pair<double, QColor> discs[] = {
      {sheet::kTwelveFootRadius * s, _colors.twelveFoot},
      {sheet::kEightFootRadius * s, _colors.eightFoot},
      {sheet::kFourFootRadius * s, _colors.fourFoot},
      {_spec.buttonRadiusMeters * s, _colors.button},
  };
  // Each smaller disc covers the middle of the one before, so the order of the array is what
  // leaves rings visible.
  for (const auto& [radius, color] : discs) {
    p.setBrush(color);
    p.drawEllipse(tee, radius, radius);
  }
}

void BoardPainter::paintRingOutlines(QPainter& p, bool withButton) const {
  const QPointF tee(centerX(), _spec.teeY);
  const double s = _spec.pxPerMeter;
  p.setPen(QPen(_colors.ringOutline, kBoardStyle.ringOutlineWidth));
  // The house leaves its last fill colour in the brush; without this reset the outlines would be
  // filled and hide the rings.
  p.setBrush(Qt::NoBrush);
  for (double m : {sheet::kTwelveFootRadius, sheet::kEightFootRadius, sheet::kFourFootRadius}) {
    p.drawEllipse(tee, m * s, m * s);
  }
  if (withButton) {
    p.drawEllipse(tee, _spec.buttonRadiusMeters * s, _spec.buttonRadiusMeters * s);
  }
}

void BoardPainter::paintTeeCross(QPainter& p) const {
  const double reach = sheet::kTwelveFootRadius * _spec.pxPerMeter;
  const double x = centerX();
  const double y = _spec.teeY;
  const double w = kBoardStyle.centerLineWidth;
  line(p, {x - reach, y}, {x + reach, y}, _colors.centerLine, w);
  line(p, {x, y - reach}, {x, y + reach}, _colors.centerLine, w);
}

QColor stoneColorOf(const std::optional<QString>& name, bool redSide) {
  const std::uint32_t fallback = redSide ? CurlingStoneColors::kRed : CurlingStoneColors::kYellow;
  // `fromRgba` keeps the alpha byte, which the plain QColor constructor from a QRgb ignores.
  return QColor::fromRgba(CurlingStoneColors::getColor(name.value_or(QString()), fallback));
}

QColor stoneEdgeColor(const QColor& color) {
  const QColor hsl = color.toHsl();
  // The clamp keeps dark stones in the range `fromHslF` accepts: lightness 0.1 less a drop of 0.3
  // gives 0, not -0.2.
  const double lightness =
      std::clamp(hsl.lightnessF() - kBoardStyle.edgeLightnessDrop, 0.0, 1.0);
  return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF());
}

void paintStone(QPainter& p, QPointF center, double d, const StoneLook& look) {
  const BoardStyle& st = kBoardStyle;
  const double r = d / 2;
  const QColor edge = stoneEdgeColor(look.color);

  QColor outer = look.color;
  outer.setAlphaF(float(st.shadeOuterOpacity));
  // The gradient's centre is raised by a fraction of the radius, while its extent is a fraction of
  // the diameter.
  QRadialGradient shade(center - QPointF(0, st.shadeCenterAbove * r), st.shadeRadius * d);
  shade.setColorAt(0, look.color);
  shade.setColorAt(1, outer);
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  p.drawEllipse(center, r, r);

  // The rim lies inside the disc.
  const double rim = st.rimWidth * d;
  QColor rimColor = edge;
  rimColor.setAlphaF(float(st.rimOpacity));
  p.setPen(QPen(rimColor, rim));
  p.setBrush(Qt::NoBrush);
  // A stroke is centred on its path, hence the half-width inset: with `r` 20 and a rim of 4, the
  // path at 18 paints from 16 to 20.
  p.drawEllipse(center, r - rim / 2, r - rim / 2);

  if (!look.number) return;
  QFont font = p.font();
  // At least 1, because Qt rejects a pixel size of zero, which a tiny stone would round to.
  font.setPixelSize(std::max(1, int(std::lround(st.numberSize * d))));
  font.setWeight(QFont::Black);
  QColor numberColor = edge;
  numberColor.setAlphaF(float(st.numberOpacity));
  p.save();
  // Moving the origin to the stone's centre first makes the half turn spin the number in place;
  // save and restore keep the transform from reaching the next stone.
  p.translate(center);
  if (look.numberTurned) p.rotate(180);
  p.setFont(font);
  p.setPen(numberColor);
  p.drawText(QRectF(-r, -r, d, d), Qt::AlignCenter, QString::number(*look.number));
  p.restore();
}

}  // namespace brumora
