#pragma once

#include <string>
#include <vector>

#include "window_placement.h"

class QWidget;

namespace brumora {
class HostWindow;
}

// The per-platform part of the host: host/win32 with host_platform_windows.cpp on Windows,
// host/linux elsewhere.
namespace brumora {

// Readies the process before the toolkit starts (on Windows: a console when started from one or
// under a debugger, and a single-threaded COM apartment) and undoes it at the end of scope.
class HostProcess {
 public:
  HostProcess();
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

 private:
  bool _comReady = false;
};

// The command-line words after the program name, UTF-8, in order.
[[nodiscard]] std::vector<std::string> CollectEntrypointArguments(int argc, char** argv);

// Places and sizes the hidden `window` on the work area of the monitor nearest `origin` for a
// client of `size` logical pixels, and sets how small the user may make it.
void placeHostWindow(QWidget& window, WindowPoint origin, WindowSize size);

// Creates the native window (still hidden), gives it the title bar the user's setting asks for and
// installs what keeps the window's platform behaviour while it lives, the end of the desktop
// session among it.
void prepareHostWindow(HostWindow& window);

}  // namespace brumora
