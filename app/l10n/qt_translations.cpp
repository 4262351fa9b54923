#include "l10n/qt_translations.h"

#include "l10n/app_locale_provider.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

namespace brumora {

QtTranslations::QtTranslations(AppLocaleProvider &provider, QObject *parent)
    : QObject(parent), _translator(new QTranslator(this))
{
    const auto follow = [this, &provider] { apply(provider.localeCode()); };
    connect(&provider, &AppLocaleProvider::loaded, this, follow);
    connect(&provider, &AppLocaleProvider::localeChanged, this, follow);
    // An unreadable stored language leaves the default, Russian.
    connect(&provider, &AppLocaleProvider::loadFailed, this, follow);
    if (provider.isLoaded())
        follow();
}

QtTranslations::~QtTranslations()
{
    if (_installed)
        QCoreApplication::removeTranslator(_translator);
}

void QtTranslations::apply(const QString &localeCode)
{
    const bool russian = localeCode != QLatin1String("en");
    if (russian == _installed)
        return;
    if (!russian) {
        QCoreApplication::removeTranslator(_translator);
        _installed = false;
        return;
    }
    if (!_loaded) {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        _loaded = _translator->load(QStringLiteral("qtbase_ru"), folder);
        if (!_loaded) {
            qWarning().noquote() << "[QtTranslations] Qt's Russian texts are missing from" << folder
                                 << "(package qt6-translations-l10n); Qt's dialogs stay in English";
            return;
        }
    }
    _installed = QCoreApplication::installTranslator(_translator);
}

} // namespace brumora
