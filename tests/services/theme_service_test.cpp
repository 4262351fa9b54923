/*
 * Checks how a theme service keeps its mode in step with the preference store, using an in-memory
 * store whose reads and writes can be made to fail. A mode travels two ways: load() turns the
 * stored word into a mode, and set() changes the mode, notifies and then writes the word. The
 * order inside set() matters, because the new mode has to be in effect even when the write throws.
 * Each test builds its own store and service, so no state passes between them.
 */
#include "services/theme_service.h"

#include "memory_preferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brumora {
namespace {

struct StoredWordCase {
  const char* name;
  // An empty optional leaves the key out of the store altogether, which is a different input from
  // a key holding an empty string.
  std::optional<QString> stored;
  ThemeMode expected;
};

class ThemeServiceLoad : public ::testing::TestWithParam<StoredWordCase> {};

TEST_P(ThemeServiceLoad, ReadsStoredWord) {
  test::MemoryPreferences prefs;
  if (GetParam().stored) prefs.values["theme_mode"] = *GetParam().stored;
  ThemeService service(prefs);
  service.load();
  EXPECT_EQ(service.themeMode(), GetParam().expected);
}

// Words match exactly and in lower case: "Dark" and "night" both end as system, the same result as
// no entry at all.
INSTANTIATE_TEST_SUITE_P(
    Words, ThemeServiceLoad,
    ::testing::Values(StoredWordCase{"absent", std::nullopt, ThemeMode::system},
                      StoredWordCase{"light", QStringLiteral("light"), ThemeMode::light},
                      StoredWordCase{"dark", QStringLiteral("dark"), ThemeMode::dark},
                      StoredWordCase{"system", QStringLiteral("system"), ThemeMode::system},
                      StoredWordCase{"capitalisedDark", QStringLiteral("Dark"), ThemeMode::system},
                      StoredWordCase{"empty", QString(), ThemeMode::system},
                      StoredWordCase{"garbage", QStringLiteral("night"), ThemeMode::system}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThemeService, SetStoresEachModeAsItsWord) {
  test::MemoryPreferences prefs;
  ThemeService service(prefs);
  for (auto [mode, word] : {std::pair{ThemeMode::dark, "dark"}, std::pair{ThemeMode::light, "light"},
                            std::pair{ThemeMode::system, "system"}}) {
    service.set(mode);
    // The word itself is compared because a reload cannot prove it for system: an unknown word
    // would load as system too.
    EXPECT_EQ(std::get<QString>(prefs.values.at("theme_mode")), QString::fromLatin1(word));
    // A second service on the same store shares no memory with the first, so its mode must come
    // from what was written.
    ThemeService reloaded(prefs);
    reloaded.load();
    EXPECT_EQ(reloaded.themeMode(), mode);
  }
}

TEST(ThemeService, ModeIsShownBeforeTheWriteCompletes) {
  test::MemoryPreferences prefs;
  ThemeService service(prefs);
  QSignalSpy changed(&service, &ThemeService::themeModeChanged);
  std::optional<ThemeMode> modeDuringWrite;
  // Starts at -1 so that a hook that never ran cannot be mistaken for a write that came before any
  // notification.
  int notificationsDuringWrite = -1;
  prefs.onWrite = [&](const QString&) {
    modeDuringWrite = service.themeMode();
    notificationsDuringWrite = changed.count();
  };
  service.set(ThemeMode::light);
  EXPECT_EQ(modeDuringWrite, ThemeMode::light);
  EXPECT_EQ(notificationsDuringWrite, 1);
}

TEST(ThemeService, FailedStoreKeepsNewModeForThisRunAndReachesCaller) {
  test::MemoryPreferences prefs;
  prefs.values["theme_mode"] = QStringLiteral("light");
  ThemeService service(prefs);
  service.load();
  prefs.failWrites = true;
  EXPECT_THROW(service.set(ThemeMode::dark), PreferenceError);
  EXPECT_EQ(service.themeMode(), ThemeMode::dark);
  // The store still holds the old word, so a later load would bring light back; dark lasts as long
  // as this service does.
  EXPECT_EQ(std::get<QString>(prefs.values.at("theme_mode")), QStringLiteral("light"));
}

TEST(ThemeService, SettingTheSameModeNotifiesNobodyButStillStores) {
  test::MemoryPreferences prefs;
  ThemeService service(prefs);
  QSignalSpy changed(&service, &ThemeService::themeModeChanged);
  // A new service is already in system mode, so this call changes nothing, yet it must still write
  // once.
  service.set(ThemeMode::system);
  EXPECT_EQ(changed.count(), 0);
  ASSERT_EQ(prefs.stringWrites.size(), 1u);
  service.set(ThemeMode::dark);
  // Asserted rather than expected, since reading the first recorded signal below needs one to be
  // there.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).value<ThemeMode>(), ThemeMode::dark);
}

TEST(ThemeService, FailedLoadReachesCallerAndKeepsMode) {
  test::MemoryPreferences prefs;
  prefs.failReads = true;
  ThemeService service(prefs);
  EXPECT_THROW(service.load(), PreferenceError);
  EXPECT_EQ(service.themeMode(), ThemeMode::system);
}

}  // namespace
}  // namespace brumora
