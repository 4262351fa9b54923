#include "app_entry.h"

#include "frame/app_context.h"
#include "frame/brumora_application.h"
#include "frame/error_capture.h"
#include "frame/startup.h"
#include "frame/tessivo_lite_app.h"
#include "platform/clock.h"
#include "services/auth/auth_service.h"
#include "services/display_service.h"
#include "services/theme_service.h"
#include "storage/json_file_preference_store.h"
#include "storage/legacy_coords_migration.h"
#include "storage/local_storage.h"
#include "storage/local_storage_dm.h"

#include <QDebug>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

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
  return std::make_unique<BrumoraApplication>(argc, argv);
}

bool createApplicationRoot(QWidget* window) {
  if (window == nullptr) return false;
  static AppContext* context = nullptr;
  if (context == nullptr) {
    // Lives as long as the process, like the services it holds.
    context = new AppContext(appPreferences(), LocalStorage::instance(), LocalStorageDm::instance(),
                             Clock::system());
    // Read once, early: the synchronisation asks whether a user is signed in without waiting.
    QCoro::Task<> loadingSession = context->auth().load();
    (void)loadingSession;
  }
  bool rootCreated = false;
  const StartupSequence sequence{
      .loadTheme = [] { context->theme().load(); },
      .initDisplay = [] { DisplayService::instance().init(); },
      .runMigration =
          [] {
            LegacyCoordsMigration(context->preferences(), LegacyCoordsStore::of(context->classicStore()),
                                  LegacyCoordsStore::of(context->dmStore()))
                .runSafely();
          },
      .installErrorCapture =
          [] {
            ErrorCapture::install([](const QString& error, const QString&) {
              qDebug().noquote() << "[TelemetryService] error recorded:" << error.left(200);
            });
          },
      .runRoot =
          [window, &rootCreated] {
            auto* layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new TessivoLiteApp(*context, window));
            rootCreated = true;
          },
  };
  runStartup(sequence);
  return rootCreated;
}

}  // namespace brumora
