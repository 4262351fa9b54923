/*
 * Holds the tab index and signals only a valid, different one, so setting 1 twice from Home
 * signals once.
 */
#include "screens/shell/main_shell_tabs.h"

#include <QWidget>

namespace brumora {

MainShellTabs::MainShellTabs(QObject* parent) : QObject(parent) {}

MainShellTabs* MainShellTabs::under(const QWidget* root) {
  return root != nullptr ? root->findChild<MainShellTabs*>() : nullptr;
}

void MainShellTabs::setIndex(int index) {
  if (index < 0 || index >= kCount || index == _index) return;
  _index = index;
  Q_EMIT indexChanged(index);
}

}  // namespace brumora
