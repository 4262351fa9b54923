// Starts the real program on a virtual X server of its own and watches its windows from outside.
#include "host/sanitizer_settings.h"
#include "support/virtual_display.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QColor>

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

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of XRect
// for failures to show readable numbers.
void PrintTo(const XRect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
}

using x11test::VirtualDisplay;

// xcb_connect returns an object even when connecting fails, and that one too must be released with
// xcb_disconnect. The tests therefore wrap the pointer first and check xcb_connection_has_error
// afterwards.
struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// The 0 passed for only_if_exists makes the server create a name it does not know yet, so
// XCB_ATOM_NONE comes back only when the request itself fails. Each call waits for a reply from
// the server.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Accepts a property of any type and reads at most 256 four-byte units, which is 1024 bytes;
// anything longer is cut. A missing property and a failed request both give an empty array, so
// callers cannot tell them apart.
QByteArray stringProperty(xcb_connection_t* c, xcb_window_t window, const char* name) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr),
      &std::free);
  if (!reply) return {};
  // The explicit length keeps NUL bytes inside the value, which the WM_CLASS comparison relies on,
  // and the bytes are copied before the reply is freed.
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
  // With an empty event mask the server delivers the event to the client that created the window,
  // so this works with or without a window manager.
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  // Requests wait in a local buffer, and polling for events does not send them; without the flush
  // the close might never reach the program.
  xcb_flush(c);
}

// What the events have told about one child of the root window. The geometry follows each change,
// while the WhenMapped values are taken at the first map and then stay, so they show the state in
// which the user first saw the window.
struct TopLevel {
  bool overrideRedirect = false;
  XRect geometry;
  int maps = 0;
  std::optional<XRect> geometryWhenMapped;
  bool resizedWhileMapped = false;
  QByteArray themeVariantWhenMapped;
  // The smallest size the window manager is asked to keep (WM_NORMAL_HINTS), when it names one.
  std::optional<XRect> minimumWhenMapped;
};

// A screen size and the window geometry expected on it. Under a window manager the expected
// rectangle is that of the frame, and the test may widen it by the side borders.
struct ScreenCase {
  const char* name;
  int width;
  int height;
  XRect expected;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class HostBinaryTest : public ::testing::TestWithParam<ScreenCase> {};

// Runs the program without a window manager, so the geometry seen is the one the program chose
// itself. The loop records window events, asks the first ordinary window to close as soon as it is
// mapped, and goes on recording until the program ends; the checks come after that.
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
  // Selecting this mask on the root reports creation, configuration and mapping of its children.
  // It has to be in place before the program starts, or the window's first events would be missed.
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // Starts out empty instead of copying the test's own environment, so the user's settings do not
  // leak in. Home and data folder lie in a fresh temporary folder, which gives each case a first
  // start.
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("DISPLAY"), display.name());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  environment.insert(QStringLiteral("BRUMORA_DATA_DIR"), home.filePath(QStringLiteral("data")));
  QProcess program;
  test::passSanitizerSettings(environment);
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
      // The top bit marks events sent by another client; masking it off leaves the plain event
      // type.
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
          // Only a change of size after the first map counts. Moves, and any sizing done while the
          // window is still hidden, are allowed. The comparison needs the previous geometry, so it
          // comes before the assignment below.
          if (w.maps > 0 && (geometry.width != w.geometry.width || geometry.height != w.geometry.height)) {
            w.resizedWhileMapped = true;
          }
          w.geometry = geometry;
          break;
        }
        case XCB_MAP_NOTIFY: {
          const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(raw);
          TopLevel& w = windows[e->window];
          // Override-redirect windows, such as menus and tooltips, are neither counted as shown
          // nor taken for the main window.
          if (w.overrideRedirect) break;
          // A second map leaves the snapshot alone but raises the count to 2, which fails the
          // check for a single showing.
          if (++w.maps == 1) {
            w.geometryWhenMapped = w.geometry;
            w.themeVariantWhenMapped = stringProperty(c, e->window, "_GTK_THEME_VARIANT");
            const std::vector<std::uint32_t> hints = x11test::xcbCardinals(c, e->window, "WM_NORMAL_HINTS");
            constexpr std::uint32_t kMinimumSize = 1u << 4;  // PMinSize
            // The property starts with a flags word, followed by position and size in items 1 to 4
            // and the minimum width and height in items 5 and 6. Seven items are thus needed, and
            // the minimum means something only when its flag is set.
            if (hints.size() >= 7 && (hints[0] & kMinimumSize) != 0) {
              w.minimumWhenMapped = XRect{0, 0, static_cast<int>(hints[5]), static_cast<int>(hints[6])};
            }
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
    // Paces the loop and also lets QProcess notice the exit: no Qt event loop runs here, so
    // without this call state() would go on reporting a running program.
    program.waitForFinished(20);
  }
  if (program.state() != QProcess::NotRunning) {
    program.kill();
    program.waitForFinished();
    FAIL() << "the program did not end after its window was closed";
  }

  ASSERT_TRUE(mainWindow) << "no window was shown";
  int shown = 0;
  // Windows that were created but never mapped stay in the map with a count of 0 and are not
  // added.
  for (const auto& [id, w] : windows) shown += w.maps > 0 ? 1 : 0;
  EXPECT_EQ(shown, 1);
  const TopLevel& window = windows[*mainWindow];
  EXPECT_EQ(window.maps, 1);
  EXPECT_EQ(window.geometryWhenMapped, screen.expected);
  EXPECT_FALSE(window.resizedWhileMapped);
  EXPECT_EQ(window.themeVariantWhenMapped, QByteArray("light"));
  // However small the screen, the smallest size the window may take fits on it.
  ASSERT_TRUE(window.minimumWhenMapped.has_value());
  EXPECT_LE(window.minimumWhenMapped->width, screen.width);
  EXPECT_LE(window.minimumWhenMapped->height, screen.height);
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

// The height is the full screen height in each case. The width is 750 on the 1280 and 1024 pixel
// wide screens, but the whole screen on the 700 pixel wide one and on the portrait one, where 750
// would have fitted into 800.
INSTANTIATE_TEST_SUITE_P(
    Screens, HostBinaryTest,
    ::testing::Values(ScreenCase{"Landscape", 1280, 800, {0, 0, 750, 800}},
                    ScreenCase{"Portrait", 800, 1280, {0, 0, 800, 1280}},
                    ScreenCase{"NarrowerThanClient", 700, 600, {0, 0, 700, 600}},
                    ScreenCase{"ShorterThanTheMinimum", 1024, 500, {0, 0, 750, 500}}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a decorating window manager: the frame, title bar included, lies on the work area, the
// window carries its icon and class, and it is never black before its first paint.
class HostUnderWindowManager : public ::testing::TestWithParam<ScreenCase> {};

// Polls from outside until the managed window is viewable and one of its pixels can be read, then
// measures the frame, class and icon, and closes the window last. The window manager is started
// before the program, so the window is managed from its first showing.
TEST_P(HostUnderWindowManager, FrameOnTheWorkAreaWithIconAndClass) {
  const ScreenCase& screen = GetParam();
  VirtualDisplay display(screen.width, screen.height);
  if (!display.found()) GTEST_SKIP() << "no Xvfb";
  ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  if (!display.startWindowManager(home.path())) GTEST_SKIP() << "no openbox (scripts/install-deps.sh)";

  Connection connection(xcb_connect(display.name().toLatin1().constData(), nullptr));
  xcb_connection_t* c = connection.get();
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_window_t root = x11test::xcbRoot(c);

  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("DISPLAY"), display.name());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  environment.insert(QStringLiteral("BRUMORA_DATA_DIR"), home.filePath(QStringLiteral("data")));
  QProcess program;
  test::passSanitizerSettings(environment);
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QStringLiteral(BRUMORA_HOST_BINARY), {});
  ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();

  // The managed window, once the window manager shows it.
  std::optional<xcb_window_t> client;
  std::optional<QRgb> firstPixel;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!firstPixel && std::chrono::steady_clock::now() < deadline &&
         program.state() != QProcess::NotRunning) {
    const std::vector<std::uint32_t> clients = x11test::xcbCardinals(c, root, "_NET_CLIENT_LIST");
    // The display belongs to this test alone, so the first managed window is the program's. It is
    // kept even if a later poll finds the list empty.
    if (!clients.empty()) client = clients.front();
    if (client) {
      std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *client), nullptr), &std::free);
      // The server refuses to read pixels from a window that is not viewable. Should the window
      // vanish between the two requests, the image reply is null and the next round tries again.
      if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, *client, 8, 8, 1, 1, ~0u),
                                nullptr),
            &std::free);
        if (image && xcb_get_image_data_length(image.get()) >= 4) {
          const auto* data = xcb_get_image_data(image.get());
          // The bytes come as blue, green, red and a filler, so #f7f9ff arrives as ff f9 f7.
          firstPixel = qRgb(data[2], data[1], data[0]);
        }
      }
    }
    // The short pause keeps the chance of catching the window before its first paint; a longer one
    // would mostly see painted content.
    if (!firstPixel) std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(client && firstPixel) << "no window was shown";
  // The light theme's surface colour, whether the first paint has come yet or not.
  EXPECT_EQ(QColor(*firstPixel).name(), QStringLiteral("#f7f9ff")) << "black before the first paint?";

  // Let the window manager finish placing it, then measure the frame around the client.
  std::this_thread::sleep_for(300ms);
  const std::vector<std::uint32_t> extents = x11test::xcbCardinals(c, *client, "_NET_FRAME_EXTENTS");
  ASSERT_EQ(extents.size(), 4u);
  // The property lists the border widths in the order left, right, top, bottom.
  const int left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
  const int top = static_cast<int>(extents[2]), bottom = static_cast<int>(extents[3]);
  EXPECT_GT(top, 0) << "a decorated window has a title bar";
  // A window manager usually puts the client inside a frame window, so the position in its
  // geometry is relative to that frame. Translating the client's corner (0, 0) to the root gives
  // its place on the screen.
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, *client, root, 0, 0), nullptr),
      &std::free);
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, *client), nullptr), &std::free);
  ASSERT_TRUE(origin && geometry);
  // Grows the client's rectangle by the borders. With borders of 1 left, 1 right, 20 top and 5
  // bottom, a client at (1, 20) sized 750 x 775 gives a frame at (0, 0) sized 752 x 800.
  const XRect frame{origin->dst_x - left, origin->dst_y - top, geometry->width + left + right,
                    geometry->height + top + bottom};
  std::vector<std::uint32_t> work = x11test::xcbCardinals(c, root, "_NET_WORKAREA");
  // The property holds x, y, width and height for each desktop, and the first four values are
  // used. Without it the whole screen counts as the work area.
  if (work.size() < 4) work = {0, 0, static_cast<std::uint32_t>(screen.width), static_cast<std::uint32_t>(screen.height)};
  const XRect workArea{static_cast<int>(work[0]), static_cast<int>(work[1]), static_cast<int>(work[2]),
                       static_cast<int>(work[3])};
  XRect expected = screen.expected;
  // In landscape 750 is less than the work area's width, so the client keeps 750 and the borders
  // come on top. In portrait the frame itself fills the 800, leaving the client narrower. The
  // height is never widened: title bar and borders must fit within it.
  if (expected.width < workArea.width) expected.width += left + right;  // 750 client pixels wide
  EXPECT_EQ(frame, expected) << "frame extents " << left << " " << right << " " << top << " " << bottom;
  EXPECT_GE(frame.x, workArea.x);
  EXPECT_GE(frame.y, workArea.y);
  EXPECT_LE(frame.x + frame.width, workArea.x + workArea.width);
  EXPECT_LE(frame.y + frame.height, workArea.y + workArea.height);

  // WM_CLASS holds two strings, each ended by a NUL: 13 + 1 and 7 + 1 bytes make 22. Without the
  // length the expected value would stop at the first NUL.
  EXPECT_EQ(stringProperty(c, *client, "WM_CLASS"), QByteArray("tessivo_desk2\0Brumora\0", 22));
  const std::vector<std::uint32_t> icon = x11test::xcbCardinals(c, *client, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u) << "no window icon";
  // The icon data begins with the width and height of its first image, so this asks that image to
  // be at least 48 pixels wide.
  EXPECT_GE(icon[0], 48u);

  requestClose(c, *client);
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, HostUnderWindowManager,
    ::testing::Values(ScreenCase{"Landscape", 1280, 800, {0, 0, 750, 800}},
                    ScreenCase{"Portrait", 800, 1280, {0, 0, 800, 1280}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
