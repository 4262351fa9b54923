#pragma once

#include "storage/preference_keys.h"

#include <QObject>
#include <QString>

#include <optional>

namespace brumora {

class PreferenceStore;

enum class ThemeMode { system, light, dark };

// Stored word of a mode: "system", "light" or "dark".
[[nodiscard]] QString themeModeWord(ThemeMode mode);
// "light" and "dark" are recognised exactly; anything else, absent included, is system.
[[nodiscard]] ThemeMode themeModeFromWord(const std::optional<QString>& word);

// Holds the theme mode the root element applies. The mode changes on screen before it is stored:
// a failed store leaves the new mode in place for this run and reaches the caller.
class ThemeService : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kThemeModeKey = prefkey::kThemeMode;

  explicit ThemeService(PreferenceStore& preferences, QObject* parent = nullptr);

  [[nodiscard]] ThemeMode themeMode() const { return _themeMode; }

  // Reads the stored mode; a read failure reaches the caller and leaves the mode unchanged.
  void load();
  void set(ThemeMode mode);

 Q_SIGNALS:
  void themeModeChanged(brumora::ThemeMode mode);

 private:
  void setMode(ThemeMode mode);

  PreferenceStore& _preferences;
  ThemeMode _themeMode = ThemeMode::system;
};

}  // namespace brumora
