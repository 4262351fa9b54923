/*
 * Keeps the active language and a pointer to the newest provider, which AppLocale::of reads. A
 * changed language is stored before it becomes active, and loaded and localeChanged go out after
 * _locale is set.
 */
#include "l10n/app_locale_provider.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace brumora {

namespace {
QPointer<AppLocaleProvider> gCurrent;
}

AppLocaleProvider::AppLocaleProvider(LocaleStorageFns storage, QObject *parent)
    : QObject(parent), _storage(std::move(storage))
{
    gCurrent = this;
}

AppLocaleProvider::~AppLocaleProvider()
{
    // A newer provider may have taken this one's place and must stay current.
    if (gCurrent == this)
        gCurrent = nullptr;
}

AppLocaleProvider *AppLocaleProvider::current() { return gCurrent.data(); }

void AppLocaleProvider::loadLocale()
{
    // _loaded stays false after a failure, so a later call reads again.
    if (_loaded)
        return;
    QString code;
    _loadError.clear();
    try {
        code = _storage.loadLocale();
    } catch (const std::exception &error) {
        _loadError = QString::fromUtf8(error.what());
    } catch (...) {
        _loadError = QStringLiteral("unknown error");
    }
    if (!_loadError.isEmpty()) {
        qWarning().noquote() << "[AppLocaleProvider] could not read the language:" << _loadError;
        Q_EMIT loadFailed(_loadError);
        return;
    }
    _locale = AppLocale::forCode(code);
    _loaded = true;
    Q_EMIT loaded();
}

void AppLocaleProvider::changeLocale(const QString &code)
{
    // Stored even when the code is already active.
    _storage.saveLocale(code);
    if (code == _locale.localeCode)
        return;
    _locale = AppLocale::forCode(code);
    if (_loaded)
        Q_EMIT localeChanged();
}

} // namespace brumora
