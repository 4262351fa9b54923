// Starts the real program on a virtual X server of its own and watches its windows from outside.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <thread>

namespace brumora {
namespace {

using namespace std::chrono_literals;

// A hang guard only: the program normally starts and stops within a second or two.
constexpr auto kPatience = 30s;

struct XRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const XRect&, const XRect&) = default;
};

void PrintTo(const XRect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
}

// Xvfb on the first free display, for the lifetime of the object.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    _server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                         QStringLiteral("-dpi"), QStringLiteral("96"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!number.contains('\n') && std::chrono::steady_clock::now() < deadline &&
           _server.state() != QProcess::NotRunning) {
      _server.waitForReadyRead(100);
      number += _server.readAllStandardOutput();
    }
    if (number.contains('\n')) _name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  }
  ~VirtualDisplay() {
    _server.terminate();
    if (!_server.waitForFinished(5000)) _server.kill();
    _server.waitForFinished(5000);
  }
  [[nodiscard]] bool found() const { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }
  [[nodiscard]] const QString& name() const { return _name; }

 private:
  QProcess _server;
  QString _name;
};

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

QByteArray stringProperty(xcb_connection_t* c, xcb_window_t window, const char* name) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr),
      &std::free);
  if (!reply) return {};
  return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                    xcb_get_property_value_length(reply.get()));
}

// The user's close button, as a window manager reports it.
void requestClose(xcb_connection_t* c, xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom(c, "WM_PROTOCOLS");
  event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

struct TopLevel {
  bool overrideRedirect = false;
  XRect geometry;
  int maps = 0;
  std::optional<XRect> geometryWhenMapped;
  bool resizedWhileMapped = false;
  QByteArray themeVariantWhenMapped;
};

struct ScreenCase {
  const char* name;
  int width;
  int height;
  XRect expected;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class HostBinaryTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(HostBinaryTest, OneWindowOfPlacedSizeShownOnceAndExitZeroOnClose) {
  const ScreenCase& screen = GetParam();
  VirtualDisplay display(screen.width, screen.height);
  if (!display.found()) GTEST_SKIP() << "no Xvfb";
  ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";

  Connection connection(xcb_connect(display.name().toLatin1().constData(), nullptr));
  xcb_connection_t* c = connection.get();
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("DISPLAY"), display.name());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  environment.insert(QStringLiteral("BRUMORA_DATA_DIR"), home.filePath(QStringLiteral("data")));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QStringLiteral(BRUMORA_HOST_BINARY), {QStringLiteral("argument")});
  ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();

  std::map<xcb_window_t, TopLevel> windows;
  std::optional<xcb_window_t> mainWindow;
  bool closeRequested = false;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (program.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      switch (raw->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
          const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(raw);
          TopLevel& w = windows[e->window];
          w.overrideRedirect = e->override_redirect != 0;
          w.geometry = {e->x, e->y, e->width, e->height};
          break;
        }
        case XCB_CONFIGURE_NOTIFY: {
          const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(raw);
          TopLevel& w = windows[e->window];
          const XRect geometry{e->x, e->y, e->width, e->height};
          if (w.maps > 0 && (geometry.width != w.geometry.width || geometry.height != w.geometry.height)) {
            w.resizedWhileMapped = true;
          }
          w.geometry = geometry;
          break;
        }
        case XCB_MAP_NOTIFY: {
          const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(raw);
          TopLevel& w = windows[e->window];
          if (w.overrideRedirect) break;
          if (++w.maps == 1) {
            w.geometryWhenMapped = w.geometry;
            w.themeVariantWhenMapped = stringProperty(c, e->window, "_GTK_THEME_VARIANT");
          }
          if (!mainWindow) mainWindow = e->window;
          break;
        }
        default:
          break;
      }
    }
    if (mainWindow && !closeRequested) {
      requestClose(c, *mainWindow);
      closeRequested = true;
    }
    program.waitForFinished(20);
  }
  if (program.state() != QProcess::NotRunning) {
    program.kill();
    program.waitForFinished();
    FAIL() << "the program did not end after its window was closed";
  }

  ASSERT_TRUE(mainWindow) << "no window was shown";
  int shown = 0;
  for (const auto& [id, w] : windows) shown += w.maps > 0 ? 1 : 0;
  EXPECT_EQ(shown, 1);
  const TopLevel& window = windows[*mainWindow];
  EXPECT_EQ(window.maps, 1);
  EXPECT_EQ(window.geometryWhenMapped, screen.expected);
  EXPECT_FALSE(window.resizedWhileMapped);
  EXPECT_EQ(window.themeVariantWhenMapped, QByteArray("light"));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, HostBinaryTest,
    testing::Values(ScreenCase{"Landscape", 1280, 800, {0, 0, 750, 800}},
                    ScreenCase{"Portrait", 800, 1280, {0, 0, 800, 1280}},
                    ScreenCase{"NarrowerThanClient", 700, 600, {0, 0, 700, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
