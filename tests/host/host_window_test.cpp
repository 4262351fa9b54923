/*
 * Drives HostWindow and runHost with a fake application whose hooks log their calls in order. The
 * window handed to the root hook gets the fake as its event filter, so a later show event is
 * counted and checked against the root that exists at that moment. The tests compare the log, the
 * window's state and the exit status, both with a root that is built and with one that is refused.
 * The fake must outlive the window and the run, since its hooks hold a bare pointer to it.
 */
#include "host_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brumora {
namespace {

// Records what the host asks of the application, and what the window looked like at each step.
class FakeApplication : public QObject {
 public:
  bool rootSucceeds = true;
  bool closeOnceRunning = false;
  std::vector<std::string> calls;
  QWidget* window = nullptr;
  QWidget* root = nullptr;
  // Starts as true so that the test's expectation of false holds only if createRoot ran and found
  // the window hidden.
  bool windowVisibleWhileBuilding = true;
  bool rootExistedWhenShown = false;
  int showEvents = 0;

  ApplicationHooks hooks() {
    return {
        .setArguments =
            [this](std::vector<std::string> arguments) {
              std::string joined = "arguments:";
              // The semicolon ends each argument, so a split or merged argument changes the text;
              // an empty list leaves just "arguments:".
              for (const auto& a : arguments) joined += a + ";";
              calls.push_back(joined);
            },
        .registerPlugin =
            [this](PlatformPlugin plugin) {
              calls.push_back(plugin == PlatformPlugin::share ? "share" : "urlLauncher");
            },
        .createRoot = [this](QWidget* w) { return createRoot(w); },
    };
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window && event->type() == QEvent::Show) {
      ++showEvents;
      rootExistedWhenShown = root != nullptr && root->parentWidget() == window;
    }
    // False lets the event go on to the window, which still has to handle its own show.
    return false;
  }

 private:
  bool createRoot(QWidget* w) {
    calls.push_back("root");
    window = w;
    windowVisibleWhileBuilding = w->isVisible();
    // Installed before the failure return, so a window shown in spite of a refused root would
    // still be counted.
    w->installEventFilter(this);
    if (!rootSucceeds) return false;
    auto* layout = new QVBoxLayout(w);
    root = new QLabel(QStringLiteral("root"), w);
    layout->addWidget(root);
    // The zero timer fires from the event loop, not inside this call, so the root is finished
    // before the close arrives.
    if (closeOnceRunning) QTimer::singleShot(0, w, &QWidget::close);
    return true;
  }
};

const std::vector<std::string> kExpectedCalls{"arguments:one;\xD0\xB4\xD0\xB2\xD0\xB0;", "share",
                                              "urlLauncher", "root"};

TEST(HostWindowTest, BuildsRootWhileHiddenThenShowsPlacedWindow) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->availableGeometry(), QRect(0, 0, 800, 800)) << "the offscreen screen";

  FakeApplication app;
  HostWindow window(app.hooks(), {"one", "\xD0\xB4\xD0\xB2\xD0\xB0"});
  ASSERT_TRUE(window.OpenWindow(QStringLiteral("Brumora"), {0, 0}, kHostWindowSize));

  EXPECT_EQ(app.calls, kExpectedCalls);
  EXPECT_EQ(app.window, &window);
  EXPECT_FALSE(app.windowVisibleWhileBuilding);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(app.showEvents, 1);
  EXPECT_TRUE(app.rootExistedWhenShown);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Brumora"));
  // The offscreen platform draws a frame of 2 pixels on each side: the frame sits at the work
  // area's corner and the whole window fits its height.
  const QMargins frame = window.windowHandle()->frameMargins();
  ASSERT_EQ(frame, QMargins(2, 2, 2, 2));
  // The 750 x 796 inside plus 2 pixels on each side gives 754 x 800, the full height of the screen
  // asserted above.
  EXPECT_EQ(window.frameGeometry(), QRect(0, 0, 754, 800));
  EXPECT_EQ(window.size(), QSize(750, 796));
  // The smallest outer size, frame included, is 400 x 550, as on Windows.
  EXPECT_EQ(window.minimumSize() + QSize(4, 4), QSize(400, 550));
}

TEST(HostWindowTest, RootFailureKeepsWindowHidden) {
  FakeApplication app;
  app.rootSucceeds = false;
  HostWindow window(app.hooks(), {});
  EXPECT_FALSE(window.OpenWindow(QStringLiteral("Brumora"), {0, 0}, kHostWindowSize));
  // Delivers events already posted, so that a show left in the queue would be seen by the checks
  // below.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(app.showEvents, 0);
}

TEST(HostWindowTest, RunEndsWithZeroWhenWindowIsClosed) {
  FakeApplication app;
  app.closeOnceRunning = true;
  EXPECT_EQ(runHost(app.hooks(), {"one", "\xD0\xB4\xD0\xB2\xD0\xB0"}), 0);
  EXPECT_EQ(app.calls, kExpectedCalls);
  EXPECT_EQ(app.showEvents, 1);
}

TEST(HostWindowTest, RunEndsWithOneWhenRootCannotBeCreated) {
  FakeApplication app;
  app.rootSucceeds = false;
  // Were the event loop entered, nothing would end it and the test would hang.
  EXPECT_EQ(runHost(app.hooks(), {}), 1);
  EXPECT_EQ(app.showEvents, 0);
}

}  // namespace
}  // namespace brumora
