#include "screens/shell/main_shell_tabs.h"

namespace brumora {

MainShellTabs& MainShellTabs::instance() {
  static MainShellTabs tabs;
  return tabs;
}

void MainShellTabs::setIndex(int index) {
  MainShellTabs& tabs = instance();
  if (index < 0 || index >= kCount || index == tabs._index) return;
  tabs._index = index;
  Q_EMIT tabs.indexChanged(index);
}

}  // namespace brumora
