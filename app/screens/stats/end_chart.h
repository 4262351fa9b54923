#pragma once

// Both sides' mean shot percent end by end: a card with title, subtitle, a line chart on a fixed
// 0 to 100 scale with every value printed, and the legend.

#include "screens/stats/core/module_figures.h"
#include "screens/stats/stats_widgets.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QWidget>

class QPainter;

namespace brumora {

// Paints the chart into a plot area: grid, scale labels at the left, end labels below, then the
// red side and the yellow side over it. Plain values; colours are given by the caller.
class EndLineChartPainter {
 public:
  struct Colors {
    QColor red;
    QColor yellow;
    QColor grid;
    QColor scaleLabel;
    QColor endLabel;
    friend bool operator==(const Colors&, const Colors&) = default;
  };

  EndLineChartPainter(const EndChartData& data, Colors colors);
  void paint(QPainter& painter, const QRectF& area) const;

 private:
  [[nodiscard]] std::vector<QPointF> sidePoints(const QRectF& area,
                                               const std::vector<EndChartValue>& values) const;

  const EndChartData& _data;
  Colors _colors;
};

// Gives the painter the plot area: its contents rectangle.
class EndLineChartPainterWidget : public QWidget {
  Q_OBJECT

 public:
  EndLineChartPainterWidget(const EndChartData& data, QColor red, QColor yellow,
                            QWidget* parent = nullptr);
  // The plot area in this widget's coordinates.
  [[nodiscard]] QRectF plotArea() const;
  // The colours as painted in the current theme.
  [[nodiscard]] EndLineChartPainter::Colors colors() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const EndChartData& _data;
  QColor _red;
  QColor _yellow;
};

// Without data the chart is an empty element of no size.
class EndChart : public QWidget {
  Q_OBJECT

 public:
  EndChart(EndChartData data, QColor redColor, QColor yellowColor, const QString& redTeamName,
           const QString& yellowTeamName, bool yellowFirst, QWidget* parent = nullptr);
  [[nodiscard]] const EndChartData& data() const { return _data; }
  [[nodiscard]] EndLineChartPainterWidget* plot() const { return _plot; }
  // The legend's team names, in their order.
  [[nodiscard]] QStringList legendNames() const { return _legendNames; }

 private:
  EndChartData _data;
  EndLineChartPainterWidget* _plot = nullptr;
  QStringList _legendNames;
};

}  // namespace brumora
