#pragma once

// What the end chart and the games chart paint alike: the 0 to 100 grid with its scale labels,
// the labels under the positions, and a series of points joined by a line with each value
// printed above its point.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <span>

class QPainter;

namespace brumora {

struct PercentChartStyle {
  int labelPixelSize = 9;     // scale and position labels
  int scaleLabelOffset = 24;  // the scale labels start this far left of the plot area
  int positionLabelGap = 2;   // the position labels' top below the plot area
  int valuePixelSize = 8;
  int valueGap = 3;  // the value labels' bottom above the point's centre
  qreal gridWidth = 1;
  qreal lineWidth = 2;
  qreal pointRadius = 3;
};

// The charts' text at a pixel size.
[[nodiscard]] QFont chartFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Horizontal lines at 0, 25, 50, 75 and 100 across `area`, each with its number at the left.
void paintPercentGrid(QPainter& painter, const QRectF& area, const PercentChartStyle& style,
                      const QColor& grid, const QColor& scaleLabel);
// Each label centred on its position among `labels.size()` evenly spaced ones, below `area`.
void paintPositionLabels(QPainter& painter, const QRectF& area, const PercentChartStyle& style,
                         const QStringList& labels, const QColor& color);
// A line through `points` (in painter coordinates), then a dot at each with its value label
// (`valueLabels` in the same order) above it.
void paintPercentSeries(QPainter& painter, std::span<const QPointF> points,
                        const QStringList& valueLabels, const PercentChartStyle& style,
                        const QColor& color);

}  // namespace brumora
