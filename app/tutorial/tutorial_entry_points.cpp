#include "tutorial/tutorial_entry_points.h"

#include "l10n/app_locale.h"

namespace brumora {

std::function<void()> TutorialEntryPoints::openHub;
std::function<void(const TutorialLesson&, QWidget*)> TutorialEntryPoints::startTour;

bool tutorialAvailableFor(const QString& localeCode) { return localeCode == u"ru"; }

bool tutorialAvailable() { return tutorialAvailableFor(AppLocale::of().localeCode); }

}  // namespace brumora
