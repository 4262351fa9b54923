#pragma once
// A scripted desktop behind the Win32 layer's functions (host/win32/win32_host.h), for the host's
// Windows glue built on Linux: one monitor with its work area, DPI and window frame, the user's
// settings, and a log of what the glue asked of the layer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "window_placement.h"
#include "win32/win32_host.h"

namespace brumora::test {

struct StandInDesktop {
  ScreenRect monitor{0, 0, 1280, 800};
  ScreenRect workArea{0, 0, 1280, 760};
  unsigned dpi = 96;
  std::string monitorName;
  // What AdjustWindowRect adds around a client area.
  FrameInsets frame{8, 31, 8, 8};
  std::vector<std::string> arguments;
  std::optional<std::uint32_t> appsUseLightTheme;
  bool comAvailable = true;
  // "console", "com", "leave com", "plan", "title bar <window>", "pen <window>", in order.
  std::vector<std::string> calls;
  // What the glue gave WatchConsoleEnd last.
  void (*consoleEndHandler)(ConsoleEnd) = nullptr;
};

StandInDesktop& standInDesktop();

}  // namespace brumora::test
