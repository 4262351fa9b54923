#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace brumora {

class AppContext;

// One step of start-up. Steps run strictly in order; a step that fails prints a "[Startup]" line
// and the sequence goes on with that step's defaults, so the program always reaches its window.
struct StartupStep {
  QString name;
  std::function<void()> run;
};

// The steps in their fixed order: theme, display, coordinate migration, synchronisation,
// administrator and consent services, the first synchronisation (started, not awaited), error
// capture, telemetry, tutorial hooks, and finally the root element.
struct StartupSequence {
  std::function<void()> loadTheme;
  std::function<void()> initDisplay;
  std::function<void()> runMigration;
  std::function<void()> initCloudSync;
  std::function<void()> initAdmin;
  std::function<void()> loadDataSharing;
  std::function<void()> startFirstSync;
  std::function<void()> installErrorCapture;
  std::function<void()> startTelemetry;
  std::function<void()> installTutorialLauncher;
  std::function<void()> runRoot;

  [[nodiscard]] std::vector<StartupStep> steps() const;
};

// Fills the synchronisation's two steps over `context`: the last-sync time restored, then the first
// run started without waiting for it.
void setSyncSteps(StartupSequence& sequence, AppContext& context);

// Runs every step; returns the names of those that failed.
std::vector<QString> runStartup(const StartupSequence& sequence);

}  // namespace brumora
