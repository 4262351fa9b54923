#pragma once

#include "screens/shell/main_shell.h"

#include <functional>
#include <memory>

class QWidget;

namespace brumora {

class AppLocaleProvider;
class Clock;
class DisciplineService;
class HttpClient;
class LocalStorage;
class LocalStorageDm;
class PreferenceStore;
class SnackBars;
class SystemAppearance;
class ThemeService;

// What the frame works with: the preference store, the classic store, the services that hold the
// theme, discipline and language, the clock, the process's one HTTP client, and the hooks into
// subsystems that plug in later (tutorial offer, version check, resume notice). One per process; tests make their own.
class AppContext {
 public:
  struct Hooks {
    std::function<void(QWidget* shell)> offerTutorial;
    std::function<void(QWidget* page, const QString& versionText)> checkVersion;
    std::function<void()> onAppResumed;
  };

  AppContext(PreferenceStore& preferences, LocalStorage& classicStore, LocalStorageDm& dmStore,
             Clock& clock, Hooks hooks = {});
  ~AppContext();

  [[nodiscard]] PreferenceStore& preferences() const { return _preferences; }
  [[nodiscard]] LocalStorage& classicStore() const { return _classicStore; }
  [[nodiscard]] LocalStorageDm& dmStore() const { return _dmStore; }
  [[nodiscard]] Clock& clock() const { return _clock; }
  [[nodiscard]] ThemeService& theme() const { return *_theme; }
  [[nodiscard]] DisciplineService& discipline() const { return *_discipline; }
  [[nodiscard]] AppLocaleProvider& locale() const { return *_locale; }
  [[nodiscard]] SystemAppearance& appearance() const { return *_appearance; }
  // Every request to the back end goes through this client (the build's back-end settings).
  [[nodiscard]] HttpClient& http() const { return *_http; }
  [[nodiscard]] const Hooks& hooks() const { return _hooks; }

  // The shell's dependencies, with the loaders over this context's stores.
  [[nodiscard]] MainShellDeps shellDeps(SnackBars* snackBars, std::function<void()> closeApplication) const;

 private:
  PreferenceStore& _preferences;
  LocalStorage& _classicStore;
  LocalStorageDm& _dmStore;
  Clock& _clock;
  Hooks _hooks;
  std::unique_ptr<ThemeService> _theme;
  std::unique_ptr<DisciplineService> _discipline;
  std::unique_ptr<AppLocaleProvider> _locale;
  std::unique_ptr<SystemAppearance> _appearance;
  std::unique_ptr<HttpClient> _http;
};

}  // namespace brumora
