#include <QApplication>

#include <memory>

#include "app_entry.h"
#include "host_platform.h"
#include "host_window.h"

int main(int argc, char** argv) {
  const brumora::HostProcess process;
  // Taken before the toolkit strips its own options from argv.
  std::vector<std::string> arguments = brumora::CollectEntrypointArguments(argc, argv);
  const std::unique_ptr<QApplication> application = brumora::createApplication(argc, argv);
  if (const std::optional<int> exitCode = brumora::claimDataFolder()) return *exitCode;
  const int exitCode = brumora::runHost({.setArguments = &brumora::setEntrypointArguments,
                           .registerPlugin = &brumora::registerPlatformPlugin,
                           .createRoot = &brumora::createApplicationRoot,
                           .leavesWithoutTeardown = &brumora::leavesWithoutTeardown,
                           .leaveNow = &brumora::leaveProcessNow},
                          std::move(arguments));
  // The window is gone: every write is made on the way out, and the application object and the
  // statics are left to the system, unless the clipboard needs the full teardown.
  brumora::leaveProcess(exitCode);
  return exitCode;
}
