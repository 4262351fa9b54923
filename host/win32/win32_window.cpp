#include "win32_host.h"

#include <dwmapi.h>

#include <climits>

#include "entrypoint_arguments.h"

namespace brumora {

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kDarkModeAttribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// Press-and-hold, pen-tap feedback, pen-barrel feedback and flicks disabled.
constexpr ULONG_PTR kPenServiceFlags = 0x00010019;
// Pen barrel visualisation, pen tap, pen double tap, pen press-and-hold, pen right tap,
// touch press-and-hold, touch right tap, press-and-tap gesture.
constexpr int kFeedbackTypes[] = {2, 3, 4, 5, 6, 9, 10, 11};

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using SetWindowFeedbackSettingFn = BOOL(WINAPI*)(HWND, int, DWORD, UINT32, const void*);

template <typename Fn>
Fn lookUp(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

FrameInsets frameInsets() {
  RECT frame{0, 0, 0, 0};
  ::AdjustWindowRect(&frame, kWindowStyle, FALSE);
  return {-frame.left, -frame.top, frame.right, frame.bottom};
}

ScreenRect screenRect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

}  // namespace

unsigned MonitorDpi(HMONITOR monitor) {
  unsigned dpi = kLogicalDpi;
  // Shcore is not present before Windows 8.1; the screen's own DPI is the fallback.
  if (HMODULE shcore = ::LoadLibraryW(L"Shcore.dll")) {
    if (auto getDpi = lookUp<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor")) {
      UINT x = 0;
      UINT y = 0;
      if (SUCCEEDED(getDpi(monitor, kEffectiveDpi, &x, &y)) && x > 0) dpi = x;
    }
    ::FreeLibrary(shcore);
    return dpi;
  }
  if (HDC screen = ::GetDC(nullptr)) {
    dpi = static_cast<unsigned>(::GetDeviceCaps(screen, LOGPIXELSX));
    ::ReleaseDC(nullptr, screen);
  }
  return dpi;
}

std::optional<HostWindowPlan> PlanHostWindow(WindowPoint origin, WindowSize size) {
  const POINT point{origin.x, origin.y};
  HMONITOR monitor = ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  if (!::GetMonitorInfoW(monitor, &info)) return std::nullopt;
  const WindowPlan window = planWindow(screenRect(info.rcWork), scaleForDpi(MonitorDpi(monitor)),
                                       origin, size, frameInsets());
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return HostWindowPlan{window, screenRect(info.rcMonitor),
                        WideToUtf8(reinterpret_cast<const char16_t*>(info.szDevice))};
}

std::optional<std::uint32_t> ReadAppsUseLightTheme() {
  DWORD value = 0;
  DWORD length = sizeof(value);
  const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue,
                                        RRF_RT_REG_DWORD, nullptr, &value, &length);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

void ApplyTitleBarTheme(HWND window) {
  const std::optional<bool> dark = darkTitleBarFor(ReadAppsUseLightTheme());
  if (!dark) return;
  const BOOL enabled = *dark ? TRUE : FALSE;
  ::DwmSetWindowAttribute(window, kDarkModeAttribute, &enabled, sizeof(enabled));
}

void SuppressPenFeedback(HWND window) {
  if (window == nullptr) return;
  ::SetPropW(window, L"MicrosoftTabletPenServiceProperty",
             reinterpret_cast<HANDLE>(kPenServiceFlags));
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  auto setFeedback = lookUp<SetWindowFeedbackSettingFn>(user32, "SetWindowFeedbackSetting");
  if (setFeedback == nullptr) return;
  const BOOL off = FALSE;
  for (int type : kFeedbackTypes) setFeedback(window, type, 0, sizeof(off), &off);
}

bool HandleHostWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                             LRESULT* result) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
      MONITORINFO info{};
      info.cbSize = sizeof(info);
      // A monitor that cannot be read bounds nothing.
      WindowSize workArea{INT_MAX, INT_MAX};
      if (::GetMonitorInfoW(monitor, &info)) {
        const ScreenRect work = screenRect(info.rcWork);
        workArea = {work.width, work.height};
      }
      const WindowSize minimum = minimumTrackSize(scaleForDpi(MonitorDpi(monitor)), workArea);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize.x = minimum.width;
      limits->ptMinTrackSize.y = minimum.height;
      *result = 0;
      return true;
    }
    case WM_DPICHANGED:
      // The toolkit rescales its content and moves the window to the suggested rectangle itself,
      // except when its own move to another monitor caused the change: it has then sized the
      // window for the new DPI already, and applying the suggestion as well would scale it twice.
      return false;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplyTitleBarTheme(window);
      return false;
    default:
      return false;
  }
}

}  // namespace brumora
