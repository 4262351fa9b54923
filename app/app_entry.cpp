#include "app_entry.h"

#include "frame/app_context.h"
#include "frame/diagnostic_scrub.h"
#include "frame/brumora_application.h"
#include "frame/error_capture.h"
#include "frame/startup.h"
#include "frame/storage_page.h"
#include "frame/root_element.h"
#include "json/json.h"
#include "l10n/app_locale.h"
#include "platform/clock.h"
#include "platform/system_appearance.h"
#include "services/admin/admin_service.h"
#include "screens/update/version_check_service.h"
#include "services/auth/auth_service.h"
#include "services/privacy/data_sharing_service.h"
#include "services/privacy/telemetry_service.h"
#include "services/display_service.h"
#include "services/export/export_service.h"
#include "services/theme_service.h"
#include "storage/data_paths.h"
#include "storage/json_file_preference_store.h"
#include "storage/legacy_coords_migration.h"
#include "storage/lists_at_exit.h"
#include "storage/local_storage.h"
#include "storage/long_store_work.h"
#include "storage/preference_keys.h"
#include "storage/single_instance.h"
#include "storage/thread_handover.h"
#include "tutorial/launcher/tutorial_launcher.h"
#include "tutorial/launcher/tutorial_offer.h"

#include <QDebug>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace brumora {

namespace {

std::vector<PlatformPlugin>& registeredPlugins() {
  static std::vector<PlatformPlugin> plugins;
  return plugins;
}

std::vector<std::string>& storedArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void registerPlatformPlugin(PlatformPlugin plugin) {
  if (!isPlatformPluginRegistered(plugin)) registeredPlugins().push_back(plugin);
}

bool isPlatformPluginRegistered(PlatformPlugin plugin) {
  const auto& plugins = registeredPlugins();
  return std::find(plugins.begin(), plugins.end(), plugin) != plugins.end();
}

void setEntrypointArguments(std::vector<std::string> arguments) {
  storedArguments() = std::move(arguments);
}

const std::vector<std::string>& entrypointArguments() { return storedArguments(); }

std::unique_ptr<QApplication> createApplication(int& argc, char** argv) {
  auto application = std::make_unique<BrumoraApplication>(argc, argv);
  // The desktop's light or dark setting is asked for over the session bus while the window is
  // made; the theme takes the answer before the first frame.
  SystemAppearance::readAhead();
  return application;
}

namespace {

SingleInstance* gFolderGuard = nullptr;
// The folder this process holds, given up as it ends.
SingleInstance* gHeldFolder = nullptr;
// Made with the first service asked for; lives as long as the process, like the services it holds.
AppContext* gContext = nullptr;

// Replaces what the window shows by `content`.
void showInWindow(QWidget* window, QWidget* content) {
  QLayout* layout = window->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  layout->addWidget(content);
}

void bringToFront(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
  qInfo("[SingleInstance] a later start asked for the window: brought to the front");
}

AppContext& appContext() {
  if (gContext == nullptr) {
    AppContext::Hooks hooks{
        .offerTutorial =
            [](QWidget* shell) {
              QCoro::Task<> offering = TutorialOffer::maybeShow(shell);
              (void)offering;  // runs on after the shell's first frame
            },
        .checkVersion =
            [](QWidget* page, const QString& versionText) {
              QCoro::Task<> checking = appContext().versionCheck().checkAndPrompt(page, versionText);
              (void)checking;  // runs on; it never throws
            },
    };
    gContext = new AppContext(appPreferences(), LocalStorage::instance(GameDiscipline::classic), LocalStorage::instance(GameDiscipline::doubleMixed),
                              Clock::system(), std::move(hooks));
    installDiagnosticScrub(gContext->scrubber());
    // Read once, early: the synchronisation asks whether a user is signed in without waiting.
    QCoro::Task<> loadingSession = gContext->auth().load();
    (void)loadingSession;
  }
  return *gContext;
}

// Set as the event loop's end is announced.
bool gQuitAnnounced = false;

// The toolkit ends the process with exit() from inside the event loop when its connection to the
// display breaks: the loop never returns and the end of the loop is never announced. What the
// program does at that announcement (the tactics board's pending autosave, the calls that stop
// the work under way) is done here then, before the process's statics go.
void announceQuitOnEarlyExit() {
  if (gQuitAnnounced || QCoreApplication::instance() == nullptr) return;
  gQuitAnnounced = true;
  qWarning("[Startup] the program ends from inside its event loop: the close's writes are made first");
  QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
}

// Called at quit: a migration still running stops reading and writes nothing more.
LegacyCoordsStop gStopMigration;

void runMigration(std::function<void(const LegacyCoordsProgress&)> progress = {}) {
  AppContext& context = appContext();
  LegacyCoordsMigration migration(context.preferences(),
                                  LegacyCoordsStore::of(context.classicStore().deliveries()),
                                  LegacyCoordsStore::of(context.dmStore().deliveries()));
  migration.setProgress(std::move(progress));
  migration.setStop(gStopMigration);
  migration.runSafely();
}

// The steps after the coordinate migration, the root last. Without `firstSync` the start's
// synchronisation is left to the caller. `behindTheFrame` runs once the window's frame is built
// (at once when there is no root), before the long lists begin to load.
bool finishStartup(QWidget* window, bool firstSync = true,
                   const std::function<void()>& behindTheFrame = {}) {
  TessivoLiteApp* root = nullptr;
  StartupSequence sequence{
      .initAdmin =
          [] {
            // Reads the stored token; not waited for.
            QCoro::Task<> reading = appContext().admin().init();
            (void)reading;
          },
      .loadDataSharing = [] { appContext().dataSharing().load(); },
      .installErrorCapture =
          [] {
            ErrorCapture::install([](const QString& error, const QString& stack) {
              appContext().telemetry().record(error, stack);
            });
          },
      .startTelemetry = [] { appContext().telemetry().start(); },
      .installTutorialLauncher =
          [] {
            AppContext& context = appContext();
            TutorialLauncher::install({.preferences = &context.preferences(),
                                       .discipline = &context.discipline(),
                                       .clock = &context.clock(),
                                       .controller = &context.tutorial()});
          },
      .runRoot =
          [window, &root] {
            // A window not shown yet appears with the theme's background first; the frame and its
            // texts are built right after.
            root = new TessivoLiteApp(appContext(), window,
                                      window->isVisible() ? TessivoLiteApp::FrameBuild::now
                                                          : TessivoLiteApp::FrameBuild::afterFirstPaint);
            showInWindow(window, root);
          },
  };
  setSyncSteps(sequence, appContext());
  if (!firstSync) sequence.startFirstSync = nullptr;
  runStartup(sequence);
  const bool rootCreated = root != nullptr;
  if (rootCreated) {
    // The window is there; the long lists load behind it once its frame is built.
    const auto preload = [behindTheFrame] {
      if (behindTheFrame) behindTheFrame();
      appContext().classicStore().preload();
      appContext().dmStore().preload();
    };
    if (root->appRoot() != nullptr) {
      preload();
    } else {
      QObject::connect(root, &TessivoLiteApp::frameBuilt, root, preload, Qt::SingleShotConnection);
    }
    // A quit calls the reading off at once, so that it winds down while the window is torn
    // down; the stores wait for it when they close, at the process's end.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
      appContext().classicStore().stopPreload();
      appContext().dmStore().stopPreload();
      // Nobody will see the file of an export still at work: it stops instead of holding the
      // process's end for seconds.
      appContext().exportService().callOffRunningExports();
      // A deletion or import still working ahead has changed nothing yet: it is dropped whole.
      LongStoreWork::callOff();
    });
    // Registered once the services, stores and preferences exist: the process's statics go in
    // the reverse order of their making, so these outlive the announcement made at an early exit.
    static const bool watchingEarlyExit = [] {
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { gQuitAnnounced = true; });
      return std::atexit(&announceQuitOnEarlyExit) == 0;
    }();
    (void)watchingEarlyExit;
  } else if (behindTheFrame) {
    behindTheFrame();
  }
  return rootCreated;
}

// Whether the coordinate migration may have real work: it never finished here, and stone
// positions are stored.
bool migrationHasWork() {
  if (appPreferences().getBool(QString::fromLatin1(prefkey::kCoordsMetersMigrated)).value_or(false)) {
    return false;
  }
  const DataPaths paths = DataPaths::standard();
  for (const QString& name : {QStringLiteral("stones.json"), QStringLiteral("dm_stones.json")}) {
    if (QFileInfo(paths.filePath(name)).size() > 2) return true;
  }
  return false;
}

bool buildRoot(QWidget* window) {
  AppContext& context = appContext();
  // The theme before the first frame, so even the progress indicator has the stored look.
  runStartup({.loadTheme = [&context] { context.theme().load(); },
              .initDisplay = [&context] { context.display().init(); }});
  if (!migrationHasWork()) {
    runStartup({.runMigration = [] { runMigration(); }});
    return finishStartup(window);
  }
  // A migration with real work runs on a thread of its own behind the window, which opens at
  // once. Meanwhile the stores give the games read one by one converted on the fly, and the
  // conversion writes a list only while nothing was stored in it since it read it (a list changed
  // meanwhile is read and converted again). The first synchronisation waits for it, so that it
  // sends converted records only.
  AppContext& stores = appContext();
  auto migration = std::make_shared<LegacyCoordsMigration>(
      stores.preferences(), LegacyCoordsStore::inUse(stores.classicStore().deliveries()),
      LegacyCoordsStore::inUse(stores.dmStore().deliveries()));
  migration->setStop(gStopMigration);
  if (!migration->begin()) return finishStartup(window);
  stores.classicStore().deliveries().setConvertingOldRecords(true);
  stores.dmStore().deliveries().setConvertingOldRecords(true);
  qInfo("[Startup] coordinate migration runs behind the window");
  auto converted = std::make_shared<std::atomic<bool>>(false);
  QThread* worker =
      QThread::create([migration, converted] {
        *converted = migration->convertSafely();
        handover::release(migration.get());
      });
  QObject::connect(worker, &QThread::finished, qApp, [migration, converted, worker] {
    handover::acquire(migration.get());
    worker->deleteLater();
    if (gStopMigration.calledOff()) return;
    // A failed pass leaves the done mark unset and the games converted on read; the next start
    // does the rest.
    if (*converted) {
      try {
        migration->finish();
        appContext().classicStore().deliveries().setConvertingOldRecords(false);
        appContext().dmStore().deliveries().setConvertingOldRecords(false);
      } catch (const std::exception& e) {
        qWarning().noquote() << "[Startup] the coordinate migration's done mark was not stored:"
                             << e.what();
      }
    }
    qInfo("[Startup] coordinate migration finished");
    StartupSequence sync;
    setSyncSteps(sync, appContext());
    sync.initCloudSync = nullptr;
    runStartup(sync);
  });
  // A quit while it runs calls it off; the rest is done at the next start. A write of it under
  // way is waited for (it ends whole, or is dropped at its next stop point); its reading and
  // fitting are not where the process ends without tearing the stores down (see leaveProcess):
  // they touch only memory and the stores, which are never freed then. Otherwise the pass is
  // waited for (soon over), so that the stores it uses are not torn down under it. The reading
  // ahead is called off too: it may be waiting for a list the pass holds.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, worker, [worker] {
    gStopMigration.callOff();
    appContext().classicStore().stopPreload();
    appContext().dmStore().stopPreload();
    if (!leavesWithoutTeardown()) worker->wait();
  });
  // It starts once the window is up and its frame built, so that on a machine with few cores
  // it does not hold the window back.
  return finishStartup(window, false, [worker] { worker->start(); });
}

// Tells once, before the root is built, when the stored data cannot be written: the program goes
// on with what it reads, and each write that fails later says what was not saved.
bool checkDataFolder(QWidget* window) {
  static bool checked = false;
  if (checked) return buildRoot(window);
  checked = true;
  const std::optional<QString> problem = DataPaths::standard().writeProblem();
  if (!problem) return buildRoot(window);
  qWarning().noquote() << "[Startup] The data folder cannot be written:" << *problem;
  const AppStrings& s = AppLocale::s();
  showInWindow(window, new StoragePage({
                           .title = s.dataFolderReadOnlyTitle(),
                           .body = s.dataFolderReadOnlyBody(),
                           .detail = *problem,
                           .primaryLabel = s.storageContinue(),
                           .onPrimary = [window] { buildRoot(window); },
                       }));
  return true;
}

// Opens the preferences before anything reads them. When they cannot be read the window shows
// why, with Try again and Quit, and nothing is written; when they were damaged and set aside the
// user is told once, naming the copy.
bool openStoredData(QWidget* window) {
  PreferenceStore* preferences = nullptr;
  try {
    preferences = &appPreferences();
  } catch (const PreferenceError& e) {
    qWarning().noquote() << "[Startup] The stored data cannot be opened:" << e.what();
    const AppStrings& s = AppLocale::s();
    showInWindow(window, new StoragePage({
                             .title = s.storageUnavailableTitle(),
                             .body = s.storageUnavailableBody(),
                             .detail = QString::fromUtf8(e.what()),
                             .primaryLabel = s.storageRetry(),
                             .onPrimary = [window] { openStoredData(window); },
                             .secondaryLabel = s.storageQuit(),
                             .onSecondary = [window] { window->close(); },
                         }));
    return true;
  }
  static bool toldOfDamage = false;
  if (const std::optional<QString> copy = preferences->damagedCopy(); copy && !toldOfDamage) {
    toldOfDamage = true;
    qWarning().noquote() << "[Startup] The preferences were damaged and kept as" << *copy;
    const AppStrings& s = AppLocale::s();
    showInWindow(window, new StoragePage({
                             .title = s.preferencesDamagedTitle(),
                             .body = s.preferencesDamagedBody(),
                             .detail = *copy,
                             .primaryLabel = s.storageContinue(),
                             .onPrimary = [window] { checkDataFolder(window); },
                         }));
    return true;
  }
  return checkDataFolder(window);
}

// The interface language the stored preferences choose, read as they stand: the language
// provider is made only once the folder is this process's, and a folder another program holds is
// not written to (damaged preferences are not set aside here). Russian when none is chosen.
AppLocale chosenLocale(const DataPaths& paths) {
  const StoredPreferences stored = readStoredPreferences(paths.preferencesFile());
  if (stored.state != StoredPreferences::State::values) return {};
  const json::Value* code = stored.values.if_contains(prefkey::kAppLocale);
  if (code == nullptr || !code->is_string()) return {};
  return AppLocale::forCode(json::toQString(code->get_string()));
}

}  // namespace

std::optional<int> claimDataFolder() {
  const DataPaths paths = DataPaths::standard();
  try {
    paths.secureDataDir();
  } catch (const std::exception& e) {
    qWarning("%s", e.what());
  }
  static SingleInstance guard(paths.dataDir());
  switch (guard.claim()) {
    case SingleInstance::Claim::owner:
      gFolderGuard = &guard;
      gHeldFolder = &guard;
      return std::nullopt;
    case SingleInstance::Claim::handedOver:
      qInfo("[SingleInstance] Brumora is already running: its window was asked to come forward");
      return 0;
    case SingleInstance::Claim::alreadyRunning:
      break;
  }
  const AppLocale locale = chosenLocale(paths);
  const AppStrings& s = locale.strings;
  const QString text = s.alreadyRunning();
  qWarning().noquote() << "[SingleInstance]" << text;
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    QMessageBox::information(nullptr, s.appTitle(), text);
  }
  return 0;
}

bool leavesWithoutTeardown() {
  // Text this program put on the clipboard is handed to the desktop's clipboard keeper only by
  // the toolkit's teardown, so that it outlives the program.
  return QGuiApplication::clipboard() == nullptr || !QGuiApplication::clipboard()->ownsClipboard();
}

namespace {

[[noreturn]] void finishWritesAndExit(int exitCode) {
  // Work handed to the pool (a store write finished on a worker) ends first, as when the
  // application object goes.
  handover::waitForDone(*QThreadPool::globalInstance());
  if (gContext != nullptr) {
    gContext->classicStore().finishWritesAtExit();
    gContext->dmStore().finishWritesAtExit();
  }
  if (gHeldFolder != nullptr) gHeldFolder->release();
  std::fflush(nullptr);
  // Everything that outlives the window only frees memory and closes connections from here on:
  // the system does both at once.
  std::_Exit(exitCode);
}

}  // namespace

void leaveProcess(int exitCode) {
  if (!leavesWithoutTeardown()) return;
  finishWritesAndExit(exitCode);
}

void leaveProcessNow(int exitCode) {
  if (!gQuitAnnounced && QCoreApplication::instance() != nullptr) {
    gQuitAnnounced = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
  }
  finishWritesAndExit(exitCode);
}

bool createApplicationRoot(QWidget* window) {
  if (window == nullptr) return false;
  if (window->layout() == nullptr) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  // At quit every store write is done: the long lists need not be freed record by record.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { leaveListsToExit(); });
  if (gFolderGuard != nullptr) {
    gFolderGuard->listen([window = QPointer<QWidget>(window)] {
      if (window) bringToFront(window);
    });
    gFolderGuard = nullptr;  // one window listens
    // A later start is not handed a window that is gone: it waits for this process to let the
    // folder go.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
      if (gHeldFolder != nullptr) gHeldFolder->stopListening();
    });
  }
  return openStoredData(window);
}

}  // namespace brumora
