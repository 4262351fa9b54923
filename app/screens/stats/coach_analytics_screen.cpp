/*
 * Shows a placeholder message in the current language and keeps the inputs it was given.
 */
#include "screens/stats/coach_analytics_screen.h"

#include "l10n/app_locale.h"

namespace brumora {

// The base is initialised before the member, so the title is read before inputs is moved from.
CoachAnalyticsScreen::CoachAnalyticsScreen(CoachAnalyticsInputs inputs, QWidget* parent)
    : StatsPage(inputs.title, parent), _inputs(std::move(inputs)) {
  setMessageBody(AppLocale::s().moduleComingSoon());
}

}  // namespace brumora
