#pragma once

#include "l10n/app_locale.h"

#include <QObject>
#include <QString>

#include <functional>

namespace brumora {

// Where the provider reads and stores the language code (the classic store's loadLocale and
// saveLocale). Either may throw; the provider lets saving failures reach its caller.
struct LocaleStorageFns {
    std::function<QString()> loadLocale;
    std::function<void(const QString &)> saveLocale;
};

// Holds the application's interface language. Nothing below the root is built until the stored
// language has been read (`isLoaded`); the root shows an empty frame until then. Screens read
// `locale()` (or AppLocale::of) and rebuild on `localeChanged`.
// The most recently created provider is the application's one (`current`).
class AppLocaleProvider : public QObject {
    Q_OBJECT

public:
    explicit AppLocaleProvider(LocaleStorageFns storage, QObject *parent = nullptr);
    ~AppLocaleProvider() override;

    [[nodiscard]] static AppLocaleProvider *current();

    // Reads the stored code once; emits `loaded`. When reading fails the provider stays not
    // loaded, keeps the message in `loadError` and emits `loadFailed`.
    void loadLocale();

    // Stores `code`, then makes it the active language; emits `localeChanged` only when the code
    // differs from the active one. A failure to store propagates and changes nothing.
    void changeLocale(const QString &code);

    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] const AppLocale &locale() const { return _locale; }
    [[nodiscard]] QString localeCode() const { return _locale.localeCode; }
    [[nodiscard]] QString loadError() const { return _loadError; }

Q_SIGNALS:
    void loaded();
    void loadFailed(const QString &message);
    void localeChanged();

private:
    LocaleStorageFns _storage;
    AppLocale _locale;
    bool _loaded = false;
    QString _loadError;
};

} // namespace brumora
