#pragma once

#include <cstdint>
#include <optional>

// Placement rules of the main window, shared by every platform layer. Plain integers and no
// toolkit or system headers, so the Windows layer can use them as they are.
namespace brumora {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct WindowPoint {
  int x = 0;
  int y = 0;
};

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// What the window frame adds to a client size (title bar and borders), in the pixels of the work area.
struct FrameExtent {
  int width = 0;
  int height = 0;
};

inline constexpr int kLogicalDpi = 96;

// Physical pixels per logical pixel for a monitor of `dpi` dots per inch.
[[nodiscard]] double scaleForDpi(unsigned dpi);

// Outer window rectangle for a client of `size` logical pixels (a height of 0 asks for the whole
// work-area height) at `origin` ((0, 0) asks for the work area's corner), on a monitor of `scale`.
// A portrait work area is filled whole.
[[nodiscard]] ScreenRect placeWindow(const ScreenRect& workArea, double scale, WindowPoint origin,
                                     WindowSize size, FrameExtent frame);

// The smallest size the user can drag the window to on a monitor of `scale` whose work area is
// `workArea` big: never more than the work area, so the whole window always fits on it.
[[nodiscard]] WindowSize minimumTrackSize(double scale, WindowSize workArea);

// Whether the title bar should be dark, from the user's "AppsUseLightTheme" value; no value
// (unreadable, or not a 32-bit number) leaves the title bar as it is.
[[nodiscard]] std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

}  // namespace brumora
