/*
 * Lays out the statistics page from a set of inputs that stays fixed for the life of the screen.
 * rebuild() derives the figures, then puts up either a message or a fresh GameStatsBody. It runs
 * once from the constructor and again on each language change, since the texts are fixed when the
 * widgets are made. GameStatsBody stacks the overall row, the chart, a heading and the two player
 * tables, and keeps pointers to the parts that its accessors hand out.
 */
#include "screens/stats/stats_screen.h"

#include "l10n/app_locale.h"
#include "screens/stats/end_chart.h"
#include "widgets/stats_language.h"
#include "screens/stats/stats_widgets.h"

#include <QVBoxLayout>

namespace brumora {

namespace {
constexpr int kBodySpacing = 12;
}

GameStatsBody::GameStatsBody(const GameStatsBodyFigures& figures, Sides sides, QWidget* parent)
    : QWidget(parent) {
  struct Side {
    QString name;
    std::optional<double> percent;
    QColor color;
    const QList<PlayerGameStatsRow>* rows;
  };
  // Name, percent, colour and rows travel together, so the one swap below reorders the overall row
  // and both tables alike. The rows are held by pointer and are not copied.
  Side first{sides.redTeamName, figures.redPercent, sides.redColor, &figures.redRows};
  Side second{sides.yellowTeamName, figures.yellowPercent, sides.yellowColor, &figures.yellowRows};
  if (sides.yellowFirst) std::swap(first, second);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kBodySpacing);
  _overall = new TeamOverallRow({first.name, first.percent, first.color},
                                {second.name, second.percent, second.color});
  column->addWidget(_overall);
  // The chart takes the sides as red and yellow, not as first and second, and gets the order
  // through the flag.
  _chart = new EndChart(figures.chart, sides.redColor, sides.yellowColor, sides.redTeamName,
                        sides.yellowTeamName, sides.yellowFirst);
  column->addWidget(_chart);
  column->addWidget(new StatsSectionTitle(AppLocale::s().players()));
  _first = new PlayerStatsTable(first.name, *first.rows, first.color);
  column->addWidget(_first);
  _second = new PlayerStatsTable(second.name, *second.rows, second.color);
  column->addWidget(_second);
}

GameStatsBody::GameStatsBody(std::span<const ShotRecord> scoredShots,
                             const QList<PlayerGameStatsRow>& rows, Sides sides, QWidget* parent)
    : GameStatsBody(gameStatsBodyFigures(scoredShots, rows, sides.redTeamName, sides.yellowTeamName),
                    sides, parent) {}

StatsScreen::StatsScreen(StatsModuleInputs inputs, QWidget* parent)
    : StatsPage(inputs.title, parent), _inputs(std::move(inputs)) {
  rebuild();
  onLanguageChange(this, [this] { rebuild(); });
}

void StatsScreen::rebuild() {
  _figures = statsScreenFigures(_inputs);
  // Cleared before the branch, so that gameBody() is null when the message is shown.
  _gameBody = nullptr;
  if (_figures.rows.isEmpty()) {
    setMessageBody(AppLocale::s().noShots());
    return;
  }
  QVBoxLayout* column = setColumnBody();
  // yellowFirst is left at its default of false, so red comes first here.
  _gameBody = new GameStatsBody(_figures.body,
                                {.redTeamName = _inputs.redTeamName,
                                 .yellowTeamName = _inputs.yellowTeamName,
                                 .redColor = QColor::fromRgba(_figures.colors.red),
                                 .yellowColor = QColor::fromRgba(_figures.colors.yellow)});
  column->addWidget(_gameBody);
  column->addStretch(1);
}

}  // namespace brumora
