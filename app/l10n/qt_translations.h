#pragma once

#include <QObject>
#include <QString>

class QTranslator;

namespace brumora {

class AppLocaleProvider;

// Qt's own texts (the file dialog, the standard context menus of text fields, message boxes)
// in the interface language: Qt's Russian catalog is installed while the interface speaks
// Russian (every code but "en", like the text tables) and removed for English. Follows the
// provider's language from the moment it is read, and every change after it.
class QtTranslations : public QObject {
    Q_OBJECT

public:
    explicit QtTranslations(AppLocaleProvider &provider, QObject *parent = nullptr);
    ~QtTranslations() override;

    void apply(const QString &localeCode);
    // True while Qt's Russian catalog is installed.
    [[nodiscard]] bool isInstalled() const { return _installed; }

private:
    QTranslator *_translator;
    QTranslator *_renamedContexts;
    bool _loaded = false;
    bool _installed = false;
};

} // namespace brumora
