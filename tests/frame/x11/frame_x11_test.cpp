// The back action on a real X server under a window manager: keys are pressed through the server,
// which hands them to the window that has the input focus, and Qt to whatever widget has the
// keyboard focus then, also none.
#include "frame_fixture.h"
#include "support/event_loop.h"
#include "support/shell_window.h"
#include "support/virtual_display.h"

#include "frame/app_root_page.h"
#include "frame/root_element.h"
#include "l10n/app_locale.h"
#include "screens/shell/animated_tab_body.h"
#include "screens/shell/main_shell.h"
#include "screens/shell/main_shell_tabs.h"
#include "screens/shell/navigation_bar.h"
#include "services/theme_service.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace brumora {
namespace {

using testing::FrameEnv;
using testing::settle;
using test::waitUntil;

constexpr xcb_keycode_t kEscapeKeycode = 9;  // the server's default keymap

void focusThroughTheServer(xcb_window_t window) {
  x11test::XcbConnection connection(xcb_connect(qgetenv("DISPLAY").constData(), nullptr));
  xcb_connection_t* c = connection.get();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
}

// Presses and releases Esc as the keyboard would, on the server's focused window.
void pressEscapeThroughTheServer(xcb_window_t window) {
  focusThroughTheServer(window);
  x11test::XcbConnection connection(xcb_connect(qgetenv("DISPLAY").constData(), nullptr));
  xcb_connection_t* c = connection.get();
  xcb_test_fake_input(c, XCB_KEY_PRESS, kEscapeKeycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_KEY_RELEASE, kEscapeKeycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
}

class EscapeOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(home.isValid());
    if (windowManager.state() == QProcess::NotRunning &&
        !x11test::VirtualDisplay::startOpenbox(windowManager, qEnvironmentVariable("DISPLAY"), home.path())) {
      GTEST_SKIP() << "no openbox (scripts/install-deps.sh)";
    }
    env.store->saveOnboardingDone();
    context = env.context();
    window = std::make_unique<test::ShellWindow>(*context, QSize(420, 760));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->window));
    // A window manager may hold back the focus from a window mapped without user input; the
    // user's click on it gives it the focus.
    focusThroughTheServer(windowId());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->window));
    settle();
  }

  void TearDown() override {
    windowManager.terminate();
    windowManager.waitForFinished(5000);
  }

  AppNavigator& navigator() const { return window->navigator(); }
  xcb_window_t windowId() const { return static_cast<xcb_window_t>(window->window.winId()); }

  QTemporaryDir home;
  QProcess windowManager;
  FrameEnv env;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<test::ShellWindow> window;
};

TEST_F(EscapeOnX11, ClosesTheRouteAfterTheFocusedWidgetWasDestroyed) {
  auto* content = new QWidget();
  auto* layout = new QVBoxLayout(content);
  auto* button = new QPushButton(QStringLiteral("Dark"));
  layout->addWidget(button);
  (void)navigator().push(std::make_unique<PageRoute>(content, QStringLiteral("details")));
  settle();
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), button);
  delete button;
  ASSERT_EQ(QApplication::focusWidget(), nullptr);

  pressEscapeThroughTheServer(windowId());
  EXPECT_TRUE(waitUntil([this] { return navigator().routes().size() == 1; }))
      << "the route is still open";
}

TEST_F(EscapeOnX11, ReachesTheShellAfterTheFocusedTabWasRecreated) {
  auto* page = qobject_cast<AppRootPage*>(navigator().currentRoute()->view());
  ASSERT_NE(page, nullptr);
  MainShell* shell = page->shell();
  ASSERT_NE(shell, nullptr);
  QTest::mouseClick(shell->navigationBar()->destinationButton(MainShellTabs::settings), Qt::LeftButton);
  QAbstractButton* dark = nullptr;
  for (auto* b : shell->tabBody()->tab(MainShellTabs::settings)->findChildren<QAbstractButton*>())
    if (b->text() == AppLocale::s().themeDark()) dark = b;
  ASSERT_NE(dark, nullptr);
  QTest::mouseClick(dark, Qt::LeftButton);
  QTest::mouseClick(shell->navigationBar()->destinationButton(MainShellTabs::home), Qt::LeftButton);

  pressEscapeThroughTheServer(windowId());
  EXPECT_TRUE(waitUntil([this] {
    return window->app->appRoot()->snackBars().currentMessage() == AppLocale::s().pressAgainToExit();
  })) << "Esc did not reach the shell";
  context->theme().set(ThemeMode::light);
}

}  // namespace
}  // namespace brumora

// A display of its own (the server picks a free number), made before the application connects.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  brumora::x11test::VirtualDisplay display(1280, 800);
  if (display.name().isEmpty()) {
    std::fprintf(stderr, "Xvfb did not start (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  qputenv("DISPLAY", display.name().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "xcb");
  int result = 0;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
    brumora::test::finishQueuedWork();
  }
  return result;
}
