#include "support/event_loop.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Code that reaches the application's own stores must never touch the user's real data folder.
  QTemporaryDir dataDir;
  if (qEnvironmentVariableIsEmpty("BRUMORA_DATA_DIR")) qputenv("BRUMORA_DATA_DIR", dataDir.path().toUtf8());
  // Test programs run side by side: each has a temporary folder of its own, so files written there
  // under fixed clocks (exports, for one) cannot collide between them.
  QTemporaryDir tempDir;
  if (tempDir.isValid()) qputenv("TMPDIR", tempDir.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  brumora::test::finishQueuedWork();
  return result;
}
