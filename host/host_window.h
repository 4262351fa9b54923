#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app_entry.h"
#include "window_placement.h"

namespace brumora {

// What the host needs of the application library, in the order it uses it.
struct ApplicationHooks {
  std::function<void(std::vector<std::string>)> setArguments;
  std::function<void(PlatformPlugin)> registerPlugin;
  std::function<bool(QWidget*)> createRoot;
  // Whether the process ends, once the event loop has, without tearing the toolkit down: the
  // window is then only hidden, and its screens are left to the process's end with the rest.
  std::function<bool()> leavesWithoutTeardown;
  // Ends the process at once, from inside the event loop, with every write of the close made and
  // the data folder given up: for the desktop session's end, after which the system ends the
  // process before the loop could return.
  std::function<void(int exitCode)> leaveNow;
};

// The main window. It is placed and created hidden, handed to the application to build its root
// in, and shown only once that root exists, so no empty window is ever seen.
class HostWindow : public QWidget {
 public:
  HostWindow(ApplicationHooks hooks, std::vector<std::string> arguments);

  // False when the application's root cannot be created; the window then stays hidden.
  [[nodiscard]] bool OpenWindow(const QString& title, WindowPoint origin, WindowSize size);
  // Whether closing the window ends the event loop.
  void SetExitOnClose(bool exitOnClose);
  // The desktop session ends (on Windows: WM_ENDSESSION): the window closes as its close button
  // closes it, and the process is left before this returns, since the system ends it right after.
  void EndSession();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void AttachPlatformPlugins();
  void Reveal();

  ApplicationHooks _hooks;
  std::vector<std::string> _arguments;
  bool _exitOnClose = false;
};

inline constexpr WindowSize kHostWindowSize{750, 0};

// Opens the main window and runs the event loop until it is closed. Answers the process exit code:
// 0 after the window was closed, 1 when the application's root cannot be created.
[[nodiscard]] int runHost(ApplicationHooks hooks, std::vector<std::string> arguments);

}  // namespace brumora
