/*
 * Puts a team's overall percent, games chart, player table and game tiles on one page. The
 * constructor computes the figures once from the stored inputs; rebuild() makes the widgets from
 * them and runs again on a language change, so the new widgets pick up the new texts. Only the ids
 * of opened games are carried from one set of widgets to the next.
 */
#include "screens/stats/tournament_stats_screen.h"

#include "l10n/app_locale.h"
#include "widgets/stats_language.h"
#include "screens/stats/stats_table.h"
#include "screens/stats/tournament_games_chart.h"
#include "screens/stats/tournament_games_section.h"
#include "stats/stats_labels.h"

#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

namespace brumora {

namespace {
constexpr int kOverallGap = 12;
}

TournamentTeamOverallCard::TournamentTeamOverallCard(const QString& teamName,
                                                     std::optional<double> percent,
                                                     QWidget* parent)
    : StatsCard(parent) {
  auto* row = new QHBoxLayout;
  row->setSpacing(kOverallGap);
  QFont nameFont = appFont(TextStyle::titleMedium);
  nameFont.setWeight(QFont::Bold);
  // The name takes the spare width, which pushes the pill to the right edge.
  row->addWidget(new ElidedLabel(teamName, nameFont, &ColorRoles::onSurface), 1);
  _pill = new PercentPill(percent, formatPercent(percent));
  row->addWidget(_pill, 0, Qt::AlignVCenter);
  column()->addLayout(row);
}

// The base class is initialized before the members, so it reads the title before the inputs are
// moved away.
TournamentStatsScreen::TournamentStatsScreen(TournamentStatsInputs inputs, QWidget* parent)
    : StatsPage(inputs.title, parent), _inputs(std::move(inputs)) {
  // Must use _inputs, since the parameter has been moved from, and must come before rebuild(),
  // which reads the figures.
  _figures = tournamentStatsFigures(_inputs);
  rebuild();
  onLanguageChange(this, [this] { rebuild(); });
}

void TournamentStatsScreen::rebuild() {
  // The tiles open before a language change are open after it.
  QSet<QString> opened;
  // Read from the old tiles before the page body is replaced. On the first run there are none.
  if (_games != nullptr) {
    for (const TournamentGameTile* tile : _games->tiles()) {
      if (tile->isExpanded()) opened.insert(tile->entry().game.id);
    }
  }
  // Cleared ahead of the early return, so the getters give null when only the message is shown.
  _overall = nullptr;
  _chart = nullptr;
  _players = nullptr;
  _games = nullptr;
  if (_figures.trackedRows.isEmpty()) {
    setMessageBody(AppLocale::s().noShots());
    return;
  }
  QVBoxLayout* column = setColumnBody();
  _overall = new TournamentTeamOverallCard(_inputs.trackedTeamName, _figures.trackedPercent);
  column->addWidget(_overall);
  _chart = new TournamentGamesChart(_inputs.games, _inputs.shots, _inputs.trackedTeamName);
  column->addWidget(_chart);
  column->addWidget(new StatsSectionTitle(AppLocale::s().players()));
  _players = new PlayerStatsTable(_inputs.trackedTeamName, _figures.trackedRows, std::nullopt);
  column->addWidget(_players);
  // The section gets views into _inputs, which lives as long as the screen.
  if (_inputs.tournamentShots) {
    _games = new TournamentGamesSection(_inputs.games, *_inputs.tournamentShots, _inputs.teams,
                                        _inputs.trackedTeamName, _inputs.gameScoresById);
    column->addWidget(_games);
    // The tiles are new objects, so the game id is what links them to the old ones.
    for (TournamentGameTile* tile : _games->tiles()) {
      if (opened.contains(tile->entry().game.id)) tile->setExpanded(true);
    }
  }
  column->addStretch(1);
}

}  // namespace brumora
