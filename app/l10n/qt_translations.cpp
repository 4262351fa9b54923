/*
 * Installs and removes Qt's Russian catalog as the interface language changes. The provider's
 * signals lead to apply, which compares the wanted state with _installed and acts only on a
 * difference. Two translators go in and out together: the catalog itself and a wrapper that
 * redirects one context to it.
 */
#include "l10n/qt_translations.h"

#include "l10n/app_locale_provider.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

namespace brumora {
namespace {

// Qt 6 asks for the file dialog's type names ("Folder", "Drive") under a context its Russian
// catalog still files them under as QFileDialog: they are looked up there.
class RenamedContexts : public QTranslator {
public:
    RenamedContexts(const QTranslator *catalog, QObject *parent)
        : QTranslator(parent), _catalog(catalog)
    {
    }

    [[nodiscard]] QString translate(const char *context, const char *sourceText,
                                    const char *disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        // The null string lets Qt go on to the next installed translator.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return _catalog->translate("QFileDialog", sourceText, nullptr, n);
    }
    // No file is loaded into this object, so the base class would call it empty although it
    // answers lookups.
    [[nodiscard]] bool isEmpty() const override { return false; }

private:
    const QTranslator *_catalog;
};

} // namespace

// The wrapper keeps a pointer to the catalog, so _translator must be created first.
QtTranslations::QtTranslations(AppLocaleProvider &provider, QObject *parent)
    : QObject(parent), _translator(new QTranslator(this)),
      _renamedContexts(new RenamedContexts(_translator, this))
{
    const auto follow = [this, &provider] { apply(provider.localeCode()); };
    connect(&provider, &AppLocaleProvider::loaded, this, follow);
    connect(&provider, &AppLocaleProvider::localeChanged, this, follow);
    // An unreadable stored language leaves the default, Russian.
    connect(&provider, &AppLocaleProvider::loadFailed, this, follow);
    // A provider that was read before the connections were made may not signal again, so its
    // language is applied at once.
    if (provider.isLoaded())
        follow();
}

QtTranslations::~QtTranslations()
{
    if (_installed) {
        QCoreApplication::removeTranslator(_renamedContexts);
        QCoreApplication::removeTranslator(_translator);
    }
}

void QtTranslations::apply(const QString &localeCode)
{
    const bool russian = localeCode != QLatin1String("en");
    if (russian == _installed)
        return;
    if (!russian) {
        QCoreApplication::removeTranslator(_renamedContexts);
        QCoreApplication::removeTranslator(_translator);
        _installed = false;
        return;
    }
    // The catalog is loaded once and kept when English is chosen. After a failed load both flags
    // stay false, so the next call for Russian tries again.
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
    // Qt asks the translator installed last first, so the wrapper is asked before the catalog.
    if (_installed)
        QCoreApplication::installTranslator(_renamedContexts);
}

} // namespace brumora
