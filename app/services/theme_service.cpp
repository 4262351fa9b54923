/*
 * Keeps the current theme mode in memory and stores it as a word among the preferences. Both load
 * and set pass through setMode, which signals real changes only; load does not write back.
 */
#include "services/theme_service.h"

#include "storage/preference_store.h"

namespace brumora {

QString themeModeWord(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    case ThemeMode::system: break;
  }
  return QStringLiteral("system");
}

ThemeMode themeModeFromWord(const std::optional<QString>& word) {
  if (!word) return ThemeMode::system;
  if (*word == QLatin1String("light")) return ThemeMode::light;
  if (*word == QLatin1String("dark")) return ThemeMode::dark;
  return ThemeMode::system;
}

ThemeService::ThemeService(PreferenceStore& preferences, QObject* parent)
    : QObject(parent), _preferences(preferences) {}

void ThemeService::load() {
  const std::optional<QString> stored = _preferences.getString(QString::fromLatin1(kThemeModeKey));
  setMode(themeModeFromWord(stored));
}

void ThemeService::set(ThemeMode mode) {
  setMode(mode);
  // Stored even when the mode did not change, so choosing the same mode again retries a store that
  // failed earlier.
  _preferences.setString(QString::fromLatin1(kThemeModeKey), themeModeWord(mode));
}

void ThemeService::setMode(ThemeMode mode) {
  if (mode == _themeMode) return;
  _themeMode = mode;
  Q_EMIT themeModeChanged(mode);
}

}  // namespace brumora
