/*
 * Builds the cards that the statistics screens put together. The widgets read texts and figures
 * once, in their constructors, so a change of language or data calls for new widgets.
 * PlayerStatsTable turns its rows into figures and fills a StatsTable of pills inside a
 * SidewaysScroller; TeamOverallRow keeps its percent labels so that their texts can be read back.
 */
#include "screens/stats/stats_widgets.h"

#include "l10n/app_locale.h"
#include "screens/stats/core/stats_cells.h"
#include "widgets/stats_page.h"
#include "screens/stats/stats_table.h"
#include "stats/stats_labels.h"
#include "ui/card.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct WidgetsStyle {
  int sectionTopGap = 4;
  int overallDot = 12;
  int overallGap = 8;
  int overallHalfGap = 16;
  int titleDot = 10;
  int titleGap = 8;
  int percentPixelSize = 28;
};
constexpr WidgetsStyle kWidgetsStyle;

QString metricLabel(const AppStrings& s, PlayerMetric metric) {
  switch (metric) {
    case PlayerMetric::overall: return s.overallLabel();
    case PlayerMetric::draw: return s.shotDraw();
    case PlayerMetric::guard: return s.shotGuard();
    case PlayerMetric::tap: return s.shotTap();
    case PlayerMetric::hit: return s.shotHit();
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return {};
}

}  // namespace

// Installs a layout on `chart`, so the widget must not have one yet. The returned column belongs
// to the card, and the caller only adds to it.
QVBoxLayout* fillWithChartCard(QWidget& chart, int height, int padding, int spacing) {
  chart.setFixedHeight(height);
  auto* outer = new QVBoxLayout(&chart);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new StatsCard(&chart);
  outer->addWidget(card);
  QVBoxLayout* column = card->column();
  column->setContentsMargins(padding, padding, padding, padding);
  column->setSpacing(spacing);
  return column;
}

StatsSectionTitle::StatsSectionTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  QFont font = appFont(TextStyle::titleMedium);
  font.setWeight(QFont::Bold);
  setFont(font);
  setContentsMargins(0, kWidgetsStyle.sectionTopGap, 0, 0);
}

TeamOverallRow::TeamOverallRow(Side left, Side right, QWidget* parent) : StatsCard(parent) {
  auto* halves = new QHBoxLayout;
  halves->setSpacing(kWidgetsStyle.overallHalfGap);
  // The order of this list is also the order of _percents, on which percentTexts() relies.
  for (const Side& side : {left, right}) {
    auto* half = new QVBoxLayout;
    half->setSpacing(kWidgetsStyle.overallGap / 2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(kWidgetsStyle.overallGap);
    nameRow->addWidget(new ColorDot(side.color, kWidgetsStyle.overallDot));
    // The stretch gives the name all the width beside the dot, so it is cut only when that runs
    // out.
    nameRow->addWidget(new ElidedLabel(side.name, appFont(TextStyle::titleSmall),
                                       &ColorRoles::onSurface),
                       1);
    half->addLayout(nameRow);
    auto* percent = new QLabel(formatPercent(side.percent));
    QFont font = appFont(TextStyle::headlineSmall);
    font.setPixelSize(kWidgetsStyle.percentPixelSize);
    font.setWeight(QFont::Bold);
    percent->setFont(font);
    _percents.append(percent);
    half->addWidget(percent);
    halves->addLayout(half, 1);
  }
  // The labels were made without a parent; they get one, and with it an owner, when the nested
  // layouts join the card's column.
  column()->addLayout(halves);
}

QStringList TeamOverallRow::percentTexts() const {
  QStringList texts;
  for (const QLabel* l : _percents) texts.append(l->text());
  return texts;
}

PlayerStatsTable::PlayerStatsTable(const QString& title, const QList<PlayerGameStatsRow>& rows,
                                   std::optional<QColor> color, QWidget* parent)
    : StatsCard(parent) {
  const AppStrings& s = AppLocale::s();
  auto* head = new QHBoxLayout;
  head->setSpacing(kWidgetsStyle.titleGap);
  if (color) {
    _dot = new ColorDot(*color, kWidgetsStyle.titleDot);
    head->addWidget(_dot);
  }
  QFont titleFont = appFont(TextStyle::titleSmall);
  titleFont.setWeight(QFont::Bold);
  head->addWidget(new ElidedLabel(title, titleFont, &ColorRoles::onSurface), 1);
  column()->addLayout(head);

  if (rows.isEmpty()) {
    _empty = new QLabel(s.noTeamShots());
    _empty->setFont(appFont(TextStyle::bodyMedium));
    _empty->setProperty("textRole", QStringLiteral("variant"));
    column()->addWidget(_empty);
    return;
  }
  const PlayerTableFigures figures = playerTableFigures(rows);
  // Metrics run down and players across, with one more column for the metric names: four players
  // make 5 columns.
  const int columns = int(rows.size()) + 1;
  _table = new StatsTable(int(kPlayerMetrics.size()) + 1, columns, false);
  _table->setCell(0, 0, tableHeaderCell(s.metricLabel()));
  for (int c = 1; c < columns; ++c) _table->setCell(0, c, tableHeaderCell(figures.headers[c - 1]));
  for (std::size_t m = 0; m < kPlayerMetrics.size(); ++m) {
    const int r = int(m) + 1;
    _table->setCell(r, 0, tableMetricCell(metricLabel(s, kPlayerMetrics[m])));
    for (int c = 1; c < columns; ++c) {
      // Column 0 holds the metric names, so player c - 1 stands in column c. The alignment lets
      // the pill keep its own size instead of filling the box.
      _table->setCell(r, c, new PercentPill(figures.values[m][c - 1], figures.texts[m][c - 1]),
                      Qt::AlignCenter);
    }
  }
  // Wrapped only once the cells are in, because the scroller takes its height from the table's
  // size hint when it is built and looks again only when it is itself resized.
  column()->addWidget(new SidewaysScroller(_table));
}

}  // namespace brumora
