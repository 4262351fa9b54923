/*
 * Builds the difficulty table from the inputs the screen was opened with. The constructor and each
 * language change run the same rebuild(), which works out the rows and figures again and replaces
 * the whole page body.
 */
#include "screens/stats/stats_difficulty_screen.h"

#include "l10n/app_locale.h"
#include "widgets/stats_language.h"
#include "screens/stats/stats_table.h"
#include "screens/stats/stats_widgets.h"

#include <QVBoxLayout>

namespace brumora {

StatsDifficultyScreen::StatsDifficultyScreen(StatsModuleInputs inputs, QWidget* parent)
    : StatsPage(inputs.title, parent), _inputs(std::move(inputs)) {
  rebuild();
  onLanguageChange(this, [this] { rebuild(); });
}

void StatsDifficultyScreen::rebuild() {
  const AppStrings& s = AppLocale::s();
  const QList<PlayerGameStatsRow> rows = moduleStatsRows(_inputs);
  _figures = difficultyTableFigures(rows);
  // Cleared before the early return, so table() gives null when there are no rows.
  _table = nullptr;
  if (rows.isEmpty()) {
    setMessageBody(s.noShots());
    return;
  }
  QVBoxLayout* column = setColumnBody();
  column->addWidget(new StatsSectionTitle(s.shotsByDifficulty()));
  // One extra column and row hold the headings: 3 players and 4 difficulties make a table of 5
  // rows by 4 columns, and figure [d][c - 1] goes to cell (d + 1, c).
  const int columns = int(_figures.headers.size()) + 1;
  _table = new StatsTable(int(_figures.cells.size()) + 1, columns, false);
  _table->setCell(0, 0, tableHeaderCell(s.difficultyShort()));
  for (int c = 1; c < columns; ++c) _table->setCell(0, c, tableHeaderCell(_figures.headers[c - 1]));
  for (std::size_t d = 0; d < _figures.cells.size(); ++d) {
    const int r = int(d) + 1;
    _table->setCell(r, 0, tableMetricCell(QString::number(r)));
    for (int c = 1; c < columns; ++c) _table->setCell(r, c, difficultyCell(_figures.cells[d][c - 1]));
  }
  auto* card = new StatsCard;
  card->column()->addWidget(new SidewaysScroller(_table));
  column->addWidget(card);
  column->addStretch(1);
}

}  // namespace brumora
