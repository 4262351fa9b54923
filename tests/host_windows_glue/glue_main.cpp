// The glue's tests run on an X server of their own (Xvfb, 1280 x 800, no window manager), where
// the toolkit's windows are real native windows; without Xvfb they are skipped.
#include "support/event_loop.h"
#include "support/virtual_display.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QTemporaryDir dataDir;
  qputenv("BRUMORA_DATA_DIR", dataDir.path().toUtf8());
  brumora::x11test::VirtualDisplay display(1280, 800);
  if (!display.name().isEmpty()) {
    qputenv("DISPLAY", display.name().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Nothing may start a session bus for this program (see the host tests).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brumora-test-bus");
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  int result = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
    brumora::test::finishQueuedWork();
  }
  return result;
}
