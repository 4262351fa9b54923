#include "window_placement.h"

#include <algorithm>

namespace brumora {

namespace {

constexpr int kMinimumTrackWidth = 400;
constexpr int kMinimumTrackHeight = 550;

int scaled(int logical, double scale) { return static_cast<int>(logical * scale); }

}  // namespace

double scaleForDpi(unsigned dpi) { return dpi / static_cast<double>(kLogicalDpi); }

ScreenRect placeWindow(const ScreenRect& workArea, double scale, WindowPoint origin,
                       WindowSize size, FrameExtent frame) {
  if (workArea.width < workArea.height) return workArea;

  ScreenRect window;
  window.width = std::min(scaled(size.width, scale) + frame.width, workArea.width);
  window.height = size.height == 0
                      ? workArea.height
                      : std::min(scaled(size.height, scale) + frame.height, workArea.height);
  if (origin.x == 0 && origin.y == 0) {
    window.left = workArea.left;
    window.top = workArea.top;
  } else {
    window.left = scaled(origin.x, scale);
    window.top = scaled(origin.y, scale);
  }
  return window;
}

WindowSize minimumTrackSize(double scale, WindowSize workArea) {
  return {std::min(scaled(kMinimumTrackWidth, scale), workArea.width),
          std::min(scaled(kMinimumTrackHeight, scale), workArea.height)};
}

std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme) {
  if (!appsUseLightTheme) return std::nullopt;
  return *appsUseLightTheme == 0;
}

}  // namespace brumora
