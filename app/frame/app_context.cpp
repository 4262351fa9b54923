/*
 * Builds the application's services over preferences and two game stores that the caller owns, and
 * hands them out in bundles to the shell and the administrator's inspector. Construction goes
 * upwards: HTTP client and secrets, the account service on them, then synchronisation on the
 * account, with links back to the account service set once both ends exist. The share sheet and
 * native dialogs follow in attachShareSheet, since they need a navigator and a window. Team loads
 * wait for the event loop and are tied to a scope object owned by the context.
 */
#include "frame/app_context.h"

#include "screens/admin/admin_inspector_screen.h"
#include "screens/shell/app_screen_openers.h"

#include "frame/error_capture.h"

#include "l10n/app_locale.h"
#include "l10n/app_locale_provider.h"
#include "net/http_client.h"
#include "platform/app_version.h"
#include "platform/file_dialogs.h"
#include "platform/folder_secret_store.h"
#include "platform/keychain_secret_store.h"
#include "platform/system_appearance.h"
#include "platform/url_launcher.h"
#include "screens/teams/teams_storage.h"
#include "services/admin/admin_service.h"
#include "screens/update/version_check_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/device_id.h"
#include "services/discipline_service.h"
#include "frame/cloud_sync_settings_link.h"
#include "services/sync/service/cloud_sync_service.h"
#include "services/display_service.h"
#include "services/export/export_service.h"
#include "services/privacy/data_sharing_service.h"
#include "services/privacy/sensitive_text.h"
#include "services/privacy/telemetry_service.h"
#include "services/theme_service.h"
#include "storage/data_paths.h"
#include "storage/import_result.h"
#include "storage/local_storage.h"
#include "storage/thread_handover.h"
#include "tutorial/tutorial_controller.h"
#include "ui/modal_question_turns.h"
#include "widgets/share_sheet.h"

#include <QCryptographicHash>
#include <QThreadPool>
#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace brumora {

namespace {

// The signed-in user's name from the cached profile, for the home greeting.
QCoro::Task<std::optional<QString>> cachedUsernameOf(const AuthService* auth) {
  // Nothing is awaited here; co_return alone makes this a coroutine, which gives the home screen
  // the task type it expects.
  std::optional<UserProfile> profile = auth->loadCachedProfile();
  // Trimming serves only the test for a blank name; the name itself is returned with its spaces as
  // stored.
  if (!profile || profile->username.trimmed().isEmpty()) co_return std::nullopt;
  co_return profile->username;
}

// Runs a synchronous load on the next turn of the event loop, so the tabs are built first; a
// failure is printed and reported as no list.
template <class T, class Load>
ShellLoader<T> deferredLoader(QObject* scope, QString what, Load load) {
  // The loader may be kept longer than the context, so it holds the scope through a QPointer,
  // which turns null when the scope is deleted. In that case `done` is not called at all.
  return [scope = QPointer<QObject>(scope), what, load](std::function<void(std::optional<T>)> done) {
    if (!scope) return;
    // With `scope` as its context object, a timer still pending when the scope is deleted is
    // dropped, so `load` does not touch stores through a context that has gone.
    QTimer::singleShot(0, scope, [what, load, done] {
      // Stays empty when the load throws, which lets the receiver tell a failed load from a list
      // that is merely empty.
      std::optional<T> result;
      try {
        result = load();
      } catch (const std::exception& e) {
        qWarning().noquote() << "[MainShell]" << what << "not loaded:" << e.what();
      }
      // Called outside the try block, so an exception from the receiver is not logged as a failed
      // load, and `done` runs once whether or not the load succeeded.
      done(std::move(result));
    });
  };
}

// The id that names this folder's entries in the shared credential store. Preferences that cannot
// keep one give an id made from the folder's path, which lasts as long as the folder stays there.
QString dataFolderId(PreferenceStore& preferences, const QString& dataDir) {
  // Storing the id may throw; catching that here lets the context be built even when the
  // preferences cannot be written.
  try {
    return getDataFolderId(preferences);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AppContext] data folder id not stored:" << e.what();
  }
  // SHA-256 gives 64 hex digits, of which the first 32 are kept. The same path yields the same id
  // on each start, so the entries are found again; a moved folder gets a new id and no longer
  // reaches its old ones.
  return QString::fromLatin1(QCryptographicHash::hash(dataDir.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

}  // namespace

// Members are initialised in the order the class declares them, whatever this list says, and later
// ones dereference earlier ones: `_secrets` needs `_systemSecrets`, `_auth` needs `_secrets`,
// `_http` and `_urlLauncher`, `_cloudSync` needs `_auth` and `_disciplines`. Reordering the
// declarations can therefore dereference a pointer not yet made. Destruction runs backwards, so
// `_cloudSync` goes before the `_auth` it refers to. The clearAllTombstones callback reaches
// `_cloudSync` through `this` because that service does not exist yet while `_auth` is built; it
// must not be called before construction is over.
AppContext::AppContext(PreferenceStore& preferences, LocalStorage& classicStore, LocalStorage& dmStore,
                       Clock& clock, Hooks hooks, Backend backend)
    : _preferences(preferences),
      _classicStore(classicStore),
      _dmStore(dmStore),
      _disciplines(Discipline::both(borrowedStore(classicStore.gameStore()), borrowedStore(dmStore.gameStore()))),
      _clock(clock),
      _hooks(std::move(hooks)),
      _theme(std::make_unique<ThemeService>(preferences)),
      _discipline(std::make_unique<DisciplineService>(preferences)),
      _locale(std::make_unique<AppLocaleProvider>(LocaleStorageFns{
          .loadLocale = [&classicStore] { return classicStore.loadLocale(); },
          .saveLocale = [&classicStore](const QString& code) { classicStore.saveLocale(code); }})),
      _appearance(std::make_unique<SystemAppearance>()),
      _exports(std::make_unique<ExportService>(classicStore, dmStore, clock)),
      _urlLauncher(std::make_unique<DesktopUrlLauncher>()),
      _http(std::make_unique<HttpClient>(backend.settings ? backend.settings()
                                                          : BackendSettings::fromBuild())),
      _systemSecrets(backend.secrets != nullptr ? nullptr : std::make_unique<KeychainSecretStore>()),
      _secrets(std::make_unique<FolderSecretStore>(backend.secrets != nullptr ? *backend.secrets : *_systemSecrets,
                                                   dataFolderId(preferences, classicStore.paths().dataDir()))),
      _auth(std::make_unique<AuthService>(AuthServiceDeps{
          .preferences = preferences,
          .secrets = *_secrets,
          .http = *_http,
          .launcher = *_urlLauncher,
          .clearAllTombstones = [this] { _cloudSync->forgetSentDeletions(); },
          .sharedSecrets = &_secrets->shared()})),
      _cloudSync(std::make_unique<CloudSyncService>(CloudSyncServiceDeps{
          .preferences = preferences,
          .auth = *_auth,
          .http = *_http,
          .disciplines = _disciplines,
          .clock = clock,
          .dataDir = classicStore.paths().dataDir(),
          .appVersion = AppVersion::current().text()})),
      _admin(std::make_unique<AdminService>(AdminServiceDeps{
          .preferences = preferences,
          .secrets = *_secrets,
          .http = *_http})),
      _frameQuestions(std::make_unique<ModalQuestionTurns>()),
      _loadScope(std::make_unique<QObject>()),
      _scrubber(std::make_unique<SensitiveTextScrubber>([auth = _auth.get()] { return auth->sensitiveValues(); })),
      _dataSharing(std::make_unique<DataSharingService>(
          DataSharingDeps{.preferences = preferences, .auth = *_auth, .http = *_http})),
      _telemetry(std::make_unique<TelemetryService>(TelemetryDeps{.sharing = *_dataSharing,
                                                                  .auth = *_auth,
                                                                  .http = *_http,
                                                                  .clock = clock,
                                                                  .scrubber = *_scrubber,
                                                                  .appVersion = AppVersion::current().version})),
      _versionCheck(std::make_unique<VersionCheckService>(
          VersionCheckDeps{.http = *_http, .launcher = *_urlLauncher, .turns = _frameQuestions.get()})),
      _tutorial(std::make_unique<TutorialController>()) {
  // The synchronisation takes the account service in its constructor, so the opposite direction
  // can only be joined here, when both exist. The administrator and data-sharing links are set
  // late for the same reason: those services are declared after `_auth`.
  _auth->setSyncLink(_cloudSync->accountLink());
  _settingsSync = std::make_unique<CloudSyncSettingsLink>(*_cloudSync);
  _display = std::make_unique<DisplayService>();
  _auth->setAdminSessionLink(*_admin);
  _auth->setDataSharingLink(*_dataSharing);
}

// Work handed to worker threads (an export's or a sync run's big reads and writes) uses the
// services and stores: it ends before they go.
AppContext::~AppContext() { handover::waitForDone(*QThreadPool::globalInstance()); }

// Throws where the bundles' `share` callbacks return the bare pointer, so code using those
// callbacks has to cope with null until a service is set or attached.
ShareService& AppContext::shareService() const {
  if (_share == nullptr) throw std::logic_error("No share service before the frame is built");
  return *_share;
}

void AppContext::attachShareSheet(AppNavigator& navigator, QWidget* window, SnackBars* snackBars) {
  // A function rather than a value: the locale is looked up at each call, not fixed when the frame
  // is built.
  const auto interfaceLocale = [] { return AppLocale::of().qtLocale(); };
  // Dialogs set beforehand with setFileDialogs stay in place; native ones are made only when there
  // are none.
  if (_dialogs == nullptr) {
    _fileDialogs = std::make_unique<NativeFileDialogs>(window, interfaceLocale);
    _dialogs = _fileDialogs.get();
  }
  // Keeps a service set with setShareService. A second call also ends here, since `_share` then
  // points at the desktop sheet made by the first.
  if (_share != nullptr) return;
  // Reached without native dialogs when setFileDialogs supplied others: the desktop sheet takes
  // the native type, so one is made for it, while `_dialogs` still points at the supplied ones.
  if (!_fileDialogs) _fileDialogs = std::make_unique<NativeFileDialogs>(window, interfaceLocale);
  // The sheet refers to `_fileDialogs` and `_urlLauncher`; it is declared after both in the class
  // and so is destroyed before them.
  _desktopShare =
      std::make_unique<DesktopShareService>(navigator, *_fileDialogs, *_urlLauncher, snackBars);
  _share = _desktopShare.get();
}

// Share sheet and export folder are passed as functions: the sheet may not be attached yet, and
// the folder is asked for only when an export needs it. The bundle holds bare pointers into this
// context and must not outlive it.
AdminInspectorDeps AppContext::adminInspectorDeps(SnackBars* snackBars) const {
  return {.admin = _admin.get(),
          .snackBars = snackBars,
          .share = [this]() -> ShareService* { return _share; },
          .exportDir = [store = &_classicStore] { return store->paths().ensureExportDir(); },
          .openers = &appScreenOpeners()};
}

// Gathers bare pointers, loaders and callbacks for the shell, several of which capture `this`, so
// the context has to outlive whatever receives them. The share and dialog callbacks read their
// pointers when called; a shell built before attachShareSheet therefore still finds the services
// later.
MainShellDeps AppContext::shellDeps(SnackBars* snackBars, std::function<void()> closeApplication) const {
  // The lambdas below copy these pointers. Capturing the locals by reference would leave them
  // dangling once this method returns, as the loads and the import run later.
  LocalStorage* store = &_classicStore;
  LocalStorage* dmStore = &_dmStore;
  // Designated initialisers must follow the order in which MainShellDeps declares its fields, or
  // this does not compile.
  return {
      .loadClassicTeams = deferredLoader<std::vector<Team>>(_loadScope.get(), QStringLiteral("teams"),
                                                            [store] { return store->teams().loadClassic(); }),
      .loadPredefinedTeams = deferredLoader<QList<PredefinedTeam>>(
          _loadScope.get(), QStringLiteral("built-in teams"), [] { return loadAllPredefinedTeams(); }),
      .loadDmTeams = deferredLoader<std::vector<DmTeam>>(_loadScope.get(), QStringLiteral("mixed-doubles teams"),
                                                         [dmStore] { return dmStore->teams().loadDm(); }),
      .discipline = _discipline.get(),
      .clock = &_clock,
      .snackBars = snackBars,
      .locale = _locale.get(),
      .theme = _theme.get(),
      .teamsStorage = teamsStorageOver(_disciplines),
      .tacticsStorage = tacticsStorageOver(_classicStore, _preferences),
      .home = {.disciplines = _disciplines,
               .discipline = _discipline.get(),
               .exports = _exports.get(),
               .share = [this]() -> ShareService* { return _share; },
               .fileDialogs = [this] { return _dialogs; },
               .loadCachedUsername = [auth = _auth.get()] { return cachedUsernameOf(auth); },
               .pickTeam = _hooks.pickTrackedTeam,
               .importAllData = [store, dmStore](QByteArray utf8) {
                 // One call on the classic store takes the whole backup and gets the mixed-doubles
                 // store as its second target; the bytes are moved, which spares a copy of the
                 // text.
                 return store->importAllDataFromJsonInBackground(std::move(utf8), dmStore);
               }},
      .launcher = {.share = [this]() -> ShareService* { return _share; },
                   .exportService = _exports.get(),
                   .clock = &_clock},
      .signIn = {.auth = _auth.get(), .http = _http.get(), .launcher = _urlLauncher.get(), .clock = &_clock},
      .settings = {.sync = _settingsSync.get(),
                   .webSiteBase = _http->settings().webSiteBase,
                   .methodologyAddress = QUrl(_http->settings().methodologyAddress),
                   .adminIds = _http->settings().adminIds,
                   .adminInspector = adminInspectorPage(adminInspectorDeps(snackBars)),
                   .reportError = [](const QString& error) { PlatformErrors::report(error, QString()); }},
      .closeApplication = std::move(closeApplication),
      .offerTutorial = _hooks.offerTutorial,
      .accounts = {.sync = _cloudSync.get(),
                   .auth = _auth.get(),
                   .turns = _frameQuestions.get(),
                   .reportError = [](const QString& error) { PlatformErrors::report(error, QString()); }},
      .dataSharing = {.service = _dataSharing.get(),
                      .auth = _auth.get(),
                      .turns = _frameQuestions.get(),
                      .dialog = {.launcher = _urlLauncher.get(),
                                 .privacyUrl = QUrl(_http->settings().webSiteBase + QStringLiteral("/privacy"))}},
  };
}

}  // namespace brumora
