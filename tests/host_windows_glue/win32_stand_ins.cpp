// The Win32 layer's functions over the scripted desktop. A window handle here is the X11 window
// that the toolkit made, as it is the native window on Windows.
#include "win32_stand_ins.h"

#include "win32/win32_host.h"

namespace brumora {

namespace {

std::string named(const char* call, HWND window) {
  return std::string(call) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

}  // namespace

test::StandInDesktop& test::standInDesktop() {
  static StandInDesktop desktop;
  return desktop;
}

void PrepareConsole() { test::standInDesktop().calls.push_back("console"); }
void OpenDebugConsole() { test::standInDesktop().calls.push_back("debug console"); }

void WatchConsoleEnd(void (*handler)(ConsoleEnd)) { test::standInDesktop().consoleEndHandler = handler; }

bool EnterComApartment() {
  test::standInDesktop().calls.push_back("com");
  return test::standInDesktop().comAvailable;
}
void LeaveComApartment() { test::standInDesktop().calls.push_back("leave com"); }

std::vector<std::string> CollectEntrypointArguments() { return test::standInDesktop().arguments; }

unsigned MonitorDpi(HMONITOR) { return test::standInDesktop().dpi; }

std::optional<HostWindowPlan> PlanHostWindow(WindowPoint origin, WindowSize size) {
  test::StandInDesktop& desktop = test::standInDesktop();
  desktop.calls.push_back("plan");
  return HostWindowPlan{
      planWindow(desktop.workArea, scaleForDpi(desktop.dpi), origin, size, desktop.frame),
      desktop.monitor, desktop.monitorName};
}

std::optional<std::uint32_t> ReadAppsUseLightTheme() { return test::standInDesktop().appsUseLightTheme; }
void ApplyTitleBarTheme(HWND window) { test::standInDesktop().calls.push_back(named("title bar", window)); }
void SuppressPenFeedback(HWND window) { test::standInDesktop().calls.push_back(named("pen", window)); }

// The toolkit on X11 hands the glue no Windows messages.
bool HandleHostWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return false; }

}  // namespace brumora
