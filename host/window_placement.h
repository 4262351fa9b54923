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

// The frame's thickness on each side, in the pixels of the work area.
struct FrameInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  [[nodiscard]] FrameExtent extent() const { return {left + right, top + bottom}; }
};

// Where the main window goes: its outer rectangle, frame included, and the client area inside it.
struct WindowPlan {
  ScreenRect frame;
  ScreenRect client;
  friend bool operator==(const WindowPlan&, const WindowPlan&) = default;
};

inline constexpr int kLogicalDpi = 96;

// Physical pixels per logical pixel for a monitor of `dpi` dots per inch.
[[nodiscard]] double scaleForDpi(unsigned dpi);

// Outer window rectangle for a client of `size` logical pixels (a height of 0 asks for the whole
// work-area height) at `origin` ((0, 0) asks for the work area's corner), on a monitor of `scale`.
// A portrait work area is filled whole.
[[nodiscard]] ScreenRect placeWindow(const ScreenRect& workArea, double scale, WindowPoint origin,
                                     WindowSize size, FrameExtent frame);

// placeWindow, with the client area that the frame leaves inside the outer rectangle.
[[nodiscard]] WindowPlan planWindow(const ScreenRect& workArea, double scale, WindowPoint origin,
                                    WindowSize size, FrameInsets frame);

// The smallest size the user can drag the window to on a monitor of `scale` whose work area is
// `workArea` big: never more than the work area, so the whole window always fits on it.
[[nodiscard]] WindowSize minimumTrackSize(double scale, WindowSize workArea);

// `physical`, a rectangle in the physical pixels of a monitor whose top-left corner is at
// `monitorOrigin`, in the coordinates of a toolkit that shows that monitor as a screen with its
// top-left corner at `screenOrigin` and `ratio` physical pixels to each of its own.
[[nodiscard]] ScreenRect toolkitRect(const ScreenRect& physical, WindowPoint monitorOrigin,
                                     WindowPoint screenOrigin, double ratio);

// Whether the title bar should be dark, from the user's "AppsUseLightTheme" value; no value
// (unreadable, or not a 32-bit number) leaves the title bar as it is.
[[nodiscard]] std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

}  // namespace brumora
