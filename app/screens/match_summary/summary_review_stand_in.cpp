/*
 * Builds a bare page for a game, titled with the localized review word and both team names, its
 * body holding just a stretch; the arguments go unused.
 */
#include "screens/match_summary/summary_review_stand_in.h"

#include "l10n/app_locale.h"

#include <QVBoxLayout>

namespace brumora {

QWidget* summaryReviewStandIn(const Game& game, const SummaryReviewArgs&) {
  auto* page = new StatsPage(AppLocale::s().reviewTitle() + QStringLiteral(": ") +
                             game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName);
  page->setObjectName(QStringLiteral("gameReviewStandIn"));
  page->setColumnBody()->addStretch(1);
  return page;
}

}  // namespace brumora
