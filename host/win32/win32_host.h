#pragma once
// The Windows side of the host, in plain Win32: no toolkit headers here, so that the code builds
// (and is compile-checked) without the toolkit.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "window_placement.h"

namespace brumora {

// Attaches to the parent process's console; failing that, opens one when a debugger is attached.
void PrepareConsole();
// Gives the process a console for its standard output and error streams.
void OpenDebugConsole();

// What the console the program is attached to (started from a command prompt, or under a
// debugger) asks of it: Ctrl+C or Ctrl+Break leave the process running after the handler; the
// console's closing, and a logoff or shutdown told through it, end it once the handler returns.
enum class ConsoleEnd { interrupt, closing };
// Calls `handler` on a thread of the system's each time the console asks the program to end,
// instead of the system's default, which ends the process at once.
void WatchConsoleEnd(void (*handler)(ConsoleEnd));

// Puts the thread in a single-threaded COM apartment; true when LeaveComApartment must follow.
[[nodiscard]] bool EnterComApartment();
void LeaveComApartment();

// The process's command-line words after the program name, UTF-8; empty when the command line
// cannot be split.
[[nodiscard]] std::vector<std::string> CollectEntrypointArguments();

// Dots per inch of `monitor`, 96 when the system cannot tell.
[[nodiscard]] unsigned MonitorDpi(HMONITOR monitor);

// Where a window with a client of `size` logical pixels at `origin` goes on the work area of the
// monitor nearest `origin`, in physical pixels, with that monitor's rectangle and device name.
// The window itself is placed by whoever owns it (the toolkit must know its place before it shows
// it). None when the monitor cannot be read.
struct HostWindowPlan {
  WindowPlan window;
  ScreenRect monitor;
  std::string monitorName;  // UTF-8
};
[[nodiscard]] std::optional<HostWindowPlan> PlanHostWindow(WindowPoint origin, WindowSize size);

// The user's "AppsUseLightTheme" value when it is present as a 32-bit number.
[[nodiscard]] std::optional<std::uint32_t> ReadAppsUseLightTheme();
// Gives `window` a dark title bar exactly when the user's Windows theme is dark; leaves it as it is
// when the setting cannot be read.
void ApplyTitleBarTheme(HWND window);
// Turns off the pen and touch feedback (press-and-hold circles, tap ripples, flicks) for `window`.
void SuppressPenFeedback(HWND window);

// The main window's own message handling: minimum track size and title-bar theme.
// Answers true with `*result` set when the message needs no further handling.
bool HandleHostWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                             LRESULT* result);

}  // namespace brumora
