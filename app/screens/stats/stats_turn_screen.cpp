/*
 * Shows a card for each player with a table of shot type by turn. StatsTurnScreen::rebuild() turns
 * the fixed inputs into rows, the rows into card figures and those into PlayerTurnCard widgets, or
 * shows a message when there are no rows. It runs at construction and after each language change.
 */
#include "screens/stats/stats_turn_screen.h"

#include "l10n/app_locale.h"
#include "widgets/stats_language.h"
#include "screens/stats/stats_table.h"
#include "stats/shot_categories.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brumora {

namespace {
constexpr int kNameGap = 2;
constexpr int kTableGap = 10;
}  // namespace

PlayerTurnCard::PlayerTurnCard(const TurnCardFigures& figures, QWidget* parent)
    : StatsCard(parent) {
  const AppStrings& s = AppLocale::s();
  column()->setSpacing(kNameGap);
  QFont nameFont = appFont(TextStyle::titleSmall);
  nameFont.setWeight(QFont::Bold);
  column()->addWidget(new ElidedLabel(figures.playerName, nameFont, &ColorRoles::onSurface));
  column()->addWidget(new ElidedLabel(figures.teamName, appFont(TextStyle::bodySmall),
                                      &ColorRoles::onSurfaceVariant));
  // The layout still adds its own gap of 2 across the spacer, so 8 + 2 gives the wanted 10.
  column()->addSpacing(kTableGap - kNameGap);

  _table = new StatsTable(int(kShotCategories.size()) + 1, 3, true);
  _table->setCell(0, 0, tableHeaderCell(s.shotTypeShort()));
  _table->setCell(0, 1, tableHeaderCell(s.turnInLabel()));
  _table->setCell(0, 2, tableHeaderCell(s.turnOutLabel()));
  for (ShotCategory c : kShotCategories) {
    // Row 0 and column 0 hold the labels, so both indexes move up by one. The headers are set by
    // hand, so the order of indexOf(t) must stay in step with them.
    const int r = int(indexOf(c)) + 1;
    _table->setCell(r, 0, tableMetricCell(shotTypeLabel(s, shotCategoryKey(c))));
    for (Turn t : kTurns) {
      _table->setCell(r, int(indexOf(t)) + 1, tableValueCell(figures.cells[indexOf(c)][indexOf(t)]));
    }
  }
  // Drops the minimum widths of 78 and 92 that the cell builders set. Equal columns follow the
  // card: at 210 wide each gets 70, and a label that kept its minimum would reach into the next
  // column.
  for (int c = 0; c < 3; ++c) _table->cell(0, c)->setMinimumWidth(0);
  for (int r = 1; r < _table->rowCount(); ++r) _table->cell(r, 0)->setMinimumWidth(0);
  column()->addWidget(_table);
}

StatsTurnScreen::StatsTurnScreen(StatsModuleInputs inputs, QWidget* parent)
    : StatsPage(inputs.title, parent), _inputs(std::move(inputs)) {
  rebuild();
  onLanguageChange(this, [this] { rebuild(); });
}

void StatsTurnScreen::rebuild() {
  const QList<PlayerGameStatsRow> rows = moduleStatsRows(_inputs);
  _figures = turnCardFigures(rows);
  // Emptied before the branch, so that no pointer to an earlier card is left when the message is
  // shown.
  _cards.clear();
  if (rows.isEmpty()) {
    setMessageBody(AppLocale::s().noShots());
    return;
  }
  QVBoxLayout* column = setColumnBody();
  for (const TurnCardFigures& card : _figures) {
    _cards.append(new PlayerTurnCard(card));
    column->addWidget(_cards.last());
  }
  column->addStretch(1);
}

}  // namespace brumora
