/*
 * Runs the program's start as a fixed list of named steps, one after another. runStartup logs a
 * step that throws, adds its name to the result and goes on, so a later step cannot assume that an
 * earlier one succeeded.
 */
#include "frame/startup.h"

#include "frame/app_context.h"
#include "services/sync/service/cloud_sync_service.h"

#include <QDebug>

#include <exception>

namespace brumora {

std::vector<StartupStep> StartupSequence::steps() const {
  // List order is running order: an error raised before installErrorCapture has run does not reach
  // its recorder, and the root comes after every other step.
  return {
      {QStringLiteral("ThemeService.load"), loadTheme},
      {QStringLiteral("DisplayService.init"), initDisplay},
      {QStringLiteral("LegacyCoordsMigration.runSafely"), runMigration},
      {QStringLiteral("CloudSyncService.init"), initCloudSync},
      {QStringLiteral("AdminService.init"), initAdmin},
      {QStringLiteral("DataSharingService.load"), loadDataSharing},
      {QStringLiteral("CloudSyncService.syncNow"), startFirstSync},
      {QStringLiteral("installErrorCapture"), installErrorCapture},
      {QStringLiteral("TelemetryService.start"), startTelemetry},
      {QStringLiteral("TutorialLauncher.install"), installTutorialLauncher},
      {QStringLiteral("TessivoLiteApp"), runRoot},
  };
}

void setSyncSteps(StartupSequence& sequence, AppContext& context) {
  // Both steps hold the context by reference, so it must outlive every run of the sequence.
  sequence.initCloudSync = [&context] { context.cloudSync().init(); };
  sequence.startFirstSync = [&context] { context.cloudSync().startSync(); };
}

std::vector<QString> runStartup(const StartupSequence& sequence) {
  std::vector<QString> failed;
  for (const StartupStep& step : sequence.steps()) {
    // A step left unset is skipped without counting as failed.
    if (!step.run) continue;
    try {
      step.run();
    } catch (const std::exception& e) {
      qWarning().noquote() << "[Startup]" << step.name << "failed:" << e.what();
      failed.push_back(step.name);
    } catch (...) {
      qWarning().noquote() << "[Startup]" << step.name << "failed";
      failed.push_back(step.name);
    }
  }
  return failed;
}

}  // namespace brumora
