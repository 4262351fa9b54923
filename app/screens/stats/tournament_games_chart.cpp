/*
 * Draws the mean percent of the tracked team game by game as a line over a lightly filled area.
 * TournamentGamesChart computes the points once and, if there are any, builds a card with a title,
 * a subtitle and the plot. On each paint the plot reads the theme colours and its own content area
 * and passes them to TournamentGamesChartPainter, which works on any QPainter and rectangle.
 */
#include "screens/stats/tournament_games_chart.h"

#include "l10n/app_locale.h"
#include "screens/stats/chart_painting.h"
#include "screens/stats/core/games_chart_geometry.h"
#include "widgets/stats_page.h"
#include "screens/stats/stats_widgets.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct GamesChartStyle {
  int cardHeight = 200;
  int cardPad = 12;
  int spacing = 2;
  // The plot area's insets: room for the scale labels, the game numbers and the last point.
  int insetLeft = 28;
  int insetBottom = 20;
  int insetRight = 8;
  // Room above the plot for the value printed over a point at 100.
  int insetTop = 16;
  qreal areaOpacity = 0.12;
  qreal yAxisLabelOpacity = 0.6;
};
constexpr GamesChartStyle kGamesChartStyle;
// Game numbers 4 below the plot, values in 9-pixel semi-bold text 4 above points of radius 3.5.
constexpr PercentChartStyle kGamesPaintStyle{
    .positionLabelGap = 4, .valuePixelSize = 9, .valueGap = 4, .pointRadius = 3.5};

}  // namespace

TournamentGamesChartPainter::TournamentGamesChartPainter(const std::vector<GameChartPoint>& points,
                                                         Colors colors)
    : _points(points), _colors(std::move(colors)) {}

// The drawing order is the stacking order: grid, game labels, filled area, then the series, so
// that the line, points and values lie on top. The painter's state is saved and restored, so the
// caller's pen, brush and hints survive.
void TournamentGamesChartPainter::paint(QPainter& p, const QRectF& area) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintPercentGrid(p, area, kGamesPaintStyle, _colors.grid, _colors.yAxisLabel);
  QStringList labels;
  QStringList values;
  labels.reserve(qsizetype(_points.size()));
  values.reserve(qsizetype(_points.size()));
  // Labels and values are gathered in the order of the points, so that the same index means the
  // same game in each list.
  for (const GameChartPoint& point : _points) {
    labels.append(point.label);
    values.append(point.valueLabel);
  }
  paintPositionLabels(p, area, kGamesPaintStyle, labels, _colors.xAxisLabel);

  GamesChartGeometry geometry = gamesChartGeometry(_points, area.size());
  // The geometry is worked out from the size alone, with its origin at 0, 0, and so has to be
  // moved to where the area lies: in an area starting at 28, 16 the point 10, 5 becomes 38, 21.
  for (QPointF& pt : geometry.points) pt += area.topLeft();
  for (QPointF& pt : geometry.area) pt += area.topLeft();
  // The area polygon can be empty, and then only the series is drawn.
  if (!geometry.area.empty()) {
    QColor fill = _colors.line;
    // The opacity is set on a copy, so the line itself keeps its full colour.
    fill.setAlphaF(float(kGamesChartStyle.areaOpacity));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(QPolygonF(QList<QPointF>(geometry.area.begin(), geometry.area.end())));
  }
  paintPercentSeries(p, geometry.points, values, kGamesPaintStyle, _colors.line);
  p.restore();
}

TournamentGamesChartPlot::TournamentGamesChartPlot(const std::vector<GameChartPoint>& points,
                                                   QWidget* parent)
    : QWidget(parent), _points(points) {
  // The insets are set as contents margins, which makes contentsRect() the plot area: a widget of
  // 300 by 120 leaves 264 by 84. The scale, the game numbers and the topmost value are drawn in
  // these margins, outside the area but still inside the widget.
  setContentsMargins(kGamesChartStyle.insetLeft, kGamesChartStyle.insetTop, kGamesChartStyle.insetRight,
                     kGamesChartStyle.insetBottom);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRectF TournamentGamesChartPlot::plotArea() const { return QRectF(contentsRect()); }

// Read again on each paint, so a new theme shows without rebuilding the chart.
TournamentGamesChartPainter::Colors TournamentGamesChartPlot::colors() const {
  return {.grid = themeColor(this, &ColorRoles::outlineVariant),
          .yAxisLabel = themeColor(this, &ColorRoles::onSurfaceVariant, kGamesChartStyle.yAxisLabelOpacity),
          .xAxisLabel = themeColor(this, &ColorRoles::onSurfaceVariant),
          .line = themeColor(this, &ColorRoles::primary)};
}

void TournamentGamesChartPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TournamentGamesChartPainter(_points, colors()).paint(p, plotArea());
}

TournamentGamesChart::TournamentGamesChart(std::span<const Game> games,
                                           std::span<const ShotRecord> shots,
                                           const QString& trackedTeamName, QWidget* parent)
    : QWidget(parent), _points(tournamentGamesChartPoints(games, shots, trackedTeamName)) {
  // An explicit hide() also holds when the parent is shown later. No card, subtitle or plot is
  // made in this case.
  if (_points.empty()) {
    setFixedSize(0, 0);
    hide();  // takes no place, not even the spacing around it
    return;
  }
  const AppStrings& s = AppLocale::s();
  // Fixes this widget at a height of 200; less the padding of 12 above and below, 176 is left for
  // the texts, the gaps and the plot.
  QVBoxLayout* column = fillWithChartCard(*this, kGamesChartStyle.cardHeight, kGamesChartStyle.cardPad,
                                          kGamesChartStyle.spacing);

  QFont titleFont = appFont(TextStyle::titleSmall);
  titleFont.setWeight(QFont::Bold);
  column->addWidget(new ElidedLabel(s.gamesPerformance(), titleFont, &ColorRoles::onSurface));
  // The text table fills the name in once; its own "%" stays as it is.
  _subtitle = new ElidedLabel(s.avgByGame(trackedTeamName), appFont(TextStyle::bodySmall),
                              &ColorRoles::onSurfaceVariant);
  column->addWidget(_subtitle);
  _plot = new TournamentGamesChartPlot(_points);
  // The plot is the only item with a stretch, so it takes the height that the two text lines
  // leave.
  column->addWidget(_plot, 1);
}

QString TournamentGamesChart::subtitle() const {
  // The label is made only when there are points, hence the test.
  return _subtitle != nullptr ? _subtitle->text() : QString();
}

}  // namespace brumora
