/*
 * Checks how the interface language is loaded, changed and shared, and how Qt's own texts follow
 * it. A provider gets its read and write functions from an in-memory store, starts out as Russian
 * and not loaded, and takes up the stored code on loadLocale. A change is written to the store
 * before the provider switches and signals, so a failed write leaves the language alone. Screens
 * reach the current language through the static AppLocale calls, and QtTranslations installs or
 * removes Qt's translation as the provider's language changes.
 */
#include "l10n/app_locale_provider.h"
#include "l10n/qt_translations.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <optional>
#include <stdexcept>

namespace brumora {
namespace {

// Stands in for the classic store's "app_locale" preference.
struct FakeLocaleStore {
    // Empty means that nothing was ever stored, and the read function then answers "ru".
    std::optional<QString> stored;
    bool failReads = false;
    bool failWrites = false;
    // Counts only writes that succeeded, since a failing write throws before the increment.
    int writes = 0;

    // Both functions capture this, so the store must outlive a provider that uses them and must
    // stay at the same address.
    LocaleStorageFns fns()
    {
        return {
            [this] {
                if (failReads)
                    throw std::runtime_error("preferences unreadable");
                return stored.value_or(QStringLiteral("ru"));
            },
            [this](const QString &code) {
                if (failWrites)
                    throw std::runtime_error("disk full");
                ++writes;
                stored = code;
            },
        };
    }
};

class AppLocaleProviderTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the store starts clean, and as a member it
    // outlives the provider local to the test body.
    FakeLocaleStore store;
};

TEST_F(AppLocaleProviderTest, NotLoadedUntilTheStoredLanguageIsRead)
{
    store.stored = QStringLiteral("en");
    AppLocaleProvider provider(store.fns());
    // The spy must be connected before loadLocale, or the signal would be missed.
    QSignalSpy loaded(&provider, &AppLocaleProvider::loaded);
    EXPECT_FALSE(provider.isLoaded());
    // Until the read, the code is the Russian default even though "en" is stored.
    EXPECT_EQ(provider.localeCode(), QStringLiteral("ru"));

    provider.loadLocale();
    EXPECT_TRUE(provider.isLoaded());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(provider.localeCode(), QStringLiteral("en"));
    EXPECT_EQ(provider.locale().strings.settings(), QStringLiteral("Settings"));

    provider.loadLocale(); // read once only
    EXPECT_EQ(loaded.count(), 1);
}

struct StoredCase {
    const char *name;
    std::optional<QString> stored;
    QString expectedCode;
    QString expectedHome;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name rather than
// the raw bytes of the struct.
void PrintTo(const StoredCase &c, std::ostream *os) { *os << c.name; }

class StoredLanguage : public ::testing::TestWithParam<StoredCase> {};

// The code and the table are checked apart because they can differ: "de" stays the provider's code
// while the texts come from the Russian table.
TEST_P(StoredLanguage, ChoosesTableAndKeepsTheStoredCode)
{
    const StoredCase &c = GetParam();
    FakeLocaleStore store;
    store.stored = c.stored;
    AppLocaleProvider provider(store.fns());
    provider.loadLocale();
    EXPECT_EQ(provider.localeCode(), c.expectedCode);
    EXPECT_EQ(provider.locale().strings.home(), c.expectedHome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredLanguage,
    ::testing::Values(StoredCase{"nothingStored", std::nullopt, "ru", "Главная"},
                      StoredCase{"english", QStringLiteral("en"), "en", "Home"},
                      StoredCase{"empty", QString(""), "", "Главная"},
                      StoredCase{"unknown", QStringLiteral("de"), "de", "Главная"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppLocaleProviderTest, FailedReadLeavesTheProviderNotLoaded)
{
    store.failReads = true;
    AppLocaleProvider provider(store.fns());
    QSignalSpy failed(&provider, &AppLocaleProvider::loadFailed);
    QSignalSpy loaded(&provider, &AppLocaleProvider::loaded);
    provider.loadLocale();
    EXPECT_FALSE(provider.isLoaded());
    EXPECT_EQ(loaded.count(), 0);
    // An assertion that ends the test here, since the error text means little if no failure was
    // signalled.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(provider.loadError(), QStringLiteral("preferences unreadable"));

    store.failReads = false; // a later attempt may still succeed
    provider.loadLocale();
    // A failed read does not use up the single load, and success clears the earlier error text.
    EXPECT_TRUE(provider.isLoaded());
    EXPECT_TRUE(provider.loadError().isEmpty());
}

TEST_F(AppLocaleProviderTest, ChangeStoresThenSwitchesTheTable)
{
    AppLocaleProvider provider(store.fns());
    provider.loadLocale();
    QSignalSpy changed(&provider, &AppLocaleProvider::localeChanged);

    provider.changeLocale(QStringLiteral("en"));
    EXPECT_EQ(store.stored, QStringLiteral("en"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(provider.locale().strings.cancel(), QStringLiteral("Cancel"));

    provider.changeLocale(QStringLiteral("ru"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(provider.locale().strings.cancel(), QStringLiteral("Отмена"));
}

TEST_F(AppLocaleProviderTest, SameCodeIsStoredAgainButRebuildsNothing)
{
    AppLocaleProvider provider(store.fns());
    provider.loadLocale();
    QSignalSpy changed(&provider, &AppLocaleProvider::localeChanged);
    provider.changeLocale(QStringLiteral("ru"));
    // Loading writes nothing, so this one write comes from changeLocale: the same code is stored
    // again, yet no localeChanged follows.
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AppLocaleProviderTest, FailedStoreReachesTheCallerAndKeepsTheLanguage)
{
    AppLocaleProvider provider(store.fns());
    provider.loadLocale();
    QSignalSpy changed(&provider, &AppLocaleProvider::localeChanged);
    store.failWrites = true;
    // The store's exception passes through changeLocale to the caller, and the code stays "ru"
    // without a signal.
    EXPECT_THROW(provider.changeLocale(QStringLiteral("en")), std::runtime_error);
    EXPECT_EQ(provider.localeCode(), QStringLiteral("ru"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AppLocaleProviderTest, ScreensReachTheProvidersLocale)
{
    EXPECT_EQ(AppLocale::s().home(), QStringLiteral("Главная")); // no provider yet
    {
        // The inner block limits the provider's lifetime, so that the check after it sees the
        // static calls fall back to Russian once the provider is destroyed.
        store.stored = QStringLiteral("en");
        AppLocaleProvider provider(store.fns());
        provider.loadLocale();
        EXPECT_EQ(AppLocale::of().localeCode, QStringLiteral("en"));
        EXPECT_EQ(AppLocale::s().home(), QStringLiteral("Home"));
    }
    EXPECT_EQ(AppLocale::of().localeCode, QStringLiteral("ru"));
}

} // namespace
} // namespace brumora

namespace brumora {
namespace {

// Qt's own texts, as a text field's context menu and the file dialog ask for them.
QString qtCopy() { return QCoreApplication::translate("QLineEdit", "&Copy"); }
// The context and the source text together form the lookup key, so both must match Qt's own
// spelling, including the ampersand and the colon.
QString qtFileName() { return QCoreApplication::translate("QFileDialog", "File &name:"); }
// Qt 6 asks for the type name of a folder under a context of its own.
QString qtFolder() { return QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"); }

// QtTranslations is built before the language is loaded, so the installation seen later must be a
// reaction to the provider and not work done in the constructor.
TEST(QtTranslations, QtTextsFollowTheInterfaceLanguage)
{
    FakeLocaleStore store;
    AppLocaleProvider provider(store.fns());
    QtTranslations qt(provider);
    EXPECT_EQ(qtCopy(), QStringLiteral("&Copy")) << "nothing is installed before the language is read";

    provider.loadLocale();  // nothing stored: Russian
    ASSERT_TRUE(qt.isInstalled());
    EXPECT_NE(qtCopy(), QStringLiteral("&Copy"));
    // Looks for the Cyrillic letter И in upper or lower case, which leaves room for changes in
    // Qt's exact wording.
    EXPECT_TRUE(qtFileName().contains(QChar(0x0418)) || qtFileName().contains(QChar(0x0438)))
        << qtFileName().toStdString();  // "Имя файла"
    EXPECT_EQ(qtFolder(), QStringLiteral("Папка"));

    provider.changeLocale(QStringLiteral("en"));
    // English needs no translator, because Qt's source texts are already English and are returned
    // as they stand.
    EXPECT_FALSE(qt.isInstalled());
    EXPECT_EQ(qtCopy(), QStringLiteral("&Copy"));
    EXPECT_EQ(qtFolder(), QStringLiteral("Folder"));

    provider.changeLocale(QStringLiteral("ru"));
    EXPECT_TRUE(qt.isInstalled());
    EXPECT_NE(qtCopy(), QStringLiteral("&Copy"));
}

TEST(QtTranslations, RemovedWithTheirOwner)
{
    FakeLocaleStore store;
    AppLocaleProvider provider(store.fns());
    provider.loadLocale();
    {
        // The provider stays alive and Russian past this block, so the return to the English texts
        // can only come from the destruction of qt.
        QtTranslations qt(provider);
        ASSERT_TRUE(qt.isInstalled());
    }
    EXPECT_EQ(qtCopy(), QStringLiteral("&Copy"));
    EXPECT_EQ(qtFolder(), QStringLiteral("Folder"));
}

} // namespace
} // namespace brumora
