/*
 * Builds the padded card of the statistics screens and a plain filled dot. The card fills itself
 * with a Surface and installs its column there, so widgets added through column() become the
 * surface's children and appear on top of its background.
 */
#include "widgets/stats_card.h"

#include "ui/card.h"
#include "ui/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct StatsCardStyle {
  int cardPad = 16;
  int cardSpacing = 12;
};
constexpr StatsCardStyle kStatsCardStyle;

}  // namespace

StatsCard::StatsCard(QWidget* parent) : QWidget(parent) {
  auto* surface = new Surface({.color = &ColorRoles::surfaceContainerLow, .radius = 12,
                               .outline = &ColorRoles::outlineVariant},
                              this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(surface);
  _column = new QVBoxLayout(surface);
  _column->setContentsMargins(kStatsCardStyle.cardPad, kStatsCardStyle.cardPad, kStatsCardStyle.cardPad,
                              kStatsCardStyle.cardPad);
  _column->setSpacing(kStatsCardStyle.cardSpacing);
}

ColorDot::ColorDot(QColor color, int diameter, QWidget* parent) : QWidget(parent), _color(color) {
  setFixedSize(diameter, diameter);
}

void ColorDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // An outline would be centred on the edge of rect() and partly cut off.
  p.setPen(Qt::NoPen);
  p.setBrush(_color);
  p.drawEllipse(QRectF(rect()));
}

}  // namespace brumora
