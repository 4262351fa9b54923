#pragma once

// The tracked team's mean shot percent in each of its games, oldest first: a card with title,
// subtitle and a line over a shaded area on a fixed 0 to 100 scale, every value printed. It does
// not react to taps.

#include "screens/stats/core/tournament_figures.h"

#include <QColor>
#include <QWidget>

#include <span>
#include <vector>

class QPainter;

namespace brumora {

class ElidedLabel;

// Paints the chart into a plot area: grid, scale labels at the left, game numbers below, the
// area under the line (from two points), the line, then the points with their values.
class TournamentGamesChartPainter {
 public:
  struct Colors {
    QColor grid;
    QColor yAxisLabel;
    QColor xAxisLabel;
    QColor line;  // also the area's and the points'
    friend bool operator==(const Colors&, const Colors&) = default;
  };

  TournamentGamesChartPainter(const std::vector<GameChartPoint>& points, Colors colors);
  void paint(QPainter& painter, const QRectF& area) const;

 private:
  const std::vector<GameChartPoint>& _points;
  Colors _colors;
};

// Gives the painter the plot area: its contents rectangle.
class TournamentGamesChartPlot : public QWidget {
  Q_OBJECT

 public:
  explicit TournamentGamesChartPlot(const std::vector<GameChartPoint>& points,
                                    QWidget* parent = nullptr);
  [[nodiscard]] QRectF plotArea() const;
  // The colours of the current theme.
  [[nodiscard]] TournamentGamesChartPainter::Colors colors() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const std::vector<GameChartPoint>& _points;
};

// Without a plotted game the chart takes no space at all.
class TournamentGamesChart : public QWidget {
  Q_OBJECT

 public:
  TournamentGamesChart(std::span<const Game> games, std::span<const ShotRecord> shots,
                       const QString& trackedTeamName, QWidget* parent = nullptr);
  [[nodiscard]] const std::vector<GameChartPoint>& points() const { return _points; }
  // Null without points.
  [[nodiscard]] TournamentGamesChartPlot* plot() const { return _plot; }
  [[nodiscard]] QString subtitle() const;

 private:
  const std::vector<GameChartPoint> _points;
  TournamentGamesChartPlot* _plot = nullptr;
  ElidedLabel* _subtitle = nullptr;
};

}  // namespace brumora
