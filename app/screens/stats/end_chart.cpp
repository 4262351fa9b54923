/*
 * Draws two teams' percent lines as a card with a legend. EndChart owns the data; the plot widget,
 * and the short-lived painter it makes for each paint event, hold only references to it, so the
 * data has to outlive them. On a paint event the widget takes its contents rectangle as the plot
 * area, looks up the theme colours and hands both to the painter. The painter draws the grid, then
 * both lines, then places the values of both sides in one pass. With empty data the card is not
 * built and plot() stays null.
 */
#include "screens/stats/end_chart.h"

#include "l10n/app_locale.h"
#include "screens/stats/chart_painting.h"
#include "screens/stats/core/end_chart_geometry.h"
#include "widgets/stats_page.h"
#include "screens/stats/stats_widgets.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace brumora {

namespace {

// Sizes in pixels. The four insets become the plot widget's contents margins, so changing one
// moves the plot area itself.
struct ChartStyle {
  int cardHeight = 180;
  int cardPad = 12;
  int spacing = 2;
  // The plot area's insets: room for the scale labels, the end labels and the last point.
  int insetLeft = 28;
  int insetBottom = 20;
  int insetRight = 8;
  // Room above the plot for the value printed over a point at 100.
  int insetTop = 14;
  qreal scaleLabelOpacity = 0.6;
  int legendSwatch = 10;
  qreal legendSwatchRadius = 2;
  int legendGap = 6;
  int legendItemGap = 16;
};
constexpr ChartStyle kChartStyle;
// End labels 2 below the plot, values in 8-pixel text 3 above points of radius 3.
constexpr PercentChartStyle kPaintStyle{};

class LegendSwatch : public QWidget {
 public:
  explicit LegendSwatch(QColor color) : _color(color) {
    setFixedSize(kChartStyle.legendSwatch, kChartStyle.legendSwatch);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawRoundedRect(QRectF(rect()), kChartStyle.legendSwatchRadius, kChartStyle.legendSwatchRadius);
  }

 private:
  QColor _color;
};

}  // namespace

EndLineChartPainter::EndLineChartPainter(const EndChartData& data, Colors colors)
    : _data(data), _colors(std::move(colors)) {}

void EndLineChartPainter::paint(QPainter& p, const QRectF& area) const {
  // Pen, font and hint changes stay between save() and restore(), so the caller's painter comes
  // back as it was.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintPercentGrid(p, area, kPaintStyle, _colors.grid, _colors.scaleLabel);
  paintPositionLabels(p, area, kPaintStyle, _data.endLabels, _colors.endLabel);
  // Both lines and their points first, then every value on top: no line hides a value, and the
  // values are placed together so none covers another.
  const std::vector<QPointF> red = sidePoints(area, _data.red);
  const std::vector<QPointF> yellow = sidePoints(area, _data.yellow);
  paintPercentSeries(p, red, {}, kPaintStyle, _colors.red);
  paintPercentSeries(p, yellow, {}, kPaintStyle, _colors.yellow);

  // The font has to be set before the metrics are taken from the painter, or the boxes would be
  // measured in another font than the one drawn.
  p.setFont(chartFont(kPaintStyle.valuePixelSize, QFont::DemiBold));
  const QFontMetricsF fm(p.font());
  // Parallel lists: entry i of both belongs to the same value, red ones first. The places are read
  // with the same index, so all three must keep one order.
  std::vector<EndChartLabelRequest> requests;
  std::vector<std::pair<QString, QColor>> texts;
  const auto ask = [&](const std::vector<QPointF>& points, const std::vector<EndChartValue>& values,
                       const QColor& color) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      requests.push_back({points[i], QSizeF(fm.horizontalAdvance(values[i].label), fm.height())});
      texts.emplace_back(values[i].label, color);
    }
  };
  ask(red, _data.red, _colors.red);
  ask(yellow, _data.yellow, _colors.yellow);
  // The room above is the same inset the widget reserves as its top margin; the two must stay
  // equal, or a value over a high point could be cut off.
  const std::vector<QRectF> places = placeEndChartLabels(
      requests, {.area = area,
                 .roomAbove = double(kChartStyle.insetTop),
                 .gap = double(kPaintStyle.valueGap),
                 .pointRadius = kPaintStyle.pointRadius});
  for (std::size_t i = 0; i < places.size(); ++i) {
    p.setPen(texts[i].second);
    // Text is drawn from its baseline, so the ascent is added to the top of the box.
    p.drawText(QPointF(places[i].left(), places[i].top() + fm.ascent()), texts[i].first);
  }
  p.restore();
}

std::vector<QPointF> EndLineChartPainter::sidePoints(const QRectF& area,
                                                     const std::vector<EndChartValue>& values) const {
  // The x scale comes from the chart's count of ends, not from this side's values, so a side that
  // lacks an end still lines up with the other.
  std::vector<QPointF> points = endChartPoints(values, int(_data.endNumbers.size()), area.size());
  for (QPointF& pt : points) pt += area.topLeft();
  return points;
}

EndLineChartPainterWidget::EndLineChartPainterWidget(const EndChartData& data, QColor red,
                                                     QColor yellow, QWidget* parent)
    : QWidget(parent), _data(data), _red(red), _yellow(yellow) {
  // A widget 300 wide and 120 high leaves a plot area of 264 by 86.
  setContentsMargins(kChartStyle.insetLeft, kChartStyle.insetTop, kChartStyle.insetRight,
                     kChartStyle.insetBottom);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRectF EndLineChartPainterWidget::plotArea() const { return QRectF(contentsRect()); }

// Runs at each paint, so a new theme shows with the next repaint; the two side colours stay as
// given.
EndLineChartPainter::Colors EndLineChartPainterWidget::colors() const {
  return {.red = _red,
          .yellow = _yellow,
          .grid = themeColor(this, &ColorRoles::outlineVariant),
          .scaleLabel = themeColor(this, &ColorRoles::onSurfaceVariant, kChartStyle.scaleLabelOpacity),
          .endLabel = themeColor(this, &ColorRoles::onSurfaceVariant)};
}

void EndLineChartPainterWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  EndLineChartPainter(_data, colors()).paint(p, plotArea());
}

EndChart::EndChart(EndChartData data, QColor redColor, QColor yellowColor,
                   const QString& redTeamName, const QString& yellowTeamName, bool yellowFirst,
                   QWidget* parent)
    : QWidget(parent), _data(std::move(data)) {
  if (_data.isEmpty()) {
    setFixedSize(0, 0);
    hide();  // takes no place, not even the spacing around it
    return;
  }
  const AppStrings& s = AppLocale::s();
  QVBoxLayout* column =
      fillWithChartCard(*this, kChartStyle.cardHeight, kChartStyle.cardPad, kChartStyle.spacing);

  auto* title = new QLabel(s.endsPerformance());
  QFont titleFont = appFont(TextStyle::titleSmall);
  titleFont.setWeight(QFont::Bold);
  title->setFont(titleFont);
  column->addWidget(title);
  auto* subtitle = new QLabel(s.avgByEnd());
  subtitle->setFont(appFont(TextStyle::bodySmall));
  subtitle->setProperty("textRole", QStringLiteral("variant"));
  column->addWidget(subtitle);
  // Takes the member, since the parameter has been moved from. The stretch gives the plot the
  // height that the labels and legend leave.
  _plot = new EndLineChartPainterWidget(_data, redColor, yellowColor);
  column->addWidget(_plot, 1);

  auto* legend = new QHBoxLayout;
  legend->setSpacing(kChartStyle.legendGap);
  struct Item {
    QColor color;
    QString name;
  };
  Item items[2] = {{redColor, redTeamName}, {yellowColor, yellowTeamName}};
  // Colour and name swap together. Only the legend's order changes; the painter still draws red
  // first.
  if (yellowFirst) std::swap(items[0], items[1]);
  for (int i = 0; i < 2; ++i) {
    // The layout adds its own gap of 6 here, so a spacer of 10 makes the 16 between the two
    // entries.
    if (i > 0) legend->addSpacing(kChartStyle.legendItemGap - kChartStyle.legendGap);
    legend->addWidget(new LegendSwatch(items[i].color));
    auto* name = new ElidedLabel(items[i].name, appFont(TextStyle::bodySmall),
                                 &ColorRoles::onSurface);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    legend->addWidget(name);
    _legendNames.append(items[i].name);
  }
  legend->addStretch(1);
  column->addLayout(legend);
}

}  // namespace brumora
