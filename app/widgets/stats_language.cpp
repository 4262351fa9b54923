/*
 * Connects the callback with the owner as context; without a current provider nothing is connected
 * or run.
 */
#include "widgets/stats_language.h"

#include "l10n/app_locale_provider.h"

#include <QWidget>

namespace brumora {

void onLanguageChange(QWidget* owner, std::function<void()> rebuild) {
  if (AppLocaleProvider* provider = AppLocaleProvider::current()) {
    QObject::connect(provider, &AppLocaleProvider::localeChanged, owner, std::move(rebuild));
  }
}

}  // namespace brumora
