/*
 * Sets up a tactics test window with animations off, a classic store in a temporary folder and a
 * plain page at the bottom, and offers helpers to find and click popup buttons.
 */
#include "tactics_env.h"

namespace brumora::tactics_test {

TacticsEnv::TacticsEnv(QSize size) {
  motion::setAnimationsEnabled(false);
  const DataPaths paths(dir.path(), dir.filePath(QStringLiteral("prefs.json")));
  store = std::make_unique<LocalStorage>(GameDiscipline::classic, paths, preferences);
  storage = tacticsStorageOver(*store, preferences);
  root.resize(size);
  root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("below")), QStringLiteral("below")));
  root.show();
  settle();
}

QPushButton* TacticsEnv::popupButton(const QString& text) {
  if (popup() == nullptr) return nullptr;
  for (auto* b : popup()->view()->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

void TacticsEnv::press(QAbstractButton* button) {
  // The assertion returns from press() alone, so the calling test runs on after a null button.
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  settle();
}

}  // namespace brumora::tactics_test
