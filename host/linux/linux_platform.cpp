// Stand-ins for the Windows layer: the work area comes from the toolkit's screen, and the dark title
// bar follows the desktop's palette through the hint that X11 window managers read.
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPalette>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#ifdef BRUMORA_HOST_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "entrypoint_arguments.h"
#include "host_platform.h"
#include "host_window.h"

namespace brumora {

namespace {

constexpr int kMidLightness = 128;
constexpr const char* kDesktopClass = "Brumora";
constexpr const char* kDesktopFileName = "brumora";
// A window manager answers a frame request at once; this only bounds the wait for one that never
// does (or a machine too busy to let it).
constexpr auto kFrameExtentsPatience = std::chrono::milliseconds(1000);

// The desktop's choice in the form Windows stores it: 1 for light, 0 for dark.
std::optional<std::uint32_t> desktopUsesLightTheme() {
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  return window.lightness() >= kMidLightness ? 1u : 0u;
}

void setBackgroundPixel(QWidget& window, const QColor& colour);

// The pipe through which a quit signal wakes the event loop: [0] read by the loop, [1] written by
// the handler.
int gQuitSignalPipe[2] = {-1, -1};

// All a signal handler may safely do here: one byte into the pipe, errno kept for the code it
// interrupted.
void wakeLoopOnQuitSignal(int signalNumber) {
  const int saved = errno;
  const char byte = static_cast<char>(signalNumber);
  const ssize_t written = ::write(gQuitSignalPipe[1], &byte, 1);
  (void)written;  // a full pipe already holds a wake-up
  errno = saved;
}

// A session's end (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT) end the program as
// its close button does: the loop, woken through the pipe, closes `window`, so every write of the
// close is made and the folder's lock is given up. Installed once, for the first window.
void closeOnQuitSignals(QWidget& window) {
  static bool installed = false;
  if (installed) return;
  if (::pipe2(gQuitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    qWarning("[Host] quit signals keep their default action: no pipe (errno %d)", errno);
    return;
  }
  installed = true;
  auto* notifier = new QSocketNotifier(gQuitSignalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char bytes[16];
    while (::read(gQuitSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    qInfo("[Host] a quit signal came: the window closes");
    window.close();
  });
  struct sigaction action {};
  action.sa_handler = &wakeLoopOnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signalNumber, &action, nullptr);
}

class BackgroundBeforeMapping : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) {
      setBackgroundPixel(*widget, widget->palette().color(QPalette::Window));
    }
    return QObject::eventFilter(watched, event);
  }
};

#ifdef BRUMORA_HOST_XCB
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

std::optional<std::vector<std::uint32_t>> cardinals(xcb_connection_t* connection, xcb_window_t window,
                                                    xcb_atom_t property, xcb_atom_t type) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, 64), nullptr);
  std::optional<std::vector<std::uint32_t>> values;
  if (reply != nullptr && reply->format == 32 && reply->type == type) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.emplace(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

// The frame a decorating window manager will put around `window` (left, right, top, bottom),
// asked for before the window is mapped (_NET_REQUEST_FRAME_EXTENTS). None without a window
// manager or when it does not answer in time.
std::optional<QMargins> requestFrameExtents(QWidget& window) {
  xcb_connection_t* connection = x11Connection();
  if (connection == nullptr) return std::nullopt;
  const xcb_window_t root = rootWindow(connection);
  const xcb_atom_t window32 = XCB_ATOM_WINDOW;
  const std::optional<std::vector<std::uint32_t>> manager =
      cardinals(connection, root, internAtom(connection, "_NET_SUPPORTING_WM_CHECK"), window32);
  if (!manager || manager->empty()) return std::nullopt;

  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = id;
  request.type = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(connection);
  const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
  const auto deadline = std::chrono::steady_clock::now() + kFrameExtentsPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto values = cardinals(connection, id, extents, XCB_ATOM_CARDINAL);
    if (values && values->size() == 4) {
      return QMargins(static_cast<int>((*values)[0]), static_cast<int>((*values)[2]),
                      static_cast<int>((*values)[1]), static_cast<int>((*values)[3]));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

// The background the server shows before the first paint: the window's own colour, not black.
void setBackgroundPixel(QWidget& window, const QColor& colour) {
  xcb_connection_t* connection = x11Connection();
  if (connection == nullptr) return;
  const std::uint32_t pixel = colour.rgb() & 0xFFFFFFu;
  xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window.winId()),
                               XCB_CW_BACK_PIXEL, &pixel);
  xcb_flush(connection);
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
std::optional<QMargins> requestFrameExtents(QWidget&) { return std::nullopt; }
void setBackgroundPixel(QWidget&, const QColor&) {}
void setThemeVariant(QWidget&, bool) {}
#endif

}  // namespace

// The window class ("Brumora") and desktop file name ("brumora") match assets/linux/brumora.desktop;
// both are read when the first window is created.
HostProcess::HostProcess() {
  QCoreApplication::setApplicationName(QString::fromLatin1(kDesktopClass));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}
HostProcess::~HostProcess() = default;

std::vector<std::string> CollectEntrypointArguments(int argc, char** argv) {
  return entrypointArgumentsFromUtf8(argv, argc);
}

// The toolkit already works in logical pixels and scales them for the monitor itself: scale 1.
// Under an X11 window manager the frame is asked for before mapping; elsewhere the toolkit
// reports what it knows.
void placeHostWindow(QWidget& window, WindowPoint origin, WindowSize size) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(origin.x, origin.y));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  window.winId();
  std::optional<QMargins> extents;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) extents = requestFrameExtents(window);
  const QMargins margins = extents              ? *extents
                           : window.windowHandle() != nullptr ? window.windowHandle()->frameMargins()
                                                              : QMargins();
  const FrameExtent frame{margins.left() + margins.right(), margins.top() + margins.bottom()};
  const QRect work = screen->availableGeometry();
  const WindowSize minimum = minimumTrackSize(1.0, {work.width(), work.height()});
  window.setMinimumSize(std::max(0, minimum.width - frame.width),
                        std::max(0, minimum.height - frame.height));
  const ScreenRect placed =
      placeWindow({work.x(), work.y(), work.width(), work.height()}, 1.0, origin, size, frame);
  // The client's own rectangle inside the frame: the window manager puts the frame around it.
  window.setGeometry(placed.left + margins.left(), placed.top + margins.top(),
                     placed.width - frame.width, placed.height - frame.height);
}

// The session's end reaches the program as SIGTERM here, which the event loop turns into a close.
void prepareHostWindow(HostWindow& window) {
  // The icon's images are decoded and handed to the window manager right after the window is
  // mapped: the first image read loads the image readers and decodes both sizes (10-20 ms), which
  // a window manager shows only once the window is there anyway.
  QMetaObject::invokeMethod(
      &window,
      [&window] {
        QIcon icon;
        for (const char* size : {"48", "256"})
          icon.addFile(QStringLiteral(":/assets/linux/brumora-%1.png").arg(QLatin1String(size)));
        window.setWindowIcon(icon);
      },
      Qt::QueuedConnection);
  closeOnQuitSignals(window);
  window.winId();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // The show event comes before the window is mapped, after the application set its theme.
  window.installEventFilter(new BackgroundBeforeMapping(&window));
  if (const std::optional<bool> dark = darkTitleBarFor(desktopUsesLightTheme())) {
    setThemeVariant(window, *dark);
  }
}

}  // namespace brumora
