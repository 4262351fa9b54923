#include "screens/stats/end_chart.h"

#include "l10n/app_locale.h"
#include "screens/stats/figures/end_chart_geometry.h"
#include "screens/stats/stats_page.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace brumora {

namespace {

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
  int scaleLabelOffset = 24;
  int endLabelGap = 2;
  int labelPixelSize = 9;
  int valuePixelSize = 8;
  int valueGap = 3;
  qreal gridWidth = 1;
  qreal lineWidth = 2;
  qreal pointRadius = 3;
  qreal scaleLabelOpacity = 0.6;
  int legendSwatch = 10;
  qreal legendSwatchRadius = 2;
  int legendGap = 6;
  int legendItemGap = 16;
};
constexpr ChartStyle kStyle;

QFont pixelFont(int size, QFont::Weight weight = QFont::Normal) {
  QFont font = appFont(TextStyle::bodySmall);
  font.setPixelSize(size);
  font.setWeight(weight);
  return font;
}

class LegendSwatch : public QWidget {
 public:
  explicit LegendSwatch(QColor color) : _color(color) {
    setFixedSize(kStyle.legendSwatch, kStyle.legendSwatch);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawRoundedRect(QRectF(rect()), kStyle.legendSwatchRadius, kStyle.legendSwatchRadius);
  }

 private:
  QColor _color;
};

}  // namespace

EndLineChartPainter::EndLineChartPainter(const EndChartData& data, Colors colors)
    : _data(data), _colors(std::move(colors)) {}

void EndLineChartPainter::paint(QPainter& p, const QRectF& area) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double w = area.width();
  const double h = area.height();

  p.setFont(pixelFont(kStyle.labelPixelSize));
  const QFontMetricsF fm(p.font());
  for (int v : kEndChartGridValues) {
    const double y = area.top() + endChartY(v, h);
    p.setPen(QPen(_colors.grid, kStyle.gridWidth));
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    p.setPen(_colors.scaleLabel);
    const QString text = QString::number(v);
    p.drawText(QPointF(area.left() - kStyle.scaleLabelOffset, y - fm.height() / 2 + fm.ascent()),
               text);
  }
  const int n = int(_data.endNumbers.size());
  p.setPen(_colors.endLabel);
  for (int i = 0; i < n; ++i) {
    const QString& text = _data.endLabels[i];
    const double x = area.left() + endChartX(i, n, w);
    p.drawText(QPointF(x - fm.horizontalAdvance(text) / 2,
                       area.bottom() + kStyle.endLabelGap + fm.ascent()),
               text);
  }
  paintSide(p, area, _data.red, _colors.red);
  paintSide(p, area, _data.yellow, _colors.yellow);
  p.restore();
}

void EndLineChartPainter::paintSide(QPainter& p, const QRectF& area,
                                    const std::vector<EndChartValue>& values,
                                    const QColor& color) const {
  if (values.empty()) return;
  std::vector<QPointF> points = endChartPoints(values, int(_data.endNumbers.size()), area.size());
  for (QPointF& pt : points) pt += area.topLeft();
  QPainterPath line(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(points[i]);
  p.setPen(QPen(color, kStyle.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(line);

  p.setFont(pixelFont(kStyle.valuePixelSize, QFont::DemiBold));
  const QFontMetricsF fm(p.font());
  for (std::size_t i = 0; i < points.size(); ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(points[i], kStyle.pointRadius, kStyle.pointRadius);
    p.setPen(color);
    const QString& label = values[i].label;
    p.drawText(QPointF(points[i].x() - fm.horizontalAdvance(label) / 2,
                       points[i].y() - kStyle.valueGap - fm.descent()),
               label);
  }
}

EndLineChartPainterWidget::EndLineChartPainterWidget(const EndChartData& data, QColor red,
                                                     QColor yellow, QWidget* parent)
    : QWidget(parent), _data(data), _red(red), _yellow(yellow) {
  setContentsMargins(kStyle.insetLeft, kStyle.insetTop, kStyle.insetRight, kStyle.insetBottom);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRectF EndLineChartPainterWidget::plotArea() const { return QRectF(contentsRect()); }

EndLineChartPainter::Colors EndLineChartPainterWidget::colors() const {
  return {.red = _red,
          .yellow = _yellow,
          .grid = AppTheme::color(&ColorRoles::outlineVariant),
          .scaleLabel = AppTheme::color(&ColorRoles::onSurfaceVariant, kStyle.scaleLabelOpacity),
          .endLabel = AppTheme::color(&ColorRoles::onSurfaceVariant)};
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
  setFixedHeight(kStyle.cardHeight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new StatsCard(this);
  outer->addWidget(card);
  QVBoxLayout* column = card->column();
  column->setContentsMargins(kStyle.cardPad, kStyle.cardPad, kStyle.cardPad, kStyle.cardPad);
  column->setSpacing(kStyle.spacing);

  auto* title = new QLabel(s.endsPerformance());
  QFont titleFont = appFont(TextStyle::titleSmall);
  titleFont.setWeight(QFont::Bold);
  title->setFont(titleFont);
  column->addWidget(title);
  auto* subtitle = new QLabel(s.avgByEnd());
  subtitle->setFont(appFont(TextStyle::bodySmall));
  subtitle->setProperty("textRole", QStringLiteral("variant"));
  column->addWidget(subtitle);
  _plot = new EndLineChartPainterWidget(_data, redColor, yellowColor);
  column->addWidget(_plot, 1);

  auto* legend = new QHBoxLayout;
  legend->setSpacing(kStyle.legendGap);
  struct Item {
    QColor color;
    QString name;
  };
  Item items[2] = {{redColor, redTeamName}, {yellowColor, yellowTeamName}};
  if (yellowFirst) std::swap(items[0], items[1]);
  for (int i = 0; i < 2; ++i) {
    if (i > 0) legend->addSpacing(kStyle.legendItemGap - kStyle.legendGap);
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
