/*
 * Draws a curling stone in one of four finishes. The look builders turn a side and a number or
 * letter into a StoneLook, and paintStone picks the painter for its finish, which draws the disc
 * first, then the rim, then the text. Sizes in the style are mostly fractions of the stone's
 * diameter or radius, so a stone scales with its board. The tactics finish puts the painter back
 * as it found it; the others leave their pen and brush set, and the marker its font too.
 */
#include "board/stone_painter.h"

#include "board/board_style.h"
#include "models/curling_stone_colors.h"
#include "ui/theme.h"
#include "ui/theme_sheet.h"

#include <QFont>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

QColor sideColor(bool red) {
  return QColor::fromRgba(red ? CurlingStoneColors::kRed : CurlingStoneColors::kYellow);
}

// The shade runs from the full colour at a point above the centre to the same colour at
// shadeOuterOpacity, so the ice can show through towards the edge.
void paintRecordingStone(QPainter& p, QPointF center, double d, const StoneLook& look) {
  const BoardStyle& st = kBoardStyle;
  const double r = d / 2;
  const QColor edge = stoneEdgeColor(look.color);

  QColor outer = look.color;
  // setAlphaF replaces the colour's own alpha, it does not scale it.
  outer.setAlphaF(float(st.shadeOuterOpacity));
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
  // A pen straddles its path, so the path is drawn half a rim inside: with d = 40 and a rim of 2
  // the radius is 19 and the stroke covers 18 to 20.
  p.drawEllipse(center, r - rim / 2, r - rim / 2);

  if (!look.number) return;
  QFont font = p.font();
  // A very small stone could round to 0, and QFont takes only pixel sizes above 0.
  font.setPixelSize(std::max(1, int(std::lround(st.numberSize * d))));
  font.setWeight(QFont::Black);
  QColor numberColor = edge;
  numberColor.setAlphaF(float(st.numberOpacity));
  p.save();
  // Moving the origin to the centre first makes the half turn spin the number in place; the text
  // box is then simply -r to r both ways.
  p.translate(center);
  if (look.numberTurned) p.rotate(180);
  p.setFont(font);
  p.setPen(numberColor);
  p.drawText(QRectF(-r, -r, d, d), Qt::AlignCenter, QString::number(*look.number));
  p.restore();
}

// The rim width is not scaled by d, and half of it falls outside the disc.
void paintFlatStone(QPainter& p, QPointF center, double d, const StoneLook& look) {
  p.setPen(QPen(look.rim, kBoardStyle.flatRimWidth));
  p.setBrush(look.color);
  p.drawEllipse(center, d / 2, d / 2);
}

void paintTacticsStone(QPainter& p, QPointF centre, double d, const StoneLook& look) {
  const TacticsStoneStyle& st = kBoardStyle.tacticsStone;
  const double r = d / 2.0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Lit from above: the upper part of the disc is lighter.
  QRadialGradient shade(centre - QPointF(0, r * st.lightAbove), r * st.lightRadius);
  // lighter() takes a percentage: 100 keeps the colour, 150 makes it half as bright again.
  shade.setColorAt(0.0, look.color.lighter(st.highlightLighter));
  shade.setColorAt(1.0, look.color);
  const double rim = kBoardStyle.rimWidth * d;
  p.setBrush(shade);
  p.setPen(QPen(look.rim, rim));
  p.drawEllipse(centre, r - rim / 2.0, r - rim / 2.0);

  if (look.number) {
    // Starts from the application's default font, not the painter's as the recording finish does.
    QFont font;
    font.setPixelSize(std::max(1, qRound(kBoardStyle.numberSize * d)));
    font.setWeight(QFont::Black);
    p.setFont(font);
    const QRectF box(centre.x() - r, centre.y() - r, d, d);
    const QString text = QString::number(*look.number);
    p.setPen(boardInks().numberShadow);
    // The shadow goes first so that the number covers it; its drop grows with the stone.
    p.drawText(box.translated(0, st.numberShadowDrop * d), Qt::AlignCenter, text);
    p.setPen(look.rim);
    p.drawText(box, Qt::AlignCenter, text);
  }
  p.restore();
}

// Here shade, rim and letter are fractions of the radius, not the diameter. The rim is centred on
// the disc's edge, so half of it lies outside.
void paintMarkerStone(QPainter& p, QPointF centre, double d, const StoneLook& look) {
  const MarkerStoneStyle& st = kBoardStyle.markerStone;
  const BoardInks& inks = boardInks();
  const double r = d / 2;
  QRadialGradient gradient(centre - QPointF(0, st.shadeCenterAbove * r), st.shadeRadius * r);
  QColor faded = look.color;
  faded.setAlphaF(st.shadeOuterOpacity);
  gradient.setColorAt(0, look.color);
  gradient.setColorAt(1, faded);
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawEllipse(centre, r, r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(inks.markerRim, st.rimWidth * r));
  p.drawEllipse(centre, r, r);
  QFont font = appFont(TextStyle::labelLarge);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(st.letterSize * r))));
  font.setWeight(QFont::Black);
  p.setFont(font);
  // Twice the disc's size, so a letter wider than the disc is not cut off at its edge: r = 10
  // gives a box of 40 by 40.
  const QRectF box(centre.x() - 2 * r, centre.y() - 2 * r, 4 * r, 4 * r);
  p.setPen(inks.markerLetterShadow);
  // Four copies, each moved by one unit, form an outline under the letter. The offset stays one
  // unit for every stone size.
  for (QPointF o : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
    p.drawText(box.translated(o), Qt::AlignCenter, look.letter);
  }
  p.setPen(inks.markerLetter);
  p.drawText(box, Qt::AlignCenter, look.letter);
}

}  // namespace

QColor stoneColorOf(const std::optional<QString>& name, bool redSide) {
  const std::uint32_t fallback = redSide ? CurlingStoneColors::kRed : CurlingStoneColors::kYellow;
  return QColor::fromRgba(CurlingStoneColors::getColor(name.value_or(QString()), fallback));
}

QColor stoneEdgeColor(const QColor& color) {
  const QColor hsl = color.toHsl();
  // Clamped because fromHslF needs 0 to 1: a lightness of 0.1 with a drop of 0.2 gives 0, not
  // -0.1.
  const double lightness =
      std::clamp(hsl.lightnessF() - kBoardStyle.edgeLightnessDrop, 0.0, 1.0);
  return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF());
}

// Any team but "yellow" counts as red here, while the marker and thumbnail looks treat any team
// but "red" as yellow.
StoneLook tacticsStoneLook(const QString& team, int number) {
  const bool yellow = team == QLatin1String("yellow");
  return {.color = sideColor(!yellow),
          .number = number,
          .finish = StoneFinish::tactics,
          .rim = yellow ? boardInks().yellowRim : boardInks().redRim};
}

StoneLook markerStoneLook(const QString& team, const QString& letter) {
  return {.color = sideColor(team == QLatin1String("red")),
          .finish = StoneFinish::marker,
          .letter = letter};
}

StoneLook thumbnailStoneLook(const QString& team) {
  return {.color = sideColor(team == QLatin1String("red")),
          .finish = StoneFinish::flat,
          .rim = boardInks().thumbnailStoneRim};
}

// There is no default case: a new StoneFinish needs its own case here, or its stones are not
// painted.
void paintStone(QPainter& p, QPointF center, double d, const StoneLook& look) {
  switch (look.finish) {
    case StoneFinish::recording: paintRecordingStone(p, center, d, look); return;
    case StoneFinish::tactics: paintTacticsStone(p, center, d, look); return;
    case StoneFinish::marker: paintMarkerStone(p, center, d, look); return;
    case StoneFinish::flat: paintFlatStone(p, center, d, look); return;
  }
}

}  // namespace brumora
