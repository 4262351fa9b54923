#pragma once

#include "discipline/discipline.h"
#include "screens/admin/admin_inspector_screen.h"
#include "screens/shell/main_shell.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace brumora {

class AppLocaleProvider;
class AdminService;
class AppNavigator;
class AuthService;
class Clock;
class CloudSyncService;
class CloudSyncSettingsLink;
class DataSharingService;
class DesktopShareService;
class DesktopUrlLauncher;
class DisciplineService;
class DisplayService;
class ExportService;
class FileDialogs;
class HttpClient;
class LocalStorage;
class ModalQuestionTurns;
class NativeFileDialogs;
class PreferenceStore;
class FolderSecretStore;
class SecretStore;
struct BackendSettings;
class ShareService;
class SnackBars;
class SensitiveTextScrubber;
class SystemAppearance;
class TelemetryService;
class ThemeService;
class TutorialController;
class VersionCheckService;

// What the frame works with: the preference store, both stores, the services that hold the
// theme, discipline and language, the clock, the process's one HTTP client, the synchronisation,
// and the hooks into subsystems that plug in later (tutorial offer, version check, resume
// notice). The only owner of services: one per process, built by the entry point; tests make
// their own.
class AppContext {
 public:
  struct Hooks {
    std::function<void(QWidget* shell)> offerTutorial;
    std::function<void(QWidget* page, const QString& versionText)> checkVersion;
    std::function<void()> onAppResumed;
    // The team picker of the new-tournament sheet; empty: the shell's own picker.
    PickTeamHook pickTrackedTeam;
  };

  // What tests put in place of the build's back end and the system's credential store.
  struct Backend {
    // The build's settings when empty.
    std::function<BackendSettings()> settings;
    // The system's credential store when null. Every data folder shares it; this context keeps
    // its secrets in entries named for its folder.
    SecretStore* secrets;
  };

  AppContext(PreferenceStore& preferences, LocalStorage& classicStore, LocalStorage& dmStore,
             Clock& clock, Hooks hooks = {}, Backend backend = {});
  ~AppContext();

  [[nodiscard]] PreferenceStore& preferences() const { return _preferences; }
  [[nodiscard]] LocalStorage& classicStore() const { return _classicStore; }
  [[nodiscard]] LocalStorage& dmStore() const { return _dmStore; }
  // Both disciplines over the two stores, classic first: what every service and screen reaches
  // the stores through.
  [[nodiscard]] const std::vector<Discipline>& disciplines() const { return _disciplines; }
  [[nodiscard]] Clock& clock() const { return _clock; }
  [[nodiscard]] ThemeService& theme() const { return *_theme; }
  [[nodiscard]] DisciplineService& discipline() const { return *_discipline; }
  [[nodiscard]] AppLocaleProvider& locale() const { return *_locale; }
  [[nodiscard]] SystemAppearance& appearance() const { return *_appearance; }
  // Every request to the back end goes through this client (the build's back-end settings).
  [[nodiscard]] HttpClient& http() const { return *_http; }
  // The account layer over the credential store (the session token) and this context's
  // preferences; its load() reads the token once, before the first synchronisation.
  [[nodiscard]] AuthService& auth() const { return *_auth; }
  // Synchronisation with the back end: the stores' writes, start-up, resume and sign-in start
  // its runs.
  [[nodiscard]] CloudSyncService& cloudSync() const { return *_cloudSync; }
  // Initialised by start-up.
  [[nodiscard]] DisplayService& display() const { return *_display; }
  // The administrator's client; its session ends with the account's (an account sign-out).
  [[nodiscard]] AdminService& admin() const { return *_admin; }
  // The user's consent to data sharing; sign-in, sign-out and the session check keep it in step.
  [[nodiscard]] DataSharingService& dataSharing() const { return *_dataSharing; }
  // The program's own errors, uploaded with the user's consent.
  [[nodiscard]] TelemetryService& telemetry() const { return *_telemetry; }
  // What diagnostic lines and error reports must never carry, taken out of a text.
  [[nodiscard]] const SensitiveTextScrubber& scrubber() const { return *_scrubber; }
  // The once-per-start question whether this version is still supported.
  [[nodiscard]] VersionCheckService& versionCheck() const { return *_versionCheck; }
  // The frame's modal questions (account notices, consent, update) take turns here.
  [[nodiscard]] ModalQuestionTurns& frameQuestions() const { return *_frameQuestions; }
  [[nodiscard]] const Hooks& hooks() const { return _hooks; }
  // Runs the tutorial's lessons and tours; the window's TutorialScope shows them.
  [[nodiscard]] TutorialController& tutorial() const { return *_tutorial; }
  // Game, tournament and shots CSV files over this context's stores and clock.
  [[nodiscard]] ExportService& exportService() const { return *_exports; }

  // Hands files and texts to the user's other applications: the service set with
  // setShareService (tests pass a FakeShareService), else the desktop share sheet over the
  // frame's navigator. std::logic_error while there is neither (before the frame is built).
  [[nodiscard]] ShareService& shareService() const;
  void setShareService(ShareService& service) { _share = &service; }
  // The native file dialogs once the frame is built, or those set with setFileDialogs (tests).
  [[nodiscard]] FileDialogs* fileDialogs() const { return _dialogs; }
  void setFileDialogs(FileDialogs& dialogs) { _dialogs = &dialogs; }
  // The frame calls this once its navigator exists; `window` parents the native dialogs and
  // `snackBars` say "Copied" after a copy.
  void attachShareSheet(AppNavigator& navigator, QWidget* window, SnackBars* snackBars = nullptr);

  // What the administrator's inspector works with: its service, this context's share sheet and
  // the private export folder.
  [[nodiscard]] AdminInspectorDeps adminInspectorDeps(SnackBars* snackBars) const;

  // The shell's dependencies, with the loaders over this context's stores.
  [[nodiscard]] MainShellDeps shellDeps(SnackBars* snackBars, std::function<void()> closeApplication) const;

 private:
  PreferenceStore& _preferences;
  LocalStorage& _classicStore;
  LocalStorage& _dmStore;
  std::vector<Discipline> _disciplines;
  Clock& _clock;
  Hooks _hooks;
  std::unique_ptr<ThemeService> _theme;
  std::unique_ptr<DisciplineService> _discipline;
  std::unique_ptr<AppLocaleProvider> _locale;
  std::unique_ptr<SystemAppearance> _appearance;
  std::unique_ptr<ExportService> _exports;
  ShareService* _share = nullptr;
  std::unique_ptr<NativeFileDialogs> _fileDialogs;
  FileDialogs* _dialogs = nullptr;
  std::unique_ptr<DesktopUrlLauncher> _urlLauncher;
  std::unique_ptr<DesktopShareService> _desktopShare;
  std::unique_ptr<HttpClient> _http;
  std::unique_ptr<SecretStore> _systemSecrets;
  // This data folder's entries in the shared credential store.
  std::unique_ptr<FolderSecretStore> _secrets;
  std::unique_ptr<AuthService> _auth;
  std::unique_ptr<CloudSyncService> _cloudSync;
  // The Settings tab's view of `_cloudSync`.
  std::unique_ptr<CloudSyncSettingsLink> _settingsSync;
  std::unique_ptr<DisplayService> _display;
  std::unique_ptr<AdminService> _admin;
  std::unique_ptr<ModalQuestionTurns> _frameQuestions;
  // Deferred loads run in this object's scope, so none runs after the context (and the stores it
  // reads) has gone.
  std::unique_ptr<QObject> _loadScope;
  std::unique_ptr<SensitiveTextScrubber> _scrubber;
  std::unique_ptr<DataSharingService> _dataSharing;
  std::unique_ptr<TelemetryService> _telemetry;
  std::unique_ptr<VersionCheckService> _versionCheck;
  std::unique_ptr<TutorialController> _tutorial;
};

}  // namespace brumora
