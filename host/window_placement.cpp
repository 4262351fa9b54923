/*
 * Computes where the main window goes on a monitor and converts the result between coordinate
 * systems, purely from its arguments and with no state. planWindow takes the outer rectangle from
 * placeWindow and subtracts the frame insets to get the client area. The scale comes from
 * scaleForDpi, so 144 dpi gives 1.5.
 */
#include "window_placement.h"

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

constexpr int kMinimumTrackWidth = 400;
constexpr int kMinimumTrackHeight = 550;

// Truncates toward zero: 333 at scale 1.25 is 416.25 and becomes 416.
int scaled(int logical, double scale) { return static_cast<int>(logical * scale); }

}  // namespace

double scaleForDpi(unsigned dpi) { return dpi / static_cast<double>(kLogicalDpi); }

ScreenRect placeWindow(const ScreenRect& workArea, double scale, WindowPoint origin,
                       WindowSize size, FrameExtent frame) {
  if (workArea.width < workArea.height) return workArea;

  ScreenRect window;
  // The frame is added unscaled: 400 at 1.5 with a frame 16 wide gives 616, unless the work area
  // is narrower.
  window.width = std::min(scaled(size.width, scale) + frame.width, workArea.width);
  window.height = size.height == 0
                      ? workArea.height
                      : std::min(scaled(size.height, scale) + frame.height, workArea.height);
  if (origin.x == 0 && origin.y == 0) {
    window.left = workArea.left;
    window.top = workArea.top;
  } else {
    // Reached when either coordinate is non-zero: (0, 50) at scale 2 gives left 0, top 100.
    window.left = scaled(origin.x, scale);
    window.top = scaled(origin.y, scale);
  }
  return window;
}

WindowPlan planWindow(const ScreenRect& workArea, double scale, WindowPoint origin, WindowSize size,
                      FrameInsets frame) {
  const FrameExtent extent = frame.extent();
  const ScreenRect outer = placeWindow(workArea, scale, origin, size, extent);
  return {outer, {outer.left + frame.left, outer.top + frame.top, outer.width - extent.width,
                  outer.height - extent.height}};
}

WindowSize minimumTrackSize(double scale, WindowSize workArea) {
  return {std::min(scaled(kMinimumTrackWidth, scale), workArea.width),
          std::min(scaled(kMinimumTrackHeight, scale), workArea.height)};
}

ScreenRect toolkitRect(const ScreenRect& physical, WindowPoint monitorOrigin, WindowPoint screenOrigin,
                       double ratio) {
  // Rounds to nearest: 101 pixels at ratio 2 become 51.
  const auto toolkit = [ratio](int length) { return static_cast<int>(std::lround(length / ratio)); };
  return {screenOrigin.x + toolkit(physical.left - monitorOrigin.x),
          screenOrigin.y + toolkit(physical.top - monitorOrigin.y), toolkit(physical.width),
          toolkit(physical.height)};
}

std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme) {
  if (!appsUseLightTheme) return std::nullopt;
  return *appsUseLightTheme == 0;
}

}  // namespace brumora
