/*
 * Starts an Xvfb process and, on request, openbox on it, and queries the display over plain XCB.
 * The server picks its own display number and prints it; the constructor waits for that line, so
 * an empty name() means that no server came up. The free xcb helpers wait for a reply on each
 * query, and startOpenbox polls with them until the window manager answers. The destructor ends
 * both processes.
 */
#pragma once

// A virtual X server (Xvfb) of its own for a test, optionally with a small decorating window
// manager (openbox) on it. Both end with the object.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace brumora::x11test {

// A hang guard only: servers start within a second or two.
inline constexpr auto kDisplayPatience = std::chrono::seconds(30);

struct XcbDisconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// Costs a round trip to the server on each call. The 0 asks the server to create a missing atom,
// so XCB_ATOM_NONE comes back only when there is no reply.
inline xcb_atom_t xcbAtom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

inline xcb_window_t xcbRoot(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The raw bytes of a property, or none when it is not set.
inline std::optional<QByteArray> xcbProperty(xcb_connection_t* c, xcb_window_t window, const char* name,
                                             std::uint32_t longLength = 256) {
  // The length counts units of four bytes: the default of 256 reads at most 1024 bytes, and a
  // longer property is cut off there. Offset 0 and the delete flag 0 leave the property in place
  // for further reads.
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, xcbAtom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, longLength),
          nullptr),
      &std::free);
  // A property that is not set still gets a reply, with no type; a null reply means that the
  // request itself failed.
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                    xcb_get_property_value_length(reply.get()));
}

inline std::vector<std::uint32_t> xcbCardinals(xcb_connection_t* c, xcb_window_t window, const char* name) {
  const std::optional<QByteArray> bytes = xcbProperty(c, window, name);
  std::vector<std::uint32_t> values;
  if (!bytes) return values;
  // Rounds down to whole 32-bit values: 16 bytes give four, and a remainder below four bytes is
  // dropped. A property that is not set gives the same empty list as one without values.
  values.resize(static_cast<std::size_t>(bytes->size()) / 4);
  if (!values.empty()) std::memcpy(values.data(), bytes->constData(), values.size() * 4);
  return values;
}

// The user's close button on `window`, as a window manager reports it (WM_DELETE_WINDOW).
inline void xcbRequestClose(xcb_connection_t* c, xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = xcbAtom(c, "WM_PROTOCOLS");
  event.data.data32[0] = xcbAtom(c, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the server delivers the event to the client that created the window.
  // XCB buffers requests, so without the flush the event could stay unsent.
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    // `-displayfd 1` makes the server choose a free display and write its number to standard
    // output, so displays running side by side do not collide.
    _server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                         QStringLiteral("-dpi"), QStringLiteral("96"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + kDisplayPatience;
    // The number may arrive in pieces, so only the newline ends it: "99\n" becomes ":99". Waiting
    // in steps of 100 ms lets the loop notice a server that has exited, well before the deadline.
    while (!number.contains('\n') && std::chrono::steady_clock::now() < deadline &&
           _server.state() != QProcess::NotRunning) {
      _server.waitForReadyRead(100);
      number += _server.readAllStandardOutput();
    }
    if (number.contains('\n')) _name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  }
  ~VirtualDisplay() {
    // The window manager goes first, while the display it is connected to still exists. Each
    // process gets five seconds to end by itself before it is killed.
    if (_windowManager.state() != QProcess::NotRunning) {
      _windowManager.terminate();
      if (!_windowManager.waitForFinished(5000)) _windowManager.kill();
      _windowManager.waitForFinished(5000);
    }
    _server.terminate();
    if (!_server.waitForFinished(5000)) _server.kill();
    _server.waitForFinished(5000);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Tells only whether Xvfb is installed; whether it started shows in name().
  [[nodiscard]] bool found() const { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }
  [[nodiscard]] const QString& name() const { return _name; }

  // Starts openbox and waits until it manages the screen; false when it is not installed or did
  // not come up.
  bool startWindowManager(const QString& home) {
    return !_name.isEmpty() && startOpenbox(_windowManager, _name, home);
  }

  static bool startOpenbox(QProcess& process, const QString& display, const QString& home) {
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) return false;
    // Built from empty, so openbox sees none of the other variables of the session that runs the
    // test.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("HOME"), home);
    if (qEnvironmentVariableIsSet("XAUTHORITY"))
      environment.insert(QStringLiteral("XAUTHORITY"), qEnvironmentVariable("XAUTHORITY"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(openbox, {QStringLiteral("--sm-disable")});
    if (!process.waitForStarted()) return false;
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    // The connection, and the probe window with it, ends with this function.
    XcbConnection connection(xcb_connect(display.toLatin1().constData(), nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) return false;
    // Ready once it answers a frame request for a window of ours, as the program will ask.
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = xcbRoot(c);
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = xcbAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    auto lastRequest = std::chrono::steady_clock::time_point();
    const auto deadline = std::chrono::steady_clock::now() + kDisplayPatience;
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline && process.state() == QProcess::Running) {
      // A request sent before a manager listens is lost, so it waits for the manager's mark on the
      // root window and is repeated every 200 ms until answered.
      if (std::chrono::steady_clock::now() - lastRequest > std::chrono::milliseconds(200) &&
          !xcbCardinals(c, root, "_NET_SUPPORTING_WM_CHECK").empty()) {
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(c);
        lastRequest = std::chrono::steady_clock::now();
      }
      // The answer is four border widths on the probe window, so any other count means that it is
      // not there yet.
      ready = xcbCardinals(c, probe, "_NET_FRAME_EXTENTS").size() == 4;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return ready;
  }

 private:
  QProcess _server;
  QProcess _windowManager;
  QString _name;
};

}  // namespace brumora::x11test
