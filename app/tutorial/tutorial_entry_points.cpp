/*
 * Offers the tutorial for the exact locale code "ru" only; "ru_RU" would not match.
 */
#include "tutorial/tutorial_entry_points.h"

#include "l10n/app_locale.h"

namespace brumora {

bool tutorialAvailableFor(const QString& localeCode) { return localeCode == u"ru"; }

bool tutorialAvailable() { return tutorialAvailableFor(AppLocale::of().localeCode); }

}  // namespace brumora
