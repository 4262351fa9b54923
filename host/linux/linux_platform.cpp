// Stand-ins for the Windows layer: the work area comes from the toolkit's screen, and the dark title
// bar follows the desktop's palette through the hint that X11 window managers read.
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef BRUMORA_HOST_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <cstring>
#include <optional>

#include "entrypoint_arguments.h"
#include "host_platform.h"

namespace brumora {

namespace {

constexpr int kMidLightness = 128;

// The desktop's choice in the form Windows stores it: 1 for light, 0 for dark.
std::optional<std::uint32_t> desktopUsesLightTheme() {
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  return window.lightness() >= kMidLightness ? 1u : 0u;
}

#ifdef BRUMORA_HOST_XCB
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

void setThemeVariant(QWidget& window, bool dark) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t property = internAtom(connection, "_GTK_THEME_VARIANT");
  const xcb_atom_t type = internAtom(connection, "UTF8_STRING");
  if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE) return;
  const char* variant = dark ? "dark" : "light";
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      property, type, 8, std::strlen(variant), variant);
  xcb_flush(connection);
}
#else
void setThemeVariant(QWidget&, bool) {}
#endif

}  // namespace

HostProcess::HostProcess() = default;
HostProcess::~HostProcess() = default;

std::vector<std::string> CollectEntrypointArguments(int argc, char** argv) {
  return entrypointArgumentsFromUtf8(argv, argc);
}

// The toolkit already works in logical pixels and scales them for the monitor itself: scale 1.
// The frame is known here only where the platform draws it; an X11 window manager adds its own
// after mapping.
void placeHostWindow(QWidget& window, WindowPoint origin, WindowSize size) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(origin.x, origin.y));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const WindowSize minimum = minimumTrackSize(1.0);
  window.setMinimumSize(minimum.width, minimum.height);
  window.winId();
  const QMargins margins =
      window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
  const FrameExtent frame{margins.left() + margins.right(), margins.top() + margins.bottom()};
  const QRect work = screen->availableGeometry();
  const ScreenRect placed =
      placeWindow({work.x(), work.y(), work.width(), work.height()}, 1.0, origin, size, frame);
  window.move(placed.left, placed.top);
  window.resize(placed.width - frame.width, placed.height - frame.height);
}

void prepareHostWindow(QWidget& window) {
  window.winId();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  if (const std::optional<bool> dark = darkTitleBarFor(desktopUsesLightTheme())) {
    setThemeVariant(window, *dark);
  }
}

}  // namespace brumora
