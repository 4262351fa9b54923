/*
 * Draws the parts the percent charts share straight onto the caller's painter. The grid and the
 * position labels are mapped into the plot area by the end chart geometry helpers, while the
 * series takes finished painter coordinates, so the caller must map its points the same way for
 * dots and grid to agree. Font, pen and brush are not restored afterwards.
 */
#include "screens/stats/chart_painting.h"

#include "screens/stats/core/end_chart_geometry.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace brumora {

QFont chartFont(int pixelSize, QFont::Weight weight) {
  QFont font = appFont(TextStyle::bodySmall);
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

void paintPercentGrid(QPainter& p, const QRectF& area, const PercentChartStyle& style,
                      const QColor& grid, const QColor& scaleLabel) {
  p.setFont(chartFont(style.labelPixelSize));
  const QFontMetricsF fm(p.font());
  for (int v : kEndChartGridValues) {
    const double y = area.top() + endChartY(v, area.height());
    p.setPen(QPen(grid, style.gridWidth));
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    p.setPen(scaleLabel);
    // drawText takes the baseline, so the ascent is added to the centred text's top. With y 50,
    // ascent 8 and descent 2, the baseline is 53 and the text spans 45 to 55.
    p.drawText(QPointF(area.left() - style.scaleLabelOffset, y - fm.height() / 2 + fm.ascent()),
               QString::number(v));
  }
}

void paintPositionLabels(QPainter& p, const QRectF& area, const PercentChartStyle& style,
                         const QStringList& labels, const QColor& color) {
  p.setFont(chartFont(style.labelPixelSize));
  const QFontMetricsF fm(p.font());
  p.setPen(color);
  const int n = int(labels.size());
  for (int i = 0; i < n; ++i) {
    const double x = area.left() + endChartX(i, n, area.width());
    p.drawText(QPointF(x - fm.horizontalAdvance(labels[i]) / 2,
                       area.bottom() + style.positionLabelGap + fm.ascent()),
               labels[i]);
  }
}

void paintPercentSeries(QPainter& p, std::span<const QPointF> points,
                        const QStringList& valueLabels, const PercentChartStyle& style,
                        const QColor& color) {
  if (points.empty()) return;
  if (points.size() >= 2) {
    QPainterPath line(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(points[i]);
    p.setPen(QPen(color, style.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Otherwise a brush already set on the painter would fill the path.
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
  }
  p.setFont(chartFont(style.valuePixelSize, QFont::DemiBold));
  const QFontMetricsF fm(p.font());
  for (std::size_t i = 0; i < points.size(); ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(points[i], style.pointRadius, style.pointRadius);
    // A shorter label list leaves the later dots without text.
    if (qsizetype(i) >= valueLabels.size()) continue;
    const QString& label = valueLabels[qsizetype(i)];
    p.setPen(color);
    // With the centre at 40, gap 3 and descent 2, the baseline is 35 and the text ends at 37.
    p.drawText(QPointF(points[i].x() - fm.horizontalAdvance(label) / 2,
                       points[i].y() - style.valueGap - fm.descent()),
               label);
  }
}

}  // namespace brumora
