/*
 * Draws a curling tactics sheet and its numbered stones with QPainter. The painter class holds a
 * laid-out sheet and one palette, and its paint pass lays opaque shapes from back to front, so the
 * order of the statements is the stacking order. Stones come from a free function that gets
 * position, diameter and colours with each call. Both save and restore the painter, so the
 * caller's pen, brush and font survive.
 */
#include "board/tactics_painter.h"

#include <QFont>
#include <QPainter>
#include <QRadialGradient>

namespace brumora {

namespace {

// These widths and the guide spacing are fixed in painter units, whereas the house radii scale
// with the sheet's `m`.
constexpr double kSideLineWidth = 1.2;
constexpr double kBandEdgeWidth = 1.5;
constexpr double kGuideSpacing = 26.0;
constexpr double kGuideWidth = 0.8;
constexpr double kRingWidth = 1.5;
constexpr double kCenterLineWidth = 1.5;
constexpr double kBackTeeWidth = 2.0;
constexpr double kHogWidth = 4.0;
constexpr double kCrossWidth = 1.5;

// Stone looks, as shares of the diameter.
constexpr double kRimShare = 0.08;
constexpr double kNumberShare = 0.55;
constexpr double kShadowShare = 0.03;
constexpr int kHighlightLighter = 125;  // the upper part of the disc, in QColor::lighter terms
constexpr QRgb kNumberShadow = 0x40000000;

// fromRgba keeps the alpha byte; QColor's own QRgb constructor ignores it and would turn
// kNumberShadow, about a quarter opaque, into solid black.
QColor rgb(QRgb value) { return QColor::fromRgba(value); }

}  // namespace

// The lists fill the struct by position, in the order the header declares its fields. All are
// QColor, so a swapped pair still compiles.
TacticsSheetColors TacticsSheetColors::forTheme(bool dark) {
  if (dark) {
    return {rgb(0xFF060D14), rgb(0xFF080F18), rgb(0xFF0A1520), rgb(0xFF162438), rgb(0xFF1A2E44),
            rgb(0xFF0E1C2A), rgb(0xFF1848A8), rgb(0xFF0A1E30), rgb(0xFFAA2838), rgb(0xFF0E2840),
            rgb(0xFF4090D0), rgb(0xFF2880C8), rgb(0xFF2068B8), rgb(0xFF2068B8), rgb(0xFFC03848),
            rgb(0xFF2880C8)};
  }
  return {rgb(0xFFEAF3FA), rgb(0xFFD8E8F4), rgb(0xFFF8FCFF), rgb(0xFFD6E7F3), rgb(0xFFAAC4D8),
          rgb(0xFFE3F0F8), rgb(0xFF1A68C8), rgb(0xFFFFFFFF), rgb(0xFFCC2A3A), rgb(0xFFFFFFFF),
          rgb(0xFF82AFD2), rgb(0xFF4C88BA), rgb(0xFF68A6D8), rgb(0xFF68A6D8), rgb(0xFFCC4E58),
          rgb(0xFF4C88BA)};
}

void TacticsPainter::hLine(QPainter& p, double y, const QColor& color, double width) const {
  p.setPen(QPen(color, width));
  p.drawLine(QPointF(_sheet.left, y), QPointF(_sheet.right, y));
}

void TacticsPainter::paint(QPainter& p) const {
  const TacticsSheet& s = _sheet;
  const TacticsSheetColors& c = _colors;
  const double band = TacticsSheet::kTopBand;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRectF(0, 0, s.w, s.h), c.background);
  p.fillRect(QRectF(s.left, 0, s.right - s.left, band), c.topBand);
  p.fillRect(QRectF(s.left, band, s.right - s.left, s.h - band), c.ice);

  p.setPen(QPen(c.sideLines, kSideLineWidth));
  p.drawLine(QPointF(s.left, 0), QPointF(s.left, s.h));
  p.drawLine(QPointF(s.right, 0), QPointF(s.right, s.h));
  hLine(p, band, c.bandEdge, kBandEdgeWidth);
  // The first guide falls on the band edge itself, the next ones 26, 52 and so on below it.
  for (double y = band; y < s.h; y += kGuideSpacing) hLine(p, y, c.guideLines, kGuideWidth);

  const QPointF tee(s.centerX, s.teeY);
  const QColor discs[] = {c.twelveFoot, c.eightFoot, c.fourFoot, c.button};
  p.setPen(Qt::NoPen);
  // Each disc covers the middle of the one before, which leaves rings; this needs the radii to run
  // from largest to smallest.
  for (int i = 0; i < 4; ++i) {
    const double radius = TacticsSheet::kHouseRadiiM[i] * s.m;
    p.setBrush(discs[i]);
    p.drawEllipse(tee, radius, radius);
  }
  // Without this the button's brush would still be set and the outlines would fill the house.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c.ringOutlines, kRingWidth));
  // Three outlines for four discs: the button gets none.
  for (int i = 0; i < 3; ++i) {
    const double radius = TacticsSheet::kHouseRadiiM[i] * s.m;
    p.drawEllipse(tee, radius, radius);
  }

  p.setPen(QPen(c.centerLine, kCenterLineWidth));
  p.drawLine(QPointF(s.centerX, band), QPointF(s.centerX, s.h));
  hLine(p, s.backY, c.backLine, kBackTeeWidth);
  hLine(p, s.teeY, c.teeLine, kBackTeeWidth);
  hLine(p, s.hogY, c.hogLine, kHogWidth);

  const double arm = TacticsSheet::kHouseRadiiM[0] * s.m;
  p.setPen(QPen(c.teeCross, kCrossWidth));
  p.drawLine(QPointF(s.centerX - arm, s.teeY), QPointF(s.centerX + arm, s.teeY));
  p.drawLine(QPointF(s.centerX, s.teeY - arm), QPointF(s.centerX, s.teeY + arm));
  p.restore();
}

// The match is exact and case-sensitive; any other text, the empty one included, gets the second
// pair.
TacticsStoneColors TacticsStoneColors::forTeam(const QString& team) {
  if (team == QLatin1String("yellow")) return {rgb(0xFFF2CB49), rgb(0xFF9E7800)};
  return {rgb(0xFFE1535E), rgb(0xFF8F202B)};
}

void paintTacticsStone(QPainter& p, QPointF centre, double d, const TacticsStoneColors& colors, int number) {
  const double r = d / 2.0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Lit from above: the upper part of the disc is lighter.
  QRadialGradient shade(centre - QPointF(0, r * 0.45), r * 1.3);
  // The bottom of the disc lies 1.45 r from the raised gradient centre, past its 1.3 r radius, so
  // it shows the plain fill.
  shade.setColorAt(0.0, colors.fill.lighter(kHighlightLighter));
  shade.setColorAt(1.0, colors.fill);
  const double rim = kRimShare * d;
  p.setBrush(shade);
  p.setPen(QPen(colors.edge, rim));
  // A pen straddles its outline, so the radius gives up half the rim: for d = 50 the rim is 4, the
  // radius 23, and the outer edge lands on 25.
  p.drawEllipse(centre, r - rim / 2.0, r - rim / 2.0);

  QFont font;
  // Qt refuses a pixel size of zero or less, which a tiny stone would round to; d = 40 gives 22.
  font.setPixelSize(std::max(1, qRound(kNumberShare * d)));
  font.setWeight(QFont::Black);
  p.setFont(font);
  const QRectF box(centre.x() - r, centre.y() - r, d, d);
  const QString text = QString::number(number);
  p.setPen(rgb(kNumberShadow));
  p.drawText(box.translated(0, kShadowShare * d), Qt::AlignCenter, text);
  p.setPen(colors.edge);
  p.drawText(box, Qt::AlignCenter, text);
  p.restore();
}

}  // namespace brumora
