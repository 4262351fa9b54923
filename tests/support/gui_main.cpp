#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Code that reaches the application's own stores must never touch the user's real data folder.
  QTemporaryDir dataDir;
  if (qEnvironmentVariableIsEmpty("BRUMORA_DATA_DIR")) qputenv("BRUMORA_DATA_DIR", dataDir.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
