#include "screens/stats/tournament_stats_screen.h"

#include "l10n/app_locale.h"

namespace brumora {

TournamentStatsScreen::TournamentStatsScreen(TournamentStatsInputs inputs, QWidget* parent)
    : StatsPage(inputs.title, parent), _inputs(std::move(inputs)) {
  setMessageBody(AppLocale::s().moduleComingSoon());
}

}  // namespace brumora
