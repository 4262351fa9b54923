/*
 * Ties a language code to its text table and Qt locale, and finds the active language through the
 * current provider.
 */
#include "l10n/app_locale.h"

#include "l10n/app_locale_provider.h"

namespace brumora {

AppLocale AppLocale::forCode(const QString &localeCode)
{
    return AppLocale{AppStrings::forLocale(localeCode), localeCode};
}

QLocale AppLocale::qtLocale() const
{
    return localeCode == QLatin1String("en") ? QLocale(QLocale::English, QLocale::UnitedStates)
                                             : QLocale(QLocale::Russian, QLocale::Russia);
}

const AppLocale &AppLocale::of()
{
    // Static, because a reference to it is returned and must outlive the call.
    static const AppLocale fallback;
    const AppLocaleProvider *provider = AppLocaleProvider::current();
    return provider ? provider->locale() : fallback;
}

const AppStrings &AppLocale::s() { return of().strings; }

} // namespace brumora
