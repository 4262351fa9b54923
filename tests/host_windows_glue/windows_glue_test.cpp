// The host's Windows glue (host_platform_windows.cpp with host_window.cpp) on a virtual X server,
// over stand-ins for the Win32 layer: the toolkit's window must open where the layer placed it.
#include "host_platform.h"
#include "host_window.h"
#include "win32_stand_ins.h"

#include <windows.h>  // the stand-in: the message numbers and MSG

#include "support/event_loop.h"
#include "support/virtual_display.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace brumora {

void PrintTo(const ScreenRect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ") " << r.width << " x " << r.height;
}

namespace {

// A root far larger than any screen: the toolkit would size a window it was not told of to two
// thirds of the screen for it.
class LargeRoot : public QWidget {
 public:
  using QWidget::QWidget;
  [[nodiscard]] QSize sizeHint() const override { return {2400, 1800}; }
};

ApplicationHooks hooksBuilding(bool largeRoot) {
  return {.setArguments = [](std::vector<std::string>) {},
          .registerPlugin = [](PlatformPlugin) {},
          .createRoot = [largeRoot](QWidget* window) {
            auto* layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
            if (largeRoot) {
              layout->addWidget(new LargeRoot(window));
            } else {
              layout->addWidget(new QLabel(QStringLiteral("root"), window));
            }
            return true;
          }};
}

// The rectangle of an X11 window on the root, as the server has it.
std::optional<ScreenRect> serverGeometry(xcb_connection_t* c, xcb_window_t window) {
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x11test::xcbRoot(c), 0, 0),
                                      nullptr),
      &std::free);
  if (!geometry || !origin) return std::nullopt;
  return ScreenRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

bool viewable(xcb_connection_t* c, xcb_window_t window) {
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

class WindowsGlueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no Xvfb";
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry(), QRect(0, 0, 1280, 800)) << "the virtual screen of main.cpp";
    _desktop = test::StandInDesktop{};
    _desktop.monitor = {0, 0, 1280, 800};
    _desktop.monitorName = screen->name().toStdString();
    _connection.reset(xcb_connect(qgetenv("DISPLAY").constData(), nullptr));
    ASSERT_EQ(xcb_connection_has_error(_connection.get()), 0);
  }

  test::StandInDesktop& _desktop = test::standInDesktop();
  x11test::XcbConnection _connection;
};

struct PlacementCase {
  const char* name;
  ScreenRect workArea;
  bool largeRoot;
  // The client area inside the planned frame (8, 31, 8, 8).
  ScreenRect client;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class WindowsGluePlacement : public WindowsGlueTest,
                             public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(WindowsGluePlacement, WindowOpensWherePlaced) {
  const PlacementCase& c = GetParam();
  _desktop.workArea = c.workArea;
  HostWindow window(hooksBuilding(c.largeRoot), {});
  ASSERT_TRUE(window.OpenWindow(QStringLiteral("Brumora"), {0, 0}, kHostWindowSize));
  const auto id = static_cast<xcb_window_t>(window.winId());
  ASSERT_TRUE(test::waitUntil([&] { return viewable(_connection.get(), id); }));
  test::runQueuedEvents();

  EXPECT_EQ(serverGeometry(_connection.get(), id), c.client);
  const QRect toolkit = window.geometry();
  EXPECT_EQ((ScreenRect{toolkit.x(), toolkit.y(), toolkit.width(), toolkit.height()}), c.client);
  // The layer gave the native window its title bar and pen settings.
  const std::string handle = std::to_string(id);
  EXPECT_EQ(_desktop.calls, (std::vector<std::string>{"plan", "title bar " + handle, "pen " + handle}));
}

INSTANTIATE_TEST_SUITE_P(
    Roots, WindowsGluePlacement,
    ::testing::Values(
        PlacementCase{"SmallRootAboveTaskbar", {0, 0, 1280, 760}, false, {8, 31, 750, 721}},
        PlacementCase{"LargeRootAboveTaskbar", {0, 0, 1280, 760}, true, {8, 31, 750, 721}},
        PlacementCase{"SmallRootBesideLeftTaskbar", {60, 0, 1220, 800}, false, {68, 31, 750, 761}},
        PlacementCase{"LargeRootOnPortraitWorkArea", {0, 0, 700, 800}, true, {8, 31, 684, 761}},
        PlacementCase{"SmallRootNarrowerThanClient", {0, 0, 600, 500}, false, {8, 31, 584, 461}}),
    [](const auto& info) { return std::string(info.param.name); });

// The session's end as Windows tells it to each top-level window of the program: the window closes
// as its close button closes it, and the process is left before the message is answered, since
// the system ends the process right after. An end that was called off, and the question that
// comes before it, change nothing. (Exit-on-close stays off: it would end this test program's
// own loop.)
struct SessionMessage {
  const char* name;
  UINT message;
  WPARAM ending;
  bool toAnotherWindow;
  bool leaves;
};

void PrintTo(const SessionMessage& c, std::ostream* out) { *out << c.name; }

class WindowsGlueSession : public WindowsGlueTest, public ::testing::WithParamInterface<SessionMessage> {};

// Records the window's close events.
class CloseWatch : public QObject {
 public:
  explicit CloseWatch(std::vector<std::string>& steps) : _steps(steps) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) _steps.push_back("close");
    return QObject::eventFilter(watched, event);
  }

 private:
  std::vector<std::string>& _steps;
};

TEST_P(WindowsGlueSession, EndClosesAndLeavesBeforeTheAnswer) {
  const SessionMessage& c = GetParam();
  std::vector<std::string> steps;
  QWidget* opened = nullptr;
  ApplicationHooks hooks = hooksBuilding(false);
  hooks.leaveNow = [&steps, &opened](int exitCode) {
    steps.push_back("leave " + std::to_string(exitCode) + (opened->isVisible() ? " while shown" : ""));
  };
  HostWindow window(std::move(hooks), {});
  opened = &window;
  ASSERT_TRUE(window.OpenWindow(QStringLiteral("Brumora"), {0, 0}, kHostWindowSize));
  const auto id = static_cast<xcb_window_t>(window.winId());
  ASSERT_TRUE(test::waitUntil([&] { return viewable(_connection.get(), id); }));
  CloseWatch watch(steps);
  window.installEventFilter(&watch);

  MSG message{};
  message.hwnd = reinterpret_cast<HWND>(c.toAnotherWindow ? std::uintptr_t{0x7ff0} : window.winId());
  message.message = c.message;
  message.wParam = c.ending;
  qintptr result = -1;
  const bool handled =
      QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &message, &result);
  steps.push_back("answered");

  if (c.leaves) {
    EXPECT_TRUE(handled);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "leave 0", "answered"}));
    EXPECT_FALSE(window.isVisible());
  } else {
    EXPECT_FALSE(handled);
    EXPECT_EQ(steps, (std::vector<std::string>{"answered"}));
    EXPECT_TRUE(window.isVisible());
  }
  window.removeEventFilter(&watch);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WindowsGlueSession,
    ::testing::Values(SessionMessage{"EndToTheMainWindow", WM_ENDSESSION, 1, false, true},
                      SessionMessage{"EndToAnotherWindowFirst", WM_ENDSESSION, 1, true, true},
                      SessionMessage{"EndCalledOff", WM_ENDSESSION, 0, false, false},
                      SessionMessage{"QuestionBeforeTheEnd", WM_QUERYENDSESSION, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The console the program is attached to (started from a command prompt) ends it as the close
// button does. Ctrl+C closes the window and lets the event loop end as usual; the console's
// closing, after which the system ends the process, closes the window and leaves the process
// before the system's handler returns. The handler runs on a thread of the system's.
struct ConsoleCase {
  const char* name;
  ConsoleEnd end;
  bool leaves;
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

class WindowsGlueConsole : public WindowsGlueTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(WindowsGlueConsole, EndsAsTheCloseButton) {
  const ConsoleCase& c = GetParam();
  std::atomic<bool> left = false;
  ApplicationHooks hooks = hooksBuilding(false);
  hooks.leaveNow = [&left](int exitCode) { left = exitCode == 0; };
  HostWindow window(std::move(hooks), {});
  ASSERT_TRUE(window.OpenWindow(QStringLiteral("Brumora"), {0, 0}, kHostWindowSize));
  const auto id = static_cast<xcb_window_t>(window.winId());
  ASSERT_TRUE(test::waitUntil([&] { return viewable(_connection.get(), id); }));
  void (*handler)(ConsoleEnd) = _desktop.consoleEndHandler;
  ASSERT_NE(handler, nullptr);

  std::atomic<bool> returned = false;
  std::atomic<bool> leftBeforeReturning = false;
  std::thread system([&] {
    handler(c.end);
    leftBeforeReturning = left.load();
    returned = true;
  });
  const bool ended = test::waitUntil([&] { return returned && !window.isVisible(); });
  system.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(leftBeforeReturning, c.leaves);
  EXPECT_EQ(left, c.leaves);
}

INSTANTIATE_TEST_SUITE_P(Ends, WindowsGlueConsole,
                         ::testing::Values(ConsoleCase{"CtrlC", ConsoleEnd::interrupt, false},
                                           ConsoleCase{"ConsoleClosing", ConsoleEnd::closing, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsGlueTest, ProcessTakesConsoleAndApartmentAndLeavesTheApartment) {
  {
    const HostProcess process;
    EXPECT_EQ(_desktop.calls, (std::vector<std::string>{"console", "com"}));
  }
  EXPECT_EQ(_desktop.calls, (std::vector<std::string>{"console", "com", "leave com"}));
  _desktop.calls.clear();
  _desktop.comAvailable = false;
  { const HostProcess process; }
  EXPECT_EQ(_desktop.calls, (std::vector<std::string>{"console", "com"}));
}

TEST_F(WindowsGlueTest, ArgumentsComeFromTheSystemsCommandLine) {
  _desktop.arguments = {"one", "", "\xD0\xB4\xD0\xB2\xD0\xB0"};
  char program[] = "ignored";
  char word[] = "not-this";
  char* argv[] = {program, word, nullptr};
  EXPECT_EQ(CollectEntrypointArguments(2, argv), _desktop.arguments);
}

}  // namespace
}  // namespace brumora
