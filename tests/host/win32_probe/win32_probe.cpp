// The Win32 layer of the host run for real, on Windows or under Wine (make wine-probe): built with
// the program's own resource script, it checks what the layer and the resources give on the
// machine it runs on and prints one line per check; the exit code is the number of failed checks.
// The expected arguments are passed on its command line by scripts/wine-probe.sh.
#include "win32/win32_host.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app_version.h"
#include "entrypoint_arguments.h"

namespace {

// Counted up by check and returned by main, so it must cover all checks of the run.
int failures = 0;

// A failed check does not stop the probe. Where later steps need what was checked, the caller has
// to return by itself.
void check(bool holds, const std::string& what) {
  std::printf("%s %s\n", holds ? "ok  " : "FAIL", what.c_str());
  if (!holds) ++failures;
}

std::string text(const brumora::ScreenRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.width) +
         " x " + std::to_string(r.height);
}

// What the system makes of UTF-16 text, invalid text refused, as the layer must.
std::string systemUtf8(const std::u16string& wide) {
  // wchar_t has 16 bits on Windows, so the same code units can be read through either type.
  const auto* w = reinterpret_cast<const wchar_t*>(wide.c_str());
  // With -1 the system reads up to the terminating null and counts it in the result; no output
  // buffer is given yet, only the size is asked for.
  const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w, -1, nullptr, 0, nullptr, nullptr);
  // 0 is a refusal, as for an unpaired surrogate, and 1 is the terminator alone. Both give an
  // empty string, so refused and empty text look the same here.
  if (length <= 1) return {};
  std::string out(static_cast<std::size_t>(length - 1), '\0');
  // This time the length is given without the terminator, so length - 1 bytes are exactly enough:
  // U+00E9 is counted as 3 above and written as 2. A null inside the text would make the two calls
  // disagree; the ranges used below start at 0x01.
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w, static_cast<int>(wide.size()), out.data(),
                            length - 1, nullptr, nullptr) == 0) {
    return {};
  }
  return out;
}

void checkConversion() {
  // A fixed seed gives the same texts on each run of the same build, so a difference can be
  // reproduced.
  std::mt19937 random(124);
  std::uniform_int_distribution<int> length(0, 12);
  // Code units from every range, surrogates (paired and not) included.
  const std::vector<std::pair<char16_t, char16_t>> ranges{
      {0x01, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xD800, 0xDBFF}, {0xDC00, 0xDFFF}, {0xE000, 0xFFFF}};
  // The range is drawn first and the unit within it second, which makes about one unit in three a
  // surrogate. Drawn evenly from all 16-bit values, only one in 32 would be.
  std::uniform_int_distribution<std::size_t> range(0, ranges.size() - 1);
  int differing = 0;
  constexpr int kStrings = 50000;
  for (int i = 0; i < kStrings; ++i) {
    std::u16string wide;
    // The length is drawn once, when the loop starts; 0 leaves the text empty, which is compared
    // too.
    for (int n = length(random); n > 0; --n) {
      const auto& [low, high] = ranges[range(random)];
      wide += static_cast<char16_t>(std::uniform_int_distribution<int>(low, high)(random));
    }
    if (brumora::WideToUtf8(wide.c_str()) != systemUtf8(wide)) ++differing;
  }
  check(differing == 0, "WideToUtf8 equals the system's conversion on " + std::to_string(kStrings) +
                            " random texts (" + std::to_string(differing) + " differ)");
}

void checkArguments(const std::vector<std::string>& expected) {
  const std::vector<std::string> arguments = brumora::CollectEntrypointArguments();
  std::string shown;
  // The brackets make empty arguments and spaces at the ends visible in the output.
  for (const std::string& a : arguments) shown += "[" + a + "]";
  check(arguments == expected, "arguments after the program name, UTF-8: " + shown);
}

void checkPlacement() {
  // Origin (0, 0) asks for the work area's corner and height 0 for its full height; 750 is the
  // client width before scaling.
  const std::optional<brumora::HostWindowPlan> plan = brumora::PlanHostWindow({0, 0}, {750, 0});
  check(plan.has_value(), "the primary monitor can be read");
  if (!plan) return;
  HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  // GetMonitorInfoW refuses a structure whose size is not filled in.
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(monitor, &info);
  // The system gives the edges of the rectangle, ScreenRect holds a corner and a size, hence the
  // subtractions.
  const brumora::ScreenRect work{info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                                 info.rcWork.bottom - info.rcWork.top};
  const unsigned dpi = brumora::MonitorDpi(monitor);
  std::printf("     monitor %s, work area %s, %u DPI\n", plan->monitorName.c_str(), text(work).c_str(), dpi);
  const brumora::ScreenRect& frame = plan->window.frame;
  check(frame.left == work.left && frame.top == work.top, "the window at the work area's corner: " + text(frame));
  // A square work area is not portrait and takes the other branch.
  if (work.width < work.height) {
    check(frame == work, "a portrait work area is filled");
  } else {
    check(frame.height == work.height, "as tall as the work area");
    // The cast drops the fraction: at 120 DPI the scale is 1.25, and 937.5 becomes 937.
    const int client = static_cast<int>(750 * brumora::scaleForDpi(dpi));
    // Frame width less client width is what the borders take. On a work area 600 wide with 16
    // pixels of borders the client can have 584 at most.
    check(plan->window.client.width == std::min(client, work.width - (frame.width - plan->window.client.width)),
          "a client " + std::to_string(client) + " pixels wide, or the work area's width: " +
              text(plan->window.client));
  }
}

// The layer sees each message first, as in the host; what it does not handle goes to the system's
// default. Messages sent while CreateWindowExW is still running come through here too.
LRESULT CALLBACK probeProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (brumora::HandleHostWindowMessage(window, message, wparam, lparam, &result)) return result;
  return ::DefWindowProcW(window, message, wparam, lparam);
}

void checkWindow() {
  HINSTANCE module = ::GetModuleHandleW(nullptr);
  // The toolkit's window class loads the group named IDI_ICON1; 101 is the program's number.
  check(::LoadImageW(module, L"IDI_ICON1", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE) != nullptr,
        "the icon named IDI_ICON1 loads");
  // The number is passed in place of a name pointer. Sizes of 0 with LR_DEFAULTSIZE ask for the
  // system's icon size.
  check(::LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE) != nullptr,
        "the icon 101 loads");

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = probeProcedure;
  windowClass.hInstance = module;
  windowClass.lpszClassName = L"BRUMORA_PROBE";
  ::RegisterClassW(&windowClass);
  // Made without WS_VISIBLE and not shown afterwards: the checks need only a window handle.
  HWND window = ::CreateWindowExW(0, L"BRUMORA_PROBE", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                  nullptr, nullptr, module, nullptr);
  check(window != nullptr, "a window of the host's style can be made");
  if (window == nullptr) return;
  MINMAXINFO limits{};
  ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(monitor, &info);
  const double scale = brumora::scaleForDpi(brumora::MonitorDpi(monitor));
  const int workWidth = info.rcWork.right - info.rcWork.left;
  const int workHeight = info.rcWork.bottom - info.rcWork.top;
  // Each side is scaled, cut to a whole pixel and then held to the work area: at 144 DPI 400 x 550
  // becomes 600 x 825, and on a work area 760 high 600 x 760.
  const int width = std::min(static_cast<int>(400 * scale), workWidth);
  const int height = std::min(static_cast<int>(550 * scale), workHeight);
  check(limits.ptMinTrackSize.x == width && limits.ptMinTrackSize.y == height,
        "the minimum size " + std::to_string(limits.ptMinTrackSize.x) + " x " +
            std::to_string(limits.ptMinTrackSize.y) + " is 400 x 550 scaled, within the work area");
  // A DPI change is the toolkit's to apply: it knows whether its own move caused it.
  RECT before{};
  ::GetWindowRect(window, &before);
  // Moved by 40 and larger by 100 each way, so applying it would change both position and size and
  // show in the comparison.
  RECT suggested{before.left + 40, before.top + 40, before.right + 140, before.bottom + 140};
  LRESULT ignored = 0;
  // Called directly instead of sent, so that DefWindowProcW gets no chance to act on the message
  // and only the layer's own answer is seen.
  const bool handled = brumora::HandleHostWindowMessage(window, WM_DPICHANGED, MAKEWPARAM(144, 144),
                                                        reinterpret_cast<LPARAM>(&suggested), &ignored);
  RECT after{};
  ::GetWindowRect(window, &after);
  check(!handled && std::memcmp(&before, &after, sizeof(RECT)) == 0,
        "a DPI change is passed on to the toolkit, the window left where it is");
  brumora::ApplyTitleBarTheme(window);
  brumora::SuppressPenFeedback(window);
  // The property holds a plain number in a HANDLE, not an object to close. It is read before the
  // window is destroyed.
  check(::GetPropW(window, L"MicrosoftTabletPenServiceProperty") == reinterpret_cast<HANDLE>(0x00010019),
        "the pen service property is set");
  ::DestroyWindow(window);
}

void checkVersionBlock() {
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
  std::vector<char> block(size);
  // A size of 0 means there is no version block; the read is then not tried.
  const bool read = size > 0 && ::GetFileVersionInfoW(path, 0, size, block.data());
  check(read, "the version block can be read");
  if (!read) return;
  // VerQueryValueW gives pointers into `block`, so the vector must outlive `fixed` and `value` and
  // must not be resized.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
  // Each 32-bit half packs two numbers, the first in the high word: 1.4.6 with build 28 is
  // 0x00010004 and 0x0006001C.
  const bool fixedVersion =
      fixed != nullptr && fixed->dwFileVersionMS == ((BRUMORA_VERSION_MAJOR << 16) | BRUMORA_VERSION_MINOR) &&
      fixed->dwFileVersionLS == ((BRUMORA_VERSION_PATCH << 16) | BRUMORA_BUILD_NUMBER);
  check(fixedVersion, "the fixed file version is the project's version and build number");
  for (const wchar_t* key : {L"\\StringFileInfo\\040904e4\\FileVersion", L"\\StringFileInfo\\040904e4\\ProductVersion"}) {
    // Null again for each key, so a text that is not found fails as empty instead of passing with
    // the one before.
    wchar_t* value = nullptr;
    ::VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&value), &length);
    const std::string utf8 =
        value != nullptr ? brumora::WideToUtf8(reinterpret_cast<const char16_t*>(value)) : std::string();
    check(utf8 == BRUMORA_VERSION_WITH_BUILD, "version text " + utf8);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool com = brumora::EnterComApartment();
  check(com, "a single-threaded COM apartment");
  std::vector<std::string> expected;
  for (int i = 1; i < argc; ++i) expected.emplace_back(argv[i]);
  // argv is in the ANSI code page; the script passes the words as UTF-8 in a file instead.
  if (const char* file = std::getenv("BRUMORA_PROBE_ARGUMENTS")) {
    // The file replaces the command line even when it cannot be opened; the expected list is then
    // empty.
    expected.clear();
    if (FILE* in = std::fopen(file, "rb")) {
      std::string word;
      for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
        // A word ends at its newline, so "a", an empty line and "b" give three arguments, the
        // second empty. Text after the last newline is dropped.
        if (c == '\n') {
          expected.push_back(word);
          word.clear();
        } else {
          word += static_cast<char>(c);
        }
      }
      std::fclose(in);
    }
  }
  checkArguments(expected);
  checkConversion();
  checkPlacement();
  checkWindow();
  checkVersionBlock();
  // Reached for the link; a console's end is not raised here.
  brumora::WatchConsoleEnd([](brumora::ConsoleEnd) {});
  const std::optional<std::uint32_t> theme = brumora::ReadAppsUseLightTheme();
  std::printf("     AppsUseLightTheme: %s\n", theme ? std::to_string(*theme).c_str() : "none");
  // What is right depends on the machine's settings, so the value is checked only when the caller
  // names it; "none" stands for a value that could not be read.
  if (const char* expectedTheme = std::getenv("BRUMORA_PROBE_LIGHT_THEME")) {
    const std::string want = expectedTheme;
    check(want == (theme ? std::to_string(*theme) : std::string("none")),
          "the title bar's theme value is read as " + want);
  }
  // Only an apartment that was entered may be left.
  if (com) brumora::LeaveComApartment();
  std::printf("%d failed\n", failures);
  return failures;
}
